#pragma once
// A device of the register framing that knows its register map: each address has a width (1, 2
// or 4 bytes, read with 12/22/32 and written with 11/21/31) and is writable or read-only. A read
// or write of an address the map does not have, with another width, or a write of a read-only
// register goes unanswered, as the devices ignore it. Address 0 takes the commit (91) and the
// discard (92) of the working image (value 0 or 1 alike), and the link check (0). The output
// commands at address 0 (55 and 56 drive the output to its low or high calibration point, 57 to
// the float current given) set the output state, not memory; command 0 ends it. A measured
// register can answer by measuring mode: a script of readings per value of the mode bytes that
// the device holds when it is read. Every request carried out is kept in an ordered, decoded
// access log.
//
// A line's device derives from this and declares its map in one table (see BrennikDevice.cpp).
#include "devsim/Devices.h"
#include "devsim/LiveRegisters.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace devsim {

// The write-authorisation codes (first, second) of the families.
struct AuthorisationCodes
{
    std::uint8_t first;
    std::uint8_t second;
};
inline constexpr AuthorisationCodes kBrennikCodes{165, 90};  // Brennik, Nimbo, Cavel, Dorsalo
inline constexpr AuthorisationCodes kWendCodes{182, 107};

// One register of a map: address, width in bytes, writable, readable name (for logs).
struct RegisterDef
{
    unsigned address;
    int width;
    bool writable;
    const char* name;
};

// One request the device carried out, in order.
struct RegisterAccess
{
    enum class Kind { Read, Write, Commit, Discard, LinkCheck, Output };
    Kind kind;
    std::uint8_t command;
    unsigned address;
    std::array<std::uint8_t, 4> value;  // as the request carried it
    bool framedByCodes;                 // start and end bytes were the authorisation codes

    std::uint8_t U8() const { return value[0]; }
    std::uint16_t U16() const { return static_cast<std::uint16_t>(value[0] << 8 | value[1]); }
    std::int32_t I32() const;
    float Float() const;
};

class RegisterMapDevice : public RegisterDevice
{
public:
    RegisterMapDevice(const QString& portsFolder, int comNumber, AuthorisationCodes codes = kBrennikCodes);
    ~RegisterMapDevice() override;

    void AddRegister(const RegisterDef& def);
    // Another command that writes a register of the map (width bytes), as 11/21/31 do.
    void AddWriteCommand(std::uint8_t command, int width);
    // A register that also answers reads of another width.
    void AddReadWidth(unsigned address, int width);
    void AddMap(const std::vector<RegisterDef>& map);
    bool HasRegister(unsigned address) const;
    // The name a map gives an address ("" when it has none).
    QString RegisterName(unsigned address) const;

    // Requests framed AA ... 55 that write, commit or discard go unanswered (a device locked for
    // the "User" release, whose program frames every request by the codes).
    void SetUserLocked(bool locked);
    // The registers that take the codes in the "Factory" and "Test" releases. With
    // commitNeedsCodes a commit is answered only after both registers got their codes since the
    // last commit or discard (or when the commit itself is framed by the codes).
    void SetCodeRegisters(unsigned first, unsigned second, bool commitNeedsCodes = false);
    void SetCommitNeedsCodes(bool on);
    // A write of the register `written` also sets the byte `reset` to value (a device that
    // resets a sub-range when its class is written).
    void ResetOnWrite(unsigned written, unsigned reset, std::uint8_t value);
    // Requests with this command at this address go unanswered (a device that does not take it).
    void SilenceAt(std::uint8_t command, unsigned address);
    void ClearSilence();

    // The last output command (55, 56 or 57) since the last command 0; none while measuring.
    struct OutputState
    {
        std::uint8_t command;
        std::array<std::uint8_t, 4> value;
        float Float() const;
    };
    std::optional<OutputState> Output() const;

    // Readings of the float register `address` while the bytes at modeBytes hold modes: each
    // read takes the next reading of the script, the last one then stays. A read in modes
    // without a script answers from memory.
    void ScriptByMode(unsigned address, const std::vector<unsigned>& modeBytes,
                      const std::vector<std::uint8_t>& modes, const std::vector<float>& readings);

    // Every request carried out, in order; the writes only (11/21/31); refused requests.
    std::vector<RegisterAccess> Accesses() const;
    std::vector<RegisterAccess> Writes() const;
    std::set<unsigned> WrittenAddresses() const;
    int Commits() const;
    int Discards() const;
    int Refused() const;
    void ResetLog();
    // The log as text lines ("write 114 OutputCurse = 1"), for failure output.
    QStringList LogText() const;

    // Scripted readings, silenced registers and the timestamped log of every request (answered
    // or not), as a running device's live values need.
    LiveRegisters& Live() { return m_live; }

protected:
    using Reply = std::optional<std::array<std::uint8_t, 4>>;
    Bytes Answer(const Bytes& request, Fault fault) override;
    Reply Refuse();
    void Log(const RegisterAccess& access);
    // Whether the request being answered was framed by the codes (simulator thread only).
    bool FramedByCodes() const { return m_framedByCodes; }

private:
    Reply Serve(const RegisterRequest& request, RegisterMemory& memory, int width, bool write);
    Reply Store(const RegisterRequest& request, RegisterMemory& memory, bool commit);
    // The scripted reading of address in the present modes, if any (consumes it).
    std::optional<float> ScriptedReading(unsigned address, const RegisterMemory& memory);

    AuthorisationCodes m_codes;
    mutable std::mutex m_mapMutex;
    std::map<unsigned, RegisterDef> m_map;
    std::vector<RegisterAccess> m_log;
    std::set<std::pair<std::uint8_t, unsigned>> m_silent;
    std::map<unsigned, std::pair<unsigned, std::uint8_t>> m_resets;
    int m_refused = 0;
    bool m_userLocked = false;
    bool m_hasCodeRegisters = false;
    unsigned m_codeRegister[2] = {0, 0};
    bool m_codeReceived[2] = {false, false};
    bool m_commitNeedsCodes = false;
    bool m_framedByCodes = false;
    std::optional<OutputState> m_output;
    struct ModeScript
    {
        std::vector<float> readings;
        std::size_t next = 0;
    };
    std::map<unsigned, std::vector<unsigned>> m_modeBytes;
    std::map<std::pair<unsigned, std::vector<std::uint8_t>>, ModeScript> m_modeScripts;
    LiveRegisters m_live;
    std::set<std::pair<unsigned, int>> m_readWidths;
};

}  // namespace devsim
