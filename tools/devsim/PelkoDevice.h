#pragma once
// The Nabbit-Pelko frequency converter on the Regular framing. Its addresses count 16-bit words.
// Command 9 at address 0 restores the default parameters and command 8 backs the present ones
// up as the new defaults, each only with the confirmation code as its data; no store command.
// Markers of the frequency values come preset with a first byte of their own, which writes must
// keep. Command 12 at a calibration word (658, 660, 662) drives the output with a raw value:
// output state, not memory.
#include "devsim/RegularMapDevice.h"

namespace devsim {

class PelkoDevice : public RegularMapDevice
{
public:
    static constexpr std::uint16_t kConfirmCode = 0x5AA5;

    // The register map (word addresses).
    enum Register : unsigned {
        kInputErrorTenths = 624,
        kInputErrorLow = 628,
        kInputErrorHigh = 630,
        kStartDelay = 632,
        kStartDelayCountLow = 636,
        kStartDelayCountHigh = 638,
        kFilter = 640,
        kFilterLongLow = 644,
        kFilterLongHigh = 646,  // also where the identity check writes 0
        kOutType = 648,
        kRelayMode = 650,
        kInputSelect = 652,  // (second-input flag, input type code)
        kInputFlags = 653,   // (r/min flag, second-input flag)
        kOutputKind = 655,   // second byte: 1 current, 2 voltage
        kDevId = 656,
        kCalib0 = 658,
        kCalib4mA = 660,
        kCalib20mA = 662,
        // Live state (read-only): the input frequency in 1/10000 Hz as low + high x 65535, the
        // alarm and relay bits, the input fault bits.
        kFrequencyLow = 378,
        kFrequencyHigh = 380,
        kAlarmState = 411,
        kFaultState = 537,
    };
    // Setting and output words of the three fault outputs, current and voltage.
    struct AlarmOutput
    {
        unsigned currentSetting, currentOutput, voltageSetting, voltageOutput;
    };
    static constexpr AlarmOutput kOverRange{664, 668, 688, 692};
    static constexpr AlarmOutput kUnderRange{672, 676, 696, 700};
    static constexpr AlarmOutput kInputFault{680, 684, 704, 708};
    // The words of a frequency value.
    struct Frequency
    {
        unsigned lo, mid, marker, hzLo, hzHi;
    };
    static constexpr Frequency kRangeLow{576, 578, 670, 580, 582};
    static constexpr Frequency kRangeHigh{584, 586, 671, 588, 590};
    static constexpr Frequency kAlarmLow{592, 594, 678, 596, 598};
    static constexpr Frequency kAlarmHigh{600, 602, 679, 604, 606};
    static constexpr Frequency kDeadLow{608, 610, 686, 612, 614};
    static constexpr Frequency kDeadHigh{616, 618, 687, 620, 622};

    // Current output, first input in Hz, range 10 to 1000 Hz, alarms 100 and 900 Hz.
    PelkoDevice(const QString& portsFolder, int comNumber);
    ~PelkoDevice() override;

    // Presets a frequency value in the device's layout (x1000, marker second byte 0xF0 | bits
    // 32 to 35, the first byte as given); the Hz words are left.
    void SetFrequency(const Frequency& words, double value, std::uint8_t markerFirst = 0x5A);
    int Restores() const;

private:
    Reply Confirmed(const RegularFrame& request, RegisterMemory& memory, bool restore);
    mutable std::mutex m_countMutex;
    int m_restores = 0;
};

}  // namespace devsim
