// The Nabbit-Pelko line with the real main window: start communication with the simulated
// converter, upload, switch the input to r/min, download (the range and the alarm points follow
// the unit), then let the device restore its defaults through the tab's defaults button.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/PelkoDevice.h"
#include "framework/LangString.h"
#include "lines/pelko/ConfigPelkoDlgs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using D = devsim::PelkoDevice;

}  // namespace

TEST(PelkoEndToEnd, StartUploadSwitchToRevolutionsDownloadAndRestore)
{
    ShellFixture shell(QStringLiteral("User"));
    D device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Nabbit")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);

    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    auto* input = FindShownPage<ConfigInputInfoDlg>(tab);
    auto* output = FindShownPage<ConfigOutputInfoDlg>(tab);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->m_pInputPage, input);
    EXPECT_TRUE(tab.DefaultsButton()->isVisibleTo(&tab));
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(input->m_RangeHigh.m_pEdit->text(), "1000.000");
    EXPECT_EQ(output->m_AlarmHigh.m_pEdit->text(), "900.000");

    input->m_InputType.m_pCombo->setCurrentIndex(1);
    emit input->m_InputType.m_pCombo->activated(1);
    EXPECT_EQ(input->m_RangeHigh.m_pEdit->text(), "60000.000");
    // Choosing the output page in the tree converts its alarm values.
    tab.Tree()->setCurrentItem(output->m_Group.m_RootItem);
    tab.OnTvnSelchangedTree();
    EXPECT_EQ(output->m_AlarmHigh.m_pEdit->text(), "54000.000");
    EXPECT_EQ(output->m_AlarmHigh.UnitText(), "r/min");

    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    devsim::RegisterMemory& m = device.Memory();
    EXPECT_EQ(m.U16(D::kInputSelect), 0x0001);
    EXPECT_EQ(m.U16(D::kInputFlags), 0x0100);
    EXPECT_EQ(m.U16(D::kRangeHigh.lo), 34560);  // 60000 r/min x1000
    EXPECT_EQ(m.U16(D::kRangeHigh.mid), 915);
    EXPECT_EQ(m.U16(D::kAlarmHigh.lo), 63872);  // 54000 r/min
    EXPECT_EQ(m.U16(D::kAlarmHigh.mid), 823);
    EXPECT_EQ(m.U16(D::kAlarmHigh.hzLo), 21568);  // 900 Hz x10000
    EXPECT_EQ(m.U16(D::kAlarmHigh.hzHi), 137);
    EXPECT_EQ(m.U16(D::kAlarmHigh.marker), 0x5AF0);
    EXPECT_EQ(device.Refused(), 0);

    tab.OnBnClickedDefaults();
    EXPECT_EQ(device.Restores(), 1);
    EXPECT_EQ(m.U16(D::kInputSelect), 0x0000);
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3114));
}
