// The monitoring tab with the real main window: start communication with a simulated device,
// open the tab, select all, see the values, re-set the range from the live input; leaving the
// tab stops the requests.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/WendDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/cavel/MonitorCavelDlg.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "lines/pelko/MonitorPelkoDlg.h"
#include "lines/pelko/PelkoState.h"
#include "lines/wend/ConfigWendInputInfoDlg.h"
#include "lines/wend/MonitorWendDlg.h"
#include "lines/yelvan/MonitorYelvanDlg.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {


// Starts the model on kCom and uploads, as a technician does before a range Save.
void StartOnComAndUpload(ShellFixture& shell, const char* model)
{
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromUtf8(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& config = shell.Dlg().Config();
    ASSERT_TRUE(shell.ClickTabOf(&config));
    config.UploadButton()->click();
    ASSERT_EQ(config.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
}

// A line's monitoring page through the main window: the model started against its simulated
// device in the Factory release with the start button (the configuration uploaded first with
// the tab's button when the page needs the device's sensor), the tab clicked and every value
// ticked with the page's own button.
template <class Page, class Device>
class MonitorRun
{
public:
    MonitorRun(const char* model, bool upload) : device(shell.installation.PortsFolder(), kCom), m_Model(model), m_Upload(upload) {}
    ~MonitorRun()
    {
        Page::s_SelectAll = false;
        SetSleepScale(1);
    }
    // The shown page, or null (with the failure recorded).
    Page* Open()
    {
        SetSleepScale(0.05);
        EXPECT_TRUE(shell.Start());
        EXPECT_TRUE(SelectModelByName(shell, QString::fromUtf8(m_Model)));
        EXPECT_TRUE(shell.SelectPort(kCom));
        shell.ClickStartButton();
        EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        if (m_Upload) {
            ConfigDlg& config = shell.Dlg().Config();
            EXPECT_TRUE(shell.ClickTabOf(&config));
            config.UploadButton()->click();
            EXPECT_EQ(config.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
        }
        MonitorDlg& tab = shell.Dlg().Monitor();
        EXPECT_TRUE(shell.ClickTabOf(&tab));
        auto* page = dynamic_cast<Page*>(tab.CurrentPage());
        EXPECT_NE(page, nullptr);
        if (!page || !page->isVisible() || !page->SelectAllButton())
            return nullptr;
        page->SelectAllButton()->click();
        return page;
    }
    static bool Shows(const CConfigObjProcess& item, const char* text)
    {
        return QTest::qWaitFor([&] { return item.m_pEdit->text() == QString::fromUtf8(text); }, 30000);
    }
    // The live input read at each range button, then the page's Save; the polls go on meanwhile.
    template <class Script>
    void Recalibrate(Page& page, CSetObjProcess& upper, CSetObjProcess& lower, Script script)
    {
        script(80.0f);
        qobject_cast<QPushButton*>(upper.m_pButton)->click();
        script(20.0f);
        qobject_cast<QPushButton*>(lower.m_pButton)->click();
        EXPECT_EQ(upper.m_pEdit->text(), "80.000");
        EXPECT_EQ(lower.m_pEdit->text(), "20.000");
        shell.boxes.Clear();
        ASSERT_NE(page.SaveButton(), nullptr);
        page.SaveButton()->click();
        EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
        EXPECT_TRUE(page.IsTimerRunning(TIMER_PAGE_POLL));
    }

    ShellFixture shell{QStringLiteral("Factory")};
    Device device;

private:
    const char* m_Model;
    bool m_Upload;
};

}  // namespace

TEST(MonitorEndToEnd, DorsaloPollsAndStoresARangeFromTheLiveInput)
{
    MonitorRun<MonitDorsaloValueDlg, devsim::DorsaloDevice> run("Dorsalo-R ", true);
    run.device.Live().ScriptFloat(260, {37.5f});
    run.device.Memory().SetFloat(300, 12.0f);
    MonitDorsaloValueDlg* page = run.Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(run.Shows(page->m_PV, "37.500"));
    EXPECT_TRUE(run.Shows(page->m_OutCH1, "12.000"));
    run.Recalibrate(*page, page->m_CaliTemUpper, page->m_CaliTemLower,
                    [&](float v) { run.device.Live().ScriptFloat(260, {v}); });
    EXPECT_EQ(run.device.Memory().StoredFloat(28), 80.0f);
    EXPECT_EQ(run.device.Memory().StoredFloat(32), 20.0f);
}

TEST(MonitorEndToEnd, WendPollsAndStoresARangeFromTheLiveInput)
{
    MonitorRun<MonitWendValueDlg, devsim::WendDevice> run("Wend-R ", true);
    run.device.Live().ScriptFloat(620, {37.5f});
    run.device.Memory().SetFloat(748, 12.0f);
    MonitWendValueDlg* page = run.Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(run.Shows(page->m_PVCH1, "37.500"));
    EXPECT_TRUE(run.Shows(page->m_OutCH1, "12.000"));
    run.Recalibrate(*page, page->m_UpperCH1, page->m_LowerCH1, [&](float v) { run.device.Live().ScriptFloat(620, {v}); });
    EXPECT_EQ(run.device.Memory().StoredFloat(48), 80.0f);
    EXPECT_EQ(run.device.Memory().StoredFloat(52), 20.0f);
}

TEST(MonitorEndToEnd, CavelYelvanAndPelkoPoll)
{
    {
        MonitorRun<MonitCavelValueDlg, devsim::CavelDevice> run("Cavel-2", false);
        run.device.Memory().SetU8(1, 1);  // RTD
        run.device.Memory().SetFloat(116, 20.5f);
        run.device.Memory().SetFloat(128, 107.9f);
        MonitCavelValueDlg* page = run.Open();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(run.Shows(page->m_PVCH1, "20.500"));
        EXPECT_TRUE(run.Shows(page->m_RTDCH1, "107.900"));
    }
    {
        MonitorRun<MonitYelvanDlg, devsim::YelvanDevice> run("Yelvan-R ", false);
        run.device.Memory().SetU16(362, 0);
        run.device.Memory().SetU16(364, 1);
        run.device.Memory().SetU16(386, 12345);
        MonitYelvanDlg* page = run.Open();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(run.Shows(page->m_PV, "-44.00"));
        EXPECT_TRUE(run.Shows(page->m_Out, "12.345"));
    }
    {
        MonitorRun<MonitNabbitDlg, devsim::PelkoDevice> run("NabbitPelko", false);
        run.device.Memory().SetU16(devsim::PelkoDevice::kFrequencyHigh, 2);
        run.device.Memory().SetU16(devsim::PelkoDevice::kFrequencyLow, 5);
        MonitNabbitDlg* page = run.Open();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(run.Shows(page->m_InputFreq, "13.108"));
        g_PelkoFlags = {};
    }
}

TEST(MonitorEndToEnd, OstraValuesPollWhileTheTabIsShown)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();

    // The page polls only while it is on the screen.
    MonitorDlg& tab = shell.Dlg().Monitor();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    auto* page = dynamic_cast<MonitOstraValueDlg*>(tab.CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    ASSERT_NE(page->SelectAllButton(), nullptr);
    page->SelectAllButton()->click();
    device.Live().ScriptU16(386, {16000});
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_OutCH1.m_pEdit->text() == "16.000"; }, 30000));
    EXPECT_EQ(page->m_PVCH1.m_pEdit->text(), "50.00");

    // Another tab: the page stops asking.
    ASSERT_TRUE(shell.ClickTabOf(&shell.Dlg().ModelSelect()));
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
    // The upload names the device's sensor, whose limits the range checks use.
    ASSERT_NO_FATAL_FAILURE(StartOnComAndUpload(shell, "Brennik-R "));

    MonitorDlg& tab = shell.Dlg().Monitor();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    auto* page = dynamic_cast<MonitBrennikValueDlg*>(tab.CurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    device.Memory().SetFloat(devsim::brennik::ResistanceRtd, 109.73f);
    device.Memory().SetFloat(devsim::brennik::OutputCurrent, 12.0f);
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {25.5f});
    ASSERT_NE(page->SelectAllButton(), nullptr);
    page->SelectAllButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_PV.m_pEdit->text() == "25.500"; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_Out.m_pEdit->text() == "12.000"; }, 30000));
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {80.0f, 80.0f, 37.5f});
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->m_PV.m_pEdit->text() == "37.500"; }, 30000));

    // The input now at 80 and then at 20 becomes the range; each point is stored.
    shell.boxes.Clear();
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {80.0f});
    Click(page->m_CaliTemUpper);
    device.Live().ScriptFloat(devsim::brennik::ProcessValue, {20.0f});
    Click(page->m_CaliTemLower);
    ASSERT_EQ(page->m_CaliTemUpper.m_pEdit->text(), "80.000") << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(page->m_CaliTemLower.m_pEdit->text(), "20.000") << shell.boxes.Last().text.toStdString();
    device.Live().ClearAccesses();
    ASSERT_NE(page->SaveButton(), nullptr);
    page->SaveButton()->click();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Live().WriteAddresses(), (std::vector<unsigned>{devsim::brennik::TemUpper, 0, devsim::brennik::TemLower, 0}));
    EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::TemUpper), 80.0f);
    EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::TemLower), 20.0f);
    EXPECT_TRUE(page->IsTimerRunning(TIMER_PAGE_POLL));

    ASSERT_TRUE(shell.ClickTabOf(&shell.Dlg().ModelSelect()));
    EXPECT_FALSE(page->IsTimerRunning(TIMER_PAGE_POLL));
}

