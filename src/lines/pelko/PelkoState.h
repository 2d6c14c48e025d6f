#pragma once
// What the Nabbit-Pelko pages hand each other: the unit the input page chose (its output page
// converts the alarm values by it once per change), the input code the combo last showed, the
// output kind read from the device, and the first-input flag (byte 0 of the flags; the other
// bytes are the monitoring page's).
#include <array>
#include <cstdint>

struct PelkoUnitState
{
    bool valid = false;
    int previousCode = 0;
    int currentCode = 0;
};

extern PelkoUnitState g_PelkoUnitState;
extern int g_PelkoInputTypeCode;
// The second byte of 655 as last read; kPelkoKindUnknown until then.
extern int g_PelkoOutputTypeCode;
constexpr int kPelkoKindUnknown = -1;
extern std::array<std::uint8_t, 4> g_PelkoFlags;

// What a command that changes the device behind the pages' back leaves unknown until the next
// read: the range the alarm points must fit, and with a restore of the defaults the unit too.
void ForgetPelkoRange();
void ForgetPelkoDeviceFacts();
