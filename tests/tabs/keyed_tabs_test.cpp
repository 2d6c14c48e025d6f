// The calibration, monitoring and debug containers with stand-in pages in their tables: a key
// shows its page on the frame, a key outside the table shows none, a rebuild drops the old page.
#include "config/ConfigGlobals.h"
#include "framework/DebugPageBase.h"
#include "framework/SettingPageBase.h"
#include "support/MessageBoxRecorder.h"
#include "tabs/DebugDlg.h"
#include "tabs/MonitorDlg.h"
#include "tabs/SettingDlg.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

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

class TestSettingDlg : public SettingDlg
{
public:
    ~TestSettingDlg() override { DestroyPage(); }
    StandInSetting first, second;
    static void Key(ModelVersionRecord& v, const char* key) { v.typeDlgSetCalibrate = QString::fromLatin1(key); }

protected:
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
    std::vector<KeyedCalculator> CalculatorTable() override
    {
        return {{"DebugCalculator_Brennik", &calculator}};
    }
};

template <class Tab>
void KeyedTabShowsDropsAndRefuses(const char* firstKey, const char* secondKey)
{
    MessageBoxRecorder boxes;
    QWidget parent;
    Tab tab;
    ASSERT_TRUE(tab.Create(&parent));
    tab.show();

    g_Selection.version = ModelVersionRecord();
    Tab::Key(g_Selection.version, firstKey);
    ASSERT_TRUE(tab.ShowModelPage());
    ASSERT_EQ(tab.CurrentPage(), &tab.first);
    EXPECT_TRUE(tab.first.IsCreated());
    EXPECT_EQ(tab.first.parentWidget(), &tab);
    EXPECT_EQ(tab.first.geometry(), tab.Frame()->geometry());
    EXPECT_TRUE(tab.first.isVisibleTo(&tab));
    EXPECT_FALSE(tab.second.IsCreated());

    // A key outside the table shows nothing and leaves the current page as it is.
    ModelVersionRecord other;
    Tab::Key(other, "NoSuchPage");
    EXPECT_FALSE(tab.SelectPage(other));
    EXPECT_EQ(tab.CurrentPage(), &tab.first);
    EXPECT_FALSE(tab.second.IsCreated());

    // The rebuild of a new start: the old page's window goes, the new key's page comes.
    tab.DestroyCurrentPage();
    EXPECT_FALSE(tab.first.IsCreated());
    Tab::Key(g_Selection.version, secondKey);
    ASSERT_TRUE(tab.ShowModelPage());
    EXPECT_EQ(tab.CurrentPage(), &tab.second);
    EXPECT_TRUE(tab.second.isVisibleTo(&tab));
    EXPECT_FALSE(tab.first.IsCreated());

    // Rebuilding the container itself (a language change) takes the page down with it.
    tab.DestroyPage();
    EXPECT_FALSE(tab.second.IsCreated());
    EXPECT_EQ(tab.second.parentWidget(), nullptr);
    ASSERT_TRUE(tab.Create(&parent));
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
    EXPECT_EQ(tab.second.geometry(), tab.PageFrame()->geometry());
    EXPECT_TRUE(tab.calculator.isVisibleTo(&tab));
    EXPECT_EQ(tab.calculator.geometry(), tab.CalculatorFrame()->geometry());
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
    g_Selection.version.typeDlgDebugCalculator.clear();
    ASSERT_TRUE(tab.ShowModelPages());
    EXPECT_EQ(tab.CurrentPage(), &tab.first);
    EXPECT_TRUE(tab.first.isVisibleTo(&tab));
    EXPECT_FALSE(tab.second.IsCreated());
    EXPECT_FALSE(tab.calculator.IsCreated());
    EXPECT_EQ(boxes.Count(), 0u);
    g_Selection.version = ModelVersionRecord();
}
