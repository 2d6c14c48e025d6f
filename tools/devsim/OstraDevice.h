#pragma once
// Ostra and Rundel transmitters on the Regular framing, each with its register map (see
// RegularMapDevice). The Ostra device also takes the linearisation tables: command 20 at 6144
// starts a download, command 21 writes one word into the table (6144 to 6398), the inverse table
// (6400 to 6526) or the cold-junction table (6528 to 6654); a word beyond these regions is
// refused.
#include "devsim/RegularMapDevice.h"

#include <map>
#include <vector>

namespace devsim {

class OstraDevice : public RegularMapDevice
{
public:
    struct Region
    {
        unsigned address;
        unsigned words;
    };
    static constexpr Region kTable{6144, 128};
    static constexpr Region kInvTable{6400, 64};
    static constexpr Region kCjcTable{6528, 64};

    // A device as it leaves the factory: Pt100 (code 8), 0 to 100 ℃, 4 to 20 mA. The live
    // registers read 50 ℃, 12 mA on both outputs, 119.4 Ω, 1.5 mV and a cold junction of 25 ℃.
    OstraDevice(const QString& portsFolder, int comNumber);
    ~OstraDevice() override;

    // The words of a table region as last downloaded, up to the highest
    // written word.
    std::vector<std::uint16_t> Table(const Region& region);
    int TableStarts() const;

private:
    Reply StartTables(const RegularFrame& request, RegisterMemory& memory);
    Reply WriteTableWord(const RegularFrame& request, RegisterMemory& memory);

    mutable std::mutex m_tableMutex;
    int m_starts = 0;
    std::map<unsigned, unsigned> m_highest;  // region address -> words written
};

class RundelDevice : public RegularMapDevice
{
public:
    // Two outputs: break 10 V, short 20 mA.
    RundelDevice(const QString& portsFolder, int comNumber);
    ~RundelDevice() override;
};

}  // namespace devsim
