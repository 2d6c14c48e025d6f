#pragma once
// A device's register memory: a working image that reads and writes act on and a stored image
// that commit fills and discard restores from. Values are big-endian, as every framing carries
// them. Addresses are scaled to byte offsets for lines whose registers are counted in words.
#include <cstdint>
#include <mutex>
#include <vector>

namespace devsim {

class RegisterMemory
{
public:
    explicit RegisterMemory(std::size_t bytes = 0x10000, unsigned addressScale = 1);

    unsigned AddressScale() const { return m_scale; }

    std::vector<std::uint8_t> Read(unsigned address, std::size_t count) const;
    void Write(unsigned address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> ReadStored(unsigned address, std::size_t count) const;

    // Set* preset a value in both images (as the device's own defaults), without a commit.
    void Preset(unsigned address, const std::vector<std::uint8_t>& bytes);
    void SetU8(unsigned address, std::uint8_t value);
    void SetU16(unsigned address, std::uint16_t value);
    void SetI32(unsigned address, std::int32_t value);
    void SetFloat(unsigned address, float value);
    std::uint8_t U8(unsigned address) const;
    std::uint16_t U16(unsigned address) const;
    std::int32_t I32(unsigned address) const;
    float Float(unsigned address) const;
    float StoredFloat(unsigned address) const;
    std::uint16_t StoredU16(unsigned address) const;

    void Commit();
    void Discard();
    int CommitCount() const;

private:
    std::size_t Offset(unsigned address) const;
    static std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& image, std::size_t at, std::size_t count);

    mutable std::mutex m_mutex;
    unsigned m_scale;
    std::vector<std::uint8_t> m_working;
    std::vector<std::uint8_t> m_stored;
    int m_commits = 0;
};

}  // namespace devsim
