#pragma once
// The Cavel two-channel temperature input's register map (register framing, byte addresses).
namespace cavel {

// Device information.
constexpr int kSoftVersion = 6;
constexpr int kDeviceNumber = 16;

// Input: the type byte of each channel, its sensor code (16-bit), offset (float), and the unit.
constexpr int kSensorTypeCH1 = 1;
constexpr int kSensorTypeCH2 = 2;
constexpr int kTemOffsetCH1 = 36;
constexpr int kTemOffsetCH2 = 40;
constexpr int kSensorCodeCH1 = 52;
constexpr int kSensorCodeCH2 = 54;
constexpr int kPvUnit = 60;

}  // namespace cavel
