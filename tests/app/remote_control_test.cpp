// Remote control end to end: a control system on 127.0.0.1 drives the configuration of a
// simulated Ostra transmitter, waits, and is turned away when it is not the configured peer.
#include "AutomationFixture.h"

#include "automation/MyUdp.h"
#include "automation/Notice.h"
#include "automation/StepCodes.h"
#include "automation/StepState.h"
#include "config/ConfigGlobals.h"
#include "automation/AutoSetDlg.h"
#include "comm/DeviceComm.h"
#include "devsim/MeterDevice.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/CodePage.h"
#include "platform/NestedLoop.h"
#include "platform/QuotedText.h"
#include "support/CraftedPictures.h"
#include "app/ModelSelectDlg.h"
#include "config/ModelRecords.h"
#include "tabs/ConfigDlg.h"
#include "framework/ConfigPageBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/qtestkeyboard.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>

// Covers a write, a read and a foreign sender in turn on one parameter, register 396 of the
// device, which holds OutHigh in thousandths.
TEST(RemoteControl, ConfigDownloadAndUploadOfOneParameter)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();

    // First everything from the device, as a flow does: the page checks the whole page.
    auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToScreen"}, {"targetObject", "AllObject"}}));
    ASSERT_TRUE(reply);
    // Commands that only act on the screen answer 1 when they succeed; the two data commands below
    // answer 2.
    ASSERT_EQ(ReplyField(*reply, "statusCode"), "1");

    // modelName, valueSend and timeStamp play no part in the write; they are there to see what the
    // reply carries back.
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
    // The fields the sender filled come back with the reply, valueSend as it was sent and
    // modelName under the tag nameOfModel.
    EXPECT_EQ(ReplyField(*reply, "valueSend"), "keep");
    EXPECT_EQ(ReplyField(*reply, "nameOfModel"), "M12");
    // A reply carries no XML declaration, and a control system that parses it must not expect one.
    EXPECT_EQ(reply->find("<?xml"), std::string::npos);
    // The device stored the new value with the commit.
    EXPECT_EQ(f.ostra->Memory().StoredU16(396), 16500);
    EXPECT_TRUE(f.LogHas(QStringLiteral("Set OutHigh,执行...")));
    QListWidget* fields = f.Dlg().UdpAssistant().FieldList();
    // The count is asserted because item(5) gives null when the list is shorter.
    ASSERT_EQ(fields->count(), 7);
    EXPECT_EQ(fields->item(5)->text(), QStringLiteral("数据:keep"));

    // Only the region, action and target are named: nothing of the command before is echoed.
    f.ostra->Memory().SetU16(396, 12250);
    reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"}, {"targetObject", "OutHigh"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "2");
    EXPECT_DOUBLE_EQ(ReplyField(*reply, "valueSend").toDouble(), 12.25);
    // Empty fields prove that the step is cleared between commands; the earlier command had given
    // "t1" and "M12".
    EXPECT_EQ(ReplyField(*reply, "timeStamp"), "");
    EXPECT_EQ(ReplyField(*reply, "nameOfModel"), "");

    // Another sender is read and dropped: no reply, no change in the device.
    devsim::ControlClient stranger("127.0.0.2");
    ASSERT_TRUE(stranger.Send(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                       {"targetObject", "OutHigh"}, {"valueRecv", "18"}}),
                              f.RemotePort()));
    // The log line shows that the datagram has been read. Without this wait the checks below could
    // pass simply because nothing had arrived yet.
    ASSERT_TRUE(f.WaitForLog(QStringLiteral("127.0.0.2")));
    // Had the stranger's 18 been taken, the register would hold 18000.
    EXPECT_EQ(f.ostra->Memory().U16(396), 12250);
    EXPECT_FALSE(f.client.TryReceive());
    EXPECT_FALSE(stranger.TryReceive());
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
}

// A table of single commands and the code each must give, followed by the notice and log text of
// the last failure and by a command passed on to the gateway.
TEST(RemoteControl, ResultCodesOfTheInterpreter)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    struct Case
    {
        // The text is owned here because StepXml returns a temporary, while the codes are literals
        // and need only a pointer.
        std::string xml;
        const char* code;
    };
    // Region names are case-sensitive: "config" gives 10. With both target and action wrong the
    // answer is 6, with the target right it is 9, so the target is looked up first. A negative or
    // non-numeric wait gives 13, as does a ThreadSleep of 10001. The last two rows depend on
    // whether the calibration tab has a page, which is asked once, while the table is built.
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
        // An assertion, since the reply is dereferenced next; the command's text in the message
        // tells which row failed.
        ASSERT_TRUE(reply) << c.xml;
        EXPECT_EQ(ReplyField(*reply, "statusCode"), c.code) << c.xml;
    }
    // The command showed the configuration tab, but the tab the program remembers must not move
    // with it.
    EXPECT_EQ(g_CurrentTab, 0) << "ShowWindow leaves the remembered tab";
    QString text;
    // The last row is sent once more so that its failure is the latest one. It fails in either
    // form, 6 or 11. A missing reply becomes an empty text, and the comparison below then fails
    // instead of the dereference.
    CMeterReader::GetResultText(ReplyField(f.Command(cases[std::size(cases) - 1].xml).value_or(""), "statusCode").toInt(), &text);
    EXPECT_EQ(NoticeText(), text) << "the last failure's text in the one box";
    EXPECT_TRUE(f.LogHas(QStringLiteral("执行失败：") + text));

    // The calibrator's source commands go to the gateway without a calibration page.
    const auto reply = f.Command(StepXml({{"CommandStr", "4 mA"}, {"region", "SettingCalibrate"},
                                          {"actionCommand", "MC64mAOut"}, {"targetObject", "Nothing"}}));
    // The target "Nothing" names no point, yet the answer is 1: this action does not look its
    // target up.
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    // The gateway gets its text over the network, later than the reply, so the test waits for it
    // before reading back().
    ASSERT_TRUE(f.gateway.WaitForTexts(1, 10000));
    // The modelName tag is sent although the command gave none, so the receiver can count on
    // finding it.
    EXPECT_NE(f.gateway.Texts().back().find("<modelName>"), std::string::npos);
    EXPECT_NE(f.gateway.Texts().back().find("<actionCommand>MC64mAOut</actionCommand>"), std::string::npos);
}

