// The monitoring tab with the real main window: start communication with a simulated device,
// open the tab, select all, see the values, re-set the range from the live input; leaving the
// tab stops the requests.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QListWidget>

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {


int TabOf(CTessarinDlg& dlg, QWidget* page)
{
    const std::vector<QWidget*>& pages = dlg.TabCtrl().m_Pages;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == page)
            return int(i);
    return -1;
}

}  // namespace

TEST(MonitorEndToEnd, OstraValuesPollWhileTheTabIsShown)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();

    shell.Dlg().show();  // the page polls only while it is on the screen
    MonitorDlg& tab = shell.Dlg().Monitor();
    const int index = TabOf(shell.Dlg(), &tab);
    ASSERT_GE(index, 0);
    shell.Dlg().SelectTab(index);
    auto* page = dynamic_cast<MonitOstraValueDlg*>(tab.CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    page->OnSelectAll();
    device.Live().ScriptU16(386, {16000});
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_OutCH1.m_pEdit->text() == "16.000"; }, 30000));
    EXPECT_EQ(page->m_PVCH1.m_pEdit->text(), "50.00");

    // Another tab: the page stops asking.
    shell.Dlg().SelectTab(0);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(page->IsTimerRunning(TIMER_PAGE_POLL));
    MonitOstraValueDlg::s_SelectAll = false;
}

TEST(MonitorEndToEnd, BrennikPollsAndTakesItsRangeFromTheLiveInput)
{
    struct ShortSleep
    {
        ShortSleep() { SetSleepScale(0.05); }
        ~ShortSleep()
        {
            SetSleepScale(1);
            MonitBrennikValueDlg::s_SelectAll = false;
        }
    } shortSleep;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::BrennikDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Brennik-R ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    // The upload names the device's sensor, whose limits the range checks use.
    ConfigDlg& config = shell.Dlg().Config();
    config.OnBnClickedUpload();
    ASSERT_EQ(config.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();

    shell.Dlg().show();
    MonitorDlg& tab = shell.Dlg().Monitor();
    const int index = TabOf(shell.Dlg(), &tab);
    ASSERT_GE(index, 0);
    shell.Dlg().SelectTab(index);
    auto* page = dynamic_cast<MonitBrennikValueDlg*>(tab.CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    device.Memory().SetFloat(devsim::brennik::ResistanceRtd, 109.73f);
    device.Memory().SetFloat(devsim::brennik::OutputCurrent, 12.0f);
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {25.5f});
    page->OnSelectAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_PV.m_pEdit->text() == "25.500"; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_Out.m_pEdit->text() == "12.000"; }, 30000));
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {80.0f, 80.0f, 37.5f});
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_PV.m_pEdit->text() == "37.500"; }, 30000));

    // The input now at 80 and then at 20 becomes the range; each point is stored.
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {80.0f});
    ASSERT_TRUE(page->OnRangeButton(page->m_CaliTemUpper));
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {20.0f});
    ASSERT_TRUE(page->OnRangeButton(page->m_CaliTemLower));
    EXPECT_EQ(page->m_CaliTemUpper.m_pEdit->text(), "80.000");
    EXPECT_EQ(page->m_CaliTemLower.m_pEdit->text(), "20.000");
    device.Live().ClearAccesses();
    ASSERT_TRUE(page->OnSave()) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Live().WriteAddresses(), (std::vector<unsigned>{devsim::brennik::TemUpper, 0, devsim::brennik::TemLower, 0}));
    EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::TemUpper), 80.0f);
    EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::TemLower), 20.0f);
    EXPECT_TRUE(page->IsTimerRunning(TIMER_PAGE_POLL));

    shell.Dlg().SelectTab(0);
    EXPECT_FALSE(page->IsTimerRunning(TIMER_PAGE_POLL));
}
