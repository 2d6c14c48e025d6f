// Every step of every sample flow names something that exists where the flow runs.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// Every step of every sample flow names something that exists where the flow runs: its tabs,
// the configuration parameters of the model's pages, the set points and values of its
// calibration page.
// Calibration pages not built yet: their flows' set points are not looked for.
const char* const kPagesNotBuilt[] = {"SetCalibrate_Sorrel"};

TEST(AutoCaliFlow, EverySampleFlowFindsItsTargetsOnItsModelsPages)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    const auto hasTab = [](const QString& name) {
        for (const TabRecord& tab : g_FrameInfo.tabs)
            if (tab.name == name)
                return true;
        return false;
    };
    std::vector<std::string> missing;
    int checkedFlows = 0;
    for (const SeriesRecord& series : g_SeriesList) {
        for (const ModelRecord& model : series.models) {
            for (const ModelVersionRecord& version : model.versions) {
                if (version.autoSetFlow.isEmpty())
                    continue;
                const FlowRecord* flow = nullptr;
                for (const FlowRecord& candidate : g_FlowList)
                    if (candidate.name == version.autoSetFlow)
                        flow = &candidate;
                const std::string where = (model.modelNameEng + " " + version.version + " " +
                                           version.autoSetFlow).toStdString();
                if (!flow) {
                    missing.push_back(where + ": no such flow");
                    continue;
                }
                ++checkedFlows;
                g_Selection.modelName = model.modelNameEng;
                g_Selection.version = version;
                dlg.Config().ClearPages();
                dlg.Config().BuildPages();
                dlg.Setting().DestroyCurrentPage();
                dlg.Setting().ShowModelPage();
                CMySettingDlgVP* page = dlg.Setting().CurrentPage();
                for (const StepRecord& step : flow->steps) {
                    const QString& target = step.targetObject;
                    const QString& action = step.actionCommand;
                    bool found = true;
                    if (step.region == QLatin1String("Null")) {
                        if (action == QLatin1String("ShowWindow") || action == QLatin1String("PopOutMsgBox"))
                            found = hasTab(target);
                    } else if (step.region == QLatin1String("Config")) {
                        found = target == QLatin1String("AllObject") || dlg.Config().FindParameter(target);
                    } else if (step.region == QLatin1String("SettingCalibrate")) {
                        const bool pageBuilt = std::none_of(
                            std::begin(kPagesNotBuilt), std::end(kPagesNotBuilt),
                            [&](const char* key) { return version.typeDlgSetCalibrate == QLatin1String(key); });
                        if (pageBuilt && (!action.startsWith(QLatin1String("MC6")) ||
                                          action.startsWith(QLatin1String("MC6Measure")))) {
                            found = false;
                            if (page && page->IsCreated())
                                for (const CSetObjProcess* point : page->m_pSetPoints->m_Items)
                                    found = found || point->m_Key == target;
                        }
                    } else if (step.region == QLatin1String("SettingGetValue")) {
                        found = page && page->IsCreated() && page->m_pValues->Find(target);
                    } else {
                        found = false;
                    }
                    if (!found)
                        missing.push_back(where + ": " + step.region.toStdString() + " " +
                                          action.toStdString() + " " + target.toStdString());
                }
            }
        }
    }
    EXPECT_GT(checkedFlows, 0);
    std::string list;
    for (const std::string& line : missing)
        list += line + "\n";
    EXPECT_TRUE(missing.empty()) << list;
}
