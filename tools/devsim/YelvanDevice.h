#pragma once
// A Yelvan temperature relay on the register framing: 16-bit registers at byte addresses, read
// with command 2 (the live values also with 3) and written with command 1; a write takes effect
// at once (the line has no commit). Command 13 at 511 (the identity probe and the calibration's resume) is answered and
// stores nothing. Requests for registers outside the map, and writes of the read-only firmware
// version (268), go unanswered. In the "User" release the program frames its requests with the
// line's write-authorisation codes (195 and 60): SetAuthorisation.
//
// Calibration: commands 2 and 3 read registers, 9 the input-current reading, 10 and 11 the
// converter counts in the RTD and millivolt modes (low byte 64 or 128 of the mode word 272);
// a reading set for a command (and mode) answers in place of memory. Command 12 drives the
// output (320 and 322: the calibration points, 511: a raw value) as output state, not memory;
// 13 at 511 resumes measuring and ends it.
#include "devsim/Devices.h"
#include "devsim/LiveRegisters.h"

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace devsim {

class YelvanDevice : public RegisterDevice
{
public:
    // One request carried out (a read, a write or the probe), in order.
    struct Access
    {
        std::uint8_t command;
        unsigned address;
        std::uint16_t value;  // written value (0 for reads and the probe)
    };

    // An RTD relay as it leaves the factory: Pt100, 0 to 100 ℃, alarms at 80 and 20 ℃, dead
    // bands 2 ℃, output 4 to 20 mA, relay 1 high alarm, relay 2 low alarm, 5 s delay,
    // RS-485 9600 8N1 at slave 1.
    YelvanDevice(const QString& portsFolder, int comNumber);
    ~YelvanDevice() override;

    bool HasRegister(unsigned address) const;
    std::uint16_t U16(unsigned address) { return Memory().U16(address); }
    // Sets a register as the device's own value.
    void SetU16(unsigned address, std::uint16_t value) { Memory().SetU16(address, value); }

    // What a read with this command answers at this address; with mode >= 0 only while the
    // low byte of 272 is that mode.
    void SetReading(std::uint8_t command, unsigned address, std::uint16_t value, int mode = -1);
    // Requests with this command at this address go unanswered.
    void SilenceAt(std::uint8_t command, unsigned address);
    void ClearSilence();
    // The output driven by command 12 (address, raw value) since the last resume.
    std::optional<std::pair<unsigned, std::uint16_t>> Output() const;

    std::vector<Access> Log() const;
    // Addresses of the writes carried out, in order.
    std::vector<unsigned> WrittenAddresses() const;
    int Probes() const;
    int Refused() const;
    void ResetLog();

    // Scripted readings, silenced registers and the timestamped log of every request.
    LiveRegisters& Live() { return m_live; }

private:
    using Reply = std::optional<std::array<std::uint8_t, 4>>;
    Reply Read(const RegisterRequest& request, RegisterMemory& memory);
    Reply Write(const RegisterRequest& request, RegisterMemory& memory);
    Reply Drive(const RegisterRequest& request);
    Reply Probe(const RegisterRequest& request);
    Reply Refuse();
    bool Silenced(const RegisterRequest& request) const;

    mutable std::mutex m_logMutex;
    std::vector<Access> m_log;
    int m_refused = 0;
    std::map<std::tuple<std::uint8_t, unsigned, int>, std::uint16_t> m_readings;
    std::set<std::pair<std::uint8_t, unsigned>> m_silent;
    std::optional<std::pair<unsigned, std::uint16_t>> m_output;
    LiveRegisters m_live;
};

}  // namespace devsim
