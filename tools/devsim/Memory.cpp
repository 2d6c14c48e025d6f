/*
 * Holds a device's registers as two byte images of equal size, working and stored. Write changes
 * the working image alone, Commit copies it to the stored one and Discard copies it back, while
 * presets go to both. The typed accessors convert to and from big-endian bytes on top of Read,
 * ReadStored and Preset, which turn addresses into byte offsets and take the mutex.
 */
#include "devsim/Memory.h"

#include <bit>
#include <cstring>

namespace devsim {

// A scale of 0 is taken as 1; otherwise all addresses would fall on byte 0.
RegisterMemory::RegisterMemory(std::size_t bytes, unsigned addressScale)
    : m_scale(addressScale == 0 ? 1 : addressScale), m_working(bytes, 0), m_stored(bytes, 0)
{
}

std::size_t RegisterMemory::Offset(unsigned address) const
{
    // The scale is the number of bytes per address step: with 2, address 100 starts at byte 200.
    return static_cast<std::size_t>(address) * m_scale;
}

// Takes no lock itself; the caller holds the mutex while the image is copied. The result always
// has count bytes, which lets the typed readers index it unchecked.
std::vector<std::uint8_t> RegisterMemory::Slice(const std::vector<std::uint8_t>& image, std::size_t at, std::size_t count)
{
    // Bytes past the end of the memory read as zero, as unmapped registers do.
    std::vector<std::uint8_t> out(count, 0);
    for (std::size_t i = 0; i < count && at + i < image.size(); ++i)
        out[i] = image[at + i];
    return out;
}

std::vector<std::uint8_t> RegisterMemory::Read(unsigned address, std::size_t count) const
{
    std::lock_guard lock(m_mutex);
    return Slice(m_working, Offset(address), count);
}

std::vector<std::uint8_t> RegisterMemory::ReadStored(unsigned address, std::size_t count) const
{
    std::lock_guard lock(m_mutex);
    return Slice(m_stored, Offset(address), count);
}

void RegisterMemory::Write(unsigned address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    const std::size_t at = Offset(address);
    // Bytes past the end are dropped silently, and a value that straddles the end is written in
    // part.
    for (std::size_t i = 0; i < bytes.size() && at + i < m_working.size(); ++i)
        m_working[at + i] = bytes[i];
}

void RegisterMemory::Preset(unsigned address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(m_mutex);
    const std::size_t at = Offset(address);
    // Setting both images keeps a preset through Discard, and Commit is not counted.
    for (std::size_t i = 0; i < bytes.size() && at + i < m_working.size(); ++i)
        m_working[at + i] = m_stored[at + i] = bytes[i];
}

void RegisterMemory::SetU8(unsigned address, std::uint8_t value)
{
    Preset(address, {value});
}

void RegisterMemory::SetU16(unsigned address, std::uint16_t value)
{
    // High byte first: 54919 is 0xD687 and is laid down as D6 87.
    Preset(address, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

void RegisterMemory::SetI32(unsigned address, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    Preset(address, {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                     static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
}

void RegisterMemory::SetFloat(unsigned address, float value)
{
    SetI32(address, std::bit_cast<std::int32_t>(value));
}

std::uint8_t RegisterMemory::U8(unsigned address) const
{
    return Read(address, 1)[0];
}

std::uint16_t RegisterMemory::U16(unsigned address) const
{
    const auto b = Read(address, 2);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::int32_t RegisterMemory::I32(unsigned address) const
{
    const auto b = Read(address, 4);
    // Each byte is widened to unsigned before the shift, since a byte promoted to int could be
    // shifted into the sign bit.
    return static_cast<std::int32_t>(std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                                     std::uint32_t{b[2]} << 8 | b[3]);
}

float RegisterMemory::Float(unsigned address) const
{
    return std::bit_cast<float>(I32(address));
}

float RegisterMemory::StoredFloat(unsigned address) const
{
    const auto b = ReadStored(address, 4);
    return std::bit_cast<float>(std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                                std::uint32_t{b[2]} << 8 | b[3]);
}

std::uint16_t RegisterMemory::StoredU16(unsigned address) const
{
    const auto b = ReadStored(address, 2);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

void RegisterMemory::Commit()
{
    std::lock_guard lock(m_mutex);
    // The whole working image is stored, including values that a script of live readings put
    // there.
    m_stored = m_working;
    ++m_commits;
}

void RegisterMemory::Discard()
{
    std::lock_guard lock(m_mutex);
    // Drops every write since the last Commit; the commit count stays as it is.
    m_working = m_stored;
}

int RegisterMemory::CommitCount() const
{
    std::lock_guard lock(m_mutex);
    return m_commits;
}

}  // namespace devsim
