/*
 * Ties the one global device channel to the values held for it, and answers questions about the
 * model from the global selection and the line rules. The held values get a callback instead of a
 * fixed description, so the port's identity is put together from whatever is selected when the
 * callback runs. Status texts go through a replaceable phrasing function.
 */
#include "framework/DeviceChannel.h"

#include "comm/DeviceComm.h"
#include "comm/HeldValues.h"
#include "config/ConfigGlobals.h"
#include "config/LineRules.h"

#include <utility>

CDeviceComm* DeviceChannel() { return &g_DeviceComm; }

namespace {

// The picked model's catalogue entry: the selection keeps its name in the language of the moment.
const ModelRecord* SelectedModelRecord()
{
    const ModelRecord* found = nullptr;
    for (const SeriesRecord& series : g_SeriesList) {
        for (const ModelRecord& model : series.models) {
            if (model.modelName != g_Selection.modelName && model.modelNameEng != g_Selection.modelName)
                continue;
            // A match inside the selected series wins at once. Otherwise the first model of that
            // name in any series is kept, so a series name that matches nothing still finds an
            // entry; null means the name is nowhere in the catalogue.
            if (series.SeriesName == g_Selection.seriesName)
                return &model;
            if (!found)
                found = &model;
        }
    }
    return found;
}

}  // namespace

CHeldValues& DeviceHeldValues()
{
    static CHeldValues held(g_DeviceComm, [] {
        PortDevice device;
        const ModelRecord* model = SelectedModelRecord();
        // Without a catalogue entry both names fall back to the selected one, so the identity
        // still carries the name the user picked.
        device.identity.model = model ? model->modelName : g_Selection.modelName;
        device.identity.modelEng = model ? model->modelNameEng : g_Selection.modelName;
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
