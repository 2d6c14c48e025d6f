#pragma once
// The Nimbo transmitter on the register framing: sensor code in two bytes, range in the unit of
// its PV unit code, the recursive filter, the current output and the write-authorisation code
// registers 130 and 131.
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace nimbo {
enum : unsigned {
    SensorCodeHigh = 2,  // also the device type
    SensorCodeLow = 3,
    SoftVersion = 6,
    DeviceNumber = 16,
    TemOffset = 44,
    OutShort = 48,
    OutBreak = 52,
    OutputGain = 56,
    OutMax = 64,
    OutMin = 68,
    Damp = 72,
    TemUpper = 76,
    TemLower = 80,
    ResisOffset = 96,
    OutHigh = 100,
    OutLow = 104,
    SwitchCJC = 117,
    FilterCoef = 118,
    FilterThreshold = 119,
    OutputCurse = 124,
    PvUnit = 125,
    CodeFirst = 130,
    CodeSecond = 131,
};
}  // namespace nimbo

class NimboDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: Pt100, 0 to 100 ℃, 4 to 20 mA.
    NimboDevice(const QString& portsFolder, int comNumber);
    ~NimboDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
