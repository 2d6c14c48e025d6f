/*
 * Answers requests in three framings from simulated memory. Each device cuts one whole request out
 * of the received bytes in ExtractRequest and builds the reply in Answer, where an empty result
 * means silence and a requested fault spoils the reply. Constructors call Start last, once the
 * members exist, and destructors call Stop before those members go. Handlers, rules, codes and
 * Modbus registers are guarded by a mutex, so they can be changed while the device runs.
 */
#include "devsim/Devices.h"

#include "comm/Crc16.h"

#include <cstdio>

namespace devsim {

namespace {

void AppendCrc(Bytes& frame)
{
    // Covers everything in the frame so far, so this must be the last step. The low byte goes
    // first, as Modbus RTU requires.
    const std::uint16_t crc = Crc16Modbus(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

Bytes Take(Bytes& buffer, std::size_t at, std::size_t size)
{
    // The request is copied before the erase, which also drops any bytes ahead of it: at 2 with
    // size 8 removes the first 10 bytes and keeps the rest for the next request. The caller
    // guarantees that at + size lies within the buffer.
    Bytes request(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                  buffer.begin() + static_cast<std::ptrdiff_t>(at + size));
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at + size));
    return request;
}

// Keeps only the tail that could still become the start of a frame of this size.
void KeepTail(Bytes& buffer, std::size_t frameSize)
{
    // One byte less than a frame is kept, since each full window has already been rejected: of 9
    // bytes with a frame size of 7, the last 6 stay.
    if (buffer.size() >= frameSize)
        buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(frameSize - 1));
}

}  // namespace

// ---- Regular framing ----

RegularDevice::RegularDevice(const QString& portsFolder, int comNumber, unsigned addressScale)
    : Simulator(portsFolder, comNumber), m_memory(0x10000 * addressScale, addressScale)
{
    // The memory covers the whole 16-bit address range: with addressScale 2 it has 131072 bytes.
    Start();
}

RegularDevice::~RegularDevice()
{
    Stop();
}

void RegularDevice::SetHandler(std::uint8_t command, Handler handler)
{
    // A handler takes precedence over the built-in command of the same number; an empty one lets
    // the built-in behaviour through again.
    std::lock_guard lock(m_handlersMutex);
    m_handlers[command] = std::move(handler);
}

std::optional<Bytes> RegularDevice::ExtractRequest(Bytes& buffer, bool)
{
    // This framing has no check sum, so the start and end markers six bytes apart are the only
    // test.
    for (std::size_t p = 0; p + kRegularFrameSize <= buffer.size(); ++p) {
        if (buffer[p] == kFrameStart && buffer[p + 6] == kFrameEnd)
            return Take(buffer, p, kRegularFrameSize);
    }
    KeepTail(buffer, kRegularFrameSize);
    return std::nullopt;
}

Bytes RegularDevice::Answer(const Bytes& r, Fault fault)
{
    RegularFrame request{r[2], r[3], r[4], r[5], r[1]};
    const unsigned address = r[2] * 256u + r[3];
    // Starting from the request makes writes and commits echo it; only reads and handlers replace
    // the data bytes.
    RegularFrame reply = request;
    Handler handler;
    {
        // The handler is copied under the lock and called outside it, so it may itself call
        // SetHandler without a deadlock.
        std::lock_guard lock(m_handlersMutex);
        if (auto it = m_handlers.find(request.command); it != m_handlers.end())
            handler = it->second;
    }
    if (handler) {
        const auto data = handler(request, m_memory);
        if (!data)
            return {};
        reply.data0 = data->first;
        reply.data1 = data->second;
    } else if (request.command == 2) {
        const Bytes data = m_memory.Read(address, 2);
        reply.data0 = data[0];
        reply.data1 = data[1];
    } else if (request.command == 1) {
        m_memory.Write(address, {request.data0, request.data1});
    } else if (request.command == 13) {
        m_memory.Commit();
    } else {
        return {};
    }
    // Faults come after the memory access: a write answered with a spoiled reply has still taken
    // effect.
    if (fault == Fault::WrongCommand)
        ++reply.command;
    if (fault == Fault::WrongAddress)
        ++reply.addressLow;
    if (fault == Fault::EchoMismatch)
        reply.data0 ^= 0xFF;
    return BuildRegularFrame(reply);
}

Bytes RegularDevice::SecondFrame(const Bytes&, const Bytes& reply)
{
    Bytes second = reply;
    // XOR with a nonzero value makes both data bytes differ from the first reply while command and
    // address still match.
    second[4] ^= 0x5A;
    second[5] ^= 0x5A;
    return second;
}

// ---- Register framing ----

RegisterDevice::RegisterDevice(const QString& portsFolder, int comNumber, unsigned addressScale)
    : Simulator(portsFolder, comNumber), m_memory(0x10000 * std::size_t{addressScale ? addressScale : 1}, addressScale)
{
    m_rules = {
        {12, {Kind::Read, 1}},  {22, {Kind::Read, 2}},  {32, {Kind::Read, 4}},
        {11, {Kind::Write, 1}}, {21, {Kind::Write, 2}}, {31, {Kind::Write, 4}},
        {91, {Kind::Commit, 0}}, {92, {Kind::Discard, 0}}, {0, {Kind::Echo, 0}},
    };
    Start();
}

