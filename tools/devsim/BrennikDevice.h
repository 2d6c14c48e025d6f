#pragma once
// The Brennik transmitter on the register framing: sensor class and code, range, offsets, the
// output currents, the write-authorisation code registers 114 and 115, and the calibration
// registers with the live values the calibration page reads.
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
    // Calibration: stored points and the switches.
    CaliOut4mA = 18,
    CaliOut20mA = 22,
    CaliMV = 66,
    CaliRtd = 74,
    CaliVcc12V = 90,
    CaliVcc3V = 94,
    DiagnoseSwitch = 98,
    MasterFlashCRC = 102,
    SlaveFlashCRC = 104,
    OutputMode = 110,  // 0 current, 1 the 1-5 V range
    // Live values (read-only).
    CountCH1 = 130,
    CountCH2 = 134,
    SignCH1 = 138,
    SignCH2 = 139,
    ResistanceRtd = 140,
    ResistanceTc = 144,
    ProcessValue = 148,
    ColdJunction = 160,
    Millivolts = 164,
    OutputCurrent = 168,
    AlarmCode = 178,
    DiagnosisCode = 180,
    RawVcc12V = 182,
    RawVcc3V = 184,
    MasterFlashSum = 188,
    SlaveFlashSum = 190,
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
