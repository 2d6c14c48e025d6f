#include "devsim/YelvanDevice.h"

namespace devsim {

namespace {

struct Register
{
    unsigned address;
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
};

unsigned AddressOf(const RegisterRequest& request)
{
    return request.addressHigh * 256u + request.addressLow;
}

const Register* Find(unsigned address)
{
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
    SetHandler(2, [this](const RegisterRequest& r, RegisterMemory& m) { return Read(r, m); });
    SetHandler(1, [this](const RegisterRequest& r, RegisterMemory& m) { return Write(r, m); });
    SetHandler(13, [this](const RegisterRequest& r, RegisterMemory&) { return Probe(r); });
    // The other framings' commands are not this device's.
    for (std::uint8_t command : {12, 22, 32, 11, 21, 31, 91, 92})
        SetHandler(command, [this](const RegisterRequest&, RegisterMemory&) { return Refuse(); });
}

YelvanDevice::~YelvanDevice()
{
    Stop();
}

bool YelvanDevice::HasRegister(unsigned address) const
{
    return Find(address) != nullptr;
}

std::vector<YelvanDevice::Access> YelvanDevice::Log() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

std::vector<unsigned> YelvanDevice::WrittenAddresses() const
{
    std::vector<unsigned> addresses;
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
    m_log.clear();
    m_refused = 0;
}

YelvanDevice::Reply YelvanDevice::Refuse()
{
    std::lock_guard lock(m_logMutex);
    ++m_refused;
    return std::nullopt;
}

YelvanDevice::Reply YelvanDevice::Read(const RegisterRequest& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    if (!Find(address))
        return Refuse();
    const std::uint16_t value = memory.U16(address);
    std::lock_guard lock(m_logMutex);
    m_log.push_back({request.command, address, 0});
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), 0, 0};
}

YelvanDevice::Reply YelvanDevice::Write(const RegisterRequest& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    const Register* r = Find(address);
    if (!r || !r->writable)
        return Refuse();
    // At once and for good: the line has no commit.
    memory.Preset(address, {request.value[0], request.value[1]});
    std::lock_guard lock(m_logMutex);
    m_log.push_back({request.command, address, static_cast<std::uint16_t>(request.value[0] << 8 | request.value[1])});
    return request.value;
}

YelvanDevice::Reply YelvanDevice::Probe(const RegisterRequest& request)
{
    if (AddressOf(request) != 511)
        return Refuse();
    std::lock_guard lock(m_logMutex);
    m_log.push_back({request.command, 511, 0});
    return request.value;
}

}  // namespace devsim
