#include "devsim/BrennikDevice.h"

namespace devsim {

using namespace brennik;

const std::vector<RegisterDef>& BrennikDevice::Map()
{
    static const std::vector<RegisterDef> map = {
        {SensorClass, 1, true, "SensorClass"},
        {SensorCodeA, 1, true, "SensorCodeA"},
        {SensorCodeB, 1, true, "SensorCodeB"},
        {SoftVersion, 2, false, "SoftVersion"},
        {DeviceNumber, 4, true, "DeviceNumber"},
        {TemOffset, 4, true, "TemOffset"},
        {OutShort, 4, true, "OutShort"},
        {OutBreak, 4, true, "OutBreak"},
        {OutputGain, 4, true, "OutputGain"},
        {OutMax, 4, true, "OutMax"},
        {OutMin, 4, true, "OutMin"},
        {Damp, 4, true, "Damp"},
        {TemUpper, 4, true, "TemUpper"},
        {TemLower, 4, true, "TemLower"},
        {ResisOffset, 4, true, "ResisOffset"},
        {OutHigh, 4, true, "OutHigh"},
        {OutLow, 4, true, "OutLow"},
        {SwitchCJC, 1, true, "SwitchCJC"},
        {OutputCurse, 1, true, "OutputCurse"},
        {PvUnit, 1, true, "PvUnit"},
        {CodeFirst, 1, true, "CodeFirst"},
        {CodeSecond, 1, true, "CodeSecond"},
    };
    return map;
}

BrennikDevice::BrennikDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    SetCodeRegisters(CodeFirst, CodeSecond);
    RegisterMemory& m = Memory();
    m.SetU8(SensorClass, 0);
    m.SetU8(SensorCodeA, 1);  // Pt100
    m.SetU16(SoftVersion, 210);
    m.SetI32(DeviceNumber, 1234567);
    m.SetFloat(TemUpper, 100);
    m.SetFloat(TemLower, 0);
    m.SetU8(PvUnit, 32);
    m.SetFloat(Damp, 1);
    m.SetFloat(OutHigh, 20);
    m.SetFloat(OutLow, 4);
    m.SetFloat(OutMax, 21);
    m.SetFloat(OutMin, 3.8f);
    m.SetFloat(OutBreak, 22);
    m.SetFloat(OutShort, 3.6f);
    m.SetFloat(OutputGain, 1);
}

BrennikDevice::~BrennikDevice()
{
    Stop();
}

}  // namespace devsim
