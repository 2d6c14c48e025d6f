// The Brennik, Dorsalo and Yelvan calibration pages through the real main window in the
// "Factory" release: start communication, calibrate an input and an output point, Save, and
// find the points stored in the simulated device.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "comm/DeviceComm.h"
#include "lines/brennik/SetBrennikCalibrateDlg.h"
#include "lines/dorsalo/SetDorsaloCalibrateDlg.h"
#include "lines/yelvan/YelvanCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {


// Takes the first model in catalogue order whose English name starts with the prefix. The model
// index counts within its series, so the series row is set first. The result is true only when the
// global selection shows both indices; with no match it is false.
bool SelectModel(ShellFixture& shell, const QString& prefix)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            if (!g_SeriesList[s].models[m].modelNameEng.startsWith(prefix))
                continue;
            shell.Dlg().ModelSelect().SeriesList()->setCurrentRow(int(s));
            shell.Dlg().ModelSelect().ModelList()->setCurrentRow(int(m));
            return g_Selection.seriesIndex == int(s) && g_Selection.modelIndex == int(m);
        }
    }
    return false;
}

// Starts communication with the model; the calibration tab's page of the given class.
template <class Page>
Page* StartCalibration(ShellFixture& shell, const char* model)
{
    // Each step needs the one before it, and the short circuit stops at the first that fails. The
    // tests then print the last message box as the reason.
    if (!shell.Start() || !SelectModel(shell, QString::fromLatin1(model)) || !shell.SelectPort(kCom))
        return nullptr;
    shell.Dlg().ModelSelect().OnBnClickedStart();
    // A start that raised a message box, or left another port current, counts as failed.
    if (shell.boxes.Count() != 0 || g_CurrentPort != kCom)
        return nullptr;
    // The cast gives null when the tab shows a page of another class, so a wrong model ends at the
    // caller's ASSERT_NE.
    auto* page = dynamic_cast<Page*>(shell.Dlg().Setting().CurrentPage());
    // With its poll timer stopped, the page makes no timed polls between the exchanges a test sets
    // off.
    if (page)
        page->KillTimer(TIMER_PAGE_POLL);
    return page;
}

// Restores the scale even when an ASSERT leaves the test early. The destructor sets 1, not the
// earlier value, so two of these must not be nested. The tests declare it first, so it outlives
// the shell and the device.
class SleepScale
{
public:
    SleepScale() { SetSleepScale(0); }
    ~SleepScale() { SetSleepScale(1); }
};

}  // namespace

TEST(CalibrationEndToEnd, BrennikResistanceAndLowOutputPoint)
{
    SleepScale fast;
    ShellFixture shell(QStringLiteral("Factory"));
    // Built after the shell, whose installation supplies the ports folder, and so destroyed before
    // it.
    devsim::BrennikDevice device(shell.installation.PortsFolder(), kCom);
    // Counts of 300.000 Ω against the reference.
    device.Memory().SetI32(devsim::brennik::CountCH1, 4000000);
    device.Memory().SetI32(devsim::brennik::CountCH2, 4195027);
    // The trailing space belongs to the prefix: without it, a longer name that merely begins with
    // Brennik-R could match first.
    auto* page = StartCalibration<SetBrennikCalibrateDlg>(shell, "Brennik-R ");
    ASSERT_NE(page, nullptr) << shell.boxes.Last().text.toStdString();
    // The click on an input point fills its edit from the device's counts; an output point below
    // gets its value typed in.
    Click(page->m_CaliRtd);
    EXPECT_EQ(page->m_CaliRtd.m_pEdit->text(), "300.000");
    Click(page->m_Cali4mA);
    ASSERT_TRUE(device.Output());
    page->m_Cali4mA.m_pEdit->setText(QStringLiteral("4.012"));
    // Clears the selection first, so that Save writes just the two points ticked in the loop.
    page->SelectSetPoints(page->m_pSetPoints, false);
    // The casts give the list one element type, the base class of both points.
    for (CSetObjProcess* point : {static_cast<CSetObjProcess*>(&page->m_CaliRtd), static_cast<CSetObjProcess*>(&page->m_Cali4mA)}) {
        point->m_pSelectBox->setChecked(true);
        point->EnableItemControls(true);
    }
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::brennik::CaliRtd), 300.0f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::brennik::CaliOut4mA), 4.012f);
    page->m_pExit->click();
    // Here the output stays on until Exit is clicked, unlike the Dorsalo page, whose Save already
    // turns it off.
    EXPECT_FALSE(device.Output());
}

