/*
 * Describes a two-channel transmitter as a register map plus starting values and adds no request
 * handling of its own. BuildMap joins four groups into one list: the settings, the ten registers
 * of each output block, the read-only live values and the writable calibration entries. Map()
 * builds that list once; the constructor adds it, names the two code registers and then fills the
 * memory.
 */
#include "devsim/WendDevice.h"

namespace devsim {

using namespace wend;

namespace {

std::vector<RegisterDef> BuildMap()
{
    // Input 2 lies 24 above input 1 (40 and 64, 44 and 68), but the match isn't complete:
    // ResisOffset1 at 56 has no partner at 80, nor has Relay1Time one for relay 2.
    std::vector<RegisterDef> map = {
        {CodeFirst, 1, true, "CodeFirst"},
        {CodeSecond, 1, true, "CodeSecond"},
        {HardVersion, 2, false, "HardVersion"},
        {SlaveAddress, 2, true, "SlaveAddress"},
        {BaudRate, 4, true, "BaudRate"},
        {CheckBit, 2, true, "CheckBit"},
        {StopBit, 2, true, "StopBit"},
        {DataBit, 2, true, "DataBit"},
        {SensorHigh1, 1, true, "SensorHigh1"},
        {SensorLow1, 1, true, "SensorLow1"},
        {PvUnit1, 1, true, "PvUnit1"},
        {TemOffset1, 4, true, "TemOffset1"},
        {TemUpper1, 4, true, "TemUpper1"},
        {TemLower1, 4, true, "TemLower1"},
        {ResisOffset1, 4, true, "ResisOffset1"},
        {SwitchCJC1, 1, true, "SwitchCJC1"},
        {SensorHigh2, 1, true, "SensorHigh2"},
        {SensorLow2, 1, true, "SensorLow2"},
        {PvUnit2, 1, true, "PvUnit2"},
        {TemOffset2, 4, true, "TemOffset2"},
        {TemUpper2, 4, true, "TemUpper2"},
        {TemLower2, 4, true, "TemLower2"},
        {SwitchCJC2, 1, true, "SwitchCJC2"},
        {AlarmHigh, 4, true, "AlarmHigh"},
        {AlarmLow, 4, true, "AlarmLow"},
        {DeadHigh, 4, true, "DeadHigh"},
        {DeadLow, 4, true, "DeadLow"},
        {Relay1AlarmState, 1, true, "Relay1AlarmState"},
        {Relay1WorkState, 1, true, "Relay1WorkState"},
        {Relay1Time, 4, true, "Relay1Time"},
        {Relay2AlarmState, 1, true, "Relay2AlarmState"},
        {Relay2WorkState, 1, true, "Relay2WorkState"},
    };
    static const char* const names[2][10] = {
        {"Damp1", "OutHigh1", "OutLow1", "OutMax1", "OutMin1", "OutBreak1", "OutShort1", "OutputCurse1",
         "OutputGain1", "CurrentOffset1"},
        {"Damp2", "OutHigh2", "OutLow2", "OutMax2", "OutMin2", "OutBreak2", "OutShort2", "OutputCurse2",
         "OutputGain2", "CurrentOffset2"},
    };
    for (int channel = 0; channel < 2; ++channel) {
        const OutputBlock& b = channel == 0 ? kOut1 : kOut2;
        // Paired with the names by index, so both lists must keep the same order.
        const unsigned addresses[10] = {b.damp, b.outHigh, b.outLow, b.outMax, b.outMin, b.outBreak,
                                        b.outShort, b.outputCurse, b.outputGain, b.currentOffset};
        // The byte-wide register is found by its address, which no other entry of the block
        // shares: for output 1, 116 gets width 1 and the other nine get 4.
        for (int i = 0; i < 10; ++i)
            map.push_back({addresses[i], addresses[i] == b.outputCurse ? 1 : 4, true, names[channel][i]});
    }
    // Live values of both channels, the readings and counts of the calibration page.
    const struct
    {
        // Where channel 2 repeats a value of channel 1, it mostly lies 72 higher: PV1 at 620 and
        // PV2 at 692, CountCH1AD1 at 604 and CountCH2AD1 at 676. OutCH1 and OutCH2 stand side by
        // side instead.
        unsigned address;
        int width;
        const char* name;
    } readOnly[] = {
        {620, 4, "PV1"}, {624, 4, "Rtd0CH1"}, {628, 4, "MvCH1"}, {632, 4, "Rtd1CH1"}, {636, 4, "CjcCH1"},
        {660, 1, "AlarmCH1"}, {692, 4, "PV2"}, {696, 4, "Rtd0CH2"}, {700, 4, "MvCH2"}, {704, 4, "Rtd1CH2"},
        {708, 4, "CjcCH2"}, {732, 1, "AlarmCH2"}, {748, 4, "OutCH1"}, {752, 4, "OutCH2"},
        {432, 4, "Cali22kCH2"}, {CountCH1AD1, 4, "CountCH1AD1"}, {CountCH1AD2, 4, "CountCH1AD2"},
        {SignCH1AD1, 1, "SignCH1AD1"}, {SignCH1AD2, 1, "SignCH1AD2"}, {Reading, 4, "Reading"},
        {MvMode2CH1, 4, "MvMode2CH1"}, {RtdMode3CH1, 4, "RtdMode3CH1"}, {CountCH2AD1, 4, "CountCH2AD1"},
        {CountCH2AD2, 4, "CountCH2AD2"}, {SignCH2AD1, 1, "SignCH2AD1"}, {SignCH2AD2, 1, "SignCH2AD2"},
        {MvMode2CH2, 4, "MvMode2CH2"}, {RtdMode3CH2, 4, "RtdMode3CH2"},
    };
    for (const auto& r : readOnly)
        map.push_back({r.address, r.width, false, r.name});
    // The calibration points and the code bytes of the calibration Save.
    const struct
    {
        unsigned address;
        int width;
        const char* name;
    } points[] = {
        {CaliCodeFirst, 1, "CaliCodeFirst"}, {CaliCodeSecond, 1, "CaliCodeSecond"}, {CaliRtdCH1, 4, "CaliRtdCH1"},
        {CaliSecondCH1, 4, "CaliSecondCH1"}, {Cali10kCH1, 4, "Cali10kCH1"}, {CaliMilliampCH1, 4, "CaliMilliampCH1"},
        {CaliVoltCH1, 4, "CaliVoltCH1"}, {CaliResistanceCH1, 4, "CaliResistanceCH1"}, {CaliRtdCH2, 4, "CaliRtdCH2"},
        {CaliSecondCH2, 4, "CaliSecondCH2"}, {Cali4mACH1, 4, "Cali4mACH1"}, {Cali20mACH1, 4, "Cali20mACH1"},
        {Cali4mACH2, 4, "Cali4mACH2"}, {Cali20mACH2, 4, "Cali20mACH2"},
    };
    // Here the distance between the channels differs by group: 40 for CaliRtd (384, 424), 32 for
    // Cali4mA (472, 504).
    for (const auto& r : points)
        map.push_back({r.address, r.width, true, r.name});
    return map;
}

}  // namespace

const std::vector<RegisterDef>& WendDevice::Map()
{
    static const std::vector<RegisterDef> map = BuildMap();
    return map;
}

WendDevice::WendDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kWendCodes)
{
    AddMap(Map());
    // The bytes at 1 and 2 authorise writes; the pair at 381 and 382 belongs to the calibration
    // Save and is added as ordinary map entries.
    SetCodeRegisters(CodeFirst, CodeSecond);
    // Registers not set below, such as TemLower1, AlarmLow and the calibration points, keep what
    // the memory starts with.
    RegisterMemory& m = Memory();
    m.SetU16(HardVersion, 105);
    m.SetU16(SlaveAddress, 1);
    m.SetI32(BaudRate, 9600);
    m.SetU16(CheckBit, 2);  // None
    m.SetU16(StopBit, 1);
    m.SetU16(DataBit, 8);
    for (const unsigned low : {unsigned(SensorLow1), unsigned(SensorLow2)})
        m.SetU8(low, 1);  // Pt100
    m.SetU8(PvUnit1, 32);
    m.SetU8(PvUnit2, 32);
    m.SetFloat(TemUpper1, 100);
    m.SetFloat(TemUpper2, 100);
    for (const OutputBlock& b : {kOut1, kOut2}) {
        // The levels are nested so that no two coincide: 3.6 for short and 3.8 as the minimum lie
        // below the span of 4 to 20, 21 as the maximum and 22 for break above it.
        m.SetFloat(b.damp, 1);
        m.SetFloat(b.outHigh, 20);
        m.SetFloat(b.outLow, 4);
        m.SetFloat(b.outMax, 21);
        m.SetFloat(b.outMin, 3.8f);
        m.SetFloat(b.outBreak, 22);
        m.SetFloat(b.outShort, 3.6f);
        m.SetFloat(b.outputGain, 1);
    }
    m.SetFloat(AlarmHigh, 100);
    m.SetFloat(DeadHigh, 1);
    m.SetFloat(DeadLow, 1);
    m.SetI32(Relay1Time, 1000);
    // OutCH1 and OutCH2, which have no name in the enum, start in the middle of the range: (4 +
    // 20) / 2 = 12.
    m.SetFloat(748, 12);
    m.SetFloat(752, 12);
}

WendDevice::~WendDevice()
{
    Stop();
}

}  // namespace devsim
