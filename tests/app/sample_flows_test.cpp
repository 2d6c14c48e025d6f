// Every step of every sample flow names something that exists where the flow runs.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/PelkoDevice.h"
#include "framework/LangString.h"
#include "lines/pelko/SettingCalibrateDlg.h"
#include "platform/WindowMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every step of every sample flow names something that exists where the flow runs: its tabs,
// the configuration parameters of the model's pages, the set points and values of its
// calibration page.
TEST(AutoCaliFlow, EverySampleFlowFindsItsTargetsOnItsModelsPages)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    // Names must match exactly, case included.
    const auto hasTab = [](const QString& name) {
        for (const TabRecord& tab : g_FrameInfo.tabs)
            if (tab.name == name)
                return true;
        return false;
    };
    // Failures are gathered rather than asserted on the spot, so one run names all the broken
    // steps with their model, version and flow.
    std::vector<std::string> missing;
    int checkedFlows = 0;
    for (const SeriesRecord& series : g_SeriesList) {
        for (const ModelRecord& model : series.models) {
            for (const ModelVersionRecord& version : model.versions) {
                if (version.autoSetFlow.isEmpty())
                    continue;
                const FlowRecord* flow = nullptr;
                // There is no break: when two flows carry the same name, the later one is taken.
                for (const FlowRecord& candidate : g_FlowList)
                    if (candidate.name == version.autoSetFlow)
                        flow = &candidate;
                const std::string where = (model.modelNameEng + " " + version.version + " " +
                                           version.autoSetFlow).toStdString();
                // A version that names an unknown flow is reported and left out of the count of
                // checked flows.
                if (!flow) {
                    missing.push_back(where + ": no such flow");
                    continue;
                }
                ++checkedFlows;
                // The selection is set by hand, without a start or a device. It has to come before
                // the rebuild below, whose calls are given no model.
                g_Selection.modelName = model.modelNameEng;
                g_Selection.version = version;
                // The pages of the version before go first; left in place, their parameters could
                // satisfy a step that the present model has no page for.
                dlg.Config().ClearPages();
                dlg.Config().BuildPages();
                dlg.Setting().DestroyCurrentPage();
                dlg.Setting().ShowModelPage();
                // May be null: the calibration and value branches then find nothing, so a step
                // that needs the page is reported.
                CMySettingDlgVP* page = dlg.Setting().CurrentPage();
                for (const StepRecord& step : flow->steps) {
                    const QString& target = step.targetObject;
                    const QString& action = step.actionCommand;
                    // Stays true for a step whose target is not looked up, such as a Null step
                    // with an action other than the two named below.
                    bool found = true;
                    if (step.region == QLatin1String("Null")) {
                        if (action == QLatin1String("ShowWindow") || action == QLatin1String("PopOutMsgBox"))
                            found = hasTab(target);
                    } else if (step.region == QLatin1String("Config")) {
                        found = target == QLatin1String("AllObject") || dlg.Config().FindParameter(target);
                    } else if (step.region == QLatin1String("SettingCalibrate")) {
                        // Of the MC6 actions, those starting with MC6Measure have a set point as
                        // their target; the others pass without a lookup. Any other action in this
                        // region must name the key of a set point on the page.
                        if (!action.startsWith(QLatin1String("MC6")) || action.startsWith(QLatin1String("MC6Measure"))) {
                            found = false;
                            if (page && page->IsCreated())
                                for (const CSetObjProcess* point : page->m_pSetPoints->m_Items)
                                    found = found || point->m_Key == target;
                        }
                    } else if (step.region == QLatin1String("SettingGetValue")) {
                        found = page && page->IsCreated() && page->m_pValues->Find(target);
                    } else {
                        // A misspelt region ends here and is reported instead of passing
                        // unnoticed.
                        found = false;
                    }
                    if (!found)
                        missing.push_back(where + ": " + step.region.toStdString() + " " +
                                          action.toStdString() + " " + target.toStdString());
                }
            }
        }
    }
    // With no flow checked the list could be empty too, and the test would pass having looked at
    // nothing.
    EXPECT_GT(checkedFlows, 0);
    std::string list;
    for (const std::string& line : missing)
        list += line + "\n";
    EXPECT_TRUE(missing.empty()) << list;
}

// The Nabbit-Pelko points are raw converter values the technician trims on the page: the sample
// flow drives each trimmed value and stores it; an untrimmed (empty) point or one outside the
// page's raw range ends the run at that point, and the points after it are not written.
TEST(AutoCaliFlow, SamplePelkoFlowDrivesAndStoresTheTrimmedRawPoints)
{
    using D = devsim::PelkoDevice;
    ShellFixture shell(QStringLiteral("Test"));
    D device(shell.installation.PortsFolder(), 9);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Nabbit")));
    ASSERT_TRUE(shell.SelectPort(9));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentFlow.name, QStringLiteral("AutoCali_Pelko"));
    auto* page = dynamic_cast<SettingCalibrateDlg*>(shell.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    SendMessage(&shell.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    ASSERT_EQ(shell.Dlg().Assistant().StepList()->count(), int(g_CurrentFlow.steps.size()));

    // Three different values, so that a point stored in another point's register would show.
    page->m_Calib0mA.m_pEdit->setText(QStringLiteral("34000"));
    page->m_Calib4mA.m_pEdit->setText(QStringLiteral("40000"));
    page->m_Calib20mA.m_pEdit->setText(QStringLiteral("60000"));
    // The status is read straight after this call, so the run has to be over when it returns.
    shell.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(shell.Dlg().Assistant().StatusLine()->text(), QStringLiteral("自动标定流程完成！"))
        << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().U16(D::kCalib0), 34000);
    EXPECT_EQ(device.Memory().U16(D::kCalib4mA), 40000);
    EXPECT_EQ(device.Memory().U16(D::kCalib20mA), 60000);
    // Tested before it is dereferenced. The output still carries 60000, the last point driven.
    ASSERT_TRUE(device.OutputDrive());
    EXPECT_EQ(device.OutputDrive()->value, 60000);

    struct Case
    {
        const char* calib4mA;
        const char* status;
    };
    // The two texts fail at different stages, hence the two messages: the empty one as a failed
    // calibration, 33534 as a failed save.
    for (const Case& c : {Case{"", "标定失败！"}, Case{"33534", "数据保存失败！"}}) {
        SCOPED_TRACE(c.calib4mA);
        page->m_Calib4mA.m_pEdit->setText(QString::fromLatin1(c.calib4mA));
        // Differs from the 60000 stored by the good run, so a run that went on past the failing 4
        // mA point would change the 20 mA register and be noticed below.
        page->m_Calib20mA.m_pEdit->setText(QStringLiteral("61000"));
        shell.Dlg().Assistant().OnBnClickedStart();
        // The points before drove the output, which the run leaves driven.
        EXPECT_EQ(shell.Dlg().Assistant().StatusLine()->text(),
                  QString::fromUtf8(c.status) + QLatin1Char(' ') + LoadLangString(9752));
        EXPECT_EQ(device.Memory().U16(D::kCalib4mA), 40000);
        EXPECT_EQ(device.Memory().U16(D::kCalib20mA), 60000);
    }
}
