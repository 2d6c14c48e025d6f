/*
 * Computes the Modbus CRC-16 a byte at a time from a table built at compile time.
 */
#include "comm/Crc16.h"

#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t crc = static_cast<std::uint16_t>(n);
        // 0xA001 is the bit-reversed polynomial 0x8005, as the CRC runs lowest bit first.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        table[n] = crc;
    }
    return table;
}

constexpr auto kTable = MakeTable();

}  // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

std::uint16_t CalcCrc16(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t last)
{
    std::uint16_t crc = 0xFFFF;
    // Both ends are inclusive and last is clamped to the data; an empty or reversed range yields
    // 0xFFFF.
    if (first < bytes.size() && first <= last) {
        const std::size_t end = last < bytes.size() ? last + 1 : bytes.size();
        crc = Crc16Modbus(bytes.data() + first, end - first);
    }
    // The bytes are swapped, so 0x4B37 is returned as 0x374B.
    return static_cast<std::uint16_t>((crc << 8) | (crc >> 8));
}
