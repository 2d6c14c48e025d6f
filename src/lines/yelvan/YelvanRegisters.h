#pragma once
// The Yelvan temperature relays on the register framing: 16-bit registers at byte addresses,
// read with command 2 and written with command 1. Writes take effect at once; the line has no
// commit (command 13 at 511 is the identity probe and the calibration's resume, neither stores).
#include <cstdint>

namespace yelvan {

constexpr std::uint8_t kRead = 2;
constexpr std::uint8_t kWrite = 1;

// Device information.
constexpr int kDevType = 330;      // low byte: 1 RTD, 2 TC, 3 UniV, 4 mA, 5 (read only)
constexpr int kDevIdLow = 274;
constexpr int kDevIdHigh = 276;
constexpr int kFirmVer = 268;      // hundredths, read-only
constexpr int kSlaveId = 270;
constexpr int kBaudParity = 336;   // high byte baud code, low byte parity code
constexpr int kDataStop = 338;     // high byte data-bits code, low byte stop-bits code

// Input.
constexpr int kGraduation = 272;   // low byte: the sensor code
constexpr int kTemOffset = 332;    // sign and magnitude (bit 15 negative)
constexpr int kTemUpper = 286;
constexpr int kTemLower = 284;
constexpr int kAlarmHigh = 282;
constexpr int kAlarmLow = 280;
constexpr int kDeadHigh = 400;
constexpr int kDeadLow = 398;

// Output (currents in µA).
constexpr int kDamp = 334;
constexpr int kOutHigh = 302;
constexpr int kOutLow = 294;
constexpr int kOutMax = 396;
constexpr int kOutMin = 394;
constexpr int kOutBreak = 326;
constexpr int kOutShort = 342;
constexpr int kRelay1Alarm = 404;
constexpr int kRelay2Alarm = 402;
constexpr int kRelay1Release = 414;  // 0 releases a latched relay
constexpr int kRelay2Release = 410;
constexpr int kRelay1Contact = 408;
constexpr int kRelay2Contact = 406;
constexpr int kRelayTimeHigh = 416;  // tenths of a second (ms / 100)
constexpr int kRelayTimeLow = 418;   // ms modulo 100

// Identity probe and calibration resume.
constexpr int kProbeAddress = 511;
constexpr std::uint8_t kProbeCommand = 13;

}  // namespace yelvan
