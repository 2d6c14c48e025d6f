// Each line's store rule and pause are the line's: every version of the sample catalogue gets
// its line's, whatever feature elements it carries (Sorrel keeps its limits in a Lumbo element
// and stores by its commit), as the start records it and the channel uses it.
#include "comm/DeviceComm.h"
#include "comm/HeldValues.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/DeviceChannel.h"
#include "lines/common/DeviceNumberPlaces.h"

#include "support/TempInstallation.h"

#include <QDir>
#include <gtest/gtest.h>

#include <set>

namespace {

std::vector<SeriesRecord> CatalogueOfTheSample()
{
    std::vector<SeriesRecord> series;
    const QString path = QDir(TempInstallation::SourceDir()).filePath(QStringLiteral("data/ConfigFile/ConfigXML/ModelXml.xml"));
    EXPECT_TRUE(CConfigXml::ReadModelXml(path, series));
    return series;
}

struct ExpectedLine
{
    const char* model;  // the English name's first word
    bool storesByEndCommand;
    bool storesEachWrite;
    unsigned pauseMs;
};

// Written out per model, not per line: a model that moves to another line, or a line whose
// rule changes, shows here.
constexpr ExpectedLine kExpectedLines[] = {
    {"Ostra-R", true, false, 0},       {"Ostra-T", true, false, 0},       {"Ostra-JK", true, false, 0},
    {"Ostra-U2", true, false, 0},      {"Ostra-U1", true, false, 0},      {"Ostra-P", true, false, 0},
    {"Ostra-M", true, false, 0},       {"Ostra-RV", true, false, 0},      {"Ostra-TV", true, false, 0},
    {"Ostra-PV", true, false, 0},      {"Qarv-Wispen", true, false, 0},   {"Rundel-1", true, false, 0},
    {"Rundel-2", true, false, 0},      {"Hesk-VI", false, true, 0},       {"Hesk-V", false, true, 0},
    {"Hesk-PV", false, true, 0},       {"Lumbo-2", false, true, 0},       {"Lumbo-3", false, true, 0},
    {"Lumbo-4", false, true, 0},       {"Brennik-R", true, false, 0},     {"Brennik-T", true, false, 0},
    {"Brennik-TX", true, false, 0},    {"Dorsalo-R", true, false, 0},     {"Dorsalo-T", true, false, 0},
    {"Nimbo-R", true, false, 0},       {"Nimbo-T", true, false, 0},       {"Cavel-2", true, false, 0},
    {"Wend-R", true, false, 0},        {"Wend-T", true, false, 0},        {"Wend-U", true, false, 0},
    {"Wend-A", true, false, 0},        {"Wend-V", true, false, 0},        {"Wend-M", true, false, 0},
    {"Wend-O", true, false, 0},        {"Wend-RL", true, false, 0},       {"Yelvan-R", false, true, 0},
    {"Yelvan-T", false, true, 0},      {"Yelvan-A", false, true, 0},      {"Yelvan-C", false, true, 0},
    // Its limits sit in a Lumbo element; it stores by its commit all the same.
    {"Sorrel-3", true, false, 0},
    {"Jask-Pruvo-V", false, false, 500},
    {"Jask-Pruvo-U", false, true, 0},
    {"Jask-Zindel", false, false, 300},
    {"NabbitPelko-EX", false, true, 0},
    {"QarvDrell", false, true, 0},
};

const ExpectedLine* ExpectedFor(const QString& modelNameEng)
{
    const QString first = modelNameEng.section(QLatin1Char(' '), 0, 0);
    for (const ExpectedLine& e : kExpectedLines)
        if (first == QLatin1String(e.model))
            return &e;
    return nullptr;
}

}  // namespace

TEST(LineStoreRules, EveryVersionOfTheCatalogueGetsItsLinesRule)
{
    std::set<std::string> seen;
    int versions = 0;
    for (const SeriesRecord& s : CatalogueOfTheSample())
        for (const ModelRecord& m : s.models)
            for (const ModelVersionRecord& v : m.versions) {
                SCOPED_TRACE(m.modelNameEng.toStdString() + " " + v.version.toStdString());
                ++versions;
                const ExpectedLine* expected = ExpectedFor(m.modelNameEng);
                ASSERT_NE(expected, nullptr) << "a model this table does not list";
                seen.insert(expected->model);
                // What the pages, the start and the channel take of the line.
                EXPECT_EQ(StoresByEndCommand(v), expected->storesByEndCommand);
                EXPECT_EQ(StoresEachWrite(v), expected->storesEachWrite);
                const PortDevice started = PortDeviceOf(m.modelName, m.modelNameEng, v);
                EXPECT_EQ(started.stores, expected->storesByEndCommand);
                EXPECT_EQ(started.storesEachWrite, expected->storesEachWrite);
                EXPECT_EQ(started.identity.pauseMs, expected->pauseMs);
                g_Selection.version = v;
                EXPECT_EQ(g_DeviceComm.LinePauseMs(), expected->pauseMs);
            }
    g_Selection = SelectionRecord{};
    EXPECT_GT(versions, 0);
    // Every row stands for a model the catalogue has.
    for (const ExpectedLine& e : kExpectedLines)
        EXPECT_EQ(seen.count(e.model), 1u) << e.model;
}

