#pragma once
// The simulated devices of the three device framings and the two multimeters.
#include "devsim/Memory.h"
#include "devsim/MeterDevice.h"
#include "devsim/Simulator.h"

#include "comm/Framings.h"

#include <functional>
#include <map>

namespace devsim {

// Regular framing (7-byte frames, byte-addressed memory): command 2 reads the two bytes at the
// address, command 1 writes them, command 13 stores (commits); other commands are silent unless
// a handler is set.
class RegularDevice : public Simulator
{
public:
    // Returns the reply's two data bytes, or nullopt to stay silent.
    using Handler = std::function<std::optional<std::pair<std::uint8_t, std::uint8_t>>(const RegularFrame&, RegisterMemory&)>;

    // addressScale 2: addresses count 16-bit words (the Nabbit-Pelko converter).
    RegularDevice(const QString& portsFolder, int comNumber, unsigned addressScale = 1);
    ~RegularDevice() override;
    RegisterMemory& Memory() { return m_memory; }
    void SetHandler(std::uint8_t command, Handler handler);

protected:
    std::optional<Bytes> ExtractRequest(Bytes& buffer, bool lineIdle) override;
    Bytes Answer(const Bytes& request, Fault fault) override;
    Bytes SecondFrame(const Bytes& request, const Bytes& reply) override;

private:
    RegisterMemory m_memory;
    std::mutex m_handlersMutex;
    std::map<std::uint8_t, Handler> m_handlers;
};

// Register framing (20-byte frames). Default command set: 12/22/32 read 1/2/4 bytes, 11/21/31
// write them (echoing the request), 91 commits, 92 discards, 0 is the link check (echo).
// Replies are always framed AA ... 55. With authorisation codes set, requests framed by them are
// accepted too; RequireAuthorisation makes writes, commit and discard framed AA ... 55 go
// unanswered, as a device locked for the "User" release does.
class RegisterDevice : public Simulator
{
public:
    enum class Kind { Read, Write, Commit, Discard, Echo };
    struct Rule { Kind kind; int width; };
    // Returns the reply's value bytes, or nullopt to stay silent.
    using Handler = std::function<std::optional<std::array<std::uint8_t, 4>>(const RegisterRequest&, RegisterMemory&)>;

    RegisterDevice(const QString& portsFolder, int comNumber, unsigned addressScale = 1);
    ~RegisterDevice() override;
    RegisterMemory& Memory() { return m_memory; }
    void SetRule(std::uint8_t command, Rule rule);
    void SetHandler(std::uint8_t command, Handler handler);
    void SetAuthorisation(std::uint8_t start, std::uint8_t end, bool required);

protected:
    std::optional<Bytes> ExtractRequest(Bytes& buffer, bool lineIdle) override;
    Bytes Answer(const Bytes& request, Fault fault) override;
    Bytes SecondFrame(const Bytes& request, const Bytes& reply) override;
    Bytes DamagedCopy(const Bytes& reply) override;

private:
    RegisterMemory m_memory;
    std::mutex m_configMutex;
    std::map<std::uint8_t, Rule> m_rules;
    std::map<std::uint8_t, Handler> m_handlers;
    std::uint8_t m_authStart = kFrameStart;
    std::uint8_t m_authEnd = kFrameEnd;
    bool m_authRequired = false;
};

// Modbus RTU slave: function 3 reads holding, 4 input registers, 6 writes one holding register.
// Read replies carry the register count in byte 2, as these devices do.
class ModbusDevice : public Simulator
{
public:
    ModbusDevice(const QString& portsFolder, int comNumber, std::uint8_t slave = 1);
    ~ModbusDevice() override;
    void SetHolding(std::uint16_t reg, std::uint16_t value);
    void SetInput(std::uint16_t reg, std::uint16_t value);
    std::uint16_t Holding(std::uint16_t reg) const;
    // Replies with the standard byte count instead of the register count.
    void SetStandardByteCount(bool on);

protected:
    std::optional<Bytes> ExtractRequest(Bytes& buffer, bool lineIdle) override;
    Bytes Answer(const Bytes& request, Fault fault) override;

private:
    std::uint8_t m_slave;
    mutable std::mutex m_regsMutex;
    std::map<std::uint16_t, std::uint16_t> m_holding;
    std::map<std::uint16_t, std::uint16_t> m_input;
    bool m_standardCount = false;
};

}  // namespace devsim
