#pragma once
// The Sorrel three-channel isolator on the register framing: bytes read with 12 and written with
// 11, 16-bit registers read with 22, 32-bit integers and floats read with 32 and written with
// 31. A download ends with the commit (0, 91, 0) or the discard (0, 92, 0), sent by the Modbus
// page, the last of the line.
namespace sorrel {

// Device information.
constexpr int kDevId = 16;       // 32-bit, shown unsigned
constexpr int kVersion = 6;      // hundredths; hardware and firmware share it, read-only

// Serial settings.
constexpr int kBaud = 28;        // 32-bit: the rate itself
constexpr int kParity = 32;      // 0 none, 1 odd, 2 even
constexpr int kDataBits = 33;
constexpr int kStopBits = 34;
constexpr int kSlaveAddress = 35;

// The twelve channel values (floats, mA), in page order: per channel input upper and lower,
// output upper and lower.
struct ChannelValue
{
    const char* key;
    int caption;
    int reg;
    int message;
};
constexpr ChannelValue kChannelValues[] = {
    {"InputUpperCH1", 3312, 76, 3404},   {"InputLowerCH1", 3313, 80, 3405},
    {"OutputUpperCH1", 3461, 20, 3556},  {"OutputLowerCH1", 3462, 24, 3557},
    {"InputUpperCH2", 3322, 124, 3406},  {"InputLowerCH2", 3323, 128, 3407},
    {"OutputUpperCH2", 3464, 64, 3558},  {"OutputLowerCH2", 3465, 68, 3559},
    {"InputUpperCH3", 3324, 132, 3408},  {"InputLowerCH3", 3325, 136, 3409},
    {"OutputUpperCH3", 3467, 84, 3560},  {"OutputLowerCH3", 3468, 88, 3561},
};

// Calibration. Every point is stored as a float (31) and then committed (0, 91, 0) on its own.
struct CalibPoint
{
    const char* key;
    int caption;
    const char* button;
    int measure;  // input points: the device's measurement (float, 32); 0 for outputs
    int store;
};
constexpr CalibPoint kCalibInputs[3] = {
    {"CalibInput20mACH1", 4051, "CH1:20mA", 232, 96},
    {"CalibInput20mACH2", 4053, "CH2:20mA", 236, 100},
    {"CalibInput20mACH3", 4054, "CH3:20mA", 240, 104},
};
// High then low point of each channel. Their prepare commands carry no channel: the device
// drives all three outputs at the point.
constexpr CalibPoint kCalibOutputs[6] = {
    {"CalibOutput20mACH1", 4057, "CH1:20mA", 0, 40},  {"CalibOutput4mACH1", 4056, "CH1:4mA", 0, 36},
    {"CalibOutput20mACH2", 4059, "CH2:20mA", 0, 112}, {"CalibOutput4mACH2", 4058, "CH2:4mA", 0, 108},
    {"CalibOutput20mACH3", 4061, "CH3:20mA", 0, 120}, {"CalibOutput4mACH3", 4060, "CH3:4mA", 0, 116},
};
constexpr unsigned char kPrepareLow = 55;
constexpr unsigned char kPrepareHigh = 56;

// Read-backs: the converter codes (32-bit, with a sign byte), then the input and the output
// currents (floats, mA).
struct ReadBack
{
    const char* key;
    int caption;
    int reg;
    int sign;  // the code's sign byte; 0 for a current
};
constexpr ReadBack kCodes[3] = {
    {"GetValueADCH1", 4206, 220, 217},
    {"GetValueADCH2", 4207, 224, 218},
    {"GetValueADCH3", 4208, 228, 219},
};
constexpr ReadBack kCurrents[6] = {
    {"GetValueInputCH1", 4209, 244, 0},  {"GetValueInputCH2", 4210, 248, 0},  {"GetValueInputCH3", 4211, 252, 0},
    {"GetValueOutputCH1", 4213, 268, 0}, {"GetValueOutputCH2", 4214, 272, 0}, {"GetValueOutputCH3", 4215, 276, 0},
};

}  // namespace sorrel
