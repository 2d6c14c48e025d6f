#pragma once
// The Sorrel three-channel isolator on the register framing: device number, version (read-only,
// hardware and firmware alike), serial settings and the twelve channel values (floats, mA).
// Writes go to the working image; the commit stores them, the discard restores the stored ones.
#include "devsim/RegisterMapDevice.h"

namespace devsim {

class SorrelDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: inputs and outputs 4 to 20 mA, 9600 baud 8N1 at slave 1.
    SorrelDevice(const QString& portsFolder, int comNumber);
    ~SorrelDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
