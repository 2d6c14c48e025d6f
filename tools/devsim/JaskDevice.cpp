/*
 * Simulates a Modbus slave whose register maps are filled from per-model tables before the line is
 * started. ExtractRequest cuts one checksummed request out of the received bytes, and Answer
 * checks the slave number, works on the maps, logs the request and then applies the wanted fault
 * to the reply. Working and stored holding registers are separate maps, brought together by a save
 * command or, on the Ulmetra, by each write. One mutex guards the maps, the log and the save
 * count, so presets and queries can be made while requests are being answered.
 */
#include "devsim/JaskDevice.h"

#include "comm/Crc16.h"
#include "comm/Framings.h"

namespace devsim {

namespace {

// Must come last, since the checksum covers everything already in the frame. The low byte goes
// first, as Modbus RTU wants it: 0x1234 is sent as 34 12.
void AppendCrc(Bytes& frame)
{
    const std::uint16_t crc = Crc16Modbus(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

struct Preset
{
    std::uint16_t reg;
    std::uint16_t value;
};

// Factory values: PT100, 3 wires, 2 s power-up delay, alarms 85.0 / 10.0 ℃, 1 s delays, over
// temperature alarm, 2.0 ℃ hysteresis, relays together; Zindel 0-10 V in, 4-20 mA out.
constexpr Preset kVorlantInput[] = {{1282, 205}, {1283, 2024}, {1284, 3}, {1285, 15}};
// Temperatures are in tenths of a degree and delays in milliseconds: 850 is 85.0 ℃, 2000 is 2 s.
// These tables also define which registers exist, as nothing adds one later.
constexpr Preset kVorlantHolding[] = {{9, 1},    {10, 2000}, {11, 850}, {12, 100}, {13, 1000},
                                      {14, 1000}, {15, 0},   {16, 20},  {17, 1},   {18, 3}};
constexpr Preset kUlmetraInput[] = {{1026, 1}, {1027, 2}, {1028, 3}, {1029, 2024}, {1030, 3}, {1031, 15}};
// The same settings as registers 10 to 18 of the Vorlant, 22 higher; there is no counterpart to
// its register 9.
constexpr Preset kUlmetraHolding[] = {{32, 2000}, {33, 850}, {34, 100}, {35, 1000}, {36, 1000},
                                      {37, 0},    {38, 20},  {39, 1},   {40, 3}};
constexpr Preset kZindelInput[] = {{1026, 123}, {1027, 2023}, {1028, 6}, {1029, 1}};
constexpr Preset kZindelHolding[] = {{20, 0}, {21, 0}, {22, 100}, {23, 0}};

template <std::size_t N>
void Load(std::map<std::uint16_t, std::uint16_t>& map, const Preset (&presets)[N])
{
    for (const Preset& p : presets)
        map[p.reg] = p.value;
}

}  // namespace

JaskDevice::JaskDevice(const QString& portsFolder, int comNumber, Model model)
    : Simulator(portsFolder, comNumber), m_model(model), m_slave(SlaveOf(model))
{
    switch (model) {
    case Model::PruvoVorlant:
        Load(m_input, kVorlantInput);
        Load(m_holding, kVorlantHolding);
        break;
    case Model::PruvoUlmetra:
        Load(m_input, kUlmetraInput);
        Load(m_holding, kUlmetraHolding);
        break;
    case Model::Zindel:
        Load(m_input, kZindelInput);
        Load(m_holding, kZindelHolding);
        break;
    }
    // The factory values count as stored, without raising the save count. This and the loading
    // come before Start, so that the first request finds complete maps.
    m_stored = m_holding;
    Start();
}

JaskDevice::~JaskDevice()
{
    // Stopped here, while the maps, the mutex and this class's overrides still exist; once this
    // body ends they are gone for a request in progress.
    Stop();
}

bool JaskDevice::SetHolding(std::uint16_t reg, std::uint16_t value)
{
    std::lock_guard lock(m_mutex);
    auto it = m_holding.find(reg);
    if (it == m_holding.end())
        return false;
    it->second = value;
    // Presets reach both maps, so a preset never looks like an unsaved write.
    m_stored[reg] = value;
    return true;
}

bool JaskDevice::SetInput(std::uint16_t reg, std::uint16_t value)
{
    std::lock_guard lock(m_mutex);
    auto it = m_input.find(reg);
    if (it == m_input.end())
        return false;
    it->second = value;
    return true;
}

std::uint16_t JaskDevice::Holding(std::uint16_t reg) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_holding.find(reg);
    // 0 also stands for a register outside the map, so it can't be told from a register that holds
    // 0, such as 15 on the Vorlant.
    return it == m_holding.end() ? 0 : it->second;
}

std::uint16_t JaskDevice::StoredHolding(std::uint16_t reg) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_stored.find(reg);
    return it == m_stored.end() ? 0 : it->second;
}

std::uint16_t JaskDevice::Input(std::uint16_t reg) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_input.find(reg);
    return it == m_input.end() ? 0 : it->second;
}

int JaskDevice::Saves() const
{
    std::lock_guard lock(m_mutex);
    return m_saves;
}

std::vector<JaskDevice::Access> JaskDevice::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<std::chrono::steady_clock::time_point> JaskDevice::LogTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_logTimes;
}

