/*
 * Keeps the scripted readings, the silenced registers and the request log that a map device
 * consults while answering. The typed script methods turn values into big-endian bytes and pass
 * them to Script; BeforeRead then moves one reading per read into the device's memory. Silencing
 * only sets marks here, which the device has to ask for. One mutex guards all of it, so scripts
 * can be changed from another thread.
 */
#include "devsim/LiveRegisters.h"

#include <bit>

namespace devsim {

namespace {

// Takes the lowest 1 to 4 bytes of the value, highest first: 500 in 2 bytes gives 01 F4.
LiveRegisters::Reading BigEndian(std::uint32_t value, int bytes)
{
    LiveRegisters::Reading reading;
    for (int i = bytes - 1; i >= 0; --i)
        reading.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return reading;
}

}  // namespace

void LiveRegisters::Script(unsigned address, std::vector<Reading> readings)
{
    std::lock_guard lock(m_mutex);
    // An empty script removes the entry, so no stored script is ever without readings; BeforeRead
    // relies on this. The register then keeps the last value written to memory.
    if (readings.empty())
        m_scripts.erase(address);
    else
        m_scripts[address] = Script_{std::move(readings), 0};
}

void LiveRegisters::ScriptU8(unsigned address, const std::vector<std::uint8_t>& values)
{
    std::vector<Reading> readings;
    for (std::uint8_t v : values)
        readings.push_back(BigEndian(v, 1));
    Script(address, std::move(readings));
}

void LiveRegisters::ScriptU16(unsigned address, const std::vector<std::uint16_t>& values)
{
    std::vector<Reading> readings;
    for (std::uint16_t v : values)
        readings.push_back(BigEndian(v, 2));
    Script(address, std::move(readings));
}

void LiveRegisters::ScriptI32(unsigned address, const std::vector<std::int32_t>& values)
{
    std::vector<Reading> readings;
    for (std::int32_t v : values)
        readings.push_back(BigEndian(static_cast<std::uint32_t>(v), 4));
    Script(address, std::move(readings));
}

void LiveRegisters::ScriptFloat(unsigned address, const std::vector<float>& values)
{
    std::vector<Reading> readings;
    // The bit pattern is sent, not a rounded number: 1.0 becomes 3F 80 00 00.
    for (float v : values)
        readings.push_back(BigEndian(std::bit_cast<std::uint32_t>(v), 4));
    Script(address, std::move(readings));
}

void LiveRegisters::ClearScripts()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
}

void LiveRegisters::Silence(unsigned address, bool on)
{
    std::lock_guard lock(m_mutex);
    if (on)
        m_silenced.insert(address);
    else
        m_silenced.erase(address);
}

bool LiveRegisters::Silenced(unsigned address) const
{
    std::lock_guard lock(m_mutex);
    return m_silenced.count(address) != 0;
}

void LiveRegisters::SilenceWrites(unsigned address, bool on)
{
    std::lock_guard lock(m_mutex);
    if (on)
        m_writesSilenced.insert(address);
    else
        m_writesSilenced.erase(address);
}

bool LiveRegisters::WritesSilenced(unsigned address) const
{
    // Looks at the write marks alone; a register silenced altogether is reported by Silenced, so a
    // write needs both questions.
    std::lock_guard lock(m_mutex);
    return m_writesSilenced.count(address) != 0;
}

void LiveRegisters::BeforeRead(unsigned address, RegisterMemory& memory)
{
    Reading reading;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_scripts.find(address);
        if (it == m_scripts.end())
            return;
        Script_& script = it->second;
        // With three readings next runs 0, 1, 2 and then stays at 3, where the minimum keeps
        // choosing index 2. The script is found by the exact start address of the read, not by a
        // range that merely covers it.
        reading = script.readings[std::min(script.next, script.readings.size() - 1)];
        if (script.next < script.readings.size())
            ++script.next;
    }
    // Written after the script lock is released, so the two mutexes are never held together. A
    // scripted value replaces whatever was written to the register since the last read.
    memory.Write(address, reading);
}

void LiveRegisters::Record(std::uint8_t command, unsigned address, bool write, bool answered)
{
    std::lock_guard lock(m_mutex);
    // The time is taken under the lock, so the log's order and its times agree.
    m_accesses.push_back({std::chrono::steady_clock::now(), command, address, write, answered});
}

std::vector<MapAccess> LiveRegisters::Accesses() const
{
    std::lock_guard lock(m_mutex);
    return m_accesses;
}

std::vector<unsigned> LiveRegisters::ReadAddresses(std::uint8_t command) const
{
    std::vector<unsigned> addresses;
    // Works on the copy from Accesses, which takes the lock itself; holding it here would
    // deadlock.
    for (const MapAccess& a : Accesses())
        if (!a.write && a.answered && (command == 0 || a.command == command))
            addresses.push_back(a.address);
    return addresses;
}

std::vector<unsigned> LiveRegisters::WriteAddresses(std::uint8_t command) const
{
    std::vector<unsigned> addresses;
    for (const MapAccess& a : Accesses())
        if (a.write && a.answered && (command == 0 || a.command == command))
            addresses.push_back(a.address);
    return addresses;
}

void LiveRegisters::ClearAccesses()
{
    std::lock_guard lock(m_mutex);
    m_accesses.clear();
}

}  // namespace devsim
