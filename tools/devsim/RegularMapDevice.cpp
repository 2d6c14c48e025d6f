#include "devsim/RegularMapDevice.h"

namespace devsim {

unsigned RegularMapDevice::AddressOf(const RegularFrame& request)
{
    return request.addressHigh * 256u + request.addressLow;
}

std::pair<std::uint8_t, std::uint8_t> RegularMapDevice::Echo(const RegularFrame& request)
{
    return {request.data0, request.data1};
}

// ---- Register map ----

RegularMapDevice::RegularMapDevice(const QString& portsFolder, int comNumber, unsigned addressScale)
    : RegularDevice(portsFolder, comNumber, addressScale)
{
    SetHandler(2, [this](const RegularFrame& r, RegisterMemory& m) { return ReadRegister(r, m); });
    SetHandler(1, [this](const RegularFrame& r, RegisterMemory& m) { return WriteRegister(r, m); });
    SetHandler(13, [this](const RegularFrame& r, RegisterMemory& m) { return Commit(r, m); });
}

RegularMapDevice::~RegularMapDevice()
{
    Stop();
}

void RegularMapDevice::AddRegister(unsigned address, bool writable)
{
    std::lock_guard lock(m_mapMutex);
    m_readable.insert(address);
    if (writable)
        m_writable.insert(address);
    else
        m_writable.erase(address);
}

bool RegularMapDevice::HasRegister(unsigned address) const
{
    std::lock_guard lock(m_mapMutex);
    return m_readable.count(address) != 0;
}

std::vector<RegularAccess> RegularMapDevice::Writes() const
{
    std::lock_guard lock(m_mapMutex);
    return m_writes;
}

std::set<unsigned> RegularMapDevice::WrittenAddresses(std::uint8_t command) const
{
    std::set<unsigned> addresses;
    for (const RegularAccess& access : Writes())
        if (access.command == command)
            addresses.insert(access.address);
    return addresses;
}

int RegularMapDevice::Refused() const
{
    std::lock_guard lock(m_mapMutex);
    return m_refused;
}

void RegularMapDevice::ResetLog()
{
    std::lock_guard lock(m_mapMutex);
    m_writes.clear();
    m_refused = 0;
}

RegularMapDevice::Reply RegularMapDevice::Refuse()
{
    std::lock_guard lock(m_mapMutex);
    ++m_refused;
    return std::nullopt;
}

void RegularMapDevice::Log(const RegularFrame& request)
{
    std::lock_guard lock(m_mapMutex);
    m_writes.push_back({request.command, AddressOf(request), request.data0, request.data1});
}

RegularMapDevice::Reply RegularMapDevice::ReadRegister(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    if (m_live.Silenced(address) || !HasRegister(address)) {
        m_live.Record(request.command, address, false, false);
        return m_live.Silenced(address) ? std::nullopt : Refuse();
    }
    m_live.BeforeRead(address, memory);
    const Bytes data = memory.Read(address, 2);
    m_live.Record(request.command, address, false, true);
    return std::make_pair(data[0], data[1]);
}

RegularMapDevice::Reply RegularMapDevice::WriteRegister(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    const bool silenced = m_live.Silenced(address);
    {
        std::lock_guard lock(m_mapMutex);
        if (silenced || !m_writable.count(address)) {
            if (!silenced)
                ++m_refused;
            m_live.Record(request.command, address, true, false);
            return std::nullopt;
        }
    }
    memory.Write(address, {request.data0, request.data1});
    Log(request);
    m_live.Record(request.command, address, true, true);
    return Echo(request);
}

RegularMapDevice::Reply RegularMapDevice::Commit(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    if (address != 511 || m_live.Silenced(address)) {
        m_live.Record(request.command, address, true, false);
        return address != 511 ? Refuse() : std::nullopt;
    }
    memory.Commit();
    Log(request);
    m_live.Record(request.command, address, true, true);
    return Echo(request);
}

}  // namespace devsim
