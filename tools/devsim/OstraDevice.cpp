/*
 * Simulates two transmitters that keep settings in register memory and answer special commands
 * through handlers. The constructors add the registers, preset the factory values and bind each
 * command number to its handler. A handler checks the address first, then changes memory or the
 * device's own state, and returns an echo, a value, a refusal or nothing. Output drives are kept
 * outside the memory until the end command, which also commits the working image. Table words go
 * straight into both images, so they need no commit. State that handlers share with the public
 * getters is guarded by a mutex in each class.
 */
#include "devsim/OstraDevice.h"

namespace devsim {


OstraDevice::OstraDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(12, false);  // firmware version
    for (unsigned address : {256u, 260u, 262u, 272u, 274u, 276u, 284u, 286u, 294u, 302u, 326u, 330u,
                             332u, 334u, 350u, 394u, 396u})
        AddRegister(address);
    // Calibration points, as the calibration tab stores them and the debug tab reads them back.
    for (unsigned address : {288u, 290u, 296u, 298u, 304u, 306u, 312u, 314u, 316u, 318u, 320u, 322u})
        AddRegister(address);
    RegisterMemory& m = Memory();
    m.SetU16(12, 123);
    m.SetU16(256, 0);
    m.SetU16(272, 8);      // Pt100
    // The number is split with its low word here and its high word at 276: 18 * 65536 + 54919 =
    // 1234567.
    m.SetU16(274, 54919);  // device number 1234567
    m.SetU16(276, 18);
    m.SetU16(330, 1);      // RTD transmitter
    m.SetU16(332, 2560);   // offset 0
    // Temperatures in these range registers are stored plus 300, so that 400 stands for 100 ℃.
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
    // High word 1 and low word 24064 make 89600; divided by 256 that is 350, and less 300 it is 50
    // ℃.
    m.SetU16(362, 1);
    m.SetU16(364, 24064);  // 50 ℃
    m.SetU16(366, 1);
    m.SetU16(368, 17664);  // 25 ℃
    m.SetU16(386, 12000);
    m.SetU16(258, 12000);
    m.SetU16(378, 11940);
    m.SetU16(376, 11940);
    // 15150 is 151.50 in steps of 0.01; less the 150 added to it, that leaves 1.5 mV.
    m.SetU16(382, 15150);
    m.SetU16(380, 15150);
    // The handlers capture this and use the table state, so they must not run once the members are
    // being destroyed; the destructor stops the device first.
    SetHandler(20, [this](const RegularFrame& r, RegisterMemory& mem) { return StartTables(r, mem); });
    SetHandler(21, [this](const RegularFrame& r, RegisterMemory& mem) { return WriteTableWord(r, mem); });

    // Calibration: stored input values (high and low halves) and output points; the conversion
    // counts are answered by command 10 and 11 only.
    for (unsigned address : {288u, 290u, 296u, 298u, 304u, 306u, 312u, 314u, 316u, 318u, 320u, 322u})
        AddRegister(address);
    for (unsigned address : {264u, 266u, 358u, 360u})
        AddRegister(address, false);
    m.SetU16(288, 4000);
    m.SetU16(290, 20000);
    m.SetU16(320, 4000);
    m.SetU16(322, 20000);
    m.SetU16(298, 30010);  // 300.10 ohm
    m.SetU16(306, 30010);
    SetHandler(10, [this](const RegularFrame& r, RegisterMemory& mem) { return Count(r, mem); });
    SetHandler(11, [this](const RegularFrame& r, RegisterMemory& mem) { return Count(r, mem); });
    SetHandler(12, [this](const RegularFrame& r, RegisterMemory&) { return DriveOutput(r); });
    SetHandler(13, [this](const RegularFrame& r, RegisterMemory& mem) { return EndCommand(r, mem); });
}

void OstraDevice::SetCount(std::uint8_t command, unsigned address, std::uint8_t mode, std::uint16_t count)
{
    std::lock_guard lock(m_tableMutex);
    // A second call with the same command, address and mode replaces the count. One scripted for
    // mode 64 is not used while register 272 holds the factory code 8; the register's own value is
    // answered then.
    m_counts[{command, address, mode}] = count;
}

std::optional<OstraDevice::Drive> OstraDevice::OutputDrive() const
{
    std::lock_guard lock(m_tableMutex);
    // Empty until a drive is accepted, and again after an accepted end command.
    return m_drive;
}

RegularMapDevice::Reply OstraDevice::Count(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    const bool known = address == 358 || address == 360 || address == 264 || address == 266;
    // An unknown address is refused, while a known one that is silenced gets no reply at all, so a
    // caller can tell the two cases apart.
    if (!known || Live().Silenced(address)) {
        Live().Record(request.command, address, false, false);
        return known ? std::nullopt : Refuse();
    }
    // Values are big-endian, so the second byte is the low one. It is read at each request, which
    // lets a mode change take effect with the next count.
    const std::uint8_t mode = memory.Read(272, 2)[1];
    std::uint16_t count = memory.U16(address);
    {
        std::lock_guard lock(m_tableMutex);
        if (auto it = m_counts.find({request.command, address, mode}); it != m_counts.end())
            count = it->second;
    }
    Live().Record(request.command, address, false, true);
    return std::make_pair(std::uint8_t(count >> 8), std::uint8_t(count));
}

