#pragma once
// The Nabbit-Pelko frequency converter's registers. Its addresses count 16-bit words: 652 and
// 653 are two registers, 655 is not part of 656 (Regular frames carry them unchanged).
#include <array>
#include <cstdint>

namespace pelko {

// Commands at address 0 that the device confirms only with this code: 9 restores its default
// parameters, 8 backs up the present ones (calibration).
constexpr int kCommandAddress = 0;
constexpr std::uint8_t kRestoreDefaultsCommand = 9;
constexpr std::uint8_t kBackupCommand = 8;
constexpr int kConfirmCode = 0x5AA5;

constexpr int kInputErrorTenths = 624;  // input-fault response time in 0.1 s
constexpr int kInputErrorLow = 628;     // the same in 1/500 s, 32 bits
constexpr int kInputErrorHigh = 630;
constexpr int kTicksPerSecond = 500;
constexpr int kStartDelay = 632;        // s
constexpr int kStartDelayCountLow = 636;  // the same in 1/500 s, 32 bits
constexpr int kStartDelayCountHigh = 638;
constexpr int kFilter = 640;
constexpr int kFilterLongLow = 644;  // the same as a 32-bit number
constexpr int kFilterLongHigh = 646;
constexpr int kIdentity = 646;       // the identity check writes 0 here
constexpr int kOutType = 648;        // 256: 4~20mA or 0~5V; 1: 0~20mA or 1~5V
constexpr int kRelayMode = 650;      // second byte: relay alarm mode 0 to 6
constexpr int kInputSelect = 652;    // (second-input flag, input type code)
constexpr int kInputFlags = 653;     // (r/min flag, second-input flag)
constexpr int kOutputKind = 655;     // second byte: 1 current output, else voltage
constexpr int kDevId = 656;
constexpr int kCalib0 = 658;         // output words of the calibration points
constexpr int kCalib4mA = 660;
constexpr int kCalib20mA = 662;
// Calibration: command 12 drives the output with a raw value given to a calibration word; a
// stored raw value must lie within 33535 to 65535.
constexpr std::uint8_t kDriveCommand = 12;
constexpr int kCalibRawMin = 33535;
constexpr int kCalibRawMax = 65535;
constexpr int kDevIdMax = 60000;
constexpr int kVoltageOutputKind = 2;

// Live state, read by the monitoring page.
constexpr int kFrequencyLow = 378;   // input frequency in 1/10000 Hz: low + high x 65535
constexpr int kFrequencyHigh = 380;
constexpr int kAlarmState = 411;     // first byte bit 1: relay 2 released; second byte: alarm and relay 1 bits
constexpr int kFaultState = 537;     // second byte: short, open, no input, ... bits

// Output currents (or voltages) that signal a fault: the entered value x100 and the output word.
struct AlarmOutputWords
{
    int currentSetting, currentOutput, voltageSetting, voltageOutput;
};
constexpr AlarmOutputWords kInputFaultOutput{680, 684, 704, 708};
constexpr AlarmOutputWords kOverRangeOutput{664, 668, 688, 692};
constexpr AlarmOutputWords kUnderRangeOutput{672, 676, 696, 700};

// A frequency value: x1000 in Lo, Mid and the low nibble of the marker's second byte (whose
// high nibble 0xF marks this layout), and the value in Hz x10000 in HzLo and HzHi (written
// only).
struct FrequencyWords
{
    int lo, mid, marker, hzLo, hzHi;
};
constexpr FrequencyWords kRangeLow{576, 578, 670, 580, 582};
constexpr FrequencyWords kRangeHigh{584, 586, 671, 588, 590};
constexpr FrequencyWords kAlarmLow{592, 594, 678, 596, 598};
constexpr FrequencyWords kAlarmHigh{600, 602, 679, 604, 606};
constexpr FrequencyWords kDeadLow{608, 610, 686, 612, 614};
constexpr FrequencyWords kDeadHigh{616, 618, 687, 620, 622};
constexpr std::uint8_t kFrequencyMark = 0xF0;
// The older layout: the Mid pair's second byte 11 makes its first byte a decimal-point position.
constexpr std::uint8_t kOldDecimalPoint = 11;

// Input type codes (the list index): odd codes are r/min, 2 and 3 the second input.
constexpr std::array<const char*, 4> kInputTypeTexts{"In H", "In r", "In2 H", "In2 r"};
constexpr std::array<const char*, 7> kRelayModeTexts{"OFF", "NCHSH", "NOHSH", "NCLSL", "NOLSL", "NCOUS", "NOOUS"};
constexpr int kCurrentOutputKind = 1;

}  // namespace pelko
