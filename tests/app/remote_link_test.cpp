// The remote link's own bounds, end to end with a control system on 127.0.0.1: each command
// stands alone (nothing of the one before fills a field it lacks), a Wait has a bound and ends
// when remote control is switched off, and the link never talks to itself.
#include "AutomationFixture.h"

#include "automation/AutoSetDlg.h"
#include "automation/MyUdp.h"
#include "automation/Notice.h"
#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/MeterDevice.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/SetPointObjects.h"
#include "framework/SettingPageBase.h"
#include "platform/NestedLoop.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// The stores (command 13 at 511) the Ostra carried out since its log was reset.
long StoresSinceReset(devsim::OstraDevice& device)
{
    const auto writes = device.Writes();
    return std::count_if(writes.begin(), writes.end(),
                         [](const devsim::RegularAccess& w) { return w.command == 13 && w.address == 511; });
}

// The status code of a command's reply, or "no reply".
std::string StatusOf(const std::optional<std::string>& reply)
{
    return reply ? ReplyField(*reply, "statusCode").toStdString() : std::string("no reply");
}

// Port 0 refused as it is outside the program's tests.
struct PortZeroRefused
{
    PortZeroRefused() { g_UdpPortZeroTakesAnyPort = false; }
    ~PortZeroRefused() { g_UdpPortZeroTakesAnyPort = true; }
};

}  // namespace

// A command that lacks what its action reads, or breaks off, runs nothing, whatever the command
// before it carried; every reply holds its own command's fields only.
TEST(RemoteCommandRecord, NothingOfACommandFillsTheNext)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_EQ(StatusOf(f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToScreen"},
                                          {"targetObject", "AllObject"}}))), "1");
    ASSERT_EQ(StatusOf(f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                          {"targetObject", "OutHigh"}, {"valueRecv", "16.5"}}))), "2");
    ASSERT_EQ(f.ostra->Memory().StoredU16(396), 16500);

    // Each earlier command names every field a later one could lack, with a value that would store.
    const std::string upload = StepXml({{"CommandStr", "earlier"}, {"region", "Config"}, {"actionCommand", "UploadToData"},
                                        {"targetObject", "OutHigh"}, {"valueRecv", "18"}, {"valueSend", "*2"},
                                        {"timeStamp", "t0"}});
    const std::string wait = StepXml({{"CommandStr", "earlier"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                      {"targetObject", "OutHigh"}, {"valueRecv", "16"}, {"timeStamp", "t0"}});
    const std::string download = "<Step><region>Config</region><actionCommand>DownloadFromData</actionCommand>";
    const struct
    {
        const char* what;
        const std::string& before;
        std::string command;
        const char* name;
    } cases[] = {
        {"no value after an upload", upload, download + "<targetObject>OutHigh</targetObject></Step>", ""},
        {"no value after a Wait", wait, download + "<targetObject>OutHigh</targetObject></Step>", ""},
        {"no target", upload, download + "<valueRecv>17</valueRecv></Step>", ""},
        {"cut inside its value", upload,
         "<Step><CommandStr>cut</CommandStr><region>Config</region><actionCommand>DownloadFromData</actionCommand>"
         "<targetObject>OutHigh</targetObject><valueRecv>17", "cut"},
        {"cut before its target", upload, "<Step><CommandStr>cut</CommandStr>" + download.substr(6), "cut"},
        {"no region", wait, "<Step><actionCommand>DownloadFromData</actionCommand><targetObject>OutHigh</targetObject>"
                            "<valueRecv>17</valueRecv></Step>", ""},
        {"a Wait without its time", wait, "<Step><region>Null</region><actionCommand>Wait</actionCommand></Step>", ""},
        {"a save without its value", upload,
         StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "SaveValueFromData"}, {"targetObject", "Cali4mACH1"}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto earlier = f.Command(c.before);
        ASSERT_TRUE(earlier);
        ASSERT_TRUE(ReplyField(*earlier, "statusCode") == "1" || ReplyField(*earlier, "statusCode") == "2");
        f.ostra->ResetLog();
        const auto reply = f.Command(c.command);
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "statusCode"), "13");
        EXPECT_EQ(ReplyField(*reply, "CommandStr"), QString::fromUtf8(c.name));
        EXPECT_EQ(ReplyField(*reply, "valueSend"), QString());
        EXPECT_EQ(ReplyField(*reply, "timeStamp"), QString());
        EXPECT_TRUE(f.ostra->Writes().empty()) << "nothing written";
        EXPECT_EQ(f.ostra->Memory().StoredU16(396), 16500);
        EXPECT_TRUE(f.LogHas(LoadLangString(9931)));
    }

    // A refused command answers with its own fields, not the value an earlier one read.
    ASSERT_EQ(StatusOf(f.Command(upload)), "2");
    const auto refused = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                            {"targetObject", "OutHigh"}, {"valueRecv", "99"}}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(ReplyField(*refused, "statusCode"), "5");
    EXPECT_EQ(ReplyField(*refused, "valueSend"), QString());
    EXPECT_EQ(ReplyField(*refused, "timeStamp"), QString());
    EXPECT_EQ(ReplyField(*refused, "CommandStr"), QString());
    QListWidget* fields = f.Dlg().UdpAssistant().FieldList();
    ASSERT_EQ(fields->count(), 7);
    EXPECT_EQ(fields->item(5)->text(), QStringLiteral("数据:"));
}