// Sends datagrams that are no commands, first with remote control on and then with it off, and
// uses a good one each time to know when they have been read.
TEST(RemoteControl, BadDatagramsRunNothingAndAnswerNothing)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    // The count is taken before sending because earlier steps may have left notices; only the
    // increase matters.
    const int before = NoticeCount();
    // Plain text, an empty datagram, 1200 opening brackets, XML padded with spaces to 27 + 1000 +
    // 7 = 1034 characters, and 300 nested openings with one closing bracket: each fails in a
    // different way.
    const std::string bad[] = {"not xml at all", "", std::string(1200, '<'),
                               "<Step><region>Null</region>" + std::string(1000, ' ') + "</Step>",
                               std::string(300, '<') + "a>"};
    for (const std::string& text : bad)
        ASSERT_TRUE(f.client.Send(text, f.RemotePort()));
    // A command that follows still runs: the bad ones have all been read before it.
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "1"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    // Command has taken the Wait's reply, so whatever is still in the client's socket could only
    // answer a bad datagram.
    EXPECT_FALSE(f.client.TryReceive()) << "no reply to any bad datagram";
    EXPECT_TRUE(f.LogHas(QStringLiteral("命令解析错误！")));
    EXPECT_GT(NoticeCount(), before);
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << "no modal box";

    // Switched off: nothing is run or answered; the set-up page still shows the datagram.
    f.Dlg().UdpAssistant().OnBnClickedUdpControl();
    ASSERT_FALSE(f.Dlg().UdpAssistant().m_Enabled);
    ASSERT_TRUE(f.client.Send(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "1"}}), f.RemotePort()));
    // Waiting for the text in the receive box proves that the datagram was read while control was
    // off. The box is tested for null first because the page may have none yet.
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
    // The Wait of 600000 is far longer than the loop's limit of 30000, so the first command can
    // end only through Stop.
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "long"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "600000"}}), f.RemotePort()));
    std::vector<std::string> replies;
    bool secondSent = false;
    bool stopped = false;
    bool stillWaitingAtTheTurnAway = false;
    // The condition serves as the script: each pass looks at the state the program is in and takes
    // the next step once, kept by the flags.
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        // The second command goes out only once the first is really waiting; sent earlier, it
        // might not find anything to be held behind.
        if (!secondSent && f.Dlg().m_WaitActive) {
            // A second command while the first waits is held; its turn does not come in 2 s.
            secondSent = f.client.Send(StepXml({{"CommandStr", "second"}, {"region", "Null"},
                                                {"actionCommand", "ShowWindow"}, {"targetObject", "ConfigDlg"}}),
                                       f.RemotePort());
        }
        if (auto r = f.client.TryReceive())
            replies.push_back(*r);
        // Exactly one reply means that the second command has been turned away while the first has
        // not answered yet.
        if (replies.size() == 1 && !stopped) {
            // The state is read before Stop, because afterwards the wait is over in either case.
            // The flag is set before SendMessage since the condition can run again while the
            // message is handled.
            stillWaitingAtTheTurnAway = f.Dlg().m_WaitActive;
            // Stop (the assistant's button) ends the wait; a Wait ended so is a success.
            stopped = true;
            SendMessage(&f.Dlg(), WM_STOP_FLOW, 0, 0);
        }
        return replies.size() == 2;
    }, 30000));
    // The later command is answered first, with 3, and the earlier one follows with 1 once it is
    // stopped. The names show which reply is which.
    EXPECT_EQ(ReplyField(replies[0], "CommandStr"), "second");
    EXPECT_EQ(ReplyField(replies[0], "statusCode"), "3");
    EXPECT_TRUE(stillWaitingAtTheTurnAway);
    EXPECT_EQ(ReplyField(replies[1], "CommandStr"), "long");
    EXPECT_EQ(ReplyField(replies[1], "statusCode"), "1");

    // A command held behind a short one runs when that one has finished.
    replies.clear();
    // A wait of 300 ends well within the 2 s a command is held, so this time the second one gets
    // its turn.
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "short"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "300"}}), f.RemotePort()));
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "after"}, {"region", "Null"}, {"actionCommand", "ShowWindow"},
                                       {"targetObject", "ConfigDlg"}}), f.RemotePort()));
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (auto r = f.client.TryReceive())
            replies.push_back(*r);
        return replies.size() == 2;
    }, 30000));
    // Here the replies come in the order of sending, the reverse of the first half.
    EXPECT_EQ(ReplyField(replies[0], "CommandStr"), "short");
    EXPECT_EQ(ReplyField(replies[1], "CommandStr"), "after");
    EXPECT_EQ(ReplyField(replies[1], "statusCode"), "1");
}

// The reply must not depend on the assistant window: it is closed while a Wait runs, and the Wait
// is ended only afterwards.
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
            // Set before the window is closed, so that a pass of the condition nested in the close
            // does not close it twice.
            closed = true;
            f.Dlg().UdpAssistant().ModelessOnOK();
            // Taken before Stop, at a moment when the command is still unanswered and the window
            // is already gone.
            goneWhileWaiting = !f.Dlg().UdpAssistant().IsCreated();
            SendMessage(&f.Dlg(), WM_STOP_FLOW, 0, 0);
        }
        // The assignment keeps the received reply for the checks after the loop; the loop ends on
        // the first one.
        return (reply = f.client.TryReceive()).has_value();
    }, 30000));
    EXPECT_TRUE(goneWhileWaiting);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    // Shown again, the button says what remote control is now.
    SendMessage(&f.Dlg(), WM_SHOW_UDP_ASSISTANT, 0, 0);
    // Closing the window does not switch remote control off, so the new button has to offer the
    // disconnect and not the connect.
    EXPECT_EQ(f.Dlg().UdpAssistant().ControlButton()->text(), QStringLiteral("断开udp程控"));
}

namespace {

// The counts the remote log gives for one sender's dropped datagrams.
std::vector<int> DropCounts(AutomationFixture& f, const QString& sender)
{
    // escape() turns the placeholder %1 into \%1, which is why the replacements look for the
    // escaped form. The first becomes a number to capture and the second the sender's address,
    // itself escaped so that its dots match only dots.
    QString pattern = QRegularExpression::escape(LoadLangString(9450));
    pattern.replace(QStringLiteral("\\%1"), QStringLiteral("(\\d+)"))
        .replace(QStringLiteral("\\%2"), QRegularExpression::escape(sender));
    // Anchored at both ends, so a line that merely contains the text is not counted.
    const QRegularExpression line(QLatin1Char('^') + pattern + QLatin1Char('$'));
    std::vector<int> counts;
    CMyListBox* log = f.Dlg().UdpAssistant().LogList();
    // The log list can be null while the assistant is not open; the result is then empty.
    for (int i = 0; log && i < log->count(); ++i) {
        const auto match = line.match(log->item(i)->text());
        if (match.hasMatch())
            counts.push_back(match.captured(1).toInt());
    }
    return counts;
}

// An empty list gives 0, so a wait on the sum can start before the first line is written.
int Sum(const std::vector<int>& values)
{
    return std::accumulate(values.begin(), values.end(), 0);
}

}  // namespace