// A range point is judged by the sensor the unit holds, not by another chosen on the input page
// and not yet downloaded: on a Cu50 unit an upper end of 120 is stored, and 500 is outside its
// sensor (asked about, and kept from the unit on No) although the Pt100 picked since takes it.
TEST(MonitorEndToEnd, BrennikRangeIsJudgedByTheUnitsSensor)
{
    struct Reset
    {
        ~Reset() { MonitBrennikValueDlg::s_SelectAll = false; }
    } reset;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::BrennikDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetU8(devsim::brennik::SensorClass, 0);
    device.Memory().SetU8(devsim::brennik::SensorCodeA, 3);
    ASSERT_NO_FATAL_FAILURE(StartOnComAndUpload(shell, "Brennik-R "));
    ConfigDlg& config = shell.Dlg().Config();
    CConfigObjProcess* sensor = config.FindParameter(QStringLiteral("Graduation"));
    ASSERT_TRUE(sensor && sensor->m_pCombo);
    ASSERT_TRUE(sensor->m_pCombo->currentText().startsWith(QStringLiteral("Cu50")));
    sensor->m_pCombo->setCurrentIndex(0);
    emit sensor->m_pCombo->activated(0);
    ASSERT_TRUE(g_Selection.version.selectedSensor[2].strDisplay.startsWith(QStringLiteral("Pt100")));

    MonitorDlg& tab = shell.Dlg().Monitor();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    auto* page = dynamic_cast<MonitBrennikValueDlg*>(tab.CurrentPage());
    ASSERT_NE(page, nullptr);
    CRangeLimitPoint& upper = page->m_CaliTemUpper;
    ASSERT_TRUE(upper.m_pSelectBox && upper.m_pEdit);
    // The upper point alone: the lower one is the unit's own.
    upper.m_pSelectBox->setChecked(true);
    upper.EnableItemControls(true);
    page->m_CaliTemLower.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(upper.IsChecked());
    RetypeLine(upper.m_pEdit, QStringLiteral("120"));
    shell.boxes.Clear();
    page->SaveButton()->click();
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::TemUpper), 120.0f);

    RetypeLine(upper.m_pEdit, QStringLiteral("500"));
    shell.boxes.Clear();
    shell.boxes.Answer(MbAnswer::No);
    page->SaveButton()->click();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_TRUE(shell.boxes.Last().text.contains(QStringLiteral("-50.00-150.00"))) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredFloat(devsim::brennik::TemUpper), 120.0f);
}

