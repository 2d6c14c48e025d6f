// The Lumbo, Hesk and Nabbit-Pelko calibration pages through the real main window in the
// "Factory" release: start communication with the simulated device, calibrate an input and an
// output point, Save, and find the values in the device.
#include "ShellFixture.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/PelkoDevice.h"
#include "framework/LangString.h"
#include "lines/hesk/SetHeskCalibrateDlg.h"
#include "lines/lumbo/SetLumboCalibrateDlg.h"
#include "lines/pelko/SettingCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {


// Starts the first model of the feature key; the calibration tab's page.
template <class Page>
Page* StartLine(ShellFixture& shell, const char* feature)
{
    // The conditions short-circuit, so a port is chosen only after a model was found. The function
    // returns a pointer and so cannot use ASSERT; it answers null, which the caller's ASSERT_NE
    // turns into the failure.
    if (!shell.Start() || !shell.SelectModelByFeature(QString::fromLatin1(feature)) || !shell.SelectPort(kCom))
        return nullptr;
    shell.Dlg().ModelSelect().OnBnClickedStart();
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    if (g_CurrentPort != kCom)
        return nullptr;
    // The cast gives null when the tab shows a page of another class, so a wrong model cannot pass
    // for the wanted page.
    return dynamic_cast<Page*>(shell.Dlg().Setting().CurrentPage());
}

}  // namespace

TEST(RegularCalibrationEndToEnd, LumboInputAndOutputPoint)
{
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::LumboDevice device(shell.installation.PortsFolder(), kCom);
    // The sample is scripted before communication starts. 284 is the address where the saved input
    // point is looked up at the end.
    device.ScriptSamples(5, 284, {63210});
    auto* page = StartLine<SetLumboCalibrateDlg>(shell, "Feature_Lumbo");
    ASSERT_NE(page, nullptr);
    Click(page->m_CalibInput20mA);
    // Nothing is pumped between the click and this check, so the reading must be in the edit by
    // the time Click returns.
    EXPECT_EQ(page->m_CalibInput20mA.m_pEdit->text(), QStringLiteral("63210"));
    Click(page->m_CalibOutput4mACH2);
    // An assertion, because the next line dereferences the drive.
    ASSERT_TRUE(device.OutputDrive());
    EXPECT_EQ(device.OutputDrive()->address, 310u);
    page->m_CalibOutput4mACH2.m_pEdit->setText(QStringLiteral("4.012"));
    // The points' selection is set to false first, so that the Save covers just the two ticked in
    // the loop.
    page->SelectSetPoints(page->m_pSetPoints, false);
    // The casts give both list elements one pointer type, which the range loop needs to deduce the
    // list.
    for (CSetObjProcess* p : {static_cast<CSetObjProcess*>(&page->m_CalibInput20mA),
                              static_cast<CSetObjProcess*>(&page->m_CalibOutput4mACH2)}) {
        // setChecked does not emit clicked(), so the item's controls are enabled by a call of
        // their own.
        p->m_pSelectBox->setChecked(true);
        p->EnableItemControls(true);
    }
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().U16(284), 63210);
    // The device holds thousandths: the typed 4.012 is stored as 4012. The input point above is a
    // raw count and goes over unscaled.
    EXPECT_EQ(device.Memory().U16(310), 4012);
    // Leaving the page has to end the output drive that the click on the 4 mA point began.
    page->m_pExit->click();
    EXPECT_FALSE(device.OutputDrive());
    EXPECT_EQ(device.Refused(), 0);
}

TEST(RegularCalibrationEndToEnd, HeskInputAndOutputPoint)
{
    // The scale of 0 is in force from before the device is made until the last line sets it to 1
    // again.
    SetSleepScale(0);
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::HeskDevice device(shell.installation.PortsFolder(), kCom);
    // Two different samples show which one counts: the edit must end on 13100, the later one, and
    // that is also what the Save writes to 282.
    device.ScriptSamples(5, 282, {13000, 13100});
    auto* page = StartLine<SetHeskCalibrateDlg>(shell, "Feature_Hesk");
    ASSERT_NE(page, nullptr);
    Click(page->m_CalibInput4mA);
    EXPECT_EQ(page->m_CalibInput4mA.m_pEdit->text(), QStringLiteral("13100"));
    Click(page->m_CalibOutput20mA);
    page->m_CalibOutput20mA.m_pEdit->setText(QStringLiteral("20.003"));
    page->SelectSetPoints(page->m_pSetPoints, false);
    for (CSetObjProcess* p : {static_cast<CSetObjProcess*>(&page->m_CalibInput4mA),
                              static_cast<CSetObjProcess*>(&page->m_CalibOutput20mA)}) {
        p->m_pSelectBox->setChecked(true);
        p->EnableItemControls(true);
    }
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().U16(282), 13100);
    // 20.003 typed becomes 20003 in the device, the same factor of 1000 as on the Lumbo page.
    EXPECT_EQ(device.Memory().U16(304), 20003);
    // The drive is already off after Save here; this test never clicks Exit.
    EXPECT_FALSE(device.OutputDrive());
    EXPECT_EQ(device.Refused(), 0);
    SetSleepScale(1);
}

TEST(RegularCalibrationEndToEnd, PelkoPointsAndDeviceNumber)
{
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::PelkoDevice device(shell.installation.PortsFolder(), kCom);
    auto* page = StartLine<SettingCalibrateDlg>(shell, "Feature_Nabbit");
    ASSERT_NE(page, nullptr);
    page->m_Calib20mA.m_pEdit->setText(QStringLiteral("60000"));
    // The button works on the number in the edit: 60000 goes up by one, and 60001 is driven at
    // once, before any Save. Index 2 belongs to the 20 mA point.
    page->m_pUp[2]->click();
    ASSERT_TRUE(device.OutputDrive());
    EXPECT_EQ(device.OutputDrive()->value, 60001);
    // These two are typed only, without a click on a step button, and must be saved all the same.
    // No point is ticked on this page.
    page->m_Calib0mA.m_pEdit->setText(QStringLiteral("34000"));
    page->m_Calib4mA.m_pEdit->setText(QStringLiteral("40000"));
    page->m_DevID.m_pEdit->setText(QStringLiteral("00077"));
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().U16(devsim::PelkoDevice::kCalib0), 34000);
    EXPECT_EQ(device.Memory().U16(devsim::PelkoDevice::kCalib4mA), 40000);
    EXPECT_EQ(device.Memory().U16(devsim::PelkoDevice::kCalib20mA), 60001);
    // The leading zeros are dropped and the text is read as decimal: "00077" gives 77, where an
    // octal reading would give 63.
    EXPECT_EQ(device.Memory().U16(devsim::PelkoDevice::kDevId), 77);
    // The test types nothing for this register; its value is checked along with the points after
    // the Save.
    EXPECT_EQ(device.Memory().U16(devsim::PelkoDevice::kOutputKind), 0x0301);
    EXPECT_EQ(device.Refused(), 0);
}