// Two strangers flood the remote port, one with commands, one with no XML, while the control
// system sends its commands one after the other: each is answered, and each stranger gets one
// count line a second in the log.
TEST(RemoteControl, AStrayFloodIsCountedAndEveryCommandIsAnswered)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    // Each stranger has its own address, and so its own tally and its own lines in the log.
    devsim::ControlClient commands("127.0.0.2");
    devsim::ControlClient garbage("127.0.0.3");
    // The sender is named as address and port, the form in which the dropped line gives it.
    const QString commandsFrom = QStringLiteral("127.0.0.2:%1").arg(commands.Port());
    const QString garbageFrom = QStringLiteral("127.0.0.3:%1").arg(garbage.Port());
    // Each stranger sends 1500 datagrams, ten per tick, so the flood lasts at least 150 ticks and
    // the 15 commands have to get through beside it.
    constexpr int kPerStranger = 1500;
    constexpr int kPerTick = 10;
    constexpr int kCommands = 15;
    // The strangers' command is a valid one that would show another tab, so the tab index compared
    // later would betray it if it ran.
    const std::string stray = StepXml({{"region", "Null"}, {"actionCommand", "ShowWindow"}, {"targetObject", "DebugDlg"}});

    int straysSent = 0;
    int commandsSent = 0;
    // True from the sending of a command to its reply: the control system never has two commands
    // under way.
    bool outstanding = false;
    std::vector<std::string> replies;
    const int shownTab = f.Dlg().TabCtrl().currentIndex();
    const auto start = std::chrono::steady_clock::now();
    // Declared after the variables its handler captures by reference, so the timer is destroyed
    // before them even when an assertion leaves the test early.
    QTimer flood;
    flood.setInterval(1);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        // The count advances once for a pair, one datagram from each stranger, so kPerStranger
        // holds for both.
        for (int i = 0; i < kPerTick && straysSent < kPerStranger; ++i, ++straysSent) {
            commands.Send(stray, f.RemotePort());
            garbage.Send("\x01\x02 no xml", f.RemotePort());
        }
        // The reply is taken before the next command is sent, so both can happen in one tick.
        if (auto reply = f.client.TryReceive()) {
            replies.push_back(*reply);
            outstanding = false;
        }
        if (!outstanding && commandsSent < kCommands) {
            const std::string name = "c" + std::to_string(commandsSent++);
            outstanding = f.client.Send(StepXml({{"CommandStr", name.c_str()}, {"region", "Null"},
                                                 {"actionCommand", "Wait"}, {"valueRecv", "1"}}),
                                        f.RemotePort());
        }
    });
    flood.start();
    // Both ends are awaited: all strays sent and all commands answered. On a timeout the message
    // tells which of them fell short.
    ASSERT_TRUE(RunNestedLoopUntil([&] { return straysSent == kPerStranger && int(replies.size()) == kCommands; },
                                   60000))
        << straysSent << " strays, " << replies.size() << " replies";
    flood.stop();
    // The names c0 to c14 must come back in that order; a lost, doubled or swapped reply would
    // shift them.
    for (int i = 0; i < kCommands; ++i) {
        EXPECT_EQ(ReplyField(replies[std::size_t(i)], "CommandStr"), QStringLiteral("c%1").arg(i));
        EXPECT_EQ(ReplyField(replies[std::size_t(i)], "statusCode"), "1");
    }
    EXPECT_EQ(f.Dlg().TabCtrl().currentIndex(), shownTab) << "no stranger's command ran";

    // Dropped datagrams are written to the log as counts, some time after they were read, so the
    // sums are awaited. They must reach exactly 1500 for each sender, which shows that none was
    // lost or counted twice.
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        return Sum(DropCounts(f, commandsFrom)) == kPerStranger && Sum(DropCounts(f, garbageFrom)) == kPerStranger;
    }, 20000)) << Sum(DropCounts(f, commandsFrom)) << " and " << Sum(DropCounts(f, garbageFrom)) << " counted";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const QString& sender : {commandsFrom, garbageFrom}) {
        const auto lines = DropCounts(f, sender).size();
        EXPECT_GE(lines, 1u);
        // The time runs from before the first stray, so after 4.3 seconds at most 4 lines are
        // allowed for each sender.
        EXPECT_LE(double(lines), seconds) << "at most one line a second for " << sender.toStdString();
    }
    EXPECT_FALSE(commands.TryReceive());
    EXPECT_FALSE(garbage.TryReceive());
    // The second stranger's text is no XML, yet no parse error is logged: a foreign datagram is
    // dropped before anyone tries to read it as a command.
    EXPECT_FALSE(f.LogHas(QStringLiteral("命令解析错误！")));
    EXPECT_EQ(f.shell.boxes.Count(), 0u);
}

