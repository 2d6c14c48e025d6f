// Remote control end to end: a control system on 127.0.0.1 drives the configuration of a
// simulated Ostra transmitter, waits, and is turned away when it is not the configured peer.
#include "AutomationFixture.h"

#include "automation/Notice.h"
#include "automation/StepCodes.h"
#include "automation/StepState.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "platform/NestedLoop.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(RemoteControl, ConfigDownloadAndUploadOfOneParameter)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();

    // First everything from the device, as a flow does: the page checks the whole page.
    auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToScreen"}, {"targetObject", "AllObject"}}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(ReplyField(*reply, "statusCode"), "1");

    reply = f.Command(StepXml({{"CommandStr", "Set OutHigh"},
                                    {"modelName", "M12"},
                                    {"region", "Config"},
                                    {"actionCommand", "DownloadFromData"},
                                    {"targetObject", "OutHigh"},
                                    {"valueRecv", "16.5"},
                                    {"valueSend", "keep"},
                                    {"timeStamp", "t1"}}));
    ASSERT_TRUE(reply) << "no reply";
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "2") << *reply << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(ReplyField(*reply, "valueSend"), "keep");
    EXPECT_EQ(ReplyField(*reply, "nameOfModel"), "M12");
    EXPECT_EQ(reply->find("<?xml"), std::string::npos);
    // The device stored the new value with the commit.
    EXPECT_EQ(f.ostra->Memory().StoredU16(396), 16500);
    EXPECT_TRUE(f.LogHas(QStringLiteral("Set OutHigh,执行...")));
    QListWidget* fields = f.Dlg().UdpAssistant().FieldList();
    ASSERT_EQ(fields->count(), 7);
    EXPECT_EQ(fields->item(5)->text(), QStringLiteral("数据:keep"));

    // Only the region, action and target are named: the rest carries over.
    f.ostra->Memory().SetU16(396, 12250);
    reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"}, {"targetObject", "OutHigh"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "2");
    EXPECT_DOUBLE_EQ(ReplyField(*reply, "valueSend").toDouble(), 12.25);
    EXPECT_EQ(ReplyField(*reply, "timeStamp"), "t1");

    // Another sender is read and dropped: no reply, no change in the device.
    devsim::ControlClient stranger("127.0.0.2");
    ASSERT_TRUE(stranger.Send(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                       {"targetObject", "OutHigh"}, {"valueRecv", "18"}}),
                              f.RemotePort()));
    ASSERT_TRUE(f.WaitForLog(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(f.ostra->Memory().U16(396), 12250);
    EXPECT_FALSE(f.client.TryReceive());
    EXPECT_FALSE(stranger.TryReceive());
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
}

TEST(RemoteControl, ResultCodesOfTheInterpreter)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    struct Case
    {
        std::string xml;
        const char* code;
    };
    const Case cases[] = {
        {StepXml({{"region", "config"}, {"actionCommand", "UploadToData"}, {"targetObject", "OutHigh"}}), "10"},
        {StepXml({{"region", "Config"}, {"actionCommand", "Nonsense"}, {"targetObject", "NoSuchKey"}}), "6"},
        {StepXml({{"region", "Config"}, {"actionCommand", "Nonsense"}, {"targetObject", "OutHigh"}}), "9"},
        {StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"}, {"targetObject", "OutHigh"},
                  {"valueRecv", "abc"}}), "5"},
        {StepXml({{"region", "Null"}, {"actionCommand", "ShowWindow"}, {"targetObject", "NoTab"}}), "11"},
        {StepXml({{"region", "Null"}, {"actionCommand", "ShowWindow"}, {"targetObject", "ConfigDlg"}}), "1"},
        {StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "-5"}}), "13"},
        {StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "x"}}), "13"},
        {StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "20"}}), "1"},
        {StepXml({{"region", "Null"}, {"actionCommand", "ThreadSleep"}, {"valueRecv", "10001"}}), "13"},
        {StepXml({{"region", "Null"}, {"actionCommand", "ThreadSleep"}, {"valueRecv", "5"}}), "1"},
        {StepXml({{"region", "Null"}, {"actionCommand", "SwitchPortForMultimeter"}, {"valueRecv", "open"}}), "13"},
        {StepXml({{"region", "Null"}, {"actionCommand", "Dance"}}), "9"},
        {StepXml({{"region", "SettingGetValue"}, {"actionCommand", "GetValueToData"}, {"targetObject", "NoSuchValue"}}),
         f.Dlg().Setting().CurrentPage() ? "6" : "11"},
        {StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "CalibrateToData"}, {"targetObject", "NoSuchPoint"}}),
         f.Dlg().Setting().CurrentPage() ? "6" : "11"},
    };
    for (const Case& c : cases) {
        f.shell.boxes.Clear();
        const auto reply = f.Command(c.xml);
        ASSERT_TRUE(reply) << c.xml;
        EXPECT_EQ(ReplyField(*reply, "statusCode"), c.code) << c.xml;
    }
    EXPECT_EQ(g_CurrentTab, 0) << "ShowWindow leaves the remembered tab";
    QString text;
    CMeterReader::GetResultText(ReplyField(f.Command(cases[std::size(cases) - 1].xml).value_or(""), "statusCode").toInt(), &text);
    EXPECT_EQ(NoticeText(), text) << "the last failure's text in the one box";
    EXPECT_TRUE(f.LogHas(QStringLiteral("执行失败：") + text));

    // The calibrator's source commands go to the gateway without a calibration page.
    const auto reply = f.Command(StepXml({{"CommandStr", "4 mA"}, {"region", "SettingCalibrate"},
                                          {"actionCommand", "MC64mAOut"}, {"targetObject", "Nothing"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    ASSERT_TRUE(f.gateway.WaitForTexts(1, 10000));
    EXPECT_NE(f.gateway.Texts().back().find("<modelName>"), std::string::npos);
    EXPECT_NE(f.gateway.Texts().back().find("<actionCommand>MC64mAOut</actionCommand>"), std::string::npos);
}

TEST(RemoteControl, BadDatagramsRunNothingAndAnswerNothing)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    const int before = NoticeCount();
    const std::string bad[] = {"not xml at all", "", std::string(1200, '<'),
                               "<Step><region>Null</region>" + std::string(1000, ' ') + "</Step>",
                               std::string(300, '<') + "a>"};
    for (const std::string& text : bad)
        ASSERT_TRUE(f.client.Send(text, f.RemotePort()));
    // A command that follows still runs: the bad ones have all been read before it.
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "1"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    EXPECT_FALSE(f.client.TryReceive()) << "no reply to any bad datagram";
    EXPECT_TRUE(f.LogHas(QStringLiteral("命令解析错误！")));
    EXPECT_GT(NoticeCount(), before);
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << "no modal box";

    // Switched off: nothing is run or answered; the set-up page still shows the datagram.
    f.Dlg().UdpAssistant().OnBnClickedUdpControl();
    ASSERT_FALSE(f.Dlg().UdpAssistant().m_Enabled);
    ASSERT_TRUE(f.client.Send(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "1"}}), f.RemotePort()));
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        auto* box = f.Dlg().AutoSet().UdpPage().ReceiveBox();
        return box && box->toPlainText().contains(QStringLiteral("Wait"));
    }, 20000));
    EXPECT_FALSE(f.client.TryReceive());
}

