#pragma once
// A Regular-framing device that knows its register map: reads (command 2) and writes (command 1)
// of a register it does not have, and writes of a read-only one, go unanswered, as the device
// ignores them. Command 13 at address 511 stores the working registers. Addresses count bytes,
// or 16-bit words on a word-addressed device (addressScale 2).
#include "devsim/Devices.h"
#include "devsim/LiveRegisters.h"

#include <set>
#include <vector>

namespace devsim {

// One request the device carried out (command, address, data bytes), in order.
struct RegularAccess
{
    std::uint8_t command;
    unsigned address;
    std::uint8_t data0;
    std::uint8_t data1;
};

class RegularMapDevice : public RegularDevice
{
public:
    RegularMapDevice(const QString& portsFolder, int comNumber, unsigned addressScale = 1);
    ~RegularMapDevice() override;

    // Adds a register (two bytes at address) to the map; adding it again read-only takes its
    // writes away.
    void AddRegister(unsigned address, bool writable = true);
    bool HasRegister(unsigned address) const;

    // Writes (commands 1, 13, 20, 21) carried out, in order, and requests refused.
    std::vector<RegularAccess> Writes() const;
    std::set<unsigned> WrittenAddresses(std::uint8_t command = 1) const;
    int Refused() const;
    void ResetLog();

    // Scripted readings, silenced registers and the timestamped log of every request.
    LiveRegisters& Live() { return m_live; }

protected:
    using Reply = std::optional<std::pair<std::uint8_t, std::uint8_t>>;
    Reply Refuse();
    void Log(const RegularFrame& request);
    static unsigned AddressOf(const RegularFrame& request);
    static std::pair<std::uint8_t, std::uint8_t> Echo(const RegularFrame& request);

private:
    Reply ReadRegister(const RegularFrame& request, RegisterMemory& memory);
    Reply WriteRegister(const RegularFrame& request, RegisterMemory& memory);
    Reply Commit(const RegularFrame& request, RegisterMemory& memory);

    mutable std::mutex m_mapMutex;
    std::set<unsigned> m_readable;
    std::set<unsigned> m_writable;
    std::vector<RegularAccess> m_writes;
    int m_refused = 0;
    LiveRegisters m_live;
};

}  // namespace devsim
