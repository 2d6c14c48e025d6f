#pragma once
// The Cavel two-channel temperature input on the register framing: device number, firmware
// version, and per channel the type byte, the 16-bit sensor code and the offset; one PV unit;
// the calibration registers and the live values (read-only).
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
    // Calibration: the values stored per reference, the present reading of each channel (RTD or
    // millivolt, whichever reference is connected), the conversion counts and their sign bytes.
    CaliRtdCH1 = 20,
    CaliRtdCH2 = 24,
    CaliMVCH1 = 28,
    CaliMVCH2 = 32,
    CountCH1AD1 = 120,
    CountCH1AD2 = 124,
    ReadingCH1 = 148,
    SignCH1AD1 = 152,
    SignCH1AD2 = 153,
    CountCH2AD1 = 172,
    CountCH2AD2 = 176,
    ReadingCH2 = 200,
    SignCH2AD1 = 201,
    SignCH2AD2 = 202,
    // Live values (read-only); channel 2's are channel 1's plus 52, one cold junction.
    CJC = 104,
    PVCH1 = 116,
    RTDCH1 = 128,
    MVCH1 = 144,
    PVCH2 = 168,
    RTDCH2 = 180,
    MVCH2 = 196,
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
