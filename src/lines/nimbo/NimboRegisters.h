#pragma once
// The Nimbo transmitter's register map (register framing, byte addresses).
namespace nimbo {

// Device information.
constexpr int kSensorCodeHigh = 2;  // the device type is the code's high byte
constexpr int kSensorCodeLow = 3;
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

// Calibration: the stored input values (the resistance value by input kind: RTD, 0-10 kΩ and
// 0-1 kΩ potentiometer), the output's 4 and 20 mA values and the byte cleared before them, the
// reading of the measuring mode, the conversion counts with their sign bytes (1: negative).
constexpr int kCaliOut4mA = 36;
constexpr int kCaliOut20mA = 40;
constexpr int kCaliMV = 84;
constexpr int kCaliPot10k = 88;
constexpr int kCaliRtd = 92;
constexpr int kOutputCalibrating = 128;
constexpr int kCaliPot1k = 132;
constexpr int kSignCH1AD = 154;
constexpr int kSignCH2AD = 155;
constexpr int kCountCH1AD = 156;
constexpr int kCountCH2AD = 160;
constexpr int kReading = 208;

// Live values by sensor class (byte 2), the output current, the alarm code and the PV.
constexpr int kRtdClass0 = 164;
constexpr int kRtdClass1 = 168;
constexpr int kRtdClass3 = 176;
constexpr int kMvClass2 = 180;
constexpr int kCjcClass1 = 184;
constexpr int kMvClass1 = 188;
constexpr int kOut = 192;
constexpr int kAlarm = 202;
constexpr int kPV = 212;

// Write-authorisation codes of the output page, in "Factory" and "Test".
constexpr int kCodeFirst = 130;
constexpr int kCodeSecond = 131;

}  // namespace nimbo
