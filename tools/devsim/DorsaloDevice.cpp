/*
 * Simulates a transmitter with two output channels by giving the base class a register table and
 * starting values. The output registers of both channels come from the address blocks kCh1 and
 * kCh2, so the table and the constructor treat the channels alike. The constructor adds the table,
 * then adjusts the read widths and write commands, names the code registers and fills the memory.
 */
#include "devsim/DorsaloDevice.h"

namespace devsim {

using namespace dorsalo;

namespace {

// Appends the nine output registers of one channel. The names and addresses are matched by index,
// so both lists must keep the same order.
void AddOutput(std::vector<RegisterDef>& map, const OutputBlock& b, bool ch1)
{
    const char* names[2][9] = {
        {"CH2 Damping", "CH2 OutHigh", "CH2 OutLow", "CH2 OutMax", "CH2 OutMin", "CH2 OutBreak", "CH2 OutShort",
         "CH2 OutputCurse", "CH2 OutputGain"},
        {"CH1 Damping", "CH1 OutHigh", "CH1 OutLow", "CH1 OutMax", "CH1 OutMin", "CH1 OutBreak", "CH1 OutShort",
         "CH1 OutputCurse", "CH1 OutputGain"}};
    const unsigned addresses[9] = {b.damping, b.outHigh, b.outLow, b.outMax, b.outMin,
                                   b.outBreak, b.outShort, b.outputCurse, b.outputGain};
    // Index 7 is outputCurse, the one single-byte register of the block; the others take 4 bytes.
    // Moving an entry in the lists means changing this index too.
    for (int i = 0; i < 9; ++i)
        map.push_back({addresses[i], i == 7 ? 1 : 4, true, names[ch1 ? 1 : 0][i]});
}

}  // namespace

const std::vector<RegisterDef>& DorsaloDevice::Map()
{
    // The lambda runs once, on the first call, and lets the two output blocks be appended before
    // the table becomes const.
    static const std::vector<RegisterDef> map = [] {
        std::vector<RegisterDef> m = {
            {CodeFirst, 1, true, "CodeFirst"},
            {CodeSecond, 1, true, "CodeSecond"},
            {SoftVersion, 2, false, "SoftVersion"},
            {HardVersion, 2, false, "HardVersion"},
            {SensorClass, 1, true, "SensorClass"},
            {SensorCode, 1, true, "SensorCode"},
            {PvUnit, 1, true, "PvUnit"},
            {SwitchCJC, 1, true, "SwitchCJC"},
            {TemOffset, 4, true, "TemOffset"},
            {TemUpper, 4, true, "TemUpper"},
            {TemLower, 4, true, "TemLower"},
            {ResisOffset, 4, true, "ResisOffset"},
            {ModeCH2, 1, true, "ModeCH2"},
            {ModeCH1, 1, true, "ModeCH1"},
            {CaliRtd, 4, true, "CaliRtd"},
            {CaliMV, 4, true, "CaliMV"},
            {Cali4mACH2, 4, true, "Cali4mACH2"},
            {Cali20mACH2, 4, true, "Cali20mACH2"},
            {Cali4mACH1, 4, true, "Cali4mACH1"},
            {Cali20mACH1, 4, true, "Cali20mACH1"},
            {DiagnoseSwitch, 1, true, "DiagnoseSwitch"},
            {CountCH1, 4, false, "CountCH1"},
            {CountCH2, 4, false, "CountCH2"},
            {CaliValue, 4, false, "CaliValue"},
            {ProcessValue, 4, false, "ProcessValue"},
            {ResistanceRtd, 4, false, "ResistanceRtd"},
            {Millivolts, 4, false, "Millivolts"},
            {ResistanceTc, 4, false, "ResistanceTc"},
            {ColdJunction, 4, false, "ColdJunction"},
            {OutputCH1, 4, false, "OutputCH1"},
            {OutputCH2, 4, false, "OutputCH2"},
            {AlarmCode, 2, false, "AlarmCode"},
            {DiagnoseState, 1, false, "DiagnoseState"},
        };
        // The flag only selects the row of names, so it has to agree with the block passed: false
        // goes with kCh2.
        AddOutput(m, kCh2, false);
        AddOutput(m, kCh1, true);
        return m;
    }();
    return map;
}

DorsaloDevice::DorsaloDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    // The diagnosis code is read as a word where the diagnosis switch is written as a byte.
    AddReadWidth(DiagnoseSwitch, 2);
    AddWriteCommand(58, 1);
    SetCodeRegisters(CodeFirst, CodeSecond);
    RegisterMemory& m = Memory();
    m.SetU16(SoftVersion, 120);
    m.SetU16(HardVersion, 101);
    m.SetU8(SensorClass, 0);
    m.SetU8(SensorCode, 1);  // Pt100
    m.SetU8(PvUnit, 32);
    m.SetFloat(TemUpper, 100);
    m.SetFloat(TemLower, 0);
    // Both channels get the same 4 to 20 mA setup; outputCurse is not set here.
    for (const OutputBlock& b : {kCh1, kCh2}) {
        m.SetFloat(b.damping, 1);
        m.SetFloat(b.outHigh, 20);
        m.SetFloat(b.outLow, 4);
        m.SetFloat(b.outMax, 21);
        m.SetFloat(b.outMin, 3.8f);
        m.SetFloat(b.outBreak, 22);
        m.SetFloat(b.outShort, 3.6f);
        m.SetFloat(b.outputGain, 1);
    }
    m.SetU8(ModeCH1, 1);
    m.SetU8(ModeCH2, 1);
    // The stored calibration points equal their nominal currents, 4 and 20.
    for (unsigned point : {Cali4mACH1, Cali4mACH2})
        m.SetFloat(point, 4);
    for (unsigned point : {Cali20mACH1, Cali20mACH2})
        m.SetFloat(point, 20);
    m.SetFloat(CaliRtd, 300.1f);
    m.SetFloat(CaliMV, 100);
    // The live reading equals the RTD reference stored above, 300.1.
    m.SetFloat(CaliValue, 300.1f);
}

DorsaloDevice::~DorsaloDevice()
{
    // Stops before the base destructors run.
    Stop();
}

}  // namespace devsim