// The test acts from inside the program's nested waits: a waiting loop's condition also runs
// while an inner loop (the command's wait) dispatches.
TEST(RemoteControl, StopEndsAWaitAndAHeldCommandIsTurnedAway)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "long"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "600000"}}), f.RemotePort()));
    std::vector<std::string> replies;
    bool secondSent = false;
    bool stopped = false;
    bool stillWaitingAtTheTurnAway = false;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!secondSent && f.Dlg().m_WaitActive) {
            // A second command while the first waits is held; its turn does not come in 2 s.
            secondSent = f.client.Send(StepXml({{"CommandStr", "second"}, {"region", "Null"},
                                                {"actionCommand", "ShowWindow"}, {"targetObject", "ConfigDlg"}}),
                                       f.RemotePort());
        }
        if (auto r = f.client.TryReceive())
            replies.push_back(*r);
        if (replies.size() == 1 && !stopped) {
            stillWaitingAtTheTurnAway = f.Dlg().m_WaitActive;
            // Stop (the assistant's button) ends the wait; a Wait ended so is a success.
            stopped = true;
            SendMessage(&f.Dlg(), WM_STOP_FLOW, 0, 0);
        }
        return replies.size() == 2;
    }, 30000));
    EXPECT_EQ(ReplyField(replies[0], "CommandStr"), "second");
    EXPECT_EQ(ReplyField(replies[0], "statusCode"), "3");
    EXPECT_TRUE(stillWaitingAtTheTurnAway);
    EXPECT_EQ(ReplyField(replies[1], "CommandStr"), "long");
    EXPECT_EQ(ReplyField(replies[1], "statusCode"), "1");

    // A command held behind a short one runs when that one has finished.
    replies.clear();
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "short"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "300"}}), f.RemotePort()));
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "after"}, {"region", "Null"}, {"actionCommand", "ShowWindow"},
                                       {"targetObject", "ConfigDlg"}}), f.RemotePort()));
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (auto r = f.client.TryReceive())
            replies.push_back(*r);
        return replies.size() == 2;
    }, 30000));
    EXPECT_EQ(ReplyField(replies[0], "CommandStr"), "short");
    EXPECT_EQ(ReplyField(replies[1], "CommandStr"), "after");
    EXPECT_EQ(ReplyField(replies[1], "statusCode"), "1");
}

TEST(RemoteControl, ClosingTheWindowMidCommandStillReplies)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_TRUE(f.client.Send(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "600000"}}),
                              f.RemotePort()));
    bool closed = false;
    bool goneWhileWaiting = false;
    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!closed && f.Dlg().m_WaitActive) {
            closed = true;
            f.Dlg().UdpAssistant().ModelessOnOK();
            goneWhileWaiting = !f.Dlg().UdpAssistant().IsCreated();
            SendMessage(&f.Dlg(), WM_STOP_FLOW, 0, 0);
        }
        return (reply = f.client.TryReceive()).has_value();
    }, 30000));
    EXPECT_TRUE(goneWhileWaiting);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    // Shown again, the button says what remote control is now.
    SendMessage(&f.Dlg(), WM_SHOW_UDP_ASSISTANT, 0, 0);
    EXPECT_EQ(f.Dlg().UdpAssistant().ControlButton()->text(), QStringLiteral("断开udp程控"));
}
