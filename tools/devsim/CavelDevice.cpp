/*
 * Simulates a two-channel temperature input by giving the base class a register table and starting
 * values. It uses the same command codes as the Brennik device but sets no code registers.
 * Registers that the constructor does not write keep the content the memory starts with.
 */
#include "devsim/CavelDevice.h"

namespace devsim {

using namespace cavel;

const std::vector<RegisterDef>& CavelDevice::Map()
{
    // Built on the first call and shared afterwards. The flag is false for the firmware version
    // and the live values, which are read-only.
    static const std::vector<RegisterDef> map = {
        {SoftVersion, 2, false, "SoftVersion"},
        {DeviceNumber, 4, true, "DeviceNumber"},
        {TypeCH1, 1, true, "TypeCH1"},
        {TypeCH2, 1, true, "TypeCH2"},
        {TemOffsetCH1, 4, true, "TemOffsetCH1"},
        {TemOffsetCH2, 4, true, "TemOffsetCH2"},
        {SensorCodeCH1, 2, true, "SensorCodeCH1"},
        {SensorCodeCH2, 2, true, "SensorCodeCH2"},
        {PvUnit, 1, true, "PvUnit"},
        {CaliRtdCH1, 4, true, "CaliRtdCH1"},
        {CaliRtdCH2, 4, true, "CaliRtdCH2"},
        {CaliMVCH1, 4, true, "CaliMVCH1"},
        {CaliMVCH2, 4, true, "CaliMVCH2"},
        {CountCH1AD1, 4, false, "CountCH1AD1"},
        {CountCH1AD2, 4, false, "CountCH1AD2"},
        {ReadingCH1, 4, false, "ReadingCH1"},
        {SignCH1AD1, 1, false, "SignCH1AD1"},
        {SignCH1AD2, 1, false, "SignCH1AD2"},
        {CountCH2AD1, 4, false, "CountCH2AD1"},
        {CountCH2AD2, 4, false, "CountCH2AD2"},
        {ReadingCH2, 4, false, "ReadingCH2"},
        {SignCH2AD1, 1, false, "SignCH2AD1"},
        {SignCH2AD2, 1, false, "SignCH2AD2"},
        {CJC, 4, false, "CJC"},
        {PVCH1, 4, false, "PVCH1"},
        {RTDCH1, 4, false, "RTDCH1"},
        {MVCH1, 4, false, "MVCH1"},
        {PVCH2, 4, false, "PVCH2"},
        {RTDCH2, 4, false, "RTDCH2"},
        {MVCH2, 4, false, "MVCH2"},
    };
    return map;
}

CavelDevice::CavelDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    RegisterMemory& m = Memory();
    m.SetU16(SoftVersion, 250);
    m.SetI32(DeviceNumber, 2468);
    // Pt100 on both channels, ℃.
    m.SetU8(TypeCH1, 1);
    m.SetU8(TypeCH2, 1);
    // The sensor code is a 16-bit register here, unlike the type byte, so the setter differs.
    m.SetU16(SensorCodeCH1, 1);
    m.SetU16(SensorCodeCH2, 1);
    m.SetU8(PvUnit, 32);
    m.SetFloat(CaliRtdCH1, 300.1f);
    m.SetFloat(CaliRtdCH2, 300.1f);
    m.SetFloat(CaliMVCH1, 100.0f);
    m.SetFloat(CaliMVCH2, 100.0f);
    // Both readings equal the stored RTD reference, 300.1, and not the 100 of the millivolt one,
    // as if the RTD reference were connected.
    m.SetFloat(ReadingCH1, 300.1f);
    m.SetFloat(ReadingCH2, 300.1f);
}

CavelDevice::~CavelDevice()
{
    // Done in this destructor so that it happens before the base parts are torn down.
    Stop();
}

}  // namespace devsim