// Bad datagrams from the control system's own address wait on the socket ahead of one command:
// the first is handled as any bad command, the rest change nothing and become one counted line,
// and the command behind them is answered.
TEST(RemoteControl, AQueueOfBadDatagramsFromThePeerIsOneCountedLine)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    // The assistant is opened because the checks below read its log and its field list.
    SendMessage(&f.Dlg(), WM_SHOW_UDP_ASSISTANT, 0, 0);
    // The number of datagrams is derived from this size, so a smaller buffer would make the queue
    // too short for the test.
    ASSERT_GE(g_RemoteUdp.m_GrantedReceiveBuffer, 212992) << "the socket asks for a larger buffer";
    // As many as the buffer granted surely holds (a long datagram takes about 4 KB of it).
    const int bad = std::min(2000, g_RemoteUdp.m_GrantedReceiveBuffer / 4096);
    const int noticesBefore = NoticeCount();
    // The flood lies in one second of the tallies' clock however long reading it takes.
    long long now = SteadyMs();
    SetSteadyMsSource([&now] { return now; });
    // Takes the clock source away at every exit, failed assertions included. It is declared after
    // the variable the source refers to and so is destroyed before it.
    struct ClockBack
    {
        ~ClockBack() { SetSteadyMsSource({}); }
    } clockBack;
    const std::string command = StepXml({{"CommandStr", "behind"}, {"region", "Null"},
                                         {"actionCommand", "Wait"}, {"valueRecv", "1"}});
    // No events are dispatched in this loop, so the datagrams pile up on the socket. The even ones
    // are short text and the odd ones exceed the limit by a single byte; the first, number 0, is
    // the plain text that must give the one parse error.
    for (int i = 0; i < bad; ++i)
        ASSERT_TRUE(f.client.Send(i % 2 ? std::string(CMyUdp::kMaxDatagram + 1, '<') : "no command",
                                  f.RemotePort()));
    // Sent last from the same client, so its reply comes only after the program has worked through
    // the queue before it.
    ASSERT_TRUE(f.client.Send(command, f.RemotePort()));

    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] { return (reply = f.client.TryReceive()).has_value(); }, 30000));
    EXPECT_EQ(ReplyField(*reply, "CommandStr"), "behind");
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");

    // The first datagram has its own line, so the count covers the others: 51 of 52.
    const QString counted = LoadLangString(9578).arg(bad - 1);
    // The tally is closed by moving the clock on by one full window; no real time has to pass for
    // it.
    now += CBadDatagramGate::kWindowMs;
    ASSERT_TRUE(RunNestedLoopUntil([&] { return f.LogHas(counted); }, 20000)) << bad;
    // This pattern accepts whatever number stands in the line, so a second count line with another
    // number would be found too.
    QString pattern = QRegularExpression::escape(LoadLangString(9578));
    pattern.replace(QStringLiteral("\\%1"), QStringLiteral("\\d+"));
    const QRegularExpression countLine(QLatin1Char('^') + pattern + QLatin1Char('$'));
    CMyListBox* log = f.Dlg().UdpAssistant().LogList();
    int errors = 0;
    int countLines = 0;
    for (int i = 0; i < log->count(); ++i) {
        // Comparisons add 0 or 1, so both sums are plain counts of matching lines.
        errors += log->item(i)->text() == QStringLiteral("命令解析错误！");
        countLines += countLine.match(log->item(i)->text()).hasMatch();
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(countLines, 1);
    EXPECT_EQ(NoticeCount(), noticesBefore + 1) << "one notice, for the first";
    // The fields and the receive box show the command, not a datagram that came before it.
    QListWidget* fields = f.Dlg().UdpAssistant().FieldList();
    // Asserted so that item(0) cannot be null; the first entry holds the command's name.
    ASSERT_EQ(fields->count(), 7);
    EXPECT_EQ(fields->item(0)->text(), QStringLiteral("命令:behind"));
    // The receive box is brought up to date separately from the reply, hence the wait. Without a
    // box there is nothing to check and the wait ends at once.
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        auto* box = f.Dlg().AutoSet().UdpPage().ReceiveBox();
        return !box || box->toPlainText().contains(QStringLiteral("behind"));
    }, 20000));
    EXPECT_FALSE(f.client.TryReceive()) << "no reply to a bad datagram";
}

namespace {


// Ticks exactly these points by clicking their boxes, as the technician does.
void TickOnly(CMySettingDlgVP* page, std::initializer_list<CSetObjProcess*> points)
{
    for (CSetObjProcess* point : page->m_SetPoints.m_Items) {
        // A point may come without a select box; it cannot be ticked and is left out.
        if (!point->m_pSelectBox)
            continue;
        const bool wanted = std::find(points.begin(), points.end(), point) != points.end();
        // click() flips the box, so it is used only where the state is wrong. Unlike setChecked it
        // also emits clicked(), so whatever the page does on a click happens as well.
        if (point->m_pSelectBox->isChecked() != wanted)
            point->m_pSelectBox->click();
    }
}

// Clicks Save with action queued to run at the first moment the program dispatches events:
// inside Save's first exchange. False when the exchange was not on the line then.
bool SaveWithActionDuringFirstExchange(QPushButton* save, const std::function<void()>& action)
{
    bool onTheLine = false;
    // A timer of 0 fires only when an event loop gets control. click() runs the Save
    // synchronously, so the first such moment is the wait inside its exchange.
    QTimer::singleShot(0, [&] {
        // Read before the action runs, because the action may itself start a loop in which the
        // exchange ends.
        onTheLine = PageOperation::Running() && g_DeviceComm.Waiting();
        action();
    });
    save->click();
    return onTheLine;
}

}  // namespace

