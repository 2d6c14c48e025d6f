// The sample's Lumbo flow run end to end against the calibrator's gateway: the gateway sources
// the input signal and measures the outputs the page drives, and the stored points are what it
// measured, in µA.
#include "AutomationFixture.h"

#include "automation/Calibrator.h"
#include "automation/MyUdp.h"
#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/LumboDevice.h"
#include "framework/LangString.h"
#include "lines/lumbo/SetLumboCalibrateDlg.h"
#include "platform/NestedLoop.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kLumboCom = 8;

// Starts the first Lumbo model (one input, two outputs) with the simulated splitter.
bool StartLumbo(AutomationFixture& f)
{
    if (!f.shell.Start() || !f.shell.SelectModelByFeature(QStringLiteral("Feature_Lumbo")) ||
        !f.shell.SelectPort(kLumboCom))
        return false;
    f.Dlg().ModelSelect().OnBnClickedStart();
    return f.shell.boxes.Count() == 0 && g_CurrentPort == kLumboCom;
}

// The action and target of a step text the gateway got.
std::pair<QString, QString> ActionAndTarget(const std::string& text)
{
    return {ReplyField(text, "actionCommand"), ReplyField(text, "targetObject")};
}

int RowOf(const QString& commandText)
{
    for (std::size_t i = 0; i < g_CurrentFlow.steps.size(); ++i)
        if (g_CurrentFlow.steps[i].CommandStr == commandText)
            return int(i);
    return -1;
}

}  // namespace

TEST(AutoCaliLumboFlow, StoresWhatTheCalibratorMeasured)
{
    AutomationFixture f;
    devsim::LumboDevice device(f.shell.installation.PortsFolder(), kLumboCom);
    const ShortWaits quick;
    ASSERT_TRUE(StartLumbo(f)) << f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentFlow.name, QStringLiteral("AutoCali_Lumbo"));
    ASSERT_EQ(SetLumboCalibrateDlg::OutputChannels(), 2);

    // The input samples the sourced 20 mA; the gateway answers each measurement in mA, which the
    // page stores in whole µA.
    device.ScriptSamples(5, devsim::LumboDevice::kCalibInputCurrent, {63210});
    f.gateway.ScriptValues({"4.012", "20.009", "3.9958", "19.991"});
    f.shell.boxes.Clear();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    ASSERT_EQ(f.Dlg().Assistant().StepList()->count(), int(g_CurrentFlow.steps.size()));
    f.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("自动标定流程完成！")) << f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(f.Dlg().m_FlowFailed);

    const auto& calib = devsim::LumboDevice::kCalib;
    EXPECT_EQ(device.Memory().U16(devsim::LumboDevice::kCalibInputCurrent), 63210);
    EXPECT_EQ(device.Memory().U16(calib[0].low4mA), 4012);
    EXPECT_EQ(device.Memory().U16(calib[0].high20mA), 20009);
    EXPECT_EQ(device.Memory().U16(calib[1].low4mA), 3995);
    EXPECT_EQ(device.Memory().U16(calib[1].high20mA), 19991);
    EXPECT_EQ(device.Refused(), 0);
    ASSERT_FALSE(f.shell.boxes.Texts().empty());
    // The last box says the last output point is still driven.
    EXPECT_TRUE(f.shell.boxes.Texts().back().startsWith(QStringLiteral("自动标定完成。最后标定的输出点仍在输出")))
        << f.shell.boxes.Texts().back().toStdString();

    // What the program sent the gateway: the source command, then one measurement per output
    // point, each naming its point and the model.
    const std::vector<std::pair<QString, QString>> expected = {
        {"MC620mAOut", "CalibInput20mA"},       {"MC6MeasureI", "CalibOutput4mACH1"},
        {"MC6MeasureI", "CalibOutput20mACH1"}, {"MC6MeasureI", "CalibOutput4mACH2"},
        {"MC6MeasureI", "CalibOutput20mACH2"},
    };
    const std::vector<std::string> texts = f.gateway.Texts();
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(ActionAndTarget(texts[i]), expected[i]) << texts[i];
        EXPECT_EQ(ReplyField(texts[i], "modelName"), QStringLiteral("Lumbo")) << texts[i];
        EXPECT_EQ(texts[i].find("<?xml"), std::string::npos);
    }

    // The same flow started by the control system: its command waits while the measurements
    // take their values from the calibrator's link, and answers 1 once the flow has run.
    f.EnableRemote();
    f.gateway.ScriptValues({"4.001", "20.002", "4.003", "20.004"});
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}), 120000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    EXPECT_EQ(device.Memory().U16(calib[0].low4mA), 4001);
    EXPECT_EQ(device.Memory().U16(calib[0].high20mA), 20002);
    EXPECT_EQ(device.Memory().U16(calib[1].low4mA), 4003);
    EXPECT_EQ(device.Memory().U16(calib[1].high20mA), 20004);
    EXPECT_EQ(f.gateway.Texts().size(), 2 * expected.size());
}

