#pragma once
// The Cavel two-channel temperature input on the register framing: device number, firmware
// version, and per channel the type byte, the 16-bit sensor code and the offset; one PV unit.
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace cavel {
enum : unsigned {
    TypeCH1 = 1,
    TypeCH2 = 2,
    SoftVersion = 6,
    DeviceNumber = 16,
    TemOffsetCH1 = 36,
    TemOffsetCH2 = 40,
    SensorCodeCH1 = 52,
    SensorCodeCH2 = 54,
    PvUnit = 60,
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