TEST(RemoteControl, OstraSaveStoresEveryTickedPointWhateverComesDuringItsFirstExchange)
{
    AutomationFixture f;
    // The held command runs after the operation, however long that takes on a busy machine.
    const HoldLengthened hold;
    const ShortWaits quick;
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    // Without its poll timer the page starts no exchanges of its own, so the first one after the
    // click belongs to the Save.
    page->KillTimer(TIMER_PAGE_POLL);
    f.EnableRemote();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    // The flow's only step saves the 4 mA point of the same page, so running it in the middle of
    // the Save would work on the very points being saved.
    g_CurrentFlow.steps = {MakeStep("SettingCalibrate", "SaveValueFromScreen", "Cali4mACH1")};
    const std::string remoteSave = StepXml({{"CommandStr", "save 20"}, {"region", "SettingCalibrate"},
                                            {"actionCommand", "SaveValueFromScreen"}, {"targetObject", "Cali20mACH1"}});

    // The three disturbances: a step of the assistant's flow, a command from the control system,
    // and a click on the page's own select-all button.
    enum class During { FlowStep, RemoteStep, SelectAll };
    struct Case
    {
        During during;
        const char* low;
        const char* high;
    };
    // Every case has values of its own, so a number left in the device by the case before cannot
    // satisfy the checks.
    const Case cases[] = {{During::FlowStep, "4.011", "20.011"},
                          {During::RemoteStep, "4.012", "20.012"},
                          {During::SelectAll, "4.013", "20.013"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        page->m_Cali4mACH1.m_pEdit->setText(QString::fromLatin1(c.low));
        page->m_Cali20mACH1.m_pEdit->setText(QString::fromLatin1(c.high));
        TickOnly(page, {&page->m_Cali4mACH1, &page->m_Cali20mACH1});
        page->m_SetPointToggle.allSelected = true;  // a click unticks every box
        // Cleared for each case, so that the addresses and the step result checked below come from
        // this Save alone.
        f.ostra->ResetLog();
        f.Dlg().Assistant().m_StepResult = 0;
        bool ticksKept = false;
        QString runRefusal;
        const bool onTheLine = SaveWithActionDuringFirstExchange(page->m_pSave, [&] {
            switch (c.during) {
            case During::FlowStep:
                // SendMessage returns after the step has been handled, so the ticks can be
                // compared right away, still inside the Save.
                SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
                ticksKept = page->m_Cali4mACH1.m_pSelectBox->isChecked() &&
                            page->m_Cali20mACH1.m_pSelectBox->isChecked();
                // The assistant's run buttons are refused as well.
                f.Dlg().Assistant().StartButton()->click();
                // The refusal is kept now because the status text can change again before the Save
                // has ended.
                runRefusal = Status(f.Dlg());
                break;
            case During::RemoteStep:
                // Sent and read while the exchange is still on the line.
                f.client.Send(remoteSave, f.RemotePort());
                // The action must not return before the command is held; otherwise the exchange
                // could finish first and the command would run without having met the Save.
                RunNestedLoopUntil([&] { return f.Dlg().UdpAssistant().HasHeldCommand(); }, 10000);
                break;
            case During::SelectAll:
                // The click would untick both points while the first is being written; the Save
                // must go on with the points that were ticked when it began.
                page->m_pSetPointToggle->click();
                break;
            }
        });
        EXPECT_TRUE(onTheLine);
        EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << f.shell.boxes.Last().text.toStdString();
        // Removing the point turns the text into the register's thousandths: "4.011" gives 4011.
        EXPECT_EQ(f.ostra->Memory().StoredU16(320), QString::fromLatin1(c.low).remove('.').toInt());
        EXPECT_TRUE(f.ostra->WrittenAddresses(1).count(322)) << "the 20 mA point was written";
        // Stored and working values must agree, so the point was not just written but also covered
        // by the commit.
        EXPECT_EQ(f.ostra->Memory().StoredU16(322), f.ostra->Memory().U16(322)) << "and stored";
        if (c.during == During::FlowStep) {
            // The flow step was refused, not held: it ends as failed, and no flow is left running.
            EXPECT_EQ(f.Dlg().Assistant().m_StepResult, STEP_FAILED);
            EXPECT_TRUE(ticksKept);
            EXPECT_EQ(runRefusal, LoadLangString(9150));
            EXPECT_FALSE(g_FlowRunning);
        }
        if (c.during == During::RemoteStep) {
            // Held while the Save ran, then run at once: its own save of the 20 mA point.
            std::optional<std::string> reply;
            // The held command answers only after the Save, so its reply has to be awaited here.
            // The log line tells that it had been held.
            ASSERT_TRUE(RunNestedLoopUntil([&] { return (reply = f.client.TryReceive()).has_value(); }, 20000));
            EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
            EXPECT_TRUE(f.LogHas(QStringLiteral("save 20,") + LoadLangString(9152)));
        }
    }
}

namespace {

// A modal box would wait here for a person who never comes (longer than any reply is awaited).
void NobodyAtTheScreen(AutomationFixture& f)
{
    // The condition is never true, so a box holds the program for the full 30000. The tests that
    // use this wait 10000 or 20000 for their replies, so one box is enough to make them fail.
    f.shell.boxes.OnShow([](const RecordedBox&) { RunNestedLoopUntil([] { return false; }, 30000); });
}

}  // namespace

TEST(RemoteControl, FailingMeterStepAndRunAnswerWithoutABox)
{
    AutomationFixture f(QStringLiteral("Factory"));
    // The meter sits on a port of its own beside the transmitter's and exists before the start.
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom,
                              devsim::MeterDevice::Model::Keithley2000);
    const ShortWaits quick;
    ASSERT_TRUE(f.StartWithOstra());
    meter.SetReading(0.004);
    // The meter is tried with a good reading first, so the failures that follow come from the
    // garbage and not from a wrong set-up. The reading of 0.004 is shown with seven decimals.
    ASSERT_EQ(f.TestMeter(QStringLiteral("Keithley2000")), QStringLiteral("0.0040000"))
        << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();
    meter.SetReplyKind(devsim::MeterDevice::Reply::Garbage);
    NobodyAtTheScreen(f);
    // Cleared after the set-up so that the count of 0 checked further down speaks for the remote
    // commands only.
    f.shell.boxes.Clear();

    const std::string readMeter = StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "ReadMuiltimeterToData"},
                                           {"targetObject", "Cali4mACH1"}, {"valueSend", "*1000"}});
    auto reply = f.Command(readMeter, 10000);
    ASSERT_TRUE(reply) << "no answer within the meter's bound";
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "12");
    EXPECT_TRUE(f.LogHas(QStringLiteral("万用表读数失败！")));

    // A run the control system started: its failing step's message does not wait either.
    g_CurrentFlow.steps = {MakeStep("SettingCalibrate", "ReadMuiltimeterToData", "Cali4mACH1", "", "*1000"),
                           MakeStep("Null", "Wait", "", "1")};
    const std::string start = StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}});
    // The same command is sent twice and answers 3 both times; the log and the status text tell
    // the two reasons apart. The first time the assistant is not open, the second time the run
    // starts and its meter step fails.
    reply = f.Command(start, 10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3") << "the assistant is not open";
    EXPECT_TRUE(f.LogHas(LoadLangString(3194)));
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    reply = f.Command(start, 10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("万用表读取数据失败！"));
    EXPECT_TRUE(f.LogHas(QStringLiteral("info: 万用表读取数据失败！")));
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(NoticeText().isEmpty());

    // Started by the technician, the same run shows its boxes.
    f.shell.boxes.OnShow(nullptr);
    f.Dlg().Assistant().StartButton()->click();
    // Only who started the run has changed: the same flow with the same meter now shows its
    // messages as boxes, the failure last.
    EXPECT_GE(f.shell.boxes.Count(), 2u);
    EXPECT_EQ(f.shell.boxes.Last().text, QStringLiteral("万用表读取数据失败！"));
}