// A gateway that stays silent, answers without a number or from another address: the run stops
// at the measurement with "标定失败！", and the point it measured is not stored. A value that came
// unasked before the measurement does not count for it.
TEST(AutoCaliLumboFlow, SilentOrGarbledGatewayStopsTheRunAtItsMeasurement)
{
    AutomationFixture f;
    devsim::LumboDevice device(f.shell.installation.PortsFolder(), kLumboCom);
    const ShortWaits quick;
    ASSERT_TRUE(StartLumbo(f)) << f.shell.boxes.Last().text.toStdString();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    const int drive = RowOf(QStringLiteral("输出CH1 4mA"));
    const int measure = RowOf(QStringLiteral("校准仪测量CH1 4mA"));
    ASSERT_GE(drive, 0);
    ASSERT_EQ(g_CurrentFlow.steps[std::size_t(measure)].actionCommand, QStringLiteral("MC6MeasureI"));

    using Mode = devsim::CalibratorGateway::Mode;
    const std::pair<Mode, const char*> cases[] = {
        {Mode::Silence, "silence after an unasked value"}, {Mode::Garbage, "garbage"},
        {Mode::WrongSource, "from 127.0.0.2"}};
    for (const auto& [mode, name] : cases) {
        SCOPED_TRACE(name);
        f.gateway.SetMode(mode);
        if (mode == Mode::Silence) {
            f.gateway.SendUnasked("4.000", g_CalibratorUdp.m_Socket.LocalPort());
            ASSERT_TRUE(RunNestedLoopUntil([] { return g_CalibratorUdp.m_ReceivedText == QLatin1String("4.000"); },
                                           20000));
        }
        device.ResetLog();
        const std::size_t sent = f.gateway.Texts().size();
        f.shell.boxes.Clear();
        f.Dlg().Assistant().StepList()->setCurrentRow(drive);
        f.Dlg().Assistant().OnBnClickedRunSelected();

        EXPECT_TRUE(f.Dlg().m_FlowFailed);
        // The point was driven before the measurement failed: the status says it still is.
        EXPECT_EQ(Status(f.Dlg()), QStringLiteral("标定失败！ ") + LoadLangString(9752));
        EXPECT_EQ(f.Dlg().Assistant().StepList()->currentRow(), measure);
        EXPECT_EQ(f.Dlg().Assistant().m_StepResult, STEP_CALIBRATE_FAILED);
        ASSERT_FALSE(f.shell.boxes.Texts().empty());
        EXPECT_EQ(f.shell.boxes.Texts().back(), QStringLiteral("标定失败！"));
        // The measurement went out, and the run went no further.
        ASSERT_EQ(f.gateway.Texts().size(), sent + 1);
        EXPECT_EQ(ActionAndTarget(f.gateway.Texts().back()),
                  std::make_pair(QStringLiteral("MC6MeasureI"), QStringLiteral("CalibOutput4mACH1")));
        // The point was driven, never stored.
        ASSERT_TRUE(device.OutputDrive());
        EXPECT_EQ(device.OutputDrive()->address, devsim::LumboDevice::kCalib[0].low4mA);
        EXPECT_EQ(device.WrittenAddresses(1).count(devsim::LumboDevice::kCalib[0].low4mA), 0u);
        auto* page = dynamic_cast<SetLumboCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->m_CalibOutput4mACH1.m_pEdit->text().isEmpty());
        f.Dlg().m_FlowFailed = false;
    }
}

// Stop while the calibrator's value is awaited ends the wait at once: the run is stopped, not
// failed, and the point is not stored.
TEST(AutoCaliLumboFlow, StopDuringTheMeasurementStopsTheRun)
{
    AutomationFixture f;
    devsim::LumboDevice device(f.shell.installation.PortsFolder(), kLumboCom);
    const ShortWaits quick;
    g_CalibratorWaitMs = 600000;  // only Stop can end this one
    ASSERT_TRUE(StartLumbo(f)) << f.shell.boxes.Last().text.toStdString();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    f.gateway.SetMode(devsim::CalibratorGateway::Mode::Silence);
    bool pressed = false;
    QObject guard;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
        if (!pressed && g_Mc6MeasurePending) {
            pressed = true;
            assistant.OnBnClickedStop();
        }
    });
    poll.start(10);
    f.shell.boxes.Clear();
    assistant.StepList()->setCurrentRow(RowOf(QStringLiteral("输出CH1 20mA")));
    assistant.OnBnClickedRunSelected();
    poll.stop();

    EXPECT_TRUE(pressed);
    EXPECT_EQ(assistant.m_StepResult, STEP_STOPPED);
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("自动标定流程已停止 ") + LoadLangString(9752));
    EXPECT_TRUE(f.Dlg().m_FlowStopped);
    EXPECT_FALSE(f.Dlg().m_FlowFailed);
    EXPECT_EQ(f.shell.boxes.Count(), 0u);
    EXPECT_EQ(assistant.StepList()->currentRow(), RowOf(QStringLiteral("校准仪测量CH1 20mA")));
    EXPECT_EQ(device.WrittenAddresses(1).count(devsim::LumboDevice::kCalib[0].high20mA), 0u);
    EXPECT_FALSE(g_Mc6MeasurePending);
}
