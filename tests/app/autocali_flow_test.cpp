// The sample's Ostra flow run end to end: the calibration page measures and drives the simulated
// transmitter, the simulated Keithley gives the readings, and the stored points are what the
// meter said.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "automation/StepState.h"
#include "config/ConfigGlobals.h"
#include "devsim/MeterDevice.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "framework/SetPointObjects.h"
#include "framework/SettingPageBase.h"
#include "tabs/SettingDlg.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The meter on the transmitter's output reads the current the Ostra drives at a calibration
// point, however often it is asked (a read the line lost is asked again).
void MeasureOstraOutput(devsim::MeterDevice& meter, const devsim::OstraDevice& ostra, double at4mA, double at20mA)
{
    meter.MeasureFrom([&ostra, at4mA, at20mA]() -> std::optional<double> {
        const std::optional<devsim::OstraDevice::Drive> drive = ostra.OutputDrive();
        if (drive && drive->address == 320)
            return at4mA;
        if (drive && drive->address == 322)
            return at20mA;
        return std::nullopt;
    });
}

// Starts the Ostra, scripts RTD counts that read far from the 300.1 Ω reference (outside the
// sample's limits) and makes the Keithley the tested meter.
bool StartOstraWithMeter(AutomationFixture& f, devsim::MeterDevice& meter)
{
    if (!f.StartWithOstra())
        return false;
    f.ostra->SetCount(10, 358, 64, 30000);
    f.ostra->SetCount(10, 360, 64, 60000);
    AutoSetQarvMultimeterDlg& page = f.Dlg().AutoSet().MultimeterPage();
    if (!f.shell.ClickTabOf(&f.Dlg().AutoSet()))
        return false;
    RetypeCombo(page.MeterList(), QStringLiteral("Keithley2000"));
    RetypeCombo(page.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    meter.SetReading(1.0);
    page.TestButton()->click();
    return page.ReadingEdit()->text() == QStringLiteral("1.0000000");
}

}  // namespace

TEST(AutoCaliFlow, TheSampleOstraFlowStoresWhatTheMeterRead)
{
    AutomationFixture f;
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom,
                              devsim::MeterDevice::Model::Keithley2000);
    const SleepShortened quick;
    ASSERT_TRUE(StartOstraWithMeter(f, meter)) << f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentFlow.name, QStringLiteral("AutoCali_Ostra"));

    // From the assistant: the meter reads amperes, the flow's formula makes milliamperes.
    MeasureOstraOutput(meter, *f.ostra, 0.004012, 0.019987);
    f.shell.boxes.Clear();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    ASSERT_EQ(f.Dlg().Assistant().StepList()->count(), int(g_CurrentFlow.steps.size()));
    f.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("自动标定流程完成！"));
    EXPECT_FALSE(f.Dlg().m_FlowFailed);
    EXPECT_EQ(f.ostra->Memory().StoredU16(320), 4012);
    EXPECT_EQ(f.ostra->Memory().StoredU16(322), 19987);
    // (524280 - 30000) / (2 x 60000 - 30000) x 30010 x rtdCoef hundredths, as high x 65535 +
    // low: outside the sample's RTD limits, so the page asked and the default answer stored it.
    const int rtd = int((524280.0 - 30000) / 90000.0 * 30010 * g_Selection.version.SOstraQarv.rtdCoef);
    EXPECT_FALSE(rtd >= g_Selection.version.SOstraQarv.CaliLimitRtdMin * 100 &&
                 rtd <= g_Selection.version.SOstraQarv.CaliLimitRtdMax * 100);
    EXPECT_EQ(f.ostra->Memory().StoredU16(296) * 65535 + f.ostra->Memory().StoredU16(298), rtd);
    std::vector<QString> texts = f.shell.boxes.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        QStringLiteral("请接入300.1Ω标准信号后确定 / Connect the 300.1Ω reference, then press OK")),
              texts.end());
    // Every output save ended the drive with the end command: the last box says only complete.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), QStringLiteral("自动标定完成 / Calibration complete"));
    EXPECT_FALSE(f.ostra->OutputDrive());

    // Started by the control system nobody answers the limit question: the RTD point outside
    // its limits is not stored and the run answers 3 at that step.
    f.EnableRemote();
    const int storedHigh = f.ostra->Memory().StoredU16(296);
    const int storedLow = f.ostra->Memory().StoredU16(298);
    const std::string start = StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}});
    auto reply = f.Command(start, 120000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("数据保存失败！"));
    EXPECT_EQ(f.ostra->Memory().StoredU16(296), storedHigh);
    EXPECT_EQ(f.ostra->Memory().StoredU16(298), storedLow);

    // A hand-written flow without the RTD steps stores the outputs, but it leaves the page's RTD
    // point: it does not say complete, the status and a box name that point, and the control
    // system gets 3.
    std::erase_if(g_CurrentFlow.steps, [](const StepRecord& step) { return step.targetObject == QLatin1String("CaliRtdCH1"); });
    MeasureOstraOutput(meter, *f.ostra, 0.0040, 0.0200);
    f.shell.boxes.Clear();
    reply = f.Command(start, 120000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_EQ(f.ostra->Memory().StoredU16(320), 4000);
    EXPECT_EQ(f.ostra->Memory().StoredU16(322), 20000);
    auto* page = f.Dlg().Setting().CurrentPage();
    ASSERT_NE(page, nullptr);
    QString rtdCaption;
    for (const CSetObjProcess* point : page->m_pSetPoints->m_Items)
        if (point->m_Key == QLatin1String("CaliRtdCH1"))
            rtdCaption = point->m_Caption;
    const QString note = LoadLangString(9750).arg(rtdCaption + QStringLiteral(" (CaliRtdCH1)"));
    // The run drove the outputs, and each save ended the drive: the status says nothing of it.
    const QString stillDriven = QLatin1Char(' ') + LoadLangString(9752);
    EXPECT_FALSE(f.ostra->OutputDrive());
    EXPECT_EQ(Status(f.Dlg()), note);
    EXPECT_FALSE(Status(f.Dlg()).contains(QLatin1String("Cali4mACH1")));
    // From the assistant the same: the box, the status, no completion.
    f.shell.boxes.Clear();
    f.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(Status(f.Dlg()), note);
    ASSERT_FALSE(f.shell.boxes.Texts().empty());
    EXPECT_EQ(f.shell.boxes.Texts().back(), note);

    meter.SetReplyKind(devsim::MeterDevice::Reply::Garbage);
    f.shell.boxes.Clear();
    reply = f.Command(start, 120000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_TRUE(f.Dlg().m_FlowFailed);
    // The meter failed while the 4 mA point was driven, and nothing ended the drive.
    EXPECT_TRUE(f.ostra->OutputDrive());
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("万用表读取数据失败！") + stillDriven);
    EXPECT_EQ(f.ostra->Memory().StoredU16(320), 4000);
}