TEST(RemoteControl, SilentDeviceAnswersWithoutABox)
{
    AutomationFixture f;
    const ShortWaits quick;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    NobodyAtTheScreen(f);
    // Just the register behind OutHigh stays silent, and only after a good start, so the failure
    // falls in the command and not in the connection.
    f.ostra->Live().Silence(396);
    // The reply must come after the channel has given up and before 20000, which a box waiting its
    // 30000 would overrun.
    const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"},
                                          {"targetObject", "OutHigh"}}), 20000);
    ASSERT_TRUE(reply) << "no answer within the channel's bound";
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "4");
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    // The channel's own message went to the notice and the log.
    EXPECT_TRUE(f.LogHas(QStringLiteral("error: ")) || f.LogHas(QStringLiteral("ERROR: ")));
}

namespace {

// How many lines of the remote log match the pattern whole.
int LogLinesMatching(AutomationFixture& f, const QRegularExpression& line)
{
    int count = 0;
    CMyListBox* log = f.Dlg().UdpAssistant().LogList();
    for (int i = 0; log && i < log->count(); ++i)
        count += line.match(log->item(i)->text()).hasMatch();
    return count;
}

// The text is taken as a regular expression, so callers escape literal text first and may then put
// in parts such as a number of any size.
QRegularExpression WholeLine(QString pattern)
{
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

}  // namespace

// Each datagram is told once: the control system's own oversize ones in the receive line and the
// second's count, another sender's only in its dropped line.
TEST(RemoteControl, EachOversizeDatagramIsCountedOnce)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    // A standing clock keeps all five oversize datagrams in one window, however slowly the machine
    // reads them.
    long long now = SteadyMs();
    SetSteadyMsSource([&now] { return now; });
    struct ClockBack
    {
        ~ClockBack() { SetSteadyMsSource({}); }
    } clockBack;
    devsim::ControlClient stranger("127.0.0.2");
    // 1212 characters, a length that reappears as the first number in the receive line checked
    // below.
    const std::string oversize(1212, '<');
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.client.Send(oversize, f.RemotePort()));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(stranger.Send(oversize, f.RemotePort()));
    // Follows the three from the same client, so the program has read those by the time this reply
    // arrives.
    const auto reply = f.Command(StepXml({{"CommandStr", "after"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                          {"valueRecv", "1"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");

    now += CBadDatagramGate::kWindowMs;
    const QString strangerFrom = QStringLiteral("127.0.0.2:%1").arg(stranger.Port());
    QString counted = QRegularExpression::escape(LoadLangString(9578));
    counted.replace(QStringLiteral("\\%1"), QStringLiteral("\\d+"));
    // Both tallies have to be written before anything is counted: the control system's count line
    // and the stranger's dropped line.
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        return LogLinesMatching(f, WholeLine(counted)) > 0 && !DropCounts(f, strangerFrom).empty();
    }, 20000));
    // The receive line names the length found and the length allowed, in that order.
    const QString tooLong = LoadLangString(9933).arg(1212).arg(CMyUdp::kMaxDatagram);
    EXPECT_EQ(LogLinesMatching(f, WholeLine(QRegularExpression::escape(tooLong))), 1);
    EXPECT_EQ(LogLinesMatching(f, WholeLine(counted)), 1);
    // Three were sent and the first has the receive line to itself, which leaves 3 - 1 = 2 for the
    // count.
    EXPECT_TRUE(f.LogHas(LoadLangString(9578).arg(2)));
    // The control system's address must not turn up among the dropped senders, or its datagrams
    // would be told twice.
    EXPECT_TRUE(DropCounts(f, QStringLiteral("127.0.0.1:%1").arg(f.client.Port())).empty());
    // One line with the number 2, not two lines with 1: the comparison covers both the sum and the
    // number of lines.
    EXPECT_EQ(DropCounts(f, strangerFrom), std::vector<int>{2});
}

// A held command whose name is long and carries a line break, a control character and a bidi
// override (the installation's code page is UTF-8, so the datagram can carry one).
TEST(RemoteControl, NoLogLineCarriesADatagramsControlCharacters)
{
    // Made before the fixture and so destroyed after it: the program starts and ends under UTF-8,
    // and CP936 is back only when it is gone.
    struct Utf8CodePage
    {
        Utf8CodePage() { SetAnsiCodePage("UTF-8"); }
        ~Utf8CodePage() { SetAnsiCodePage("CP936"); }
    } utf8;
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    const std::string tail(800, 'n');
    // The line break travels as a character reference and appears only when the XML is read; the
    // other two characters go over as bytes. The 800 letters behind them make the name far longer
    // than a quoted one may be.
    const std::string name = "held&#10;\x07\u202E" + tail;
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "long"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "600000"}}), f.RemotePort()));
    bool heldSent = false;
    bool stopped = false;
    std::vector<std::string> replies;
    // Same pattern as the Stop test, but Stop is sent as soon as the command is held, so it gets
    // its turn instead of being turned away.
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!heldSent && f.Dlg().m_WaitActive)
            heldSent = f.client.Send(StepXml({{"CommandStr", name.c_str()}, {"region", "Null"},
                                              {"actionCommand", "ShowWindow"}, {"targetObject", "ConfigDlg"}}),
                                     f.RemotePort());
        if (!stopped && f.Dlg().UdpAssistant().HasHeldCommand()) {
            stopped = true;
            SendMessage(&f.Dlg(), WM_STOP_FLOW, 0, 0);
        }
        if (auto r = f.client.TryReceive())
            replies.push_back(*r);
        return replies.size() == 2;
    }, 30000));
    EXPECT_EQ(ReplyField(replies[1], "statusCode"), "1") << "the held command ran";
    // The command's own name must still hold both characters. Otherwise the log would be clear of
    // them simply because they never arrived.
    ASSERT_TRUE(g_UdpStep.CommandStr.contains(QLatin1Char('\n')));
    ASSERT_TRUE(g_UdpStep.CommandStr.contains(QChar(0x202E)));

    const QString held = QStringLiteral(",") + LoadLangString(9152);
    const QString runs = QStringLiteral(",执行...");
    bool heldLine = false;
    bool runLine = false;
    CMyListBox* log = f.Dlg().UdpAssistant().LogList();
    for (int i = 0; i < log->count(); ++i) {
        const QString line = log->item(i)->text();
        // The override is tested by its number because Unicode files it under format characters,
        // not control characters.
        for (const QChar c : line) {
            EXPECT_FALSE(c.category() == QChar::Other_Control || c == QChar(0x202E))
                << "line " << i << " holds U+" << std::hex << int(c.unicode());
        }
        // The line about holding quotes the name and cuts it: what stands before the fixed ending
        // may be one character longer than kQuotedLength.
        if (line.endsWith(held)) {
            heldLine = true;
            EXPECT_LE(line.size() - held.size(), kQuotedLength + 1) << line.toStdString();
        }
        // The line about running keeps the name whole, all 800 letters of the tail, and only the
        // control characters are taken out.
        if (line.startsWith(QStringLiteral("held")) && line.endsWith(runs)) {
            runLine = true;
            EXPECT_TRUE(line.contains(QString::fromStdString(tail))) << "the whole name";
        }
    }
    // Both flags are needed: the checks inside the loop would pass unseen if no such line existed.
    EXPECT_TRUE(heldLine);
    EXPECT_TRUE(runLine);
}

