/*
 * Finds where a line keeps its device number and describes a unit in the form the held values use.
 * PortDeviceOf gathers a catalogue version's framing, frame codes, store behaviour and number
 * place into one PortDevice. CouldPassCheck works the other way round, from a held unit to the
 * versions of a model it might answer for. Nothing here talks to the device; the results depend on
 * the catalogue records and the current release.
 */
#include "lines/common/DeviceNumberPlaces.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "config/LineRules.h"
#include "framework/DeviceChannel.h"
#include "lines/common/RegularItems.h"

#include "lines/brennik/BrennikRegisters.h"
#include "lines/cavel/CavelRegisters.h"
#include "lines/hesk/HeskRegisters.h"
#include "lines/lumbo/LumboRegisters.h"
#include "lines/nimbo/NimboRegisters.h"
#include "lines/pelko/PelkoRegisters.h"
#include "lines/sorrel/SorrelRegisters.h"
#include "lines/yelvan/YelvanRegisters.h"

namespace {

using Kind = UnitNumberPlace::Kind;

// The Ostra and Rundel device-number items take their words from this table.
constexpr int kOstraLow = 274, kOstraHigh = 276;
constexpr int kRundelLow = 2, kRundelHigh = 4;

// Named because DeviceNumberPlaceOf compares with it again to add the fixed number.
constexpr const char* kOstraLine = "DevInfo_Ostra_Qarv";

// Places with a single register carry -1 where the word pairs carry their high register.
struct Row
{
    const char* line;
    UnitNumberPlace place;
};

// The key must equal the version's typeDlgDevInfo exactly, including case. A line without a row is
// no error: it gets the default place.
const Row kRows[] = {
    {kOstraLine, {Kind::RegularWords, kOstraLow, kOstraHigh, 2}},
    {"DevInfo_Hesk", {Kind::RegularWords, hesk::kDevIdLow, hesk::kDevIdHigh, 2}},
    {"DevInfo_Lumbo", {Kind::RegularWords, lumbo::kDevIdLow, lumbo::kDevIdHigh, 2}},
    {"DevInfo_Yelvan", {Kind::RegisterWords, yelvan::kDevIdLow, yelvan::kDevIdHigh, yelvan::kRead}},
    {"DevInfo_Rundel_Qarv", {Kind::RegularWords, kRundelLow, kRundelHigh, 2}},
    {"DevInfo_Brennik", {Kind::RegisterInt32, brennik::kDeviceNumber, -1, 32}},
    {"DevInfo_Cavel", {Kind::RegisterInt32, cavel::kDeviceNumber, -1, 32}},
    {"DevInfo_Nimbo", {Kind::RegisterInt32, nimbo::kDeviceNumber, -1, 32}},
    {"DevInfo_Sorrel", {Kind::RegisterInt32, sorrel::kDevId, -1, 32}},
    {"DevInfo_Pelko", {Kind::RegularWord, pelko::kDevId, -1, 2}},
};

}  // namespace

UnitNumberPlace DeviceNumberPlaceOf(const QString& line)
{
    for (const Row& row : kRows) {
        if (line != QLatin1String(row.line))
            continue;
        // A copy, because the table is constant while everyUnit depends on the release at the time
        // of the call.
        UnitNumberPlace place = row.place;
        if (line == QLatin1String(kOstraLine) && !IsUserRelease())
            place.everyUnit = kOstraFixedNumber;
        return place;
    }
    return {};
}

// A check that sends nothing passes every device; the Regular store or write answers on every
// Regular line; a register-framing check on every register line, in the "User" release only
// where the frame codes are the unit's.
bool CouldPassCheck(const ModelRecord& model, const UnstoredChanges& unit)
{
    const bool regularUnit = unit.identity.framing == QLatin1String("COMforRegular");
    const bool registerUnit = unit.identity.framing == QLatin1String("COMforBrennik");
    // One version that could fit is enough. False means that every version was ruled out, or that
    // the model has none.
    for (const ModelVersionRecord& version : model.versions) {
        const QString& check = version.typeFeature;
        if (check == QLatin1String("Feature_Ostra_Qarv") || check == QLatin1String("Feature_Rundel_Qarv") ||
            check == QLatin1String("Feature_Nabbit")) {
            if (regularUnit)
                return true;
        } else if (check == QLatin1String("Feature_Brennik") || check == QLatin1String("Feature_Nimbo") ||
                   check == QLatin1String("Fearture_Wend") || check == QLatin1String("Fearture_Yelvan")) {
            // Skips only this version; a later one of the same model may have a check that fits
            // the unit's framing.
            if (!registerUnit)
                continue;
            if (g_FrameInfo.Release != QLatin1String("User"))
                return true;
            std::uint8_t start = 0, end = 0;
            // Both delimiters must agree: a version with start 1 and end 2 does not fit a unit
            // with 1 and 3, and the search goes on.
            RegisterFrameDelimitersOf(version, start, end);
            if (start == unit.identity.codeStart && end == unit.identity.codeEnd)
                return true;
        } else {
            // Every check name not listed above lands here, whatever the unit's framing, so a new
            // check that does send something needs its own branch.
            return true;
        }
    }
    return false;
}

PortDevice PortDeviceOf(const QString& modelName, const QString& modelNameEng, const ModelVersionRecord& version)
{
    PortDevice device;
    // A reference into device, so the assignments below fill the object that is returned.
    UnitIdentity& unit = device.identity;
    unit.line = version.typeDlgDevInfo;
    unit.model = modelName;
    unit.modelEng = modelNameEng;
    unit.framing = version.seiralPortType;
    RegisterFrameDelimitersOf(version, unit.codeStart, unit.codeEnd);
    device.stores = StoresByEndCommand(version);
    device.storesEachWrite = StoresEachWrite(version);
    // Without a rule for the version, pauseMs keeps the value UnitIdentity starts with.
    if (const LineRule* line = LineRuleOf(version))
        unit.pauseMs = line->pauseMs;
    // Has to follow the assignment of unit.line, which is the key looked up.
    unit.place = DeviceNumberPlaceOf(unit.line);
    return device;
}