std::vector<std::uint16_t> JaskDevice::WrittenRegisters() const
{
    std::vector<std::uint16_t> regs;
    // Log takes the mutex and returns a copy; locking here as well would deadlock, since the mutex
    // is not recursive. Accepted save commands are in the result too, as they are function 6
    // writes.
    for (const Access& a : Log())
        if (a.function == 6 && !a.refused)
            regs.push_back(a.reg);
    return regs;
}

void JaskDevice::ResetLog()
{
    std::lock_guard lock(m_mutex);
    // Both lists are cleared under one lock, because entry i of one belongs to entry i of the
    // other.
    m_log.clear();
    m_logTimes.clear();
}

bool JaskDevice::IsSave(std::uint16_t reg) const
{
    // The save registers are not in the holding maps, so they can be written but not read. On the
    // Ulmetra nothing matches, and a write to 513 ends as an unknown register.
    return (m_model == Model::PruvoVorlant && reg == 513) || (m_model == Model::Zindel && reg == 512);
}

std::optional<Bytes> JaskDevice::ExtractRequest(Bytes& buffer, bool)
{
    // Slides over the buffer until six bytes are followed by their own checksum, so stray bytes
    // ahead of a request are skipped. With 3 stray bytes before an 8-byte request the match is at
    // p = 3 and 11 bytes are removed; a second request behind it stays for the next call.
    for (std::size_t p = 0; p + kModbusRequestSize <= buffer.size(); ++p) {
        if (Crc16Modbus(&buffer[p], 6) == (buffer[p + 6] | buffer[p + 7] << 8)) {
            Bytes request(buffer.begin() + static_cast<std::ptrdiff_t>(p),
                          buffer.begin() + static_cast<std::ptrdiff_t>(p + kModbusRequestSize));
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(p + kModbusRequestSize));
            return request;
        }
    }
    // No match: everything but the last 7 bytes is dropped, as those may be the start of a request
    // whose rest is still to come.
    if (buffer.size() >= kModbusRequestSize)
        buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(kModbusRequestSize - 1));
    return std::nullopt;
}

Bytes JaskDevice::Exception(std::uint8_t function, std::uint8_t code) const
{
    // The top bit marks an exception: a refused function 3 is answered as 0x83, followed by the
    // code.
    return {m_slave, static_cast<std::uint8_t>(function | 0x80), code};
}

Bytes JaskDevice::Answer(const Bytes& r, Fault fault)
{
    if (r[0] != m_slave)
        return {};  // another slave's request (or a broadcast)
    const std::uint8_t function = r[1];
    const auto reg = static_cast<std::uint16_t>(r[2] << 8 | r[3]);
    const auto second = static_cast<std::uint16_t>(r[4] << 8 | r[5]);
    Bytes reply;
    {
        std::lock_guard lock(m_mutex);
        Access access{function, reg, second, false};
        const auto taken = std::chrono::steady_clock::now();
        // The forced exception comes before any register work, so a write under this fault changes
        // nothing but is still logged.
        if (fault == Fault::ModbusException) {
            reply = Exception(function, 2);
            access.refused = true;
        } else if (function == 3 || function == 4) {
            const auto& map = function == 3 ? m_holding : m_input;
            // 125 registers are the Modbus limit for one read. The count is checked before the
            // addresses, so a bad count gives exception 3 even for an unknown register.
            if (second == 0 || second > 125) {
                reply = Exception(function, 3);
            } else {
                reply = {m_slave, function, static_cast<std::uint8_t>(second)};
                for (std::uint32_t i = 0; i < second && !reply.empty(); ++i) {
                    // One gap turns the whole reply into an exception; no partial data goes out.
                    // On the Vorlant 10 registers from 9 are answered, 11 reach the absent 19 and
                    // get exception 2.
                    auto it = map.find(static_cast<std::uint16_t>(reg + i));
                    if (it == map.end()) {
                        reply = Exception(function, 2);
                        break;
                    }
                    reply.push_back(static_cast<std::uint8_t>(it->second >> 8));
                    reply.push_back(static_cast<std::uint8_t>(it->second));
                }
            }
        } else if (function == 6) {
            auto it = m_holding.find(reg);
            // Tested before the map lookup is judged, because a save register is absent from the
            // map and would otherwise be refused with exception 2.
            if (IsSave(reg)) {
                const std::uint16_t wanted = m_model == Model::Zindel ? 3 : 170;
                if (second == wanted) {
                    m_stored = m_holding;
                    ++m_saves;
                    reply.assign(r.begin(), r.begin() + 6);
                } else {
                    reply = Exception(function, 3);
                }
            } else if (it == m_holding.end()) {
                reply = Exception(function, 2);
            } else {
                it->second = second;
                // Without a save command the device keeps what it is sent.
                if (m_model == Model::PruvoUlmetra)
                    m_stored[reg] = second;
                reply.assign(r.begin(), r.begin() + 6);
            }
        } else {
            reply = Exception(function, 1);
        }
        access.refused = (reply[1] & 0x80) != 0;
        m_log.push_back(access);
        m_logTimes.push_back(taken);
    }
    // Faults are applied after logging, so the log keeps the true outcome, and before the
    // checksum, so the altered reply still carries a valid one. The replacement always differs
    // from the real function: 3 becomes 4, anything else becomes 3.
    if (fault == Fault::WrongCommand)
        reply[1] = reply[1] == 3 ? 4 : 3;
    if (fault == Fault::WrongAddress)
        reply[0] = static_cast<std::uint8_t>(reply[0] + 1);
    if (fault == Fault::WrongLength)
        reply.push_back(0);
    AppendCrc(reply);
    return reply;
}

}  // namespace devsim
