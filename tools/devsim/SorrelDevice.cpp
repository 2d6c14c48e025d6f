/*
 * Describes a three-channel device as a register map, gives its memory starting values and sets
 * its live values. Two address tables indexed by channel feed both the map and the values, and
 * each name list has to follow the order in which the loops push. The constructor adds the map
 * first, then fills the memory, and finishes each channel with SetChannel, the same method a
 * caller uses later to change the live registers.
 */
#include "devsim/SorrelDevice.h"

namespace devsim {

namespace {

// Addresses of a channel's four limits. There is no fixed step between channels (76, 124, 132 for
// the input's upper limit), so they have to be looked up.
struct Channel
{
    unsigned inputUpper, inputLower, outputUpper, outputLower;
};
constexpr Channel kChannels[] = {{76, 80, 20, 24}, {124, 128, 64, 68}, {132, 136, 84, 88}};

// Calibration and live registers of a channel.
struct Calibration
{
    unsigned input20mA, output4mA, output20mA;  // stored points (floats)
    unsigned measured;                          // the input's 20 mA measurement (float)
    unsigned code, sign;                        // converter code (32-bit) and its sign byte
    unsigned inputCurrent, outputCurrent;       // floats, mA
};
constexpr Calibration kCalibration[] = {
    {96, 36, 40, 232, 220, 217, 244, 268},
    {100, 108, 112, 236, 224, 218, 248, 272},
    {104, 116, 120, 240, 228, 219, 252, 276},
};

}  // namespace

const std::vector<RegisterDef>& SorrelDevice::Map()
{
    // Built at the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<RegisterDef> map = [] {
        std::vector<RegisterDef> m = {
            {6, 2, false, "Version"},     {16, 4, true, "DevID"},      {28, 4, true, "ComBaud"},
            {32, 1, true, "ComParity"},   {33, 1, true, "ComDatabit"}, {34, 1, true, "ComStopbit"},
            {35, 1, true, "SlaveAddress"},
        };
        const char* names[3][4] = {
            {"InputUpperCH1", "InputLowerCH1", "OutputUpperCH1", "OutputLowerCH1"},
            {"InputUpperCH2", "InputLowerCH2", "OutputUpperCH2", "OutputLowerCH2"},
            {"InputUpperCH3", "InputLowerCH3", "OutputUpperCH3", "OutputLowerCH3"},
        };
        for (int c = 0; c < 3; ++c) {
            const Channel& ch = kChannels[c];
            m.push_back({ch.inputUpper, 4, true, names[c][0]});
            m.push_back({ch.inputLower, 4, true, names[c][1]});
            m.push_back({ch.outputUpper, 4, true, names[c][2]});
            m.push_back({ch.outputLower, 4, true, names[c][3]});
        }
        const char* calibration[3][8] = {
            {"CalibInput20mACH1", "CalibOutput4mACH1", "CalibOutput20mACH1", "MeasuredCH1", "ADCH1", "ADSignCH1",
             "InputCurrentCH1", "OutputCurrentCH1"},
            {"CalibInput20mACH2", "CalibOutput4mACH2", "CalibOutput20mACH2", "MeasuredCH2", "ADCH2", "ADSignCH2",
             "InputCurrentCH2", "OutputCurrentCH2"},
            {"CalibInput20mACH3", "CalibOutput4mACH3", "CalibOutput20mACH3", "MeasuredCH3", "ADCH3", "ADSignCH3",
             "InputCurrentCH3", "OutputCurrentCH3"},
        };
        for (int c = 0; c < 3; ++c) {
            const Calibration& k = kCalibration[c];
            m.push_back({k.input20mA, 4, true, calibration[c][0]});
            m.push_back({k.output4mA, 4, true, calibration[c][1]});
            m.push_back({k.output20mA, 4, true, calibration[c][2]});
            // From here to the end of the loop the entries carry false, read-only for the line;
            // the constructor and SetChannel still write them through Memory().
            m.push_back({k.measured, 4, false, calibration[c][3]});
            m.push_back({k.code, 4, false, calibration[c][4]});
            m.push_back({k.sign, 1, false, calibration[c][5]});
            m.push_back({k.inputCurrent, 4, false, calibration[c][6]});
            m.push_back({k.outputCurrent, 4, false, calibration[c][7]});
        }
        return m;
    }();
    return map;
}

SorrelDevice::SorrelDevice(const QString& portsFolder, int comNumber) : RegisterMapDevice(portsFolder, comNumber)
{
    AddMap(Map());
    RegisterMemory& m = Memory();
    m.SetU16(6, 120);
    m.SetI32(16, 2468013);
    m.SetI32(28, 9600);
    m.SetU8(32, 0);
    m.SetU8(33, 8);
    m.SetU8(34, 1);
    m.SetU8(35, 1);
    for (const Channel& ch : kChannels) {
        m.SetFloat(ch.inputUpper, 20);
        m.SetFloat(ch.inputLower, 4);
        m.SetFloat(ch.outputUpper, 20);
        m.SetFloat(ch.outputLower, 4);
    }
    for (int c = 0; c < 3; ++c) {
        const Calibration& k = kCalibration[c];
        m.SetFloat(k.input20mA, 20);
        m.SetFloat(k.output4mA, 4);
        m.SetFloat(k.output20mA, 20);
        m.SetFloat(k.measured, 20);
        SetChannel(c, 0, 4, 4);
    }
}

void SorrelDevice::SetChannel(int channel, std::int32_t code, float input, float output)
{
    // channel counts from 0 and indexes the table unchecked: 0 to 2 are valid, 0 being CH1 in the
    // map's names.
    const Calibration& k = kCalibration[channel];
    RegisterMemory& m = Memory();
    // The sign has a byte of its own, so -5 is stored as 5 with sign 1. Widening to 64 bits first
    // keeps the negation from overflowing for the smallest 32-bit code, whose magnitude 2147483648
    // has no positive 32-bit form.
    m.SetI32(k.code, static_cast<std::int32_t>(code < 0 ? -std::int64_t{code} : code));
    m.SetU8(k.sign, code < 0 ? 1 : 0);
    m.SetFloat(k.inputCurrent, input);
    m.SetFloat(k.outputCurrent, output);
}

SorrelDevice::~SorrelDevice()
{
    Stop();
}

}  // namespace devsim
