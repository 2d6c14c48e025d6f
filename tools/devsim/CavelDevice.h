#pragma once
// The Cavel two-channel temperature input on the register framing: device number and firmware
// version (its input registers join with its input page).
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace cavel {
enum : unsigned {
    SoftVersion = 6,
    DeviceNumber = 16,
};
}  // namespace cavel

class CavelDevice : public RegisterMapDevice
{
public:
    CavelDevice(const QString& portsFolder, int comNumber);
    ~CavelDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
