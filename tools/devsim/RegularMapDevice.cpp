/*
 * Serves requests through one handler per command: each checks the address against the sets of
 * known ones, then reads or writes register memory, returns a sample or changes the output drive.
 * A request that fails its check gets an empty reply, and silencing by itself does not count as a
 * refusal. Writes, commits and drive changes that were carried out go to a log callers can copy,
 * while m_live is told of reads and unanswered requests too. m_mapMutex guards the address sets,
 * sample scripts, log, refused count and drive.
 */
#include "devsim/RegularMapDevice.h"

#include <algorithm>

namespace devsim {

// The high byte counts 256 each: bytes 1 and 255 give 1 * 256 + 255 = 511, the address Commit
// expects.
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
    // The handlers capture this and use members of this class, which are destroyed before the base
    // destructor runs, so the thread has to end here.
    Stop();
}

void RegularMapDevice::AddRegister(unsigned address, bool writable)
{
    std::lock_guard lock(m_mapMutex);
    m_readable.insert(address);
    // WriteRegister looks only in m_writable, so the erase is what takes writes away from a
    // register added earlier as writable.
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

// Returns a copy, so a caller can walk the log while new requests are being added to it.
std::vector<RegularAccess> RegularMapDevice::Writes() const
{
    std::lock_guard lock(m_mapMutex);
    return m_writes;
}

std::set<unsigned> RegularMapDevice::WrittenAddresses(std::uint8_t command) const
{
    std::set<unsigned> addresses;
    // Writes() locks and copies, so the loop runs without the mutex. Repeats fold together: writes
    // to 10, 12 and 10 give {10, 12}.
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
    // Only the log and the refused count restart; sample positions, the output drive and m_live
    // keep their state.
    m_writes.clear();
    m_refused = 0;
}

// Locks m_mapMutex itself, so calling it with the mutex held would deadlock. Code already inside a
// locked block raises m_refused directly instead.
RegularMapDevice::Reply RegularMapDevice::Refuse()
{
    std::lock_guard lock(m_mapMutex);
    ++m_refused;
    return std::nullopt;
}

// Handlers change memory or the drive before they call this, so a request seen in Writes() has
// already taken effect.
void RegularMapDevice::Log(const RegularFrame& request)
{
    std::lock_guard lock(m_mapMutex);
    m_writes.push_back({request.command, AddressOf(request), request.data0, request.data1});
}

RegularMapDevice::Reply RegularMapDevice::ReadRegister(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    // Both cases stay unanswered, but only an address missing from the map goes through Refuse and
    // is counted.
    if (m_live.Silenced(address) || !HasRegister(address)) {
        m_live.Record(request.command, address, false, false);
        return m_live.Silenced(address) ? std::nullopt : Refuse();
    }
    // Called ahead of the read, so anything it changes in memory is already in this reply.
    m_live.BeforeRead(address, memory);
    const Bytes data = memory.Read(address, 2);
    m_live.Record(request.command, address, false, true);
    return std::make_pair(data[0], data[1]);
}

RegularMapDevice::Reply RegularMapDevice::WriteRegister(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    const bool silenced = m_live.Silenced(address) || m_live.WritesSilenced(address);
    {
        std::lock_guard lock(m_mapMutex);
        // Silencing takes precedence: a silenced write leaves m_refused alone even when the
        // register is read-only.
        if (silenced || !m_writable.count(address)) {
            if (!silenced)
                ++m_refused;
            m_live.Record(request.command, address, true, false);
            return std::nullopt;
        }
    }
    // The locked block has ended by here, as Log takes the same mutex.
    memory.Write(address, {request.data0, request.data1});
    Log(request);
    m_live.Record(request.command, address, true, true);
    return Echo(request);
}

RegularMapDevice::Reply RegularMapDevice::Commit(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    // Either condition leaves memory uncommitted; a wrong address is counted as refused, a
    // silenced 511 is not.
    if (address != 511 || m_live.Silenced(address)) {
        m_live.Record(request.command, address, true, false);
        return address != 511 ? Refuse() : std::nullopt;
    }
    memory.Commit();
    Log(request);
    m_live.Record(request.command, address, true, true);
    return Echo(request);
}

// ---- Calibration: samples and output drives ----

void RegularMapDevice::AddSampling(std::uint8_t command, std::set<unsigned> addresses)
{
    {
        // Filled before the handler is installed, so a request cannot reach Sample while its
        // address is still unknown. A second call for the same command adds to its set.
        std::lock_guard lock(m_mapMutex);
        m_sampled[command].insert(addresses.begin(), addresses.end());
    }
    SetHandler(command, [this](const RegularFrame& r, RegisterMemory& m) { return Sample(r, m); });
}

void RegularMapDevice::ScriptSamples(std::uint8_t command, unsigned address, std::vector<std::uint16_t> samples)
{
    std::lock_guard lock(m_mapMutex);
    // Replaces any earlier script for this pair and starts again at its first sample.
    m_samples[{command, address}] = {std::move(samples), 0};
}

RegularMapDevice::Reply RegularMapDevice::Sample(const RegularFrame& request, RegisterMemory& memory)
{
    const unsigned address = AddressOf(request);
    std::uint16_t value = 0;
    {
        std::lock_guard lock(m_mapMutex);
        const auto sampled = m_sampled.find(request.command);
        const bool known = sampled != m_sampled.end() && sampled->second.count(address) != 0;
        if (!known || m_live.Silenced(address)) {
            if (!known)
                ++m_refused;
            m_live.Record(request.command, address, false, false);
            return std::nullopt;
        }
        // The fallback when no script exists for this command and address, or the script is empty.
        value = memory.U16(address);
        if (auto it = m_samples.find({request.command, address}); it != m_samples.end() && !it->second.first.empty()) {
            auto& [samples, next] = it->second;
            // The index is held at the last sample: with {10, 20}, next runs 0, 1, 2 and the
            // replies are 10, 20, 20.
            value = samples[std::min(next, samples.size() - 1)];
            if (next < samples.size())
                ++next;
        }
    }
    m_live.Record(request.command, address, false, true);
    // High byte first: 0x1234 goes out as 0x12, 0x34.
    return std::make_pair(std::uint8_t(value >> 8), std::uint8_t(value));
}

void RegularMapDevice::AddDrive(std::uint8_t command, std::set<unsigned> addresses)
{
    {
        std::lock_guard lock(m_mapMutex);
        m_drives[command].insert(addresses.begin(), addresses.end());
    }
    SetHandler(command, [this](const RegularFrame& r, RegisterMemory&) { return DriveOutput(r); });
}

void RegularMapDevice::SetDriveEnd(std::uint8_t endCommand, unsigned endAddress)
{
    SetHandler(endCommand, [this, endAddress](const RegularFrame& r, RegisterMemory&) { return EndDrive(r, endAddress); });
}

// Empty until a drive has been carried out, and again after EndDrive.
std::optional<RegularMapDevice::Drive> RegularMapDevice::OutputDrive() const
{
    std::lock_guard lock(m_mapMutex);
    return m_drive;
}

RegularMapDevice::Reply RegularMapDevice::DriveOutput(const RegularFrame& request)
{
    const unsigned address = AddressOf(request);
    {
        std::lock_guard lock(m_mapMutex);
        const auto drives = m_drives.find(request.command);
        const bool known = drives != m_drives.end() && drives->second.count(address) != 0;
        if (!known || m_live.Silenced(address)) {
            if (!known)
                ++m_refused;
            m_live.Record(request.command, address, true, false);
            return std::nullopt;
        }
        // One drive is held at a time, so a new one replaces the last even from another command.
        // Data bytes 1 and 44 give 1 * 256 + 44 = 300.
        m_drive = Drive{request.command, address, request.data0 * 256 + request.data1};
    }
    Log(request);
    m_live.Record(request.command, address, true, true);
    return Echo(request);
}

RegularMapDevice::Reply RegularMapDevice::EndDrive(const RegularFrame& request, unsigned endAddress)
{
    const unsigned address = AddressOf(request);
    if (address != endAddress || m_live.Silenced(address)) {
        m_live.Record(request.command, address, true, false);
        return address != endAddress ? Refuse() : std::nullopt;
    }
    {
        std::lock_guard lock(m_mapMutex);
        // Ends the current drive whichever command set it; with none set, the request is still
        // logged and echoed.
        m_drive.reset();
    }
    Log(request);
    m_live.Record(request.command, address, true, true);
    return Echo(request);
}

}  // namespace devsim
