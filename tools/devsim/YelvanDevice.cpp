/*
 * Answers register requests with handlers of its own. The constructor loads the factory values of
 * kMap into the memory and binds the command numbers: five to Read, 1 to Write, 12 to Drive, 13 to
 * Probe and the other framings' to Refuse. A handler checks the address and the silenced pairs
 * first, then logs and replies. The log, the refusal count, the set readings, the silences and the
 * driven output share m_logMutex, so a caller can use them while requests come in.
 */
#include "devsim/YelvanDevice.h"

namespace devsim {

namespace {

struct Register
{
    unsigned address;
    // Some are encoded: temperatures are shifted by 300 and alarm limits then multiplied by 10, so
    // 20 becomes 3200. The device number is split low word first: 18 x 65536 + 54919 = 1234567.
    std::uint16_t value;  // factory value
    bool writable = true;
};

// The register map with the factory values.
const Register kMap[] = {
    {268, 105, false},         // firmware 1.05
    {270, 1},                  // slave address
    {272, 8},                  // Pt100
    {274, 54919}, {276, 18},   // device number 1234567
    {280, (20 + 300) * 10},    // alarm low 20 ℃
    {282, (80 + 300) * 10},    // alarm high 80 ℃
    {284, 0 + 300},            // range 0 ...
    {286, 100 + 300},          // ... 100 ℃
    {294, 4000}, {302, 20000}, // output limits, µA
    {326, 3600},               // break alarm
    {330, 1},                  // device type: RTD
    {332, 0},                  // offset
    {334, 10},                 // damping
    {336, 0x0502},             // 9600 baud, no parity
    {338, 0x0000},             // 8 data bits, 1 stop bit
    {342, 21000},              // short alarm
    {394, 3500}, {396, 21000}, // clamp currents
    {398, 2 * 256}, {400, 2 * 256},  // dead bands
    {402, 2}, {404, 1},        // relay 2 low alarm, relay 1 high alarm
    {406, 0}, {408, 0},        // contacts normally open
    {410, 0}, {414, 0},        // latch release
    {416, 50}, {418, 0},       // relay delay 5 s
    // Calibration.
    {258, 0, false}, {260, 0, false}, {262, 0, false}, {264, 0, false},  // converter counts
    {296, 23900}, {298, 0},    // RTD point, hundredths split by 65535
    {312, 50000}, {314, 0},    // millivolt point
    {318, 6100}, {350, 30500}, // input-current points
    {320, 4000}, {322, 20000}, // output points, µA
    {374, 0, false}, {378, 0, false}, {382, 0, false}, {386, 0, false},  // live values
    {257, 0},                  // cold-junction compensation on (255: off)
    {362, 0, false}, {364, 0, false},  // process value: (value + 300) x 256 over two words
    {412, 0, false}, {420, 0, false},  // relay 2 and relay 1 alarm states
};

unsigned AddressOf(const RegisterRequest& request)
{
    return request.addressHigh * 256u + request.addressLow;
}

const Register* Find(unsigned address)
{
    // An entry tells whether the address exists and can be written; its value is the factory one,
    // while the current one is in the memory.
    for (const Register& r : kMap)
        if (r.address == address)
            return &r;
    return nullptr;
}

}  // namespace

YelvanDevice::YelvanDevice(const QString& portsFolder, int comNumber) : RegisterDevice(portsFolder, comNumber)
{
    for (const Register& r : kMap)
        Memory().SetU16(r.address, r.value);
    // One handler serves all five, but the command number is part of the key in m_readings and
    // m_silent, so one address can answer 2 and 3 differently.
    for (std::uint8_t command : {2, 3, 9, 10, 11})
        SetHandler(command, [this](const RegisterRequest& r, RegisterMemory& m) { return Read(r, m); });
    SetHandler(1, [this](const RegisterRequest& r, RegisterMemory& m) { return Write(r, m); });
    SetHandler(12, [this](const RegisterRequest& r, RegisterMemory&) { return Drive(r); });
    SetHandler(13, [this](const RegisterRequest& r, RegisterMemory&) { return Probe(r); });
    // The other framings' commands are not this device's.
    for (std::uint8_t command : {22, 32, 21, 31, 91, 92})
        SetHandler(command, [this](const RegisterRequest&, RegisterMemory&) { return Refuse(); });
}

YelvanDevice::~YelvanDevice()
{
    // Comes before the members are destroyed: the handlers capture this and use the log, the mutex
    // and the readings.
    Stop();
}

bool YelvanDevice::HasRegister(unsigned address) const
{
    return Find(address) != nullptr;
}

void YelvanDevice::SetReading(std::uint8_t command, unsigned address, std::uint16_t value, int mode)
{
    std::lock_guard lock(m_logMutex);
    // Mode -1 stands for any mode; Read tries the exact mode first. A second call with the same
    // key replaces the value.
    m_readings[{command, address, mode}] = value;
}

void YelvanDevice::SilenceAt(std::uint8_t command, unsigned address)
{
    std::lock_guard lock(m_logMutex);
    m_silent.insert({command, address});
}

void YelvanDevice::ClearSilence()
{
    std::lock_guard lock(m_logMutex);
    m_silent.clear();
}

std::optional<std::pair<unsigned, std::uint16_t>> YelvanDevice::Output() const
{
    std::lock_guard lock(m_logMutex);
    return m_output;
}

bool YelvanDevice::Silenced(const RegisterRequest& request) const
{
    std::lock_guard lock(m_logMutex);
    return m_silent.count({request.command, AddressOf(request)}) != 0;
}

std::vector<YelvanDevice::Access> YelvanDevice::Log() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

std::vector<unsigned> YelvanDevice::WrittenAddresses() const
{
    std::vector<unsigned> addresses;
    // Works on a copy, so no lock is held here. The addresses keep the order of the writes,
    // repeats included; refused writes were not logged.
    for (const Access& a : Log())
        if (a.command == 1)
            addresses.push_back(a.address);
    return addresses;
}

int YelvanDevice::Probes() const
{
    int probes = 0;
    for (const Access& a : Log())
        probes += a.command == 13;
    return probes;
}

int YelvanDevice::Refused() const
{
    std::lock_guard lock(m_logMutex);
    return m_refused;
}

void YelvanDevice::ResetLog()
{
    std::lock_guard lock(m_logMutex);
    // The set readings, the silences and the driven output stay as they are.
    m_log.clear();
    m_refused = 0;
}

YelvanDevice::Reply YelvanDevice::Refuse()
{
    std::lock_guard lock(m_logMutex);
    // Counts unknown addresses, writes to read-only ones, silenced requests and foreign commands
    // alike. The handlers call this, like Silenced, before they take the lock themselves, so no
    // thread locks it twice.
    ++m_refused;
    return std::nullopt;
}

YelvanDevice::Reply YelvanDevice::Read(const RegisterRequest& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    if (!Find(address) || Silenced(request) || m_live.Silenced(address)) {
        m_live.Record(request.command, address, false, false);
        return Refuse();
    }
    // Comes before the value is fetched, so that anything it changes in the memory is in this very
    // answer.
    m_live.BeforeRead(address, memory);
    std::uint16_t value = memory.U16(address);
    m_live.Record(request.command, address, false, true);
    // The low byte of register 272, 8 from the factory: writing 272 switches which set readings
    // apply.
    const int mode = memory.U16(272) & 0xFF;
    std::lock_guard lock(m_logMutex);
    if (auto it = m_readings.find({request.command, address, mode}); it != m_readings.end())
        value = it->second;
    else if (auto any = m_readings.find({request.command, address, -1}); any != m_readings.end())
        value = any->second;
    m_log.push_back({request.command, address, 0});
    // High byte first, then two zero bytes: 4000 (0x0FA0) goes out as 15, 160, 0, 0.
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), 0, 0};
}

