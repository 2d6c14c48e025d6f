// The tabs of each release, the lock until communication starts, the tab keys and the rebuild
// on a language change.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Takes the names from the global g_FrameInfo.tabs, not from the tab control, in list order and
// with duplicates kept, so comparing the result catches a missing, extra, repeated or swapped tab.
std::vector<QString> TabNames()
{
    std::vector<QString> names;
    for (const TabRecord& tab : g_FrameInfo.tabs)
        names.push_back(tab.name);
    return names;
}

// The event goes straight to target, whether or not it has the focus, and is handled before the
// call returns, so a test can check g_CurrentTab on its next line.
void PressKey(QWidget* target, int key)
{
    // A stack object is right here because sendEvent does not take ownership; postEvent would need
    // one from the heap.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

TEST(Tabs, EachReleaseHasItsTabsInTheFixedOrder)
{
    {
        ShellFixture shell(QStringLiteral("User"));
        ASSERT_TRUE(shell.Start());
        EXPECT_EQ(TabNames(), (std::vector<QString>{"ModelSelectDlg", "ConfigDlg", "MonitorDlg",
                                                    "AboutDlg"}));
        EXPECT_EQ(shell.Dlg().TabCtrl().count(), 4);
        // Index 1 is ConfigDlg in this release. The label comes from the language strings, while
        // tab.name stays the same internal name.
        EXPECT_EQ(shell.Dlg().TabCtrl().tabText(1), LoadLangString(3009));
        // Pages the release leaves out can still be reached through the dialog, but they must not
        // have been created.
        EXPECT_FALSE(shell.Dlg().Setting().IsCreated());
        EXPECT_FALSE(shell.Dlg().AutoSet().IsCreated());
    }
    {
        ShellFixture shell(QStringLiteral("Factory"));
        ASSERT_TRUE(shell.Start());
        EXPECT_EQ(TabNames(), (std::vector<QString>{"ModelSelectDlg", "AutoSetDlg", "ConfigDlg",
                                                    "SettingDlg", "DebugDlg", "MonitorDlg",
                                                    "AboutDlg"}));
        EXPECT_TRUE(shell.Dlg().Setting().IsCreated());
        EXPECT_TRUE(shell.Dlg().Debug().IsCreated());
        EXPECT_TRUE(shell.Dlg().AutoSet().IsCreated());
        // Every page sits on the page rectangle below the tab items; only the first shows.
        for (const TabRecord& tab : g_FrameInfo.tabs) {
            EXPECT_EQ(tab.page->geometry(), shell.Dlg().PageRect()) << tab.name.toStdString();
            // isVisibleTo asks whether the page would show if the dialog did, so the check does
            // not depend on the window being on screen.
            EXPECT_EQ(tab.page->isVisibleTo(&shell.Dlg()), tab.name == "ModelSelectDlg");
        }
        EXPECT_EQ(shell.Dlg().PageRect().top(), 40);
    }
}

TEST(Tabs, TwoEntriesForTheRunningReleaseShowBothSets)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    TabFlagsRecord extra;
    extra.releaseName = g_FrameInfo.Release;
    extra.AboutDlg = true;
    g_FrameInfo.tabFlags.push_back(extra);
    // The count is taken after push_back so that it covers the added entry. Entries are not
    // merged: four tabs from the first and one from the second give five, with AboutDlg twice.
    shell.Dlg().BuildTabList(int(g_FrameInfo.tabFlags.size()));
    EXPECT_EQ(TabNames(), (std::vector<QString>{"ModelSelectDlg", "ConfigDlg", "MonitorDlg",
                                                "AboutDlg", "AboutDlg"}));
}

TEST(Tabs, TheLockKeepsToModelSelectionAndAbout)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    ASSERT_TRUE(dlg.TabCtrl().m_TabLock);

    dlg.TabCtrl().setCurrentIndex(1);  // as a click on the configuration tab
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, QStringLiteral("请先选择系列型号并启动通讯"));
    EXPECT_EQ(shell.boxes.Last().caption, QStringLiteral("Info"));
    // The control had already been asked to move to index 1, so a refusal must also put its index
    // back, not just keep the page hidden.
    EXPECT_EQ(dlg.TabCtrl().currentIndex(), 0);
    EXPECT_TRUE(dlg.ModelSelect().isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Config().isVisibleTo(&dlg));

    dlg.SelectTab(3);  // About
    // Still one box, the one from the refused tab: About opens under the lock without a message.
    EXPECT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(g_CurrentTab, 3);
    EXPECT_TRUE(dlg.About().isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.ModelSelect().isVisibleTo(&dlg));

    // Unlocked, every tab shows.
    dlg.TabCtrl().m_TabLock = 0;
    dlg.SelectTab(2);
    EXPECT_EQ(shell.boxes.Count(), 1u);
    EXPECT_TRUE(dlg.Monitor().isVisibleTo(&dlg));
    EXPECT_EQ(dlg.TabCtrl().currentIndex(), 2);
}

