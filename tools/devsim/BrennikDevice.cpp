/*
 * Simulates a register-framed transmitter by handing the base class a table of registers and then
 * filling the memory with a plausible starting state. The table gives the address, width,
 * writability and name of each register, with the addresses taken from the header's enum. The
 * constructor adds the table, names the two code registers and writes the initial values; no
 * request handling is done here. The destructor stops the simulator.
 */
#include "devsim/BrennikDevice.h"

namespace devsim {

using namespace brennik;

const std::vector<RegisterDef>& BrennikDevice::Map()
{
    // Built once, on the first call, and shared by reference from then on. Widths have to fit the
    // gaps between addresses: DeviceNumber starts at 14 and takes 4 bytes, up to 17, and
    // CaliOut4mA starts at 18.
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
        {CaliOut4mA, 4, true, "CaliOut4mA"},
        {CaliOut20mA, 4, true, "CaliOut20mA"},
        {CaliMV, 4, true, "CaliMV"},
        {CaliRtd, 4, true, "CaliRtd"},
        {CaliVcc12V, 4, true, "CaliVcc12V"},
        {CaliVcc3V, 4, true, "CaliVcc3V"},
        {DiagnoseSwitch, 1, true, "DiagnoseSwitch"},
        {MasterFlashCRC, 2, true, "MasterFlashCRC"},
        {SlaveFlashCRC, 2, true, "SlaveFlashCRC"},
        {OutputMode, 1, true, "OutputMode"},
        {CountCH1, 4, false, "CountCH1"},
        {CountCH2, 4, false, "CountCH2"},
        {SignCH1, 1, false, "SignCH1"},
        {SignCH2, 1, false, "SignCH2"},
        {ResistanceRtd, 4, false, "ResistanceRtd"},
        {ResistanceTc, 4, false, "ResistanceTc"},
        {ProcessValue, 4, false, "ProcessValue"},
        {ColdJunction, 4, false, "ColdJunction"},
        {Millivolts, 4, false, "Millivolts"},
        {OutputCurrent, 4, false, "OutputCurrent"},
        {AlarmCode, 2, false, "AlarmCode"},
        {DiagnosisCode, 2, false, "DiagnosisCode"},
        {RawVcc12V, 2, false, "RawVcc12V"},
        {RawVcc3V, 2, false, "RawVcc3V"},
        {MasterFlashSum, 2, false, "MasterFlashSum"},
        {SlaveFlashSum, 2, false, "SlaveFlashSum"},
    };
    return map;
}

BrennikDevice::BrennikDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    SetCodeRegisters(CodeFirst, CodeSecond);
    RegisterMemory& m = Memory();
    // Class 0 makes SensorCodeA the code in effect, so SensorCodeB, the code of class 1, is not
    // set here.
    m.SetU8(SensorClass, 0);
    m.SetU8(SensorCodeA, 1);  // Pt100
    m.SetU16(SoftVersion, 210);
    m.SetI32(DeviceNumber, 1234567);
    // The table knows only widths, so the choice between SetFloat and SetI32 matters here: 100 as
    // a float is 0x42C80000, which read as an integer gives 1120403456.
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
    m.SetFloat(CaliOut4mA, 4);
    m.SetFloat(CaliOut20mA, 20);
    m.SetFloat(CaliMV, 100);
    m.SetFloat(CaliRtd, 300.1f);
    m.SetFloat(CaliVcc12V, 12);
    m.SetFloat(CaliVcc3V, 3.3f);
    // A Pt100 at 0 ℃ against the reference: counts of about 100 Ω and 300.1 Ω.
    m.SetI32(CountCH1, 4000000);
    m.SetI32(CountCH2, 4100000);
    // 100 Ω is a Pt100 at 0 ℃, the bottom of the 0 to 100 range set above, so the output current
    // beside it equals OutLow, 4 mA.
    m.SetFloat(ResistanceRtd, 100);
    m.SetFloat(OutputCurrent, 4);
    m.SetU16(RawVcc12V, 2048);
    m.SetU16(RawVcc3V, 1638);
    m.SetU16(MasterFlashSum, 0x1234);
    m.SetU16(SlaveFlashSum, 0x4321);
}

BrennikDevice::~BrennikDevice()
{
    // Stops while this object is still whole, before the base destructors begin.
    Stop();
}

}  // namespace devsim