TEST(CalibrationEndToEnd, DorsaloInputAndSecondChannelHighPoint)
{
    SleepScale fast;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::DorsaloDevice device(shell.installation.PortsFolder(), kCom);
    // The reading is preset as a float, so no counts are needed, and the page shows it with three
    // decimals.
    device.Memory().SetFloat(256, 300.05f);
    auto* page = StartCalibration<SetDorsaloCalibrateDlg>(shell, "Dorsalo-R");
    ASSERT_NE(page, nullptr) << shell.boxes.Last().text.toStdString();
    Click(page->m_CaliRtd);
    EXPECT_EQ(page->m_CaliRtd.m_pEdit->text(), "300.050");
    Click(page->m_Cali20mACH2);
    page->m_Cali20mACH2.m_pEdit->setText(QStringLiteral("19.98"));
    page->SelectSetPoints(page->m_pSetPoints, false);
    for (CSetObjProcess* point : {static_cast<CSetObjProcess*>(&page->m_CaliRtd), static_cast<CSetObjProcess*>(&page->m_Cali20mACH2)}) {
        point->m_pSelectBox->setChecked(true);
        point->EnableItemControls(true);
    }
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(136), 300.05f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(184), 19.98f);
    EXPECT_EQ(device.Memory().ReadStored(69, 1)[0], 1);
    EXPECT_FALSE(device.Output());  // Save ends with the exit
}

TEST(CalibrationEndToEnd, YelvanRtdAndLowOutputPoint)
{
    SleepScale fast;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::YelvanDevice device(shell.installation.PortsFolder(), kCom);
    // Counts of 300.10 Ω in the RTD mode.
    const auto count = [&](unsigned low, std::int64_t n) {
        // Splits the count in base 65535, not 65536: 1048568 gives 8 in the register at low and 16
        // in the one at low + 2, since 16 * 65535 + 8 = 1048568.
        device.SetReading(10, low, std::uint16_t(n % 65535), 64);
        device.SetReading(10, low + 2, std::uint16_t(n / 65535), 64);
    };
    count(258, 1000000);
    count(262, 1048568);
    auto* page = StartCalibration<YelvanCalibrateDlg>(shell, "Yelvan-R");
    ASSERT_NE(page, nullptr) << shell.boxes.Last().text.toStdString();
    Click(page->m_CaliRtdCH1);
    EXPECT_EQ(page->m_CaliRtdCH1.m_pEdit->text(), "300.10");
    EXPECT_EQ(device.U16(272), 8);
    Click(page->m_Cali4mACH1);
    page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.015"));
    page->SelectSetPoints(page->m_pSetPoints, false);
    for (CSetObjProcess* point : {static_cast<CSetObjProcess*>(&page->m_CaliRtdCH1), static_cast<CSetObjProcess*>(&page->m_Cali4mACH1)}) {
        point->m_pSelectBox->setChecked(true);
        point->EnableItemControls(true);
    }
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    // The input point is stored as an integer in hundredths: 300.10 becomes 30010, which fits in
    // 16 bits.
    EXPECT_EQ(device.U16(296), 30010);
    EXPECT_EQ(device.U16(298), 0);
    // The output point is stored in thousandths: 4.015 becomes 4015.
    EXPECT_EQ(device.U16(320), 4015);
    EXPECT_FALSE(device.Output());  // the output write ends with the resume
}

// A click on select-all while Save's first exchange is on the line (a timer fires it there)
// changes nothing: the page takes no input during the Save, which stores what was ticked.
TEST(CalibrationEndToEnd, BrennikSelectAllDuringSaveLeavesTheSaveWhole)
{
    SleepScale fast;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::BrennikDevice device(shell.installation.PortsFolder(), kCom);
    auto* page = StartCalibration<SetBrennikCalibrateDlg>(shell, "Brennik-R ");
    ASSERT_NE(page, nullptr) << shell.boxes.Last().text.toStdString();
    // Both values are typed, so no reading has to be preset and no point is clicked before Save.
    page->m_CaliRtd.m_pEdit->setText(QStringLiteral("300.000"));
    page->m_Cali4mA.m_pEdit->setText(QStringLiteral("4.012"));
    // Brings every box to the wanted state by clicking only those that differ, so the page sees
    // each change as a user's click. Points without a box are skipped.
    for (CSetObjProcess* point : page->m_SetPoints.m_Items) {
        const bool wanted = point == &page->m_CaliRtd || point == &page->m_Cali4mA;
        if (point->m_pSelectBox && point->m_pSelectBox->isChecked() != wanted)
            point->m_pSelectBox->click();
    }
    // The flag is static and outlives the page, so the test sets it rather than rely on what an
    // earlier page left.
    SetBrennikCalibrateDlg::s_SetPointToggle.allSelected = true;  // the click unticks every box
    bool onTheLine = false;
    // A zero timer fires only once events are processed, which first happens here while Save waits
    // for the device. The lambda holds references to locals, so it has to run before the test
    // returns.
    QTimer::singleShot(0, [&] {
        onTheLine = PageOperation::Running() && g_DeviceComm.Waiting();
        page->m_pSetPointToggle->click();
    });
    page->m_pSave->click();
    // Proves the click landed during an exchange; without this check the test could pass with a
    // click that came too early or too late.
    EXPECT_TRUE(onTheLine);
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::brennik::CaliRtd), 300.0f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::brennik::CaliOut4mA), 4.012f);
    EXPECT_TRUE(page->m_CaliRtd.m_pSelectBox->isChecked()) << "the locked page took the click";
}
