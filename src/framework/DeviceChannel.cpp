#include "framework/DeviceChannel.h"

#include "comm/DeviceComm.h"
#include "comm/HeldValues.h"
#include "config/ConfigGlobals.h"
#include "config/LineRules.h"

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
        if (const LineRule* line = LineRuleOf(g_Selection.version))
            device.identity.pauseMs = line->pauseMs;
        return device;
    });
    return held;
}

bool StoresByEndCommand(const ModelVersionRecord& v)
{
    const LineRule* line = LineRuleOf(v);
    return line && line->storesByEndCommand;
}

bool StoresEachWrite(const ModelVersionRecord& v)
{
    const LineRule* line = LineRuleOf(v);
    return line && line->storesEachWrite;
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
