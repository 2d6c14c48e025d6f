#pragma once
// The Lumbo splitter on the Regular framing (byte addresses): device number, firmware version,
// the type bytes (280 bit 0: input voltage; 281 bit n-1: output n voltage, written through the
// pair at 280) and the current and voltage limits of the input and of four outputs. No store
// command: writes take effect at once.
#include "devsim/RegularMapDevice.h"

namespace devsim {

class LumboDevice : public RegularMapDevice
{
public:
    // The register map.
    enum Register : unsigned {
        kFirmwareVersion = 268,  // read only
        kDevIdLow = 274,
        kDevIdHigh = 276,
        kTypes = 280,        // input type byte, output type byte
        kOutputTypes = 281,  // output type byte (read only here)
        kInputLowerCurrent = 294,
        kInputUpperCurrent = 296,
        kInputLowerVoltage = 298,
        kInputUpperVoltage = 300,
    };
    // Output n (1 to 4): high and low limit registers, current and voltage.
    struct OutputRegisters
    {
        unsigned highCurrent, highVoltage, lowCurrent, lowVoltage;
    };
    static constexpr OutputRegisters kOutput[4] = {
        {342, 346, 340, 344},
        {350, 374, 348, 372},
        {378, 382, 376, 380},
        {386, 390, 384, 388},
    };

    // Current input and outputs: 4 to 20 mA; voltage limits 1 to 5 V.
    LumboDevice(const QString& portsFolder, int comNumber);
    ~LumboDevice() override;
};

}  // namespace devsim
