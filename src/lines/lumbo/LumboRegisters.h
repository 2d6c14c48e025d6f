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

constexpr double kScale = 1000.0;

}  // namespace lumbo
