// The calibration, monitoring and debug containers with stand-in pages in their tables: a key
// shows its page on the frame, a key outside the table shows none, a rebuild drops the old page.
#include "config/ConfigGlobals.h"
#include "framework/DebugPageBase.h"
#include "framework/PageFrame.h"
#include "framework/SettingPageBase.h"
#include "support/MessageBoxRecorder.h"
#include "tabs/DebugDlg.h"
#include "tabs/MonitorDlg.h"
#include "tabs/SettingDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The empty bodies add nothing to the page base, so whatever the tests see of creation, parenting
// and visibility comes from the container and that base, not from a model's own page.
class StandInSetting : public CMySettingDlgVP
{
};
class StandInMonitor : public MyMoniValueDlgVP
{
};
class StandInReadBack : public CMyDebugGetParaDlgVP
{
};
class StandInCalculator : public CMyCalculatorVP
{
};

// The pages are members, so they are gone before the SettingDlg part is destroyed. Calling
// DestroyPage in the destructor body takes the shown page down while both pages still exist.
class TestSettingDlg : public SettingDlg
{
public:
    ~TestSettingDlg() override { DestroyPage(); }
    StandInSetting first, second;
    // Each container picks its page by a different field of the version record. A static setter
    // under one name lets the shared test template fill the right field for either tab.
    static void Key(ModelVersionRecord& v, const char* key) { v.typeDlgSetCalibrate = QString::fromLatin1(key); }

protected:
    // The table hands out pointers to members and passes no ownership: an entry is valid only as
    // long as this tab.
    std::vector<KeyedPage> PageTable() override
    {
        return {{"SetCalibrate_Ostra_Qarv", &first}, {"SetCalibrate_Brennik", &second}};
    }
};

class TestMonitorDlg : public MonitorDlg
{
public:
    ~TestMonitorDlg() override { DestroyPage(); }
    StandInMonitor first, second;
    static void Key(ModelVersionRecord& v, const char* key) { v.typeDlgMonitorOutput = QString::fromLatin1(key); }

protected:
    std::vector<KeyedPage> PageTable() override
    {
        return {{"Monitor_Ostra_Qarv", &first}, {"Monitor_Brennik", &second}};
    }
};

// Two keys choose what this tab shows, one for the page and one for the calculator, so it has no
// Key setter and gets a test of its own instead of the template.
class TestDebugDlg : public DebugDlg
{
public:
    ~TestDebugDlg() override { DestroyPage(); }
    StandInReadBack first, second;
    StandInCalculator calculator;

protected:
    std::vector<KeyedPage> PageTable() override
    {
        return {{"DebugGetPara_Ostra_Qarv", &first}, {"DebugGetPara_Brennik", &second}};
    }
    // Only the Brennik key has a calculator here, while both keys have a page.
    std::vector<KeyedCalculator> CalculatorTable() override
    {
        return {{"DebugCalculator_Brennik", &calculator}};
    }
};

