#include "devsim/NimboDevice.h"

namespace devsim {

using namespace nimbo;

const std::vector<RegisterDef>& NimboDevice::Map()
{
    static const std::vector<RegisterDef> map = {
        {SensorCodeHigh, 1, true, "SensorCodeHigh"},
        {SensorCodeLow, 1, true, "SensorCodeLow"},
        {SoftVersion, 2, false, "SoftVersion"},
        {DeviceNumber, 4, true, "DeviceNumber"},
        {TemOffset, 4, true, "TemOffset"},
        {TemUpper, 4, true, "TemUpper"},
        {TemLower, 4, true, "TemLower"},
        {ResisOffset, 4, true, "ResisOffset"},
        {SwitchCJC, 1, true, "SwitchCJC"},
        {FilterCoef, 1, true, "FilterCoef"},
        {FilterThreshold, 1, true, "FilterThreshold"},
        {PvUnit, 1, true, "PvUnit"},
        {CodeFirst, 1, true, "CodeFirst"},
        {CodeSecond, 1, true, "CodeSecond"},
    };
    return map;
}

NimboDevice::NimboDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    SetCodeRegisters(CodeFirst, CodeSecond);
    RegisterMemory& m = Memory();
    m.SetU8(SensorCodeHigh, 0);
    m.SetU8(SensorCodeLow, 1);  // Pt100
    m.SetU16(SoftVersion, 150);
    m.SetI32(DeviceNumber, 7654321);
    m.SetFloat(TemUpper, 100);
    m.SetFloat(TemLower, 0);
    m.SetU8(PvUnit, 32);
    m.SetU8(FilterCoef, 20);
    m.SetU8(FilterThreshold, 5);
}

NimboDevice::~NimboDevice()
{
    Stop();
}

}  // namespace devsim