RegisterDevice::~RegisterDevice()
{
    Stop();
}

void RegisterDevice::SetRule(std::uint8_t command, Rule rule)
{
    std::lock_guard lock(m_configMutex);
    m_rules[command] = rule;
}

void RegisterDevice::SetHandler(std::uint8_t command, Handler handler)
{
    std::lock_guard lock(m_configMutex);
    m_handlers[command] = std::move(handler);
}

void RegisterDevice::SetAuthorisation(std::uint8_t start, std::uint8_t end, bool required)
{
    // All three change under one lock, so Answer cannot pair a new start code with an old end
    // code.
    std::lock_guard lock(m_configMutex);
    m_authStart = start;
    m_authEnd = end;
    m_authRequired = required;
}

std::optional<Bytes> RegisterDevice::ExtractRequest(Bytes& buffer, bool)
{
    std::uint8_t authStart, authEnd;
    {
        std::lock_guard lock(m_configMutex);
        authStart = m_authStart;
        authEnd = m_authEnd;
    }
    for (std::size_t p = 0; p + kRegisterFrameSize <= buffer.size(); ++p) {
        const bool plain = buffer[p] == kFrameStart && buffer[p + 19] == kFrameEnd;
        const bool authorised = buffer[p] == authStart && buffer[p + 19] == authEnd;
        if (!plain && !authorised)
            continue;
        // Bytes 10 to 18 must be the complements of bytes 1 to 9. The cast is needed because ~
        // works on int: ~0x0C is negative until it is cut to 0xF3.
        bool complementOk = true;
        for (std::size_t k = 0; k < 9 && complementOk; ++k)
            complementOk = buffer[p + 1 + k] == static_cast<std::uint8_t>(~buffer[p + 10 + k]);
        // The CRC covers bytes 1 to 7 and is stored low byte first. A marker value that merely
        // occurs inside data fails here, and the scan moves on by one byte.
        if (!complementOk || Crc16Modbus(&buffer[p + 1], 7) != (buffer[p + 8] | buffer[p + 9] << 8))
            continue;
        return Take(buffer, p, kRegisterFrameSize);
    }
    KeepTail(buffer, kRegisterFrameSize);
    return std::nullopt;
}

Bytes RegisterDevice::Answer(const Bytes& r, Fault fault)
{
    RegisterRequest request;
    request.command = r[1];
    request.addressHigh = r[2];
    request.addressLow = r[3];
    request.value = {r[4], r[5], r[6], r[7]};
    const unsigned address = r[2] * 256u + r[3];

    std::optional<Rule> rule;
    Handler handler;
    bool authorised = true;
    {
        std::lock_guard lock(m_configMutex);
        if (auto it = m_handlers.find(request.command); it != m_handlers.end())
            handler = it->second;
        if (auto it = m_rules.find(request.command); it != m_rules.end())
            rule = it->second;
        // Without the requirement, authorised stays true and either framing may write. Reads,
        // echoes and commands with a handler do not consult it.
        if (m_authRequired)
            authorised = r[0] == m_authStart && r[19] == m_authEnd;
    }

    RegisterRequest reply = request;
    if (handler) {
        const auto value = handler(request, m_memory);
        if (!value)
            return {};
        reply.value = *value;
    } else if (!rule) {
        return {};
    } else {
        const auto width = static_cast<std::size_t>(rule->width);
        switch (rule->kind) {
        case Kind::Read: {
            const Bytes data = m_memory.Read(address, width);
            // Cleared so that no request bytes remain: a 2-byte read fills value[0] and value[1]
            // and leaves the others zero.
            reply.value = {};
            for (std::size_t i = 0; i < width && i < 4; ++i)
                reply.value[i] = data[i];
            break;
        }
        case Kind::Write:
            if (!authorised)
                return {};
            // The frame carries four value bytes, so a rule with a larger width is cut to 4.
            m_memory.Write(address, Bytes(request.value.begin(), request.value.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(width, 4))));
            break;
        case Kind::Commit:
            if (!authorised)
                return {};
            m_memory.Commit();
            break;
        case Kind::Discard:
            if (!authorised)
                return {};
            m_memory.Discard();
            break;
        case Kind::Echo:
            break;
        }
    }
    // These are applied before the frame is built, so its CRC and complement are valid and only
    // the content is wrong.
    if (fault == Fault::WrongCommand)
        ++reply.command;
    if (fault == Fault::WrongAddress)
        ++reply.addressLow;
    if (fault == Fault::EchoMismatch)
        reply.value[3] ^= 0xFF;
    Bytes frame = BuildRegisterFrame(reply);
    // Applied after building: byte 12 is the complement of the low address byte, so the CRC still
    // matches while the complement does not.
    if (fault == Fault::DamagedComplement)
        frame[12] ^= 0x01;
    return frame;
}

