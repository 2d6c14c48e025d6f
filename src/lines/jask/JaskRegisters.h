#pragma once
// The Jask lines over Modbus RTU. Jask-Pruvo (slave 10) has two register maps: the standard
// one (and the "Vorlant" device information), and the "Ulmetra" one without a sensor-type
// register and without a save command. Jask-Zindel (slave 7) has one map. The pause each line
// wants before every request is the line's (config/LineRules.cpp), made by the channel. Device
// information is in input registers (function 4), everything else in holding registers
// (function 3 read, 6 write).
namespace jask {

constexpr int kPruvoSlave = 10;
constexpr int kZindelSlave = 7;
// The Pruvo save ends a download on a Zindel model too; the device then needs this long.
constexpr unsigned kPruvoSaveOnZindelMs = 2000;

constexpr const char* kVorlant = "Vorlant";
constexpr const char* kUlmetra = "Ulmetra";

// Jask-Pruvo, input registers: "Vorlant" / other types.
constexpr int kVorlantVersion = 1282;      // one word, hundredths
constexpr int kVorlantDate = 1283;         // year, month, day
constexpr int kPruvoVersion = 1026;        // three words: hundreds, tens, units
constexpr int kPruvoDate = 1029;

// Jask-Pruvo, holding registers: standard / "Ulmetra".
struct PruvoRegister
{
    int standard;
    int ulmetra;  // -1: not on this map
};
constexpr PruvoRegister kSensorType{9, -1};    // 1 PT100, 2 PTC
constexpr PruvoRegister kPowerupDelay{10, 32}; // ms
constexpr PruvoRegister kAlarmUpper{11, 33};   // signed, 0.1 ℃ or 1 Ω
constexpr PruvoRegister kAlarmLower{12, 34};
constexpr PruvoRegister kAlarmDelay{13, 35};   // ms
constexpr PruvoRegister kAlarmCancelDelay{14, 36};
constexpr PruvoRegister kAlarmMode{15, 37};
constexpr PruvoRegister kHysteresis{16, 38};   // 0.1 ℃ or 1 Ω
constexpr PruvoRegister kRelayMode{17, 39};    // 1 simultaneous, 2 separated
constexpr PruvoRegister kWiring{18, 40};       // 2, 3 or 4 wires
constexpr int kPruvoSave = 513;
constexpr int kPruvoSaveValue = 170;

// Jask-Zindel: input registers, then holding registers.
constexpr int kZindelVersion = 1026;
constexpr int kZindelDate = 1027;
constexpr int kInputType = 20;   // the graduation entry's code
constexpr int kInputLower = 21;  // signed tenths
constexpr int kInputUpper = 22;
constexpr int kOutputType = 23;  // 0 4-20 mA, 1 0-10 V, 16 0-20 mA
constexpr int kZindelSave = 512;
constexpr int kZindelSaveValue = 3;

}  // namespace jask
