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

constexpr int kCurrentScale = 1000;
constexpr int kVoltageScale = 2500;
// A voltage word above this reads as negative (the device's own threshold: 32767 does too).
constexpr int kVoltageSignThreshold = 32766;

// Calibration. An input point's word is sampled (current points with command 5, voltage points
// with 4) and stored with command 1 at the same register; an output point is driven with a
// converter code and stores the meter reading times its factor.
struct InputPoint
{
    int address, sampleCommand;
};
constexpr InputPoint kCalibInput4mA{282, 5};
constexpr InputPoint kCalibInput20mA{284, 5};
constexpr InputPoint kCalibInput1V{286, 4};
constexpr InputPoint kCalibInput10V{288, 4};
constexpr InputPoint kCalibInputP1V{290, 4};
constexpr InputPoint kCalibInputP10V{292, 4};
struct OutputPoint
{
    int address, driveCommand, driveCode, factor;
};
constexpr OutputPoint kCalibOutput4mA{302, 7, 2640, 1000};
constexpr OutputPoint kCalibOutput20mA{304, 7, 13142, 1000};
constexpr OutputPoint kCalibOutput1V{306, 6, 1328, 2500};
constexpr OutputPoint kCalibOutput10V{308, 6, 13132, 2500};
constexpr OutputPoint kCalibOutputP1V{310, 7, 8948, 2500};
constexpr OutputPoint kCalibOutputP10V{312, 7, 14850, 2500};
// The pause between an input point's two samples, ms.
constexpr int kSamplePauseMs = 1000;
// Ends a drive: 352, command 13, value 0.
constexpr int kExitAddress = 352;
constexpr int kExitCommand = 13;

}  // namespace hesk