// The tab index is the key's distance from F2: F4 gives 2 and F8 gives 6, the last of the seven
// Factory tabs.
TEST(Tabs, F2ToF8SelectTabsWhereverTheFocusIs)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.TabCtrl().m_TabLock = 0;
    QWidget* inside = dlg.ModelSelect().SeriesList();
    PressKey(inside, Qt::Key_F4);
    EXPECT_EQ(g_CurrentTab, 2);
    EXPECT_TRUE(dlg.Config().isVisibleTo(&dlg));
    PressKey(dlg.Config().UploadButton(), Qt::Key_F8);
    EXPECT_EQ(g_CurrentTab, 6);
    EXPECT_TRUE(dlg.About().isVisibleTo(&dlg));
    PressKey(&dlg, Qt::Key_F2);
    EXPECT_EQ(g_CurrentTab, 0);
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(Tabs, AHotKeyBeyondTheLastTabDoesNothing)
{
    ShellFixture shell;  // four tabs
    ASSERT_TRUE(shell.Start());
    shell.Dlg().TabCtrl().m_TabLock = 0;
    // Starting from tab 1 rather than 0 means that a wrong jump to the first tab would show. F7
    // stands for index 5, while the last tab here is 3.
    shell.Dlg().SelectTab(1);
    PressKey(&shell.Dlg(), Qt::Key_F7);
    EXPECT_EQ(g_CurrentTab, 1);
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(Tabs, TheLanguageButtonRebuildsEveryTabAndLocksAgain)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.TabCtrl().m_TabLock = 0;
    dlg.SelectTab(6);
    // Kept only to compare addresses after the rebuild; it must not be dereferenced then.
    QPushButton* oldButton = dlg.ModelSelect().LanguageButton();
    const int series = g_Selection.seriesIndex;

    // Calling the handler directly rebuilds before it returns, so no event processing is needed
    // before the checks.
    dlg.ModelSelect().OnBnClickedLanguage();
    EXPECT_EQ(g_LocalEntry.typeOfLanguadge, QStringLiteral("English"));
    EXPECT_EQ(dlg.TabCtrl().tabText(0), QStringLiteral("Model selection"));
    EXPECT_EQ(dlg.TabCtrl().tabText(6), QStringLiteral("About"));
    // The lock was cleared above, so finding it set shows that the rebuild sets it again.
    EXPECT_TRUE(dlg.TabCtrl().m_TabLock);
    EXPECT_TRUE(dlg.ModelSelect().isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.About().isVisibleTo(&dlg));
    // The page was built again: new controls, the selection restored, English model names.
    EXPECT_NE(dlg.ModelSelect().LanguageButton(), oldButton);
    EXPECT_EQ(g_Selection.seriesIndex, series);
    const ModelRecord& model =
        g_SeriesList[std::size_t(g_Selection.seriesIndex)].models[std::size_t(g_Selection.modelIndex)];
    EXPECT_EQ(dlg.ModelSelect().ModelList()->currentItem()->text(), model.modelNameEng);
    // Asked relative to the About page, because that page is itself hidden at this point. The
    // button is hidden in English and shown in Chinese.
    EXPECT_FALSE(dlg.About().HelpButton()->isVisibleTo(&dlg.About()));

    dlg.ModelSelect().OnBnClickedLanguage();
    EXPECT_EQ(g_LocalEntry.typeOfLanguadge, QStringLiteral("Chinese"));
    EXPECT_EQ(dlg.TabCtrl().tabText(0), QStringLiteral("型号选择"));
    EXPECT_TRUE(dlg.About().HelpButton()->isVisibleTo(&dlg.About()));
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(Tabs, TheLanguageButtonWorksThroughAClick)
{
    ShellFixture shell;
    ASSERT_TRUE(shell.Start());
    // The click's handler runs after the click, then rebuilds the page under the button.
    shell.Dlg().ModelSelect().LanguageButton()->click();
    // Lets the pending handler run; without it the checks below would come before the rebuild.
    QApplication::processEvents();
    EXPECT_EQ(g_LocalEntry.typeOfLanguadge, QStringLiteral("English"));
    EXPECT_EQ(shell.Dlg().TabCtrl().tabText(0), QStringLiteral("Model selection"));
}