// The meter read's formula is this command's own: none given, none applied, whatever value the
// command before returned in the same field.
TEST(RemoteCommandRecord, AMeterReadWithoutAFormulaTakesNoneFromTheCommandBefore)
{
    AutomationFixture f(QStringLiteral("Factory"));
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom,
                              devsim::MeterDevice::Model::Keithley2000);
    const ShortWaits quick;
    ASSERT_TRUE(f.StartWithOstra());
    meter.SetReading(0.004);
    ASSERT_EQ(f.TestMeter(QStringLiteral("Keithley2000")), QStringLiteral("0.0040000"))
        << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();

    ASSERT_EQ(StatusOf(f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToScreen"},
                                          {"targetObject", "AllObject"}}))), "1");
    ASSERT_EQ(StatusOf(f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                          {"targetObject", "TemLowerCH1"}, {"valueRecv", "-10"}}))), "2");
    // The upload's result is in valueSend, where a meter read keeps its formula.
    auto reply = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"}, {"targetObject", "TemLowerCH1"}}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(ReplyField(*reply, "statusCode"), "2");
    ASSERT_TRUE(ReplyField(*reply, "valueSend").startsWith(QLatin1Char('-'))) << *reply;
    reply = f.Command(StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "ReadMuiltimeterToData"},
                               {"targetObject", "Cali4mACH1"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "2");
    EXPECT_EQ(ReplyField(*reply, "valueSend"), QStringLiteral("0.004000"));
    CMySettingDlgVP* calibration = f.Dlg().Setting().CurrentPage();
    ASSERT_TRUE(calibration);
    const auto point = std::find_if(calibration->m_pSetPoints->m_Items.begin(), calibration->m_pSetPoints->m_Items.end(),
                                    [](const CSetObjProcess* p) { return p->m_Key == QLatin1String("Cali4mACH1"); });
    ASSERT_NE(point, calibration->m_pSetPoints->m_Items.end());
    EXPECT_EQ((*point)->m_Value, QStringLiteral("0.004000"));
}

// Wait and ThreadSleep read a whole number of milliseconds within their bounds, on the remote
// path and as a flow step alike.
TEST(RemoteCommandRecord, WaitAndThreadSleepTakeAWholeNumberWithinTheirBounds)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    const struct
    {
        const char* action;
        const char* value;
        const char* code;
    } cases[] = {
        {"Wait", "1e3", "13"},        {"Wait", "500ms", "13"},       {"Wait", "+5", "13"},
        {"Wait", "2.5", "13"},        {"Wait", "", "13"},            {"Wait", "-0", "13"},
        {"Wait", "3600001", "13"},    {"Wait", "99999999999999999999", "13"},
        {"Wait", " 3 ", "1"},         {"Wait", "0", "1"},
        {"ThreadSleep", "1e3", "13"}, {"ThreadSleep", "10001", "13"}, {"ThreadSleep", "2", "1"},
    };
    for (const auto& c : cases) {
        const std::string xml = StepXml({{"region", "Null"}, {"actionCommand", c.action}, {"valueRecv", c.value}});
        EXPECT_EQ(StatusOf(f.Command(xml)), c.code) << c.action << " \"" << c.value << "\"";
        StepRecord step = MakeStep("Null", c.action, "", c.value);
        EXPECT_EQ(std::to_string(f.Dlg().ExecuteStep(step)), c.code) << "flow step " << c.action << " \"" << c.value << "\"";
    }
}

// Switching remote control off ends the control system's own Wait (14); meanwhile the
// technician's 自动标定 is refused with a text that says how to end it.
TEST(RemoteLink, SwitchingOffEndsTheRunningWait)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "long"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "3600000"}}), f.RemotePort()));
    bool pressed = false;
    QString refusal;
    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!pressed && f.Dlg().m_WaitActive) {
            pressed = true;
            f.Dlg().AutoSet().MultimeterPage().AutoButton()->click();
            refusal = NoticeText();
            f.Dlg().UdpAssistant().ControlButton()->click();
        }
        return (reply = f.client.TryReceive()).has_value();
    }, 30000));
    EXPECT_EQ(ReplyField(*reply, "CommandStr"), "long");
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "14");
    EXPECT_FALSE(f.Dlg().m_WaitActive);
    EXPECT_FALSE(f.Dlg().UdpAssistant().m_Enabled);
    EXPECT_EQ(refusal, LoadLangString(9150));
    EXPECT_TRUE(refusal.contains(QStringLiteral("断开udp程控")));

    // Switched on again, a Wait runs its time and Stop still ends one with 1.
    f.Dlg().UdpAssistant().ControlButton()->click();
    EXPECT_EQ(StatusOf(f.Command(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "5"}}))), "1");
}

