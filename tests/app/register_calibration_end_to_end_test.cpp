// The register-framing calibration pages through the real main window in the Factory release:
// start communication, measure an input point and prepare an output point on the calibration
// tab's page, save, and find the values in the device's stored image.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/CavelDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "framework/LangString.h"
#include "lines/cavel/SetCavelCalibrateDlg.h"
#include "lines/nimbo/SetNimboCalibrateDlg.h"
#include "lines/wend/SetWendCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {


// Starts communication with the model; the calibration tab's page of the line.
template <class Page>
Page* StartCalibration(ShellFixture& shell, const char* model)
{
    SetSleepScale(0);
    if (!shell.Start() || !SelectModelByName(shell, QString::fromLatin1(model)) || !shell.SelectPort(kCom))
        return nullptr;
    shell.Dlg().ModelSelect().OnBnClickedStart();
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    return dynamic_cast<Page*>(shell.Dlg().Setting().CurrentPage());
}

struct SleepScaleReset
{
    ~SleepScaleReset() { SetSleepScale(1); }
};

}  // namespace

TEST(RegisterCalibrationEndToEnd, CavelMeasuresAndStoresBothChannels)
{
    SleepScaleReset reset;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::CavelDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetFloat(devsim::cavel::ReadingCH1, 300.25f);
    device.Memory().SetFloat(devsim::cavel::ReadingCH2, 99.875f);
    auto* page = StartCalibration<SetCavelCalibrateDlg>(shell, "Cavel-2 ");
    ASSERT_NE(page, nullptr);
    Click(page->m_CaliRtdCH1);
    Click(page->m_CaliMVCH2);
    EXPECT_EQ(page->m_CaliRtdCH1.m_pEdit->text(), QStringLiteral("300.250"));
    page->SelectSetPoints(page->m_pSetPoints, false);
    for (CSetObjProcess* point : {static_cast<CSetObjProcess*>(&page->m_CaliRtdCH1), static_cast<CSetObjProcess*>(&page->m_CaliMVCH2)})
        point->m_pSelectBox->setChecked(true);
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::cavel::CaliRtdCH1), 300.25f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::cavel::CaliMVCH2), 99.875f);
    EXPECT_EQ(device.Commits(), 2);
}

TEST(RegisterCalibrationEndToEnd, NimboMeasuresTheInputDrivesTheOutputAndStoresBoth)
{
    SleepScaleReset reset;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::NimboDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetFloat(devsim::nimbo::Reading, -1.0f);
    device.ScriptByMode(devsim::nimbo::Reading, {devsim::nimbo::SensorCodeHigh}, {0}, {300.0625f});
    auto* page = StartCalibration<SetNimboCalibrateDlg>(shell, "Nimbo-R ");
    ASSERT_NE(page, nullptr);
    Click(page->m_CaliRtd);
    EXPECT_EQ(page->m_CaliRtd.m_pEdit->text(), QStringLiteral("300.062"));
    Click(page->m_Cali4mA);
    ASSERT_TRUE(device.Output());
    EXPECT_EQ(device.Output()->command, 55);
    page->m_Cali4mA.m_pEdit->setText(QStringLiteral("4.013"));
    page->m_Cali20mA.m_pSelectBox->setChecked(false);
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::nimbo::CaliRtd), 300.062f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::nimbo::CaliOut4mA), 4.013f);
    EXPECT_EQ(device.Memory().ReadStored(devsim::nimbo::SensorCodeLow, 1)[0], 1);  // the Pt100 code is back
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(RegisterCalibrationEndToEnd, WendMeasuresTheRtdPointDrivesTheOutputAndSavesWithTheCodes)
{
    SleepScaleReset reset;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    const std::vector<unsigned> modes{devsim::wend::SensorHigh1, devsim::wend::SensorLow1};
    device.Memory().SetFloat(devsim::wend::Reading, -1.0f);
    device.ScriptByMode(devsim::wend::Reading, modes, {0, 1}, {300.0f, 300.5f});
    device.ScriptByMode(devsim::wend::Reading, modes, {0, 4}, {150.0f, 150.5f});
    auto* page = StartCalibration<SetWendCalibrateDlg>(shell, "Wend-R ");
    ASSERT_NE(page, nullptr);
    Click(page->m_CaliRtdCH1);
    EXPECT_EQ(page->m_CaliRtdCH1.m_pEdit->text(), QStringLiteral("300.250"));
    Click(page->m_Cali4mACH1);
    ASSERT_TRUE(device.Output());
    EXPECT_EQ(device.Output()->command, 55);
    page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.013"));
    page->m_Cali20mACH1.m_pSelectBox->setChecked(false);
    const int commits = device.Commits();
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::wend::CaliRtdCH1), 300.25f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::wend::CaliResistanceCH1), 150.25f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::wend::Cali4mACH1), 4.013f);
    // Each point's commit, then the two after the codes.
    EXPECT_EQ(device.Commits() - commits, 4);
    EXPECT_EQ(device.Memory().ReadStored(devsim::wend::CodeFirst, 1)[0], g_Selection.version.SWend.PasswordAA);
    EXPECT_EQ(shell.boxes.Count(), 0u);
}
