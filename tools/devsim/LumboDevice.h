#pragma once
// The Lumbo splitter on the Regular framing (byte addresses): device number, firmware version,
// the type bytes (280 bit 0: input voltage; 281 bit n-1: output n voltage, written through the
// pair at 280) and the current and voltage limits of the input and of four outputs. No store
// command: writes take effect at once.
//
// Calibration: command 5 samples the input (284 current, 288 voltage); commands 6 to 9 drive
// outputs 1 to 4 at a converter code given to one of their calibration registers, command 14
// at 352 drives the fixed output; both are output state, ended by command 13 at 352. The
// read-backs (352 to 370) follow the type bits.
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
        kCalibInputCurrent = 284,
        kCalibInputVoltage = 288,
        kFixedOutput = 352,  // also the input read-back (current)
    };
    // Calibration words of output n: 20 mA and 4 mA, 10 V and 1 V (output 4's voltage words
    // break the stride).
    struct CalibRegisters
    {
        unsigned high20mA, low4mA, high10V, low1V;
    };
    static constexpr CalibRegisters kCalib[4] = {
        {304, 302, 308, 306},
        {312, 310, 316, 314},
        {320, 318, 324, 322},
        {328, 326, 338, 336},
    };
    // Read-backs: input current, input voltage, then per output current and voltage.
    static constexpr unsigned kReadBacks[10] = {352, 354, 356, 358, 360, 362, 364, 366, 368, 370};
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
