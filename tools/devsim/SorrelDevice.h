#pragma once
// The Sorrel three-channel isolator on the register framing: device number, version (read-only,
// hardware and firmware alike), serial settings and the twelve channel values (floats, mA).
// Writes go to the working image; the commit stores them, the discard restores the stored ones.
// Calibration: the nine points (floats, 31), the inputs' measurements (232/236/240), the
// converter codes with their sign bytes and the input and output currents, read-only; 55/56
// drive every output at its low or high point (output state, not memory).
#include "devsim/RegisterMapDevice.h"

namespace devsim {

class SorrelDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: inputs and outputs 4 to 20 mA, 9600 baud 8N1 at slave 1.
    SorrelDevice(const QString& portsFolder, int comNumber);
    ~SorrelDevice() override;

    static const std::vector<RegisterDef>& Map();

    // Live values as the inputs see currents: per channel the converter code (its magnitude and
    // sign byte), the measured and the output current.
    void SetChannel(int channel, std::int32_t code, float input, float output);
};

}  // namespace devsim