// A Keithley whose query runs only at the next line end: in the Factory release the first
// request gets nothing (the test fails, a flow step answers 12), and the next request's line end
// brings a reading that is taken as that request's own.
TEST(AutoCaliFlow, FactoryMeterThatLagsFailsOnceThenReads)
{
    AutomationFixture f(QStringLiteral("Factory"));
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom,
                              devsim::MeterDevice::Model::Keithley2000);
    const SleepShortened quick;
    ASSERT_TRUE(f.StartWithOstra());
    meter.SetLag(true);
    meter.ScriptReadings({0.0125, 0.0040, 0.0200});
    AutoSetQarvMultimeterDlg& page = f.Dlg().AutoSet().MultimeterPage();
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    RetypeCombo(page.MeterList(), QStringLiteral("Keithley2000"));
    RetypeCombo(page.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    const QString entryPath = f.shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    page.TestButton()->click();
    EXPECT_TRUE(page.ReadingEdit()->text().isEmpty());
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore) << "a failed test saves nothing";
    page.TestButton()->click();
    ASSERT_EQ(page.ReadingEdit()->text(), QStringLiteral("0.0125000"));

    // A flow step: each request's line end lets the query before it run.
    f.EnableRemote();
    auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "ShowWindow"}, {"targetObject", "SettingDlg"}}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(ReplyField(*reply, "statusCode"), "1");
    reply = f.Command(StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "ReadMuiltimeterToData"},
                               {"targetObject", "Cali4mACH1"}, {"valueSend", "*1000"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "2");
    EXPECT_EQ(ReplyField(*reply, "valueSend").toDouble(), 4.0);

    // A short reading is no reading: with a digit dropped it would store 4 mA for 4.5.
    meter.SetLag(false);
    meter.SetReplyKind(devsim::MeterDevice::Reply::ShortForm);
    meter.SetReading(0.0045);
    reply = f.Command(StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "ReadMuiltimeterToData"},
                               {"targetObject", "Cali4mACH1"}, {"valueSend", "*1000"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "12");
}
