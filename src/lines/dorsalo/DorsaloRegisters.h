#pragma once
// The Dorsalo two-output transmitter's register map (register framing, byte addresses).
namespace dorsalo {

// Write-authorisation codes, in "Factory" and "Test" (sent after the CH2 page).
constexpr int kCodeFirst = 1;
constexpr int kCodeSecond = 2;

// Device information.
constexpr int kSoftVersion = 12;
constexpr int kHardVersion = 14;
constexpr int kSensorClass = 20;  // the device type is the sensor-class byte

// Input (the sensor: class at 20, code at 21, the shared sensor item's Dorsalo encoding).
constexpr int kPvUnit = 22;
constexpr int kSwitchCJC = 23;
constexpr int kTemOffset = 24;
constexpr int kTemUpper = 28;
constexpr int kTemLower = 32;
constexpr int kResisOffset = 36;

// One output channel's block.
struct OutputRegisters
{
    int damping, outHigh, outLow, outMax, outMin, outBreak, outShort, outputCurse, outputGain;
};
constexpr OutputRegisters kCh1{84, 88, 92, 96, 100, 104, 108, 112, 116};
constexpr OutputRegisters kCh2{40, 44, 48, 52, 56, 60, 64, 68, 72};

}  // namespace dorsalo
