#pragma once
// The Wend transmitter and alarm end on the register framing: two inputs, the Modbus settings,
// two current outputs, the relay block, the live values and calibration points (read-only), and
// the write-authorisation code registers 1 and 2 (codes 182/107; requests framed B6 ... 6B are
// the "User" release's).
#include "devsim/RegisterMapDevice.h"

namespace devsim {

namespace wend {
enum : unsigned {
    CodeFirst = 1,
    CodeSecond = 2,
    HardVersion = 14,
    SlaveAddress = 16,
    BaudRate = 20,
    CheckBit = 24,
    StopBit = 26,
    DataBit = 28,
    // Input 1 (the sensor high byte is also the device type).
    SensorHigh1 = 40,
    SensorLow1 = 41,
    PvUnit1 = 42,
    TemOffset1 = 44,
    TemUpper1 = 48,
    TemLower1 = 52,
    ResisOffset1 = 56,
    SwitchCJC1 = 60,
    // Input 2.
    SensorHigh2 = 64,
    SensorLow2 = 65,
    PvUnit2 = 66,
    TemOffset2 = 68,
    TemUpper2 = 72,
    TemLower2 = 76,
    SwitchCJC2 = 84,
    // Relays.
    AlarmHigh = 264,
    AlarmLow = 268,
    DeadHigh = 272,
    DeadLow = 276,
    Relay1AlarmState = 280,
    Relay1WorkState = 282,
    Relay1Time = 284,  // milliseconds
    Relay2AlarmState = 336,
    Relay2WorkState = 338,
    // Calibration: the code bytes of the calibration Save, the points (written by the
    // calibration page, read back by the debug page), the reading of the measuring mode (bytes
    // 40 and 41, or 64: ScriptByMode), the conversion counts and sign bytes, the values of the
    // other measuring modes.
    CaliCodeFirst = 381,
    CaliCodeSecond = 382,
    CaliRtdCH1 = 384,
    CaliSecondCH1 = 388,
    Cali10kCH1 = 392,
    CaliMilliampCH1 = 400,
    CaliVoltCH1 = 404,
    CaliResistanceCH1 = 408,
    CaliRtdCH2 = 424,
    CaliSecondCH2 = 428,
    Cali4mACH1 = 472,
    Cali20mACH1 = 476,
    Cali4mACH2 = 504,
    Cali20mACH2 = 508,
    CountCH1AD1 = 604,
    CountCH1AD2 = 608,
    SignCH1AD1 = 612,
    SignCH1AD2 = 613,
    Reading = 616,
    MvMode2CH1 = 644,
    RtdMode3CH1 = 648,
    CountCH2AD1 = 676,
    CountCH2AD2 = 680,
    SignCH2AD1 = 684,
    SignCH2AD2 = 685,
    MvMode2CH2 = 716,
    RtdMode3CH2 = 720,
};
// The block of a current output: Damp, OutHigh, OutLow, OutMax, OutMin, OutBreak, OutShort
// (floats, 4 apart), OutputCurse (byte), OutputGain, ElectricityCurrentOffset (floats).
struct OutputBlock
{
    unsigned damp, outHigh, outLow, outMax, outMin, outBreak, outShort, outputCurse, outputGain, currentOffset;
};
inline constexpr OutputBlock kOut1{88, 92, 96, 100, 104, 108, 112, 116, 120, 124};
inline constexpr OutputBlock kOut2{132, 136, 140, 144, 148, 152, 156, 160, 164, 168};
}  // namespace wend

class WendDevice : public RegisterMapDevice
{
public:
    // As it leaves the factory: Pt100 0 to 100 ℃ on both inputs, both outputs 4 to 20 mA,
    // Modbus 9600 8N1 at address 1, relays off.
    WendDevice(const QString& portsFolder, int comNumber);
    ~WendDevice() override;

    static const std::vector<RegisterDef>& Map();
};

}  // namespace devsim
