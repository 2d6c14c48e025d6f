/*
 * Describes a transmitter by a register map and a set of starting values; no request is handled
 * here. The constructor registers the map, names the two write-authorisation code registers and
 * then fills the memory. Each value is set in the width its map entry gives, one, two or four
 * bytes, so a change of width has to be made in both places.
 */
#include "devsim/NimboDevice.h"

namespace devsim {

using namespace nimbo;

const std::vector<RegisterDef>& NimboDevice::Map()
{
    // Addresses count bytes: TemUpper at 76 takes four, up to 79, and TemLower follows at 80. The
    // table is built on the first call and lasts until the program ends, so the returned reference
    // stays valid.
    static const std::vector<RegisterDef> map = {
        {SensorCodeHigh, 1, true, "SensorCodeHigh"},
        {SensorCodeLow, 1, true, "SensorCodeLow"},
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
        {FilterCoef, 1, true, "FilterCoef"},
        {FilterThreshold, 1, true, "FilterThreshold"},
        {OutputCurse, 1, true, "OutputCurse"},
        {PvUnit, 1, true, "PvUnit"},
        {CodeFirst, 1, true, "CodeFirst"},
        {CodeSecond, 1, true, "CodeSecond"},
        {CaliOut4mA, 4, true, "CaliOut4mA"},
        {CaliOut20mA, 4, true, "CaliOut20mA"},
        {CaliMV, 4, true, "CaliMV"},
        {CaliPot10k, 4, true, "CaliPot10k"},
        {CaliRtd, 4, true, "CaliRtd"},
        {OutputCalibrating, 1, true, "OutputCalibrating"},
        {CaliPot1k, 4, true, "CaliPot1k"},
        {SignCH1AD, 1, false, "SignCH1AD"},
        {SignCH2AD, 1, false, "SignCH2AD"},
        {CountCH1AD, 4, false, "CountCH1AD"},
        {CountCH2AD, 4, false, "CountCH2AD"},
        {RtdClass0, 4, false, "RtdClass0"},
        {RtdClass1, 4, false, "RtdClass1"},
        {RtdClass3, 4, false, "RtdClass3"},
        {MvClass2, 4, false, "MvClass2"},
        {CjcClass1, 4, false, "CjcClass1"},
        {MvClass1, 4, false, "MvClass1"},
        {Out, 4, false, "Out"},
        {Alarm, 2, false, "Alarm"},
        {Reading, 4, false, "Reading"},
        {PV, 4, false, "PV"},
    };
    return map;
}

NimboDevice::NimboDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    SetCodeRegisters(CodeFirst, CodeSecond);
    // These setters fill the working and the stored image alike, so a discard before any commit
    // comes back to the values below.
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
    m.SetFloat(Damp, 1);
    m.SetFloat(OutHigh, 20);
    m.SetFloat(OutLow, 4);
    // The fault currents lie outside the output limits: 22 for a break is above 21, and 3.6 for a
    // short is below 3.8.
    m.SetFloat(OutMax, 21);
    m.SetFloat(OutMin, 3.8f);
    m.SetFloat(OutBreak, 22);
    m.SetFloat(OutShort, 3.6f);
    m.SetFloat(OutputGain, 1);
    m.SetFloat(CaliRtd, 300.1f);
    m.SetFloat(CaliMV, 100.0f);
    m.SetFloat(CaliOut4mA, 4.0f);
    m.SetFloat(CaliOut20mA, 20.0f);
    m.SetU8(OutputCalibrating, 1);
    m.SetFloat(RtdClass0, 138.5f);
    m.SetFloat(Out, 12.0f);
    m.SetFloat(PV, 100.0f);
}

NimboDevice::~NimboDevice()
{
    // Stops while this class is still whole, before the base destructors run.
    Stop();
}

}  // namespace devsim