// Tab must offer first, second and Key, with firstKey naming first and secondKey naming second in
// its table. One tab object goes through the whole sequence, so each step starts from the state
// the step before left.
template <class Tab>
void KeyedTabShowsDropsAndRefuses(const char* firstKey, const char* secondKey)
{
    MessageBoxRecorder boxes;
    // Locals are destroyed in reverse order: declared before the tab, the parent outlives it.
    QWidget parent;
    Tab tab;
    ASSERT_TRUE(tab.Create(&parent));
    tab.show();

    // ShowModelPage takes no key and follows this global selection. It is cleared here and again
    // at the end so that no key passes from one test to another.
    g_Selection.version = ModelVersionRecord();
    Tab::Key(g_Selection.version, firstKey);
    ASSERT_TRUE(tab.ShowModelPage());
    ASSERT_EQ(tab.CurrentPage(), &tab.first);
    EXPECT_TRUE(tab.first.IsCreated());
    EXPECT_EQ(tab.first.parentWidget(), tab.Frame()->Holder());
    // The parent is never shown, so isVisible() would be false throughout. isVisibleTo asks only
    // about the widgets from this one up to the tab.
    EXPECT_TRUE(tab.Frame()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.first.isVisibleTo(&tab));
    // Being in the table does not create a page; only the selected one gets a window.
    EXPECT_FALSE(tab.second.IsCreated());

    // A key outside the table shows nothing and leaves the current page as it is.
    ModelVersionRecord other;
    // The unknown key goes into a local record, so the global selection still names the first
    // page.
    Tab::Key(other, "NoSuchPage");
    EXPECT_FALSE(tab.SelectPage(other));
    EXPECT_EQ(tab.CurrentPage(), &tab.first);
    EXPECT_FALSE(tab.second.IsCreated());

    // The rebuild of a new start: the old page's window goes, the new key's page comes.
    tab.DestroyCurrentPage();
    // Only the window is gone; the page object is still a member of the tab.
    EXPECT_FALSE(tab.first.IsCreated());
    Tab::Key(g_Selection.version, secondKey);
    ASSERT_TRUE(tab.ShowModelPage());
    EXPECT_EQ(tab.CurrentPage(), &tab.second);
    EXPECT_TRUE(tab.second.isVisibleTo(&tab));
    EXPECT_FALSE(tab.first.IsCreated());

    // Rebuilding the container itself (a language change) takes the page down with it.
    tab.DestroyPage();
    EXPECT_FALSE(tab.second.IsCreated());
    // Qt deletes a widget's children with it. A page left under its holder would be deleted that
    // way although it is a member, so it has to be detached.
    EXPECT_EQ(tab.second.parentWidget(), nullptr);
    ASSERT_TRUE(tab.Create(&parent));
    // The refused key also counts here: it is reported by the return value alone, without a
    // message box.
    EXPECT_EQ(boxes.Count(), 0u);
    g_Selection.version = ModelVersionRecord();
}

}  // namespace

TEST(KeyedTabs, CalibrationTabShowsTheKeysPage)
{
    KeyedTabShowsDropsAndRefuses<TestSettingDlg>("SetCalibrate_Ostra_Qarv", "SetCalibrate_Brennik");
}

TEST(KeyedTabs, MonitoringTabShowsTheKeysPage)
{
    KeyedTabShowsDropsAndRefuses<TestMonitorDlg>("Monitor_Ostra_Qarv", "Monitor_Brennik");
}

TEST(KeyedTabs, DebugTabShowsTheKeysPageAndCalculator)
{
    MessageBoxRecorder boxes;
    QWidget parent;
    TestDebugDlg tab;
    ASSERT_TRUE(tab.Create(&parent));
    tab.show();

    g_Selection.version = ModelVersionRecord();
    g_Selection.version.typeDlgDebugGetPara = QStringLiteral("DebugGetPara_Brennik");
    g_Selection.version.typeDlgDebugCalculator = QStringLiteral("DebugCalculator_Brennik");
    ASSERT_TRUE(tab.ShowModelPages());
    EXPECT_EQ(tab.CurrentPage(), &tab.second);
    EXPECT_EQ(tab.CurrentCalculator(), &tab.calculator);
    EXPECT_TRUE(tab.second.isVisibleTo(&tab));
    EXPECT_EQ(tab.second.parentWidget(), tab.PageFrame()->Holder());
    EXPECT_TRUE(tab.calculator.isVisibleTo(&tab));
    EXPECT_EQ(tab.calculator.parentWidget(), tab.CalculatorFrame()->Holder());
    EXPECT_LT(tab.PageFrame()->x(), tab.CalculatorFrame()->x());
    EXPECT_FALSE(tab.first.IsCreated());

    // A page key outside the table: nothing is shown, the current page stays.
    ModelVersionRecord other;
    other.typeDlgDebugGetPara = QStringLiteral("DebugGetPara_Nowhere");
    EXPECT_FALSE(tab.SelectPages(other));
    EXPECT_EQ(tab.CurrentPage(), &tab.second);
    EXPECT_FALSE(tab.first.IsCreated());

    // A new start on a line without a calculator: the old page and calculator go.
    tab.DestroyPages();
    EXPECT_FALSE(tab.second.IsCreated());
    EXPECT_FALSE(tab.calculator.IsCreated());
    g_Selection.version.typeDlgDebugGetPara = QStringLiteral("DebugGetPara_Ostra_Qarv");
    // An empty calculator key is no error: ShowModelPages still succeeds and shows the page alone.
    g_Selection.version.typeDlgDebugCalculator.clear();
    ASSERT_TRUE(tab.ShowModelPages());
    EXPECT_EQ(tab.CurrentPage(), &tab.first);
    EXPECT_TRUE(tab.first.isVisibleTo(&tab));
    EXPECT_FALSE(tab.second.IsCreated());
    EXPECT_FALSE(tab.calculator.IsCreated());
    EXPECT_EQ(boxes.Count(), 0u);
    g_Selection.version = ModelVersionRecord();
}