// Sends a list value that does not exist and compares the control, its tree line and the tree's
// measurements before and after.
TEST(RemoteControl, ARefusedListValueLeavesTheControlAndItsTreeLine)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ConfigDlg& tab = f.Dlg().Config();
    // The tab is brought to the front so that its tree is laid out and the widths compared below
    // are real ones.
    ASSERT_TRUE(f.shell.ClickTabOf(&tab));
    CConfigObjProcess* item = tab.FindParameter(QStringLiteral("Graduation"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_pCombo, nullptr);
    ASSERT_NE(item->m_TreeItem, nullptr);
    // A text of 840 letters would visibly widen the tree's column if it were put into the line
    // even for a moment.
    const std::string refused(840, 'x');
    const std::string command = StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                         {"targetObject", "Graduation"}, {"valueRecv", refused.c_str()}});
    // Before anything was read (the list shows no entry), and after an upload.
    for (const bool uploaded : {false, true}) {
        SCOPED_TRACE(uploaded ? "uploaded" : "nothing read");
        if (uploaded) {
            tab.UploadButton()->click();
            // After the upload the list must show an entry; in the first round the index is taken
            // as it stands.
            ASSERT_GE(item->m_pCombo->currentIndex(), 0);
        }
        // Pending layout work is finished first, so that a change measured later can come only
        // from the command.
        QCoreApplication::processEvents();
        const int index = item->m_pCombo->currentIndex();
        const QString shown = item->m_pCombo->currentText();
        const QString line = item->m_TreeItem->text(0);
        const int column = tab.Tree()->header()->length();
        const int treeWidth = tab.Tree()->width();

        const auto reply = f.Command(command);
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "statusCode"), "5");
        EXPECT_TRUE(f.LogHas(LoadLangString(3187)));
        // Laid out as the window would show it next.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(item->m_pCombo->currentIndex(), index);
        EXPECT_EQ(item->m_pCombo->currentText(), shown);
        EXPECT_EQ(item->m_TreeItem->text(0), line);
        EXPECT_EQ(tab.Tree()->header()->length(), column);
        EXPECT_EQ(tab.Tree()->width(), treeWidth);
    }
}

// F1 and a model whose picture is refused, chosen while a remote Wait runs: what they say goes
// to the notice and the log, no box waits for a person, and the Wait answers as usual.
TEST(RemoteControl, TheTechniciansBoxesDuringACommandGoToTheNotice)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    QListWidget* models = f.Dlg().ModelSelect().ModelList();
    ASSERT_GE(models->count(), 2);
    // The list's rows are taken as indexes into the models of the selected series, so the picture
    // files replaced below belong to the row chosen later.
    const SeriesRecord& series = g_SeriesList[std::size_t(g_Selection.seriesIndex)];
    // Always a row other than the current one, since setting the same row again would select
    // nothing: from row 0 it goes to 1, from any other to 0.
    const int other = models->currentRow() == 0 ? 1 : 0;
    const ModelRecord& model = series.models[std::size_t(other)];
    // Both language versions of the picture are replaced, so the refusal does not depend on the
    // language in use.
    for (const QString& picture : {model.modelBitmap, model.modelBitmapEng})
        if (!picture.isEmpty())
            f.shell.installation.WriteFile(picture, RunLengthBombBmp(5790, 5790));
    f.shell.boxes.Clear();

    ASSERT_TRUE(f.client.Send(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "300"}}),
                              f.RemotePort()));
    bool pressed = false;
    QString help, notes;
    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!pressed && f.Dlg().m_WaitActive) {
            // Set first, because the key press and the selection below may dispatch events and
            // bring the condition round again.
            pressed = true;
            QTest::keyClick(&f.Dlg(), Qt::Key_F1);
            // Copied at once, since the notice shows one text and the model's message takes its
            // place.
            help = NoticeText();
            models->setCurrentRow(other);
            notes = NoticeText();
        }
        // No Stop is sent here: the Wait of 300 runs out by itself, and its ordinary answer of 1
        // shows that neither action disturbed it.
        return (reply = f.client.TryReceive()).has_value();
    }, 30000));
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(help, LoadLangString(3191));
    // The refusal names the picture's size, 5790, which ties the notice to the file written above.
    EXPECT_TRUE(notes.contains(QString::number(5790))) << notes.toStdString();
    EXPECT_TRUE(f.LogHas(LoadLangString(3191)));
}