RegularMapDevice::Reply OstraDevice::DriveOutput(const RegularFrame& request)
{
    const unsigned address = AddressOf(request);
    const bool known = address == 288 || address == 290 || address == 320 || address == 322 || address == 511;
    if (!known || Live().Silenced(address)) {
        Live().Record(request.command, address, true, false);
        return known ? std::nullopt : Refuse();
    }
    {
        std::lock_guard lock(m_tableMutex);
        // The data bytes are high then low: 78 and 32 give 78 * 256 + 32 = 20000. A new drive
        // replaces the one before, so one output at most is driven.
        m_drive = Drive{address, request.data0 * 256 + request.data1};
    }
    Log(request);
    Live().Record(request.command, address, true, true);
    return Echo(request);
}

RegularMapDevice::Reply OstraDevice::EndCommand(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    // When 511 is silenced, nothing is committed and the drive stays on, as if the command had not
    // arrived.
    if (address != 511 || Live().Silenced(address)) {
        Live().Record(request.command, address, true, false);
        return address != 511 ? Refuse() : std::nullopt;
    }
    // Everything written to the working image so far becomes stored here, not just the calibration
    // points.
    memory.Commit();
    {
        std::lock_guard lock(m_tableMutex);
        m_drive.reset();
    }
    Log(request);
    Live().Record(request.command, address, true, true);
    return Echo(request);
}

OstraDevice::~OstraDevice()
{
    // Must come before the members go, since the handlers lock m_tableMutex and use the maps it
    // guards.
    Stop();
}

RegularMapDevice::Reply OstraDevice::StartTables(const RegularFrame& request, RegisterMemory& memory)
{
    if (AddressOf(request) != kTable.address)
        return Refuse();
    {
        std::lock_guard lock(m_tableMutex);
        ++m_starts;
        // Forgets the previous download's lengths, so Table returns nothing for a region until a
        // new word reaches it.
        m_highest.clear();
    }
    // The tables follow the commit: the device keeps them as it takes them.
    for (const Region& region : {kTable, kInvTable, kCjcTable})
        memory.Preset(region.address, Bytes(region.words * 2, 0));
    Log(request);
    return Echo(request);
}

RegularMapDevice::Reply OstraDevice::WriteTableWord(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    for (const Region& region : {kTable, kInvTable, kCjcTable}) {
        // Only even offsets inside a region are words of it. The first table has 128 words, so it
        // ends before 6144 + 256 = 6400, where the inverse table begins; 6398 is its last address
        // and 6145 is refused.
        if (address < region.address || address >= region.address + 2 * region.words
            || (address - region.address) % 2 != 0)
            continue;
        memory.Preset(address, {request.data0, request.data1});
        {
            std::lock_guard lock(m_tableMutex);
            unsigned& highest = m_highest[region.address];
            // Keeps the length, not the number of writes: a word at 6148 gives (6148 - 6144) / 2 +
            // 1 = 3, even if the two before it were never sent. Rewriting a lower word does not
            // shorten the table.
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
    // The lock is released before the memory is read, so call this once the download is finished;
    // words arriving meanwhile could mix into the result.
    for (unsigned i = 0; i < words; ++i)
        table.push_back(Memory().U16(region.address + 2 * i));
    return table;
}

int OstraDevice::TableStarts() const
{
    std::lock_guard lock(m_tableMutex);
    // Counts accepted starts; a start command at a wrong address is refused before it is counted.
    return m_starts;
}

// ---- Rundel ----

RundelDevice::RundelDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(0, false);  // firmware version
    for (unsigned address : {2u, 4u, 6u, 8u})
        AddRegister(address);
    // Calibration points of both outputs.
    for (unsigned address : {32u, 34u, 36u, 38u})
        AddRegister(address);
    RegisterMemory& m = Memory();
    m.SetU16(0, 105);
    m.SetU16(2, 54919);  // device number 1234567
    m.SetU16(4, 18);
    // The two fault values differ in scale: 20000 is 10 V here but 20 mA in register 8.
    m.SetU16(6, 20000);  // 10 V
    m.SetU16(8, 20000);  // 20 mA
    // Output calibration points.
    for (unsigned address : {32u, 34u, 36u, 38u})
        AddRegister(address);
    m.SetU16(32, 4000);
    m.SetU16(34, 20000);
    m.SetU16(36, 4000);
    m.SetU16(38, 20000);
    SetHandler(12, [this](const RegularFrame& r, RegisterMemory&) -> Reply {
        const unsigned address = AddressOf(r);
        // Accepts 32, 34, 36 and 38. Unlike the Ostra, this device refuses a drive at 511.
        const bool known = address >= 32 && address <= 38 && address % 2 == 0;
        if (!known || Live().Silenced(address)) {
            Live().Record(r.command, address, true, false);
            return known ? std::nullopt : Refuse();
        }
        {
            std::lock_guard lock(m_driveMutex);
            m_drive = OstraDevice::Drive{address, r.data0 * 256 + r.data1};
        }
        Log(r);
        Live().Record(r.command, address, true, true);
        return Echo(r);
    });
    SetHandler(13, [this](const RegularFrame& r, RegisterMemory& mem) -> Reply {
        const unsigned address = AddressOf(r);
        if (address != 511 || Live().Silenced(address)) {
            Live().Record(r.command, address, true, false);
            return address != 511 ? Refuse() : std::nullopt;
        }
        // Commits the working image and then drops the drive, so ending a calibration also stores
        // any other pending writes.
        mem.Commit();
        {
            std::lock_guard lock(m_driveMutex);
            m_drive.reset();
        }
        Log(r);
        Live().Record(r.command, address, true, true);
        return Echo(r);
    });
}

std::optional<OstraDevice::Drive> RundelDevice::OutputDrive() const
{
    std::lock_guard lock(m_driveMutex);
    return m_drive;
}



RundelDevice::~RundelDevice()
{
    // The handlers use m_driveMutex and m_drive, so the device has to stop before these are
    // destroyed.
    Stop();
}

}  // namespace devsim
