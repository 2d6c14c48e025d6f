/*
 * Answers register requests from memory through handlers keyed by command code. Construction binds
 * the codes to shared read and write routines with a byte width, and command 91 to a commit. Each
 * handler first asks the live registers whether the address is silenced. If so, it logs the access
 * as unanswered and returns no value, leaving memory untouched; otherwise it acts on memory and
 * logs an answered access.
 */
#pragma once
// A register-framing device for the monitoring pages: every address answers from memory, with
// the live-register script, silence and access log of the map devices.
#include "devsim/Devices.h"
#include "devsim/LiveRegisters.h"

class LiveRegisterDevice : public devsim::RegisterDevice
{
public:
    LiveRegisterDevice(const QString& portsFolder, int comNumber) : RegisterDevice(portsFolder, comNumber)
    {
        // 2 and 3 read, 1 writes a 16-bit register (the Yelvan's commands).
        for (auto [command, width] : {std::pair{12, 1}, {22, 2}, {32, 4}, {2, 2}, {3, 2}})
            SetHandler(std::uint8_t(command), [this, command = command, width = width](const RegisterRequest& r, devsim::RegisterMemory& m) {
                return Read(std::uint8_t(command), width, r, m);
            });
        for (auto [command, width] : {std::pair{11, 1}, {21, 2}, {31, 4}, {1, 2}})
            SetHandler(std::uint8_t(command), [this, command = command, width = width](const RegisterRequest& r, devsim::RegisterMemory& m) {
                return Write(std::uint8_t(command), width, r, m);
            });
        // A commit takes no data from the request: its value is only echoed back, and the address
        // serves for the silence check and the log.
        SetHandler(91, [this](const RegisterRequest& r, devsim::RegisterMemory& m) -> Value {
            const unsigned address = Address(r);
            if (m_live.Silenced(address)) {
                m_live.Record(91, address, true, false);
                return std::nullopt;
            }
            m.Commit();
            m_live.Record(91, address, true, true);
            return r.value;
        });
    }
    // The handlers use m_live, which is destroyed before the base class, so the device is stopped
    // while it still exists.
    ~LiveRegisterDevice() override { Stop(); }

    devsim::LiveRegisters& Live() { return m_live; }

private:
    using Value = std::optional<std::array<std::uint8_t, 4>>;
    // High byte first: 1 and 44 give 1 * 256 + 44 = 300.
    static unsigned Address(const RegisterRequest& r) { return r.addressHigh * 256u + r.addressLow; }

    Value Read(std::uint8_t command, int width, const RegisterRequest& r, devsim::RegisterMemory& m)
    {
        const unsigned address = Address(r);
        if (m_live.Silenced(address)) {
            m_live.Record(command, address, false, false);
            return std::nullopt;
        }
        // Runs before the memory read, so a value the script sets for this poll is the one
        // returned.
        m_live.BeforeRead(address, m);
        const auto data = m.Read(address, std::size_t(width));
        // Bytes past the width stay zero: a one-byte read fills value[0] only.
        std::array<std::uint8_t, 4> value{};
        for (int i = 0; i < width; ++i)
            value[std::size_t(i)] = data[std::size_t(i)];
        m_live.Record(command, address, false, true);
        return value;
    }
    Value Write(std::uint8_t command, int width, const RegisterRequest& r, devsim::RegisterMemory& m)
    {
        const unsigned address = Address(r);
        if (m_live.Silenced(address)) {
            m_live.Record(command, address, true, false);
            return std::nullopt;
        }
        // Only the first width bytes are stored, though the reply echoes all four.
        m.Write(address, std::vector<std::uint8_t>(r.value.begin(), r.value.begin() + width));
        m_live.Record(command, address, true, true);
        return r.value;
    }

    devsim::LiveRegisters m_live;
};