Bytes RegisterDevice::SecondFrame(const Bytes&, const Bytes& reply)
{
    // Rebuilt through BuildRegisterFrame, because changing the value bytes in place would leave a
    // stale CRC and complement.
    RegisterRequest second;
    second.command = reply[1];
    second.addressHigh = reply[2];
    second.addressLow = reply[3];
    second.value = {static_cast<std::uint8_t>(reply[4] ^ 0x5A), static_cast<std::uint8_t>(reply[5] ^ 0x5A),
                    static_cast<std::uint8_t>(reply[6] ^ 0x5A), static_cast<std::uint8_t>(reply[7] ^ 0x5A)};
    return BuildRegisterFrame(second);
}

Bytes RegisterDevice::DamagedCopy(const Bytes& reply)
{
    // The CRC and its complement both changed: only the check sum gives the copy away.
    Bytes copy = reply;
    if (copy.size() == kRegisterFrameSize) {
        // Inverting both keeps them complements of each other: 0x3C with 0xC3 becomes 0xC3 with
        // 0x3C.
        copy[8] ^= 0xFF;
        copy[17] ^= 0xFF;
    }
    return copy;
}

// ---- Modbus RTU ----

ModbusDevice::ModbusDevice(const QString& portsFolder, int comNumber, std::uint8_t slave)
    : Simulator(portsFolder, comNumber), m_slave(slave)
{
    Start();
}

ModbusDevice::~ModbusDevice()
{
    Stop();
}

void ModbusDevice::SetHolding(std::uint16_t reg, std::uint16_t value)
{
    std::lock_guard lock(m_regsMutex);
    m_holding[reg] = value;
}

void ModbusDevice::SetInput(std::uint16_t reg, std::uint16_t value)
{
    std::lock_guard lock(m_regsMutex);
    m_input[reg] = value;
}

std::uint16_t ModbusDevice::Holding(std::uint16_t reg) const
{
    std::lock_guard lock(m_regsMutex);
    auto it = m_holding.find(reg);
    // A register never written reads as 0, and find does not create an entry for it.
    return it == m_holding.end() ? 0 : it->second;
}

void ModbusDevice::SetStandardByteCount(bool on)
{
    std::lock_guard lock(m_regsMutex);
    m_standardCount = on;
}

std::optional<Bytes> ModbusDevice::ExtractRequest(Bytes& buffer, bool)
{
    for (std::size_t p = 0; p + kModbusRequestSize <= buffer.size(); ++p) {
        // Requests have no markers, so a matching CRC over six bytes is what locates one, at
        // whatever offset it starts.
        if (Crc16Modbus(&buffer[p], 6) == (buffer[p + 6] | buffer[p + 7] << 8))
            return Take(buffer, p, kModbusRequestSize);
    }
    KeepTail(buffer, kModbusRequestSize);
    return std::nullopt;
}

Bytes ModbusDevice::Answer(const Bytes& r, Fault fault)
{
    if (r[0] != m_slave)
        return {};  // another slave's request (or a broadcast): no answer
    const std::uint8_t function = r[1];
    const std::uint16_t start = static_cast<std::uint16_t>(r[2] << 8 | r[3]);
    const std::uint16_t second = static_cast<std::uint16_t>(r[4] << 8 | r[5]);
    Bytes reply{m_slave, function};
    if (fault == Fault::ModbusException) {
        // The high bit marks an exception, so function 3 becomes 0x83. Returning here means a
        // faulted write is not stored.
        reply = {m_slave, static_cast<std::uint8_t>(function | 0x80), 2};
        AppendCrc(reply);
        return reply;
    }
    std::lock_guard lock(m_regsMutex);
    if (function == 3 || function == 4) {
        const auto& map = function == 3 ? m_holding : m_input;
        // 125 registers are 250 data bytes, so even the byte count fits in one byte.
        if (second == 0 || second > 125) {
            reply = {m_slave, static_cast<std::uint8_t>(function | 0x80), 3};
        } else {
            // For two registers the count byte is 2, or 4 with the standard count; four data bytes
            // follow either way.
            reply.push_back(static_cast<std::uint8_t>(m_standardCount ? second * 2 : second));
            for (std::uint16_t i = 0; i < second; ++i) {
                // The cast wraps the address: the register after 65535 is 0.
                auto it = map.find(static_cast<std::uint16_t>(start + i));
                const std::uint16_t v = it == map.end() ? 0 : it->second;
                reply.push_back(static_cast<std::uint8_t>(v >> 8));
                reply.push_back(static_cast<std::uint8_t>(v));
            }
        }
    } else if (function == 6) {
        m_holding[start] = second;
        reply.assign(r.begin(), r.begin() + 6);
    } else {
        reply = {m_slave, static_cast<std::uint8_t>(function | 0x80), 1};
    }
    if (fault == Fault::WrongCommand)
        reply[1] = reply[1] == 3 ? 4 : 3;
    if (fault == Fault::WrongAddress)
        reply[0] = static_cast<std::uint8_t>(reply[0] + 1);
    // Added before the CRC, so the check sum is right and only the length is wrong.
    if (fault == Fault::WrongLength)
        reply.push_back(0);
    AppendCrc(reply);
    return reply;
}

}  // namespace devsim
