// The sample's Sorrel flow run end to end: channel by channel, the calibrator sources 20 mA into
// the input, whose point is what the isolator measured; it then measures the channel's output at
// the 4 and 20 mA points the page drives, and those readings are stored.
#include "AutomationFixture.h"

#include "automation/Calibrator.h"
#include "config/ConfigGlobals.h"
#include "devsim/SorrelDevice.h"
#include "lines/sorrel/SetSorrelCalibrateDlg.h"
#include "platform/Sleep.h"
#include "platform/WindowMessages.h"

#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

constexpr int kSorrelCom = 8;

bool StartSorrel(AutomationFixture& f)
{
    if (!f.shell.Start())
        return false;
    bool selected = false;
    for (std::size_t s = 0; s < g_SeriesList.size() && !selected; ++s) {
        for (std::size_t m = 0; m < g_SeriesList[s].models.size() && !selected; ++m) {
            if (!g_SeriesList[s].models[m].modelNameEng.startsWith(QLatin1String("Sorrel-3 ")))
                continue;
            f.Dlg().ModelSelect().SeriesList()->setCurrentRow(int(s));
            f.Dlg().ModelSelect().ModelList()->setCurrentRow(int(m));
            selected = true;
        }
    }
    if (!selected || !f.shell.SelectPort(kSorrelCom))
        return false;
    f.Dlg().ModelSelect().OnBnClickedStart();
    return g_CurrentPort == kSorrelCom;
}

}  // namespace

TEST(AutoCaliSorrelFlow, StoresTheMeasuredInputAndTheCalibratorsOutputReadings)
{
    AutomationFixture f;
    devsim::SorrelDevice device(f.shell.installation.PortsFolder(), kSorrelCom);
    for (unsigned reg : {232u, 236u, 240u})
        device.Memory().SetFloat(reg, 20.0137f);  // each input's measurement of the sourced 20 mA
    const ShortWaits quick;
    ASSERT_TRUE(StartSorrel(f)) << f.shell.boxes.Last().text.toStdString();
    // The line has no identity check: the start still chooses its version's flow.
    ASSERT_EQ(g_CurrentFlow.name, QStringLiteral("AutoCali_Sorrel"));
    ASSERT_NE(dynamic_cast<SetSorrelCalibrateDlg*>(f.Dlg().Setting().CurrentPage()), nullptr);

    f.gateway.ScriptValues({"4.012", "20.009", "4.001", "20.001", "4.002", "20.002"});
    f.shell.boxes.Clear();
    device.ResetLog();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    f.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(f.Dlg().Assistant().StatusLine()->text(), QStringLiteral("自动标定流程完成！"))
        << f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(f.Dlg().m_FlowFailed);

    EXPECT_EQ(device.Memory().StoredFloat(96), 20.014f);
    EXPECT_EQ(device.Memory().StoredFloat(36), 4.012f);
    EXPECT_EQ(device.Memory().StoredFloat(40), 20.009f);
    EXPECT_EQ(device.Memory().StoredFloat(108), 4.001f);
    EXPECT_EQ(device.Memory().StoredFloat(120), 20.002f);
    EXPECT_EQ(device.Commits(), 9);
    EXPECT_EQ(device.Refused(), 0);
    // The last drive stays: the outputs are at their 20 mA point.
    ASSERT_TRUE(device.Output());
    EXPECT_EQ(device.Output()->command, 56);
    const std::vector<std::string> texts = f.gateway.Texts();
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(ReplyField(texts[0], "actionCommand"), QStringLiteral("MC620mAOut"));
    EXPECT_EQ(ReplyField(texts[2], "targetObject"), QStringLiteral("CalibOutput20mACH1"));
}
