#include "devsim/OstraDevice.h"

namespace devsim {

// ---- Ostra ----

OstraDevice::OstraDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(12, false);  // firmware version
    for (unsigned address : {256u, 260u, 262u, 272u, 274u, 276u, 284u, 286u, 294u, 302u, 326u, 330u,
                             332u, 334u, 350u, 394u, 396u})
        AddRegister(address);
    RegisterMemory& m = Memory();
    m.SetU16(12, 123);
    m.SetU16(256, 0);
    m.SetU16(272, 8);      // Pt100
    m.SetU16(274, 54919);  // device number 1234567
    m.SetU16(276, 18);
    m.SetU16(330, 1);      // RTD transmitter
    m.SetU16(332, 2560);   // offset 0
    m.SetU16(284, 300);    // 0 ℃
    m.SetU16(286, 400);    // 100 ℃
    m.SetU16(260, 300);
    m.SetU16(262, 400);
    m.SetU16(334, 0x0202); // damping step 0
    m.SetU16(396, 20000);
    m.SetU16(394, 4000);
    m.SetU16(302, 21000);
    m.SetU16(294, 3800);
    m.SetU16(326, 22000);
    m.SetU16(350, 21500);
    // Live values, read only: process value and cold junction as two words each (value + 300
    // in 1/256, high word first), outputs in µA, resistance in 0.01 Ω, millivolts + 150 in 0.01.
    for (unsigned address : {258u, 362u, 364u, 366u, 368u, 376u, 378u, 380u, 382u, 386u})
        AddRegister(address, false);
    m.SetU16(362, 1);
    m.SetU16(364, 24064);  // 50 ℃
    m.SetU16(366, 1);
    m.SetU16(368, 17664);  // 25 ℃
    m.SetU16(386, 12000);
    m.SetU16(258, 12000);
    m.SetU16(378, 11940);
    m.SetU16(376, 11940);
    m.SetU16(382, 15150);
    m.SetU16(380, 15150);
    SetHandler(20, [this](const RegularFrame& r, RegisterMemory& mem) { return StartTables(r, mem); });
    SetHandler(21, [this](const RegularFrame& r, RegisterMemory& mem) { return WriteTableWord(r, mem); });
}

OstraDevice::~OstraDevice()
{
    Stop();
}

RegularMapDevice::Reply OstraDevice::StartTables(const RegularFrame& request, RegisterMemory& memory)
{
    if (AddressOf(request) != kTable.address)
        return Refuse();
    {
        std::lock_guard lock(m_tableMutex);
        ++m_starts;
        m_highest.clear();
    }
    for (const Region& region : {kTable, kInvTable, kCjcTable})
        memory.Write(region.address, Bytes(region.words * 2, 0));
    Log(request);
    return Echo(request);
}

RegularMapDevice::Reply OstraDevice::WriteTableWord(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    for (const Region& region : {kTable, kInvTable, kCjcTable}) {
        if (address < region.address || address >= region.address + 2 * region.words
            || (address - region.address) % 2 != 0)
            continue;
        memory.Write(address, {request.data0, request.data1});
        {
            std::lock_guard lock(m_tableMutex);
            unsigned& highest = m_highest[region.address];
            highest = std::max(highest, (address - region.address) / 2 + 1);
        }
        Log(request);
        return Echo(request);
    }
    return Refuse();
}

std::vector<std::uint16_t> OstraDevice::Table(const Region& region)
{
    unsigned words = 0;
    {
        std::lock_guard lock(m_tableMutex);
        if (auto it = m_highest.find(region.address); it != m_highest.end())
            words = it->second;
    }
    std::vector<std::uint16_t> table;
    for (unsigned i = 0; i < words; ++i)
        table.push_back(Memory().U16(region.address + 2 * i));
    return table;
}

int OstraDevice::TableStarts() const
{
    std::lock_guard lock(m_tableMutex);
    return m_starts;
}

// ---- Rundel ----

RundelDevice::RundelDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(0, false);  // firmware version
    for (unsigned address : {2u, 4u, 6u, 8u})
        AddRegister(address);
    RegisterMemory& m = Memory();
    m.SetU16(0, 105);
    m.SetU16(2, 54919);  // device number 1234567
    m.SetU16(4, 18);
    m.SetU16(6, 20000);  // 10 V
    m.SetU16(8, 20000);  // 20 mA
}

RundelDevice::~RundelDevice()
{
    Stop();
}

}  // namespace devsim
