// The monitoring tab with the real main window: start communication with a simulated device,
// open the tab, select all, see the values; leaving the tab stops the requests.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "lines/ostra/MonitorOstraDlg.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kCom = 8;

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
