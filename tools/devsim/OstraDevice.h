#pragma once
// Ostra and Rundel transmitters on the Regular framing, each with its register map (see
// RegularMapDevice). The Ostra device also takes the linearisation tables: command 20 at 6144 starts a
// download, command 21 writes one word into the table (6144 to 6398), the inverse table (6400 to
// 6526) or the cold-junction table (6528 to 6654), kept as taken (no commit follows the tables);
// a word beyond these regions is refused. For calibration the Ostra answers conversion counts
// (commands 10 and 11) by measuring mode and both devices take output drives (command 12) as
// output state.
#include "devsim/RegularMapDevice.h"

#include <optional>
#include <set>
#include <tuple>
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

    // Conversion counts: command 10 (RTD) or 11 (millivolt) at a conversion register (358,
    // 360 for channel 1, 264, 266 for channel 2) answers the count scripted for the measuring
    // mode, the low byte of register 272 at that moment (64 in RTD mode, else the sensor's
    // code); an unscripted count answers the register's own value.
    void SetCount(std::uint8_t command, unsigned address, std::uint8_t mode, std::uint16_t count);
    // The output drive (command 12: a raw value at an output register, or the fixed output at
    // 511) is the device's output state, not memory; the end command (511, 13) clears it.
    struct Drive
    {
        unsigned address;
        int value;
    };
    std::optional<Drive> OutputDrive() const;

private:
    Reply Count(const RegularFrame& request, RegisterMemory& memory);
    Reply DriveOutput(const RegularFrame& request);
    Reply EndCommand(const RegularFrame& request, RegisterMemory& memory);
    Reply StartTables(const RegularFrame& request, RegisterMemory& memory);
    Reply WriteTableWord(const RegularFrame& request, RegisterMemory& memory);

    mutable std::mutex m_tableMutex;
    int m_starts = 0;
    std::map<unsigned, unsigned> m_highest;  // region address -> words written
    std::map<std::tuple<std::uint8_t, unsigned, std::uint8_t>, std::uint16_t> m_counts;
    std::optional<Drive> m_drive;
};

class RundelDevice : public RegularMapDevice
{
public:
    // Two outputs: break 10 V, short 20 mA.
    RundelDevice(const QString& portsFolder, int comNumber);
    ~RundelDevice() override;

    // Command 12 at an output register (32 to 38) drives it to a raw value: output state, not
    // memory, cleared by the end command (511, 13).
    std::optional<OstraDevice::Drive> OutputDrive() const;

private:
    mutable std::mutex m_driveMutex;
    std::optional<OstraDevice::Drive> m_drive;
};

}  // namespace devsim
