#pragma once
// The Brennik transmitter's register map (register framing, byte addresses).
namespace brennik {

// Device information.
constexpr int kSensorClass = 1;  // the device type is the sensor-class byte
constexpr int kSoftVersion = 6;
constexpr int kDeviceNumber = 14;

// Input.
constexpr int kTemOffset = 26;
constexpr int kTemUpper = 58;
constexpr int kTemLower = 62;
constexpr int kResisOffset = 78;
constexpr int kSwitchCJC = 99;
constexpr int kPvUnit = 107;
// The sensor code: class at 1, the code of class 0 at 2, of class 1 at 3 (the shared sensor
// item's Brennik encoding).

// Output.
constexpr int kOutShort = 30;
constexpr int kOutBreak = 34;
constexpr int kOutputGain = 38;
constexpr int kOutMax = 46;
constexpr int kOutMin = 50;
constexpr int kDamp = 54;
constexpr int kOutHigh = 82;
constexpr int kOutLow = 86;
constexpr int kOutputCurse = 106;

// Write-authorisation codes, in "Factory" and "Test".
constexpr int kCodeFirst = 114;
constexpr int kCodeSecond = 115;

}  // namespace brennik
