#include "framework/DeviceChannel.h"

#include "comm/DeviceComm.h"
#include "comm/HeldValues.h"
#include "config/ConfigGlobals.h"

#include <utility>

CDeviceComm* DeviceChannel() { return &g_DeviceComm; }

CHeldValues& DeviceHeldValues()
{
    static CHeldValues held(g_DeviceComm, [] {
        PortDevice device;
        device.identity.model = g_Selection.modelName;
        device.identity.modelEng = g_Selection.modelName;
        device.identity.framing = g_Selection.version.seiralPortType;
        RegisterFrameDelimitersOf(g_Selection.version, device.identity.codeStart, device.identity.codeEnd);
        device.stores = StoresByEndCommand(g_Selection.version);
        device.storesEachWrite = StoresEachWrite(g_Selection.version);
        return device;
    });
    return held;
}

bool StoresByEndCommand(const ModelVersionRecord& v)
{
    if (v.SYelvan.present || v.SHesk.present || v.SLumbo.present || v.SPelko.present || v.SModbusJask.present)
        return false;
    return v.seiralPortType == QLatin1String("COMforRegular") || v.seiralPortType == QLatin1String("COMforBrennik");
}

bool StoresEachWrite(const ModelVersionRecord& v)
{
    if (v.SModbusJask.present)
        return v.SModbusJask.Type == QLatin1String("Ulmetra");
    return v.SYelvan.present || v.SHesk.present || v.SLumbo.present || v.SPelko.present;
}

bool LanguageIsEnglish() { return g_LocalEntry.typeOfLanguadge == QStringLiteral("English"); }

namespace {

std::function<QString(HeldStatus)>& HeldStatusPhrasing()
{
    static std::function<QString(HeldStatus)> phrasing;
    return phrasing;
}

}  // namespace

void SetHeldStatusPhrasing(std::function<QString(HeldStatus)> phrasing) { HeldStatusPhrasing() = std::move(phrasing); }

QString HeldStatusText(HeldStatus status)
{
    const auto& phrasing = HeldStatusPhrasing();
    return phrasing ? phrasing(status) : QString();
}
