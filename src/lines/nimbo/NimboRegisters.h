#pragma once
// The Nimbo transmitter's register map (register framing, byte addresses).
namespace nimbo {

// Device information.
constexpr int kSensorCodeHigh = 2;  // the device type is the code's high byte
constexpr int kSoftVersion = 6;
constexpr int kDeviceNumber = 16;

// Input (the sensor code: high byte at 2, low byte at 3).
constexpr int kTemOffset = 44;
constexpr int kTemUpper = 76;
constexpr int kTemLower = 80;
constexpr int kResisOffset = 96;
constexpr int kSwitchCJC = 117;
constexpr int kFilterCoef = 118;
constexpr int kFilterThreshold = 119;
constexpr int kPvUnit = 125;

// Output.
constexpr int kOutShort = 48;
constexpr int kOutBreak = 52;
constexpr int kOutputGain = 56;
constexpr int kOutMax = 64;
constexpr int kOutMin = 68;
constexpr int kDamp = 72;
constexpr int kOutHigh = 100;
constexpr int kOutLow = 104;
constexpr int kOutputCurse = 124;

// Write-authorisation codes of the output page, in "Factory" and "Test".
constexpr int kCodeFirst = 130;
constexpr int kCodeSecond = 131;

}  // namespace nimbo
