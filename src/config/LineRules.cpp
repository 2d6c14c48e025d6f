/*
 * Holds the fixed table of device lines and looks versions up in it. LineRuleOf returns a pointer
 * into that table, which lives as long as the program and is not the caller's to free.
 * RefuseUnknownLines runs the same lookup over a whole catalogue.
 */
#include "config/LineRules.h"

#include "config/ModelRecords.h"


namespace {

// Order matters where a key appears twice: the first match wins. With the two Jask-Pruvo rows
// swapped, "Ulmetra" would get the 500 ms row.
constexpr LineRule kLines[] = {
    {"DevInfo_Ostra_Qarv", nullptr, true, false, 0},
    {"DevInfo_Rundel_Qarv", nullptr, true, false, 0},
    {"DevInfo_Hesk", nullptr, false, true, 0},
    {"DevInfo_Lumbo", nullptr, false, true, 0},
    {"DevInfo_Pelko", nullptr, false, true, 0},
    {"DevInfo_Brennik", nullptr, true, false, 0},
    {"DevInfo_Dorsalo", nullptr, true, false, 0},
    {"DevInfo_Nimbo", nullptr, true, false, 0},
    {"DevInfo_Cavel", nullptr, true, false, 0},
    {"DevInfo_Wend", nullptr, true, false, 0},
    {"DevInfo_Yelvan", nullptr, false, true, 0},
    {"DevInfo_Sorrel", nullptr, true, false, 0},
    // The "Ulmetra" map has no save and no pause; every other type is the standard map, whose
    // save stores the writes.
    {"DevInfo_Jask_Pruvo", "Ulmetra", false, true, 0},
    {"DevInfo_Jask_Pruvo", nullptr, false, false, 500},
    {"DevInfo_Jask_Zindel", nullptr, false, false, 300},
};

}  // namespace

const LineRule* LineRuleOf(const ModelVersionRecord& version)
{
    const QString& key = version.typeDlgDevInfo;
    for (const LineRule& rule : kLines) {
        if (key != QLatin1String(rule.devInfoKey))
            continue;
        // A row with a jaskType needs both matches; otherwise the search goes on to later rows.
        if (!rule.jaskType || version.SModbusJask.Type == QLatin1String(rule.jaskType))
            return &rule;
    }
    return nullptr;
}

bool RefuseUnknownLines(const std::vector<SeriesRecord>& series, FileRefusal* refusal)
{
    for (const SeriesRecord& s : series)
        for (const ModelRecord& model : s.models)
            for (const ModelVersionRecord& version : model.versions)
                if (!LineRuleOf(version)) {
                    // The refusal is optional; the result is true either way.
                    if (refusal)
                        *refusal = FileRefusal::UnknownLine(model.modelName, version.version, version.typeDlgDevInfo);
                    return true;
                }
    return false;
}
