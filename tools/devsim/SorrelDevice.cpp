#include "devsim/SorrelDevice.h"

namespace devsim {

namespace {

struct Channel
{
    unsigned inputUpper, inputLower, outputUpper, outputLower;
};
constexpr Channel kChannels[] = {{76, 80, 20, 24}, {124, 128, 64, 68}, {132, 136, 84, 88}};

}  // namespace

const std::vector<RegisterDef>& SorrelDevice::Map()
{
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
}

SorrelDevice::~SorrelDevice()
{
    Stop();
}

}  // namespace devsim
