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

}  // namespace sorrel
