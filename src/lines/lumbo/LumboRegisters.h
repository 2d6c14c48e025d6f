#pragma once
// The Lumbo splitter's registers (Regular framing, byte addresses). Limits are in 0.001 of the
// unit, current or voltage alike.
namespace lumbo {

constexpr int kFirmwareVersion = 268;  // hundredths, read only
constexpr int kDevIdLow = 274;
constexpr int kDevIdHigh = 276;
// Byte 280: bit 0 the input type (set: voltage). Byte 281: bit n-1 the type of output n
// (set: voltage), read as the first byte at 281 and written as the second byte at 280.
constexpr int kTypes = 280;
constexpr int kOutputTypes = 281;

constexpr int kInputLowerCurrent = 294;
constexpr int kInputUpperCurrent = 296;
constexpr int kInputLowerVoltage = 298;
constexpr int kInputUpperVoltage = 300;

constexpr int kMaxOutputs = 4;
struct OutputRegisters
{
    int highCurrent, highVoltage, lowCurrent, lowVoltage;
};
constexpr OutputRegisters kOutput[kMaxOutputs] = {
    {342, 346, 340, 344},
    {350, 374, 348, 372},
    {378, 382, 376, 380},
    {386, 390, 384, 388},
};

constexpr int kScale = 1000;

// Calibration. The input's full-scale word is sampled with command 5 and stored with command 1.
constexpr int kCalibInputCurrent = 284;
constexpr int kCalibInputVoltage = 288;
constexpr int kSampleCommand = 5;
// Output n's calibration words (µA or mV), driven by command 6 + n - 1 with a converter code.
// CH4's voltage words do not follow the stride of the others.
struct CalibRegisters
{
    int high20mA, low4mA, high10V, low1V;
};
constexpr CalibRegisters kCalib[kMaxOutputs] = {
    {304, 302, 308, 306},
    {312, 310, 316, 314},
    {320, 318, 324, 322},
    {328, 326, 338, 336},
};
constexpr int kFirstDriveCommand = 6;
constexpr int kDrive20mA = 11142;
constexpr int kDrive4mA = 3640;
constexpr int kDrive10V = 11132;
constexpr int kDrive1V = 2028;
// The fixed output (command 14, µA) and the end of any drive (command 13, value 0).
constexpr int kFixedOutput = 352;
constexpr int kFixedOutputCommand = 14;
constexpr int kExitCommand = 13;
// Read-backs in 0.001 mA or V: input, then outputs 1 to 4, each current then voltage. The type
// bits (280 bit 0, 281 bit n-1) say which one is live.
struct ReadBackRegisters
{
    int current, voltage;
};
constexpr ReadBackRegisters kInputReadBack{352, 354};
constexpr ReadBackRegisters kOutputReadBack[kMaxOutputs] = {{356, 358}, {360, 362}, {364, 366}, {368, 370}};

}  // namespace lumbo
