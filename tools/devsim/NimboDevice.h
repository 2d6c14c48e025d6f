#pragma once
// The Nimbo transmitter on the register framing: sensor code in two bytes, range in the unit of
// its PV unit code, the recursive filter and the write-authorisation code registers 130 and 131.
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace nimbo {
enum : unsigned {
    SensorCodeHigh = 2,  // also the device type
    SensorCodeLow = 3,
    SoftVersion = 6,
    DeviceNumber = 16,
    TemOffset = 44,
    TemUpper = 76,
    TemLower = 80,
    ResisOffset = 96,
    SwitchCJC = 117,
    FilterCoef = 118,
    FilterThreshold = 119,
    PvUnit = 125,
    CodeFirst = 130,
    CodeSecond = 131,
};
}  // namespace nimbo

class NimboDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: Pt100, 0 to 100 ℃.
    NimboDevice(const QString& portsFolder, int comNumber);
    ~NimboDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
