#include "devsim/CavelDevice.h"

namespace devsim {

using namespace cavel;

const std::vector<RegisterDef>& CavelDevice::Map()
{
    static const std::vector<RegisterDef> map = {
        {SoftVersion, 2, false, "SoftVersion"},
        {DeviceNumber, 4, true, "DeviceNumber"},
    };
    return map;
}

CavelDevice::CavelDevice(const QString& portsFolder, int comNumber)
    : RegisterMapDevice(portsFolder, comNumber, kBrennikCodes)
{
    AddMap(Map());
    RegisterMemory& m = Memory();
    m.SetU16(SoftVersion, 250);
    m.SetI32(DeviceNumber, 2468);
}

CavelDevice::~CavelDevice()
{
    Stop();
}

}  // namespace devsim
