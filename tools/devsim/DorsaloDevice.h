#pragma once
// The Dorsalo two-output transmitter on the register framing: versions, the sensor class and
// code, the range, and one output block per channel; the write-authorisation codes go to
// registers 1 and 2. The calibration registers and live values of the calibration page are part
// of the map.
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace dorsalo {
enum : unsigned {
    CodeFirst = 1,
    CodeSecond = 2,
    SoftVersion = 12,
    HardVersion = 14,
    SensorClass = 20,  // also the device type
    SensorCode = 21,
    PvUnit = 22,
    SwitchCJC = 23,
    TemOffset = 24,
    TemUpper = 28,
    TemLower = 32,
    ResisOffset = 36,
    // Calibration: output mode bytes (1 current, 2 the 1-5 V range) and points, input points,
    // the diagnosis switch (written with command 58).
    ModeCH2 = 69,
    ModeCH1 = 113,
    CaliRtd = 136,
    CaliMV = 140,
    Cali4mACH2 = 180,
    Cali20mACH2 = 184,
    Cali4mACH1 = 212,
    Cali20mACH1 = 216,
    DiagnoseSwitch = 310,
    // Live values (read-only).
    CountCH1 = 248,
    CountCH2 = 252,
    CaliValue = 256,  // the input point the device computed
    ProcessValue = 260,
    ResistanceRtd = 264,
    Millivolts = 268,
    ResistanceTc = 272,
    ColdJunction = 276,
    OutputCH1 = 300,
    OutputCH2 = 304,
    AlarmCode = 308,
    DiagnoseState = 312,  // the diagnosis switch's state byte, as the read-back page reads it
};
// The output block of a channel: Damping, OutHigh, OutLow, OutMax, OutMin, OutBreak, OutShort
// (floats, 4 apart), then OutputCurse (byte), then OutputGain (float).
struct OutputBlock
{
    unsigned damping, outHigh, outLow, outMax, outMin, outBreak, outShort, outputCurse, outputGain;
};
inline constexpr OutputBlock kCh1{84, 88, 92, 96, 100, 104, 108, 112, 116};
inline constexpr OutputBlock kCh2{40, 44, 48, 52, 56, 60, 64, 68, 72};
}  // namespace dorsalo

class DorsaloDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: Pt100, 0 to 100 ℃, both outputs 4 to 20 mA.
    DorsaloDevice(const QString& portsFolder, int comNumber);
    ~DorsaloDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
