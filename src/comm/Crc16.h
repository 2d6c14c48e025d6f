#pragma once
// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF, no final inversion).
#include <cstddef>
#include <cstdint>
#include <vector>

// The CRC as the standard defines it ("123456789" gives 0x4B37); the line carries its low byte
// first.
std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size);

// The CRC of bytes[first..last] (inclusive) with its two bytes exchanged, so that a frame stores
// the result's high byte first and puts the CRC on the line low byte first. An empty or
// out-of-range span gives the CRC of the bytes that exist in it.
std::uint16_t CalcCrc16(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t last);
