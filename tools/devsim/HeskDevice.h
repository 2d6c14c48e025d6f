#pragma once
// The Hesk isolator on the Regular framing (byte addresses): device number, firmware version,
// the type pair (input type byte, output type byte) and the current and voltage range limits of
// input and output. No store command: writes take effect at once.
//
// Calibration: the input words are sampled, 282 and 284 with command 5, 286 to 292 with
// command 4 (the other command goes unanswered); commands 7 (302, 304, 310, 312) and 6 (306,
// 308) drive the output with a converter code, output state ended by command 13 at 352.
#include "devsim/RegularMapDevice.h"

namespace devsim {

class HeskDevice : public RegularMapDevice
{
public:
    // The register map.
    enum Register : unsigned {
        kFirmwareVersion = 268,  // read only
        kDevIdLow = 274,
        kDevIdHigh = 276,
        kTypes = 280,  // input type code, output type code: 0 current, 1 voltage, 2 bipolar
        kInputLowerCurrent = 294,
        kInputUpperCurrent = 296,
        kInputLowerVoltage = 298,
        kInputUpperVoltage = 300,
        kOutLowCurrent = 320,
        kOutHighCurrent = 322,
        kOutLowVoltage = 324,
        kOutHighVoltage = 326,
        kExit = 352,
    };
    static constexpr unsigned kCurrentSamples[2] = {282, 284};
    static constexpr unsigned kVoltageSamples[4] = {286, 288, 290, 292};
    static constexpr unsigned kOutputPoints[6] = {302, 304, 306, 308, 310, 312};

    // Current in, current out: 4 to 20 mA both; voltage limits 0 to 10 V.
    HeskDevice(const QString& portsFolder, int comNumber);
    ~HeskDevice() override;
};

}  // namespace devsim
