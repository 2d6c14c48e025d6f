#pragma once
// The Nimbo transmitter on the register framing: sensor code in two bytes, range in the unit of
// its PV unit code, the recursive filter, the current output, the write-authorisation code
// registers 130 and 131, the calibration registers and the live values. The reading at 208 can
// be scripted by the measuring mode (bytes 2 and 3: ScriptByMode(Reading, {SensorCodeHigh,
// SensorCodeLow}, ...)).
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace nimbo {
enum : unsigned {
    SensorCodeHigh = 2,  // also the device type
    SensorCodeLow = 3,
    SoftVersion = 6,
    DeviceNumber = 16,
    CaliOut4mA = 36,
    CaliOut20mA = 40,
    TemOffset = 44,
    OutShort = 48,
    OutBreak = 52,
    OutputGain = 56,
    OutMax = 64,
    OutMin = 68,
    Damp = 72,
    TemUpper = 76,
    TemLower = 80,
    CaliMV = 84,
    CaliPot10k = 88,
    CaliRtd = 92,
    ResisOffset = 96,
    OutHigh = 100,
    OutLow = 104,
    SwitchCJC = 117,
    FilterCoef = 118,
    FilterThreshold = 119,
    OutputCurse = 124,
    PvUnit = 125,
    OutputCalibrating = 128,
    CodeFirst = 130,
    CodeSecond = 131,
    CaliPot1k = 132,
    SignCH1AD = 154,
    SignCH2AD = 155,
    CountCH1AD = 156,
    CountCH2AD = 160,
    // Live values (read-only).
    RtdClass0 = 164,
    RtdClass1 = 168,
    RtdClass3 = 176,
    MvClass2 = 180,
    CjcClass1 = 184,
    MvClass1 = 188,
    Out = 192,
    Alarm = 202,
    Reading = 208,
    PV = 212,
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
