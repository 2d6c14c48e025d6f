#pragma once
// The Wend transmitter's and alarm end's register map (register framing, byte addresses).
namespace wend {

// Write-authorisation codes, in "Factory" and "Test" (before the second output's commit).
constexpr int kCodeFirst = 1;
constexpr int kCodeSecond = 2;

// Device information. The device type is the high byte of input 1's sensor code.
constexpr int kHardVersion = 14;
constexpr int kDevType = 40;

// Modbus.
constexpr int kSlaveAddress = 16;   // 16-bit
constexpr int kBaudRate = 20;       // 32-bit
constexpr int kCheckBit = 24;       // 16-bit
constexpr int kStopBit = 26;        // 16-bit
constexpr int kDataBit = 28;        // 16-bit

// One input: sensor code high and low byte, unit code, offset, range, CJC switch.
struct Input
{
    int sensorHigh, sensorLow, pvUnit, temOffset, temUpper, temLower, resisOffset, switchCJC;
};
constexpr Input kInput1{40, 41, 42, 44, 48, 52, 56, 60};
constexpr Input kInput2{64, 65, 66, 68, 72, 76, 0, 84};  // input 2 has no resistance offset

// One current output: floats 4 apart, the reversal byte among them.
struct Output
{
    int damp, outHigh, outLow, outMax, outMin, outBreak, outShort, outputCurse, outputGain, currentOffset;
};
constexpr Output kOutput1{88, 92, 96, 100, 104, 108, 112, 116, 120, 124};
constexpr Output kOutput2{132, 136, 140, 144, 148, 152, 156, 160, 164, 168};

// Relays (the device has one relay block; a second input's relay page has no registers).
constexpr int kAlarmHigh = 264;
constexpr int kAlarmLow = 268;
constexpr int kDeadHigh = 272;
constexpr int kDeadLow = 276;
constexpr int kRelay1AlarmState = 280;
constexpr int kRelay1WorkState = 282;
constexpr int kRelay1Time = 284;  // 32-bit, milliseconds
constexpr int kRelay2AlarmState = 336;
constexpr int kRelay2WorkState = 338;

// Live values of one input channel (read-only).
struct LiveChannel
{
    int pv, alarm, rtd0, mv, rtd1, cjc, out;
};
constexpr LiveChannel kLive1{620, 660, 624, 628, 632, 636, 748};
constexpr LiveChannel kLive2{692, 732, 696, 700, 704, 708, 752};

// Calibration points read back by the debug page (floats).
constexpr int kDebugRtdCH1 = 384;
constexpr int kDebugSecondCH1 = 388;  // mV / thermocouple point
constexpr int kDebug10kCH1 = 392;
constexpr int kDebugMilliampCH1 = 400;
constexpr int kDebugVoltCH1 = 404;
constexpr int kDebugResistanceCH1 = 408;
constexpr int kDebugRtdCH2 = 424;
constexpr int kDebugSecondCH2 = 428;
constexpr int kDebug22kCH2 = 432;
constexpr int kDebug4mACH1 = 472;
constexpr int kDebug20mACH1 = 476;
constexpr int kDebug4mACH2 = 504;
constexpr int kDebug20mACH2 = 508;


// Calibration: the bytes a measurement switches (CH1 measuring mode and input type, CH2
// measuring mode), the reading of the mode switched to, the code bytes the calibration Save
// writes before kCodeFirst/kCodeSecond, the conversion counts with their sign bytes (1:
// negative) and the values of the other measuring modes. The points are stored at kDebug*.
constexpr int kModeCH1 = 40;
constexpr int kTypeCH1 = 41;
constexpr int kModeCH2 = 64;
constexpr int kCaliCodeFirst = 381;
constexpr int kCaliCodeSecond = 382;
constexpr int kCountCH1AD1 = 604;
constexpr int kCountCH1AD2 = 608;
constexpr int kSignCH1AD1 = 612;
constexpr int kSignCH1AD2 = 613;
constexpr int kReading = 616;
constexpr int kMvMode2CH1 = 644;
constexpr int kRtdMode3CH1 = 648;
constexpr int kCountCH2AD1 = 676;
constexpr int kCountCH2AD2 = 680;
constexpr int kSignCH2AD1 = 684;
constexpr int kSignCH2AD2 = 685;
constexpr int kMvMode2CH2 = 716;
constexpr int kRtdMode3CH2 = 720;

}  // namespace wend
