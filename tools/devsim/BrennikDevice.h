#pragma once
// The Brennik transmitter on the register framing: sensor class and code, range, offsets, the
// output currents and the write-authorisation code registers 114 and 115.
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace brennik {
// Register addresses, as the device's map names them.
enum : unsigned {
    SensorClass = 1,  // also the device type
    SensorCodeA = 2,  // code of class 0
    SensorCodeB = 3,  // code of class 1
    SoftVersion = 6,
    DeviceNumber = 14,
    TemOffset = 26,
    OutShort = 30,
    OutBreak = 34,
    OutputGain = 38,
    OutMax = 46,
    OutMin = 50,
    Damp = 54,
    TemUpper = 58,
    TemLower = 62,
    ResisOffset = 78,
    OutHigh = 82,
    OutLow = 86,
    SwitchCJC = 99,
    OutputCurse = 106,
    PvUnit = 107,
    CodeFirst = 114,
    CodeSecond = 115,
};
}  // namespace brennik

class BrennikDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: Pt100, 0 to 100 ℃, 4 to 20 mA.
    BrennikDevice(const QString& portsFolder, int comNumber);
    ~BrennikDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