// Remote control switched off while a command waits for its turn behind a running Wait: the held
// one never runs (answered 3, one log line, nothing written), the Wait ends there (14).
TEST(RemoteControl, SwitchingOffAnswersTheHeldCommandAndEndsTheRunningWait)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    // The page is filled from the device first, because a later download checks the whole page and
    // not just the one value.
    auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToScreen"}, {"targetObject", "AllObject"}}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(ReplyField(*reply, "statusCode"), "1");
    const std::uint16_t before = f.ostra->Memory().U16(396);
    // The held command would write 19.5, which is 19500 in the register. If that were there
    // already, an unchanged register would prove nothing.
    ASSERT_NE(before, 19500);

    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "wait"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "600000"}}), f.RemotePort()));
    // The steps happen inside the Wait's own loop, as the technician's clicks do.
    bool heldSent = false, switchedOff = false, endedAtTheSwitch = false;
    std::vector<std::string> replies;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!heldSent && f.Dlg().m_WaitActive)
            heldSent = f.client.Send(StepXml({{"CommandStr", "held"}, {"region", "Config"},
                                              {"actionCommand", "DownloadFromData"}, {"targetObject", "OutHigh"},
                                              {"valueRecv", "19.5"}}), f.RemotePort());
        // Control is switched off only when both are in place, one command running and one held
        // behind it.
        if (heldSent && !switchedOff && f.Dlg().UdpAssistant().HasHeldCommand()) {
            switchedOff = true;
            f.Dlg().UdpAssistant().ControlButton()->click();
            // Read straight after the click, so both commands must have been ended by the button
            // itself and not by some later event.
            endedAtTheSwitch = !f.Dlg().m_WaitActive && !f.Dlg().UdpAssistant().HasHeldCommand();
        }
        if (auto r = f.client.TryReceive())
            replies.push_back(*r);
        return replies.size() == 2;
    }, 30000));
    EXPECT_TRUE(endedAtTheSwitch);
    // The held command is answered before the running one. The Wait gets 14 here, whereas a Wait
    // ended by Stop gets 1, so the control system can tell the two apart.
    EXPECT_EQ(ReplyField(replies[0], "CommandStr"), "held");
    EXPECT_EQ(ReplyField(replies[0], "statusCode"), "3");
    EXPECT_TRUE(f.LogHas(QuotedText(QStringLiteral("held")) + QStringLiteral(",") + LoadLangString(9597)));
    EXPECT_EQ(ReplyField(replies[1], "CommandStr"), "wait");
    EXPECT_EQ(ReplyField(replies[1], "statusCode"), "14");
    // Nothing more comes, and the device kept its value.
    HandlePendingEvents();
    EXPECT_FALSE(f.client.TryReceive());
    EXPECT_EQ(f.ostra->Memory().U16(396), before);
    // Working and stored values are both compared, so neither a bare write nor a commit can go
    // unnoticed.
    EXPECT_EQ(f.ostra->Memory().StoredU16(396), before);
    int lines = 0;
    CMyListBox* log = f.Dlg().UdpAssistant().LogList();
    for (int i = 0; i < log->count(); ++i)
        lines += log->item(i)->text().contains(QStringLiteral("held")) ? 1 : 0;
    // Exactly two lines name the command; a third would mean that its run was logged too.
    EXPECT_EQ(lines, 2) << "held, then not run";
}

namespace {

// Every point of a calibration page as the technician sees it.
struct PointAsShown
{
    QString text;
    bool ticked;
    bool editEnabled;
    bool marked;
    // Compares all four members, which lets two whole lists of points be compared with one ==.
    bool operator==(const PointAsShown&) const = default;
};

// A point without a given control counts as empty or false, each pointer being tested before use.
// isVisible() is also false while the page itself is hidden, so the tab must be in front for the
// marks to mean anything.
std::vector<PointAsShown> PointsAsShown(CMySettingDlgVP* page)
{
    std::vector<PointAsShown> points;
    for (CSetObjProcess* point : page->m_SetPoints.m_Items)
        points.push_back({point->m_pEdit ? point->m_pEdit->text() : QString(),
                          point->m_pSelectBox && point->m_pSelectBox->isChecked(),
                          point->m_pEdit && point->m_pEdit->isEnabled(),
                          point->m_pWrittenMark && point->m_pWrittenMark->isVisible()});
    return points;
}

}  // namespace

// A save the page's check refuses before a byte is sent leaves every point as it was; a
// download the page's check refuses leaves every tick of the tab as it was.
TEST(RemoteControl, RefusedSaveAndDownloadLeaveThePagesAsTheyWere)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    // The page's polling is stopped so that it cannot change the points between the two pictures
    // of them.
    page->KillTimer(TIMER_PAGE_POLL);
    f.EnableRemote();
    // Needed for the written marks: on a tab that is not shown they would all count as invisible.
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().Setting()));
    // A stored point with its written mark, others ticked and typed.
    page->m_Cali20mACH1.m_pEdit->setText(QStringLiteral("20.011"));
    TickOnly(page, {&page->m_Cali20mACH1});
    page->m_pSave->click();
    ASSERT_TRUE(page->m_Cali20mACH1.m_pWrittenMark->isVisible());
    // The command's target is typed in but left unticked, so both its text "4.010" and its missing
    // tick must survive, as must the ticks of the two other points.
    page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
    TickOnly(page, {&page->m_Cali20mACH1, &page->m_Cali20mACH2});
    const std::vector<PointAsShown> before = PointsAsShown(page);

    // Three ways to be refused: a plain number, a number with a letter behind it, and no number.
    // Each must give 8.
    for (const char* value : {"999", "4.5x", "x"}) {
        SCOPED_TRACE(value);
        f.ostra->ResetLog();
        const auto reply = f.Command(StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "SaveValueFromData"},
                                              {"targetObject", "Cali4mACH1"}, {"valueRecv", value}}));
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "statusCode"), "8");
        // Work that the command left in the queue is done before the page is looked at, so a late
        // change would be seen.
        HandlePendingEvents();
        // The device's log was cleared just before the command, so an empty one means that not a
        // single write went out.
        EXPECT_TRUE(f.ostra->Writes().empty());
        EXPECT_EQ(PointsAsShown(page), before);
    }

    // The configuration tab: some items ticked, a refused value for another.
    ConfigDlg& tab = f.Dlg().Config();
    ASSERT_TRUE(f.shell.ClickTabOf(&tab));
    std::vector<CColorButton*> boxes;
    for (CMyDlgVP* shown : tab.ShownPages())
        for (CConfigObjProcess* item : shown->m_Group.m_Items)
            if (item->m_pSelectBox)
                boxes.push_back(item->m_pSelectBox);
    // At least three boxes, so that the pattern below holds both ticked and unticked ones.
    ASSERT_GE(boxes.size(), 3u);
    // Ticks boxes 0, 2, 4 and so on and unticks those between, clicking only where the state
    // differs. Such a mixture shows both a tick that was cleared and one that was added.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked() != (i % 2 == 0))
            boxes[i]->click();
    // The states are read back instead of taken from the pattern, in case a click on one box has
    // changed another.
    std::vector<bool> ticks;
    for (CColorButton* box : boxes)
        ticks.push_back(box->isChecked());
    f.ostra->ResetLog();
    const auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                          {"targetObject", "Graduation"}, {"valueRecv", "no such entry"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "5");
    EXPECT_TRUE(f.ostra->Writes().empty());
    std::vector<bool> after;
    for (CColorButton* box : boxes)
        after.push_back(box->isChecked());
    // Comparing the whole lists covers the target's own tick as well as those of the other items.
    EXPECT_EQ(after, ticks);
}
