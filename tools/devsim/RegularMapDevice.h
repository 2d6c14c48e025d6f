#pragma once
// A Regular-framing device that knows its register map: reads (command 2) and writes (command 1)
// of a register it does not have, and writes of a read-only one, go unanswered, as the device
// ignores them. Command 13 at address 511 stores the working registers. Addresses count bytes,
// or 16-bit words on a word-addressed device (addressScale 2).
#include "devsim/Devices.h"
#include "devsim/LiveRegisters.h"

#include <map>
#include <optional>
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

    // Calibration sampling: command at one of addresses answers the next scripted sample of
    // that command and address (the last one stays), else the register's value; memory is not
    // changed. The same address sampled with another command goes unanswered.
    void AddSampling(std::uint8_t command, std::set<unsigned> addresses);
    void ScriptSamples(std::uint8_t command, unsigned address, std::vector<std::uint16_t> samples);

    // Output drives: command at one of addresses drives an output with the data word. That is
    // the device's output state, not memory; endCommand at endAddress ends it (taking over
    // that command's other meaning).
    struct Drive
    {
        std::uint8_t command;
        unsigned address;
        int value;
    };
    void AddDrive(std::uint8_t command, std::set<unsigned> addresses);
    void SetDriveEnd(std::uint8_t endCommand, unsigned endAddress);
    std::optional<Drive> OutputDrive() const;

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
    Reply Sample(const RegularFrame& request, RegisterMemory& memory);
    Reply DriveOutput(const RegularFrame& request);
    Reply EndDrive(const RegularFrame& request, unsigned endAddress);

    mutable std::mutex m_mapMutex;
    std::set<unsigned> m_readable;
    std::set<unsigned> m_writable;
    std::vector<RegularAccess> m_writes;
    int m_refused = 0;
    LiveRegisters m_live;
    std::map<std::uint8_t, std::set<unsigned>> m_sampled;
    std::map<std::pair<std::uint8_t, unsigned>, std::pair<std::vector<std::uint16_t>, std::size_t>> m_samples;
    std::map<std::uint8_t, std::set<unsigned>> m_drives;
    std::optional<Drive> m_drive;
};

}  // namespace devsim