// Wend judges each channel's range by the sensor its own input holds, not by the sensor slot the
// input pages share (the last page read or picked): on a Wend-U whose input 1 holds a Cu50 and
// input 2 a Pt100, 500 is outside channel 1's sensor although the slot holds input 2's Pt100,
// and channel 2 takes 500 although a Cu50 is picked since on its input page.
TEST(MonitorEndToEnd, WendRangeIsJudgedByTheSensorEachInputHolds)
{
    struct Reset
    {
        ~Reset() { MonitWendValueDlg::s_SelectAll = false; }
    } reset;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetU8(devsim::wend::SensorLow1, 3);  // Cu50
    ASSERT_NO_FATAL_FAILURE(StartOnComAndUpload(shell, "Wend-U "));
    ConfigDlg& config = shell.Dlg().Config();
    ASSERT_TRUE(g_Selection.version.selectedSensor[4].strDisplay.startsWith(QStringLiteral("Pt100")));

    MonitorDlg& tab = shell.Dlg().Monitor();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    auto* page = dynamic_cast<MonitWendValueDlg*>(tab.CurrentPage());
    ASSERT_NE(page, nullptr);
    // One upper point alone: its lower one is the unit's own.
    const auto saveUpper = [&](CRangeLimitPoint& upper, const char* text) {
        for (CSetObjProcess* point : page->m_SetPoints.m_Items)
            point->m_pSelectBox->setChecked(point == &upper);
        upper.EnableItemControls(true);
        RetypeLine(upper.m_pEdit, QString::fromLatin1(text));
        shell.boxes.Clear();
        shell.boxes.Answer(MbAnswer::No);
        page->SaveButton()->click();
    };
    saveUpper(page->m_UpperCH1, "120");
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredFloat(devsim::wend::TemUpper1), 120.0f);
    saveUpper(page->m_UpperCH1, "500");
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_TRUE(shell.boxes.Last().text.contains(QStringLiteral("-50.00-150.00"))) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredFloat(devsim::wend::TemUpper1), 120.0f);

    // A Cu50 picked on input 2's page and not downloaded: the unit still holds its Pt100.
    ASSERT_TRUE(shell.ClickTabOf(&config));
    CWendInputPage* second = FindShownPage<ConfigWendInputInfoDlg2>(config);
    ASSERT_NE(second, nullptr);
    QComboBox* sensor = second->m_Graduation.m_pCombo;
    sensor->setCurrentIndex(sensor->findText(QStringLiteral("Cu50"), Qt::MatchStartsWith));
    ASSERT_GE(sensor->currentIndex(), 0);
    emit sensor->activated(sensor->currentIndex());
    ASSERT_TRUE(g_Selection.version.selectedSensor[4].strDisplay.startsWith(QStringLiteral("Cu50")));
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    saveUpper(page->m_UpperCH2, "500");
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredFloat(devsim::wend::TemUpper2), 500.0f);
}
