#pragma once
// The Hesk isolator on the Regular framing (byte addresses): device number, firmware version,
// the type pair (input type byte, output type byte) and the current and voltage range limits of
// input and output. No store command: writes take effect at once.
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
    };

    // Current in, current out: 4 to 20 mA both; voltage limits 0 to 10 V.
    HeskDevice(const QString& portsFolder, int comNumber);
    ~HeskDevice() override;
};

}  // namespace devsim
