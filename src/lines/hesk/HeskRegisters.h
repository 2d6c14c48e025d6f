#pragma once
// The Hesk isolator's registers (Regular framing, byte addresses) and its signal-type codes.
namespace hesk {

constexpr int kFirmwareVersion = 268;  // hundredths, read only
constexpr int kDevIdLow = 274;
constexpr int kDevIdHigh = 276;
constexpr int kTypes = 280;  // pair: input type code, output type code

// Range limits: current in 0.001 mA, voltage in 1/2500 V (two's complement).
constexpr int kInputLowerCurrent = 294;
constexpr int kInputUpperCurrent = 296;
constexpr int kInputLowerVoltage = 298;
constexpr int kInputUpperVoltage = 300;
constexpr int kOutLowCurrent = 320;
constexpr int kOutHighCurrent = 322;
constexpr int kOutLowVoltage = 324;
constexpr int kOutHighVoltage = 326;

// Signal-type codes and the language strings that name them.
constexpr int kCurrent = 0;         // 3314, "mA"
constexpr int kVoltage = 1;         // 3315, "V"
constexpr int kBipolarVoltage = 2;  // 3316, "V"
constexpr int kTypeTextIds[] = {3314, 3315, 3316};

constexpr double kCurrentScale = 1000.0;
constexpr double kVoltageScale = 2500.0;
// A voltage word above this reads as negative (the device's own threshold: 32767 does too).
constexpr int kVoltageSignThreshold = 32766;

}  // namespace hesk
