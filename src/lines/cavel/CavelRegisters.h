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

// Calibration: the stored values per reference, the present reading of each channel (whichever
// reference is connected), the conversion counts and their sign bytes (1: negative).
constexpr int kCaliRtdCH1 = 20;
constexpr int kCaliRtdCH2 = 24;
constexpr int kCaliMVCH1 = 28;
constexpr int kCaliMVCH2 = 32;
constexpr int kReadingCH1 = 148;
constexpr int kReadingCH2 = 200;
constexpr int kCountCH1AD1 = 120;
constexpr int kCountCH1AD2 = 124;
constexpr int kCountCH2AD1 = 172;
constexpr int kCountCH2AD2 = 176;
constexpr int kSignCH1AD1 = 152;
constexpr int kSignCH1AD2 = 153;
constexpr int kSignCH2AD1 = 201;
constexpr int kSignCH2AD2 = 202;

}  // namespace cavel