TEST(KeyedTabs, APageTallerThanItsTabScrollsAndKeepsItsRows)
{
    MessageBoxRecorder boxes;
    QWidget parent;
    TestSettingDlg tab;
    ASSERT_TRUE(tab.Create(&parent));
    // The parent is made 1200 px high from the start, leaving room for the tab to grow from 300 to
    // 1200 later.
    parent.resize(600, 1200);
    tab.resize(600, 300);
    parent.show();
    tab.show();
    g_Selection.version = ModelVersionRecord();
    TestSettingDlg::Key(g_Selection.version, "SetCalibrate_Ostra_Qarv");
    ASSERT_TRUE(tab.ShowModelPage());
    // Twenty rows of caption and value: far more than 300 px hold.
    auto* grid = new QGridLayout(&tab.first);
    std::vector<QLineEdit*> edits;
    for (int row = 0; row < 20; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Row %1").arg(row), &tab.first), row, 0);
        // The page owns the edits as their Qt parent; the vector only keeps pointers for the
        // height check.
        edits.push_back(new QLineEdit(&tab.first));
        grid->addWidget(edits.back(), row, 1);
    }
    // Layout requests are posted events and no event loop runs here, so they are delivered by
    // hand. Several rounds leave room for one layout change to cause another.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(tab.Frame()->verticalScrollBar()->isVisibleTo(&tab));
    // Squeezed into the tab, twenty rows would get at most 300 / 20 = 15 px each, spacing
    // included. Edits that keep their minimum height show that the page scrolls instead of
    // shrinking its rows.
    for (QLineEdit* edit : edits)
        EXPECT_GE(edit->height(), edit->minimumSizeHint().height());
    // Grown past what the rows need, the page fills the frame and the bar goes.
    tab.resize(600, 1200);
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(tab.Frame()->verticalScrollBar()->isVisibleTo(&tab));
    EXPECT_EQ(tab.first.width(), tab.Frame()->viewport()->width());
    EXPECT_EQ(boxes.Count(), 0u);
    g_Selection.version = ModelVersionRecord();
}

TEST(PageFrame, AnEditGrowsToShowItsWholeValue)
{
    QWidget page;
    auto* grid = new QGridLayout(&page);
    auto* edit = new QLineEdit(&page);
    grid->addWidget(new QLabel(QStringLiteral("Value"), &page), 0, 0);
    grid->addWidget(edit, 0, 1);
    FitEditsToValues(&page);
    page.resize(120, 40);
    page.show();
    // The width hint without text, taken after FitEditsToValues, is the baseline for the check
    // after clearing.
    const int empty = edit->minimumSizeHint().width();
    edit->setText(QStringLiteral("-1234567.891 mA over the range"));
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(edit->minimumWidth(), edit->fontMetrics().horizontalAdvance(edit->text()));
    // The edit's minimum has to reach the page through the grid, or the page could still be made
    // too narrow for the value.
    EXPECT_GE(page.minimumSizeHint().width(), edit->minimumWidth());
    // A shorter value gives the room back.
    edit->clear();
    // No events are delivered after clear(), so the minimum must already be dropped when it
    // returns. A minimum width of 0 is Qt's default and lets the size hint decide again.
    EXPECT_EQ(edit->minimumSizeHint().width(), empty);
    EXPECT_EQ(edit->minimumWidth(), 0);
}