// The UDP page refuses a control system at the link's own endpoint: any local address with the
// program's own port.
TEST(RemoteLink, ThePageRefusesTheLinksOwnEndpoint)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    AutoSetQarvUdpSetDlg& page = f.Dlg().AutoSet().UdpPage();
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    const QString entryPath = f.shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    const unsigned short port = f.RemotePort();
    const int peerPort = g_RemoteUdp.m_RemotePort;
    const QString own = QString::number(port);
    for (const QString& address : {QStringLiteral("127.0.0.1"), QStringLiteral("127.3.2.1"), QStringLiteral("0.0.0.0"),
                                   g_RemoteUdp.m_OwnAddress}) {
        f.shell.boxes.Clear();
        RetypeLine(page.PeerAddressEdit(), address);
        RetypeLine(page.LocalPortEdit(), own);
        RetypeLine(page.PeerPortEdit(), own);
        page.ApplyButton()->click();
        ASSERT_EQ(f.shell.boxes.Count(), 1u) << address.toStdString();
        EXPECT_EQ(f.shell.boxes.Last().text, LoadLangString(9935).arg(address).arg(own));
        EXPECT_EQ(f.RemotePort(), port);
        EXPECT_EQ(g_RemoteUdp.m_RemotePort, peerPort) << "the link is untouched";
    }
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore) << "nothing saved";
}

// Last choices whose control system is the link's own endpoint: one box at the start, and the
// program runs without the remote link (the port is never bound).
TEST(RemoteLink, LastChoicesNamingItsOwnEndpointLeaveTheLinkShut)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
    QByteArray choices = ReadFileBytes(shell.installation.Path(entry));
    ASSERT_TRUE(choices.contains("<extendIP>127.0.0.1</extendIP>"));
    choices.replace("<myPort>0</myPort>", "<myPort>6001</myPort>");
    choices.replace("<extendPort>6002</extendPort>", "<extendPort>6001</extendPort>");
    shell.installation.WriteFile(entry, choices);
    ASSERT_TRUE(shell.Start());
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9934).arg(QStringLiteral("127.0.0.1")).arg(6001));
    EXPECT_FALSE(g_RemoteUdp.m_Socket.IsOpen());
    EXPECT_TRUE(g_CalibratorUdp.m_Socket.IsOpen());
}

// With the loop set up in spite of both checks, one command runs once: its reply, sent to the
// link's own socket, is read, dropped and told in the log.
TEST(RemoteLink, ADatagramFromItsOwnSocketIsDropped)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_EQ(StatusOf(f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToScreen"},
                                          {"targetObject", "AllObject"}}))), "1");
    const unsigned short port = f.RemotePort();
    g_RemoteUdp.m_RemoteAddress = "127.0.0.1";
    g_RemoteUdp.m_RemotePort = port;
    f.ostra->ResetLog();
    ASSERT_TRUE(f.client.Send(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                       {"targetObject", "OutHigh"}, {"valueRecv", "19"}}), port));
    const QString dropped = LoadLangString(9932).arg(1).arg(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(f.WaitForLog(dropped)) << StoresSinceReset(*f.ostra) << " stores";
    EXPECT_EQ(StoresSinceReset(*f.ostra), 1);
    EXPECT_EQ(f.ostra->Memory().StoredU16(396), 19000);
    EXPECT_FALSE(f.client.TryReceive()) << "the reply went to the link itself";
}

// Ports the links cannot be told to a peer (0, or outside 1-65535) get the start's box, naming
// the port, and the program runs without those links.
TEST(RemoteLink, PortZeroOrOutOfRangeIsRefusedAtTheStart)
{
    for (const char* port : {"0", "70000", "-1"}) {
        SCOPED_TRACE(port);
        ShellFixture shell(QStringLiteral("Factory"));
        const PortZeroRefused refused;
        const QString entry = QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml");
        QByteArray choices = ReadFileBytes(shell.installation.Path(entry));
        choices.replace("<myPort>0</myPort>", QByteArray("<myPort>") + port + "</myPort>");
        choices.replace("<mc6myPort>0</mc6myPort>", QByteArray("<mc6myPort>") + port + "</mc6myPort>");
        shell.installation.WriteFile(entry, choices);
        ASSERT_TRUE(shell.Start());
        const std::vector<QString> expected{LoadLangString(9681).arg(QString::fromLatin1(port)),
                                            LoadLangString(9680).arg(QString::fromLatin1(port))};
        EXPECT_EQ(shell.boxes.Texts(), expected);
        EXPECT_FALSE(g_RemoteUdp.m_Socket.IsOpen());
        EXPECT_FALSE(g_CalibratorUdp.m_Socket.IsOpen());
    }
}