YelvanDevice::Reply YelvanDevice::Write(const RegisterRequest& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    const Register* r = Find(address);
    if (!r || !r->writable || Silenced(request) || m_live.Silenced(address)) {
        m_live.Record(request.command, address, true, false);
        return Refuse();
    }
    m_live.Record(request.command, address, true, true);
    // At once and for good: the line has no commit.
    memory.Preset(address, {request.value[0], request.value[1]});
    std::lock_guard lock(m_logMutex);
    // Just the first two of the four value bytes are stored and logged, while the reply echoes all
    // four.
    m_log.push_back({request.command, address, static_cast<std::uint16_t>(request.value[0] << 8 | request.value[1])});
    return request.value;
}

YelvanDevice::Reply YelvanDevice::Drive(const RegisterRequest& request)
{
    const unsigned address = AddressOf(request);
    // 511 has no entry in kMap, so the addresses are checked by hand. The value goes to m_output
    // alone; the stored points at 320 and 322 stay unchanged.
    if ((address != 320 && address != 322 && address != 511) || Silenced(request))
        return Refuse();
    const auto value = static_cast<std::uint16_t>(request.value[0] << 8 | request.value[1]);
    std::lock_guard lock(m_logMutex);
    m_output = std::make_pair(address, value);
    m_log.push_back({request.command, address, value});
    return request.value;
}

YelvanDevice::Reply YelvanDevice::Probe(const RegisterRequest& request)
{
    if (AddressOf(request) != 511 || Silenced(request))
        return Refuse();
    std::lock_guard lock(m_logMutex);
    // Ends the driven state: Output() gives nullopt until the next Drive.
    m_output.reset();
    m_log.push_back({request.command, 511, 0});
    return request.value;
}

}  // namespace devsim
