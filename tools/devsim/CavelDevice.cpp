#include "devsim/CavelDevice.h"

namespace devsim {

using namespace cavel;

const std::vector<RegisterDef>& CavelDevice::Map()
{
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
    m.SetU16(SensorCodeCH1, 1);
    m.SetU16(SensorCodeCH2, 1);
    m.SetU8(PvUnit, 32);
}

CavelDevice::~CavelDevice()
{
    Stop();
}

}  // namespace devsim
