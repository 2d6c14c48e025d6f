// What model selection may do while a device session runs: a start that fails leaves the
// session whole, and a click in the lists never moves the session's port or profile.
#include "AutomationFixture.h"
#include "ShellFixture.h"

#include "app/HeldValuesQuestion.h"

#include "automation/AssistantWindows.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/BusyGuard.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"
#include "platform/Sleep.h"
#include "support/ChannelRepeats.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kOtherCom = 9;

int SeriesRow(const char* prefix)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s)
        if (g_SeriesList[s].SeriesName.startsWith(QLatin1String(prefix)))
            return int(s);
    return -1;
}

// The technician's clicks: on a tab, on a list row, on the start button.
void ClickTab(ShellFixture& shell, int index)
{
    CMyTabCtrl& tabs = shell.Dlg().TabCtrl();
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(index).center());
}

void ClickRow(QListWidget* list, int row)
{
    ASSERT_GE(row, 0);
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
    ASSERT_EQ(list->currentRow(), row);
}

void ClickStart(ShellFixture& shell)
{
    ClickTab(shell, 0);
    shell.Dlg().ModelSelect().StartButton()->click();
    // The button's handler runs once the click has finished.
    QCoreApplication::processEvents();
}

std::vector<QString> ListedPorts(ModelSelectDlg& page)
{
    std::vector<QString> ports;
    for (int i = 0; i < page.PortList()->count(); ++i)
        ports.push_back(page.PortList()->itemText(i));
    return ports;
}

// Ostra-R started on COM7 through the window, as a technician does it.
bool StartOstraR(ShellFixture& shell)
{
    shell.Dlg().show();
    if (!SelectModelByName(shell, QStringLiteral("Ostra-R")) || !shell.SelectPort(kCom))
        return false;
    ClickStart(shell);
    return shell.boxes.Count() == 0 && g_Session.running && g_CurrentPort == kCom;
}

QString ConfigStatus(ShellFixture& shell) { return shell.Dlg().Config().StatusLine()->text(); }

// Requests with the data bytes of reads (command 2) blanked: a read carries whatever the last
// request left there, and the failed start sent other frames in between.
std::vector<devsim::Bytes> WithoutReadData(std::vector<devsim::Bytes> requests)
{
    for (devsim::Bytes& r : requests)
        if (r.size() >= 6 && r[1] == 2)
            r[4] = r[5] = 0;
    return requests;
}
std::vector<RepeatedStep<devsim::Bytes>> WithoutReadData(std::vector<RepeatedStep<devsim::Bytes>> repeats)
{
    for (RepeatedStep<devsim::Bytes>& r : repeats)
        r.step = WithoutReadData({r.step}).front();
    return repeats;
}

enum class Failure { PortHeld, NoAnswer };

struct FailedStartCase
{
    const char* name;
    const char* model;  // English name prefix of the model whose start fails
    Failure failure;
    int message;
};

}  // namespace

class FailedStart : public ::testing::TestWithParam<FailedStartCase>
{
};

TEST_P(FailedStart, LeavesTheRunningSessionWhole)
{
    const FailedStartCase& c = GetParam();
    ShellFixture shell;
    devsim::OstraDevice rtd(shell.installation.PortsFolder(), kCom);
    // A second transmitter on COM9, found by the scan; it answers nothing of other lines.
    devsim::OstraDevice other(shell.installation.PortsFolder(), kOtherCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(StartOstraR(shell)) << shell.boxes.Last().text.toStdString();

    ConfigDlg& tab = shell.Dlg().Config();
    tab.UploadButton()->click();
    ASSERT_EQ(ConfigStatus(shell), LoadLangString(3102));
    const SelectionRecord started = g_Selection;
    const FlowRecord flow = g_CurrentFlow;
    ASSERT_FALSE(flow.steps.empty());
    // What the RTD device is to get from its own pages.
    rtd.ResetRequests();
    ChannelRepeats repeats;
    tab.DownloadButton()->click();
    ASSERT_EQ(ConfigStatus(shell), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    const std::vector<devsim::Bytes> download = WithoutRepeats(rtd.Requests(), repeats.Frames());
    ASSERT_FALSE(download.empty());

    // Another model on the other port, whose start fails.
    ClickTab(shell, 0);
    ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(c.model)));
    const int seriesRow = g_Selection.seriesIndex;
    const int modelRow = g_Selection.modelIndex;
    const PortTypeRecord clickedProfile = shell.Dlg().ModelSelect().Profile();
    ASSERT_TRUE(shell.SelectPort(kOtherCom));
    SerialDevice holder;
    if (c.failure == Failure::PortHeld) {
        ASSERT_TRUE(holder.Open(kOtherCom, SerialSettings()));
    }
    ClickStart(shell);
    ASSERT_GE(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(c.message));
    const int otherRequests = other.RequestCount();

    // The session as it was; the lists as they were clicked.
    EXPECT_EQ(g_Selection.seriesName, started.seriesName);
    EXPECT_EQ(g_Selection.modelName, started.modelName);
    EXPECT_EQ(g_Selection.comPort, kCom);
    EXPECT_EQ(g_Selection.version.typeFeature, started.version.typeFeature);
    EXPECT_EQ(g_Selection.version.SOstraQarv.inputType, QStringLiteral("RTD"));
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode,
              started.version.selectedSensor[0].inputTypeCode);
    EXPECT_EQ(g_Selection.seriesIndex, seriesRow);
    EXPECT_EQ(g_Selection.modelIndex, modelRow);
    EXPECT_EQ(g_CurrentPort, kCom);
    ASSERT_NE(g_CurrentPortType, nullptr);
    EXPECT_EQ(g_CurrentPortType->NameID, QStringLiteral("COMforRegular"));
    EXPECT_EQ(shell.Dlg().ModelSelect().Profile().NameID, clickedProfile.NameID);
    EXPECT_EQ(g_CurrentFlow.name, flow.name);
    EXPECT_EQ(g_CurrentFlow.steps.size(), flow.steps.size());
    EXPECT_TRUE(g_PortOpened);
    EXPECT_TRUE(g_DeviceComm.m_SerialPort.IsOpen());
    EXPECT_EQ(g_DeviceComm.PortNumber(), kCom);
    EXPECT_EQ(g_DeviceComm.Settings().NameID, QStringLiteral("COMforRegular"));
    EXPECT_EQ(g_DeviceComm.Settings().BaudRate, 9600);
    EXPECT_FALSE(shell.Dlg().TabCtrl().m_TabLock);
    EXPECT_TRUE(shell.Dlg().windowTitle().endsWith(started.modelName));

    // The old pages still talk to the old device, and only to it.
    ClickTab(shell, 1);
    shell.boxes.Clear();
    rtd.ResetRequests();
    repeats.Clear();
    tab.DownloadButton()->click();
    EXPECT_EQ(ConfigStatus(shell), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_TRUE(SameSteps(WithoutReadData(rtd.Requests()), WithoutReadData(download), WithoutReadData(repeats.Frames())));
    rtd.ResetRequests();
    tab.UploadButton()->click();
    EXPECT_EQ(ConfigStatus(shell), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_GT(rtd.RequestCount(), 0);
    EXPECT_EQ(other.RequestCount(), otherRequests);
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Session, FailedStart,
    ::testing::Values(FailedStartCase{"PortHeldSameProfile", "Ostra-T", Failure::PortHeld, 3029},
                      FailedStartCase{"NoAnswerOtherProfile", "Brennik-R", Failure::NoAnswer, 3030}),
    [](const ::testing::TestParamInfo<FailedStartCase>& info) { return std::string(info.param.name); });

TEST(FailedStart, ASessionWhosePortIsGoneLocksTheTabs)
{
    ShellFixture shell;
    auto rtd = std::make_unique<devsim::OstraDevice>(shell.installation.PortsFolder(), kCom);
    devsim::OstraDevice other(shell.installation.PortsFolder(), kOtherCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(StartOstraR(shell)) << shell.boxes.Last().text.toStdString();

    // The session's device is unplugged; a start on a port another program holds fails.
    rtd.reset();
    ClickTab(shell, 0);
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Ostra-T")));
    ASSERT_TRUE(shell.SelectPort(kOtherCom));
    SerialDevice holder;
    ASSERT_TRUE(holder.Open(kOtherCom, SerialSettings()));
    ClickStart(shell);
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3029));
    EXPECT_TRUE(shell.Dlg().TabCtrl().m_TabLock);
    EXPECT_EQ(shell.Dlg().windowTitle(), g_FrameInfo.Title);
    EXPECT_FALSE(g_PortOpened);
    EXPECT_FALSE(g_Session.running);
    EXPECT_FALSE(g_DeviceComm.m_SerialPort.IsOpen());
    EXPECT_TRUE(shell.Dlg().ModelSelect().StartButton()->isEnabled());
    EXPECT_EQ(other.RequestCount(), 0);
}

// A click in the series list asks for a port scan; while an upload waits for the device it is
// put off, and it never takes the session's port.
TEST(PortScan, ASeriesClickDuringAnUploadWaitsForItsEnd)
{
    ShellFixture shell;
    devsim::OstraDevice rtd(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(StartOstraR(shell)) << shell.boxes.Last().text.toStdString();
    ModelSelectDlg& page = shell.Dlg().ModelSelect();
    const int brennik = SeriesRow("Brennik");

    rtd.ResetRequests();
    bool clicked = false;
    bool deferredDuring = false;
    std::vector<QString> portsDuring{QStringLiteral("not seen")};
    QString baudDuring = QStringLiteral("not seen");
    int modelsDuring = -1;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(ApplicationBusy());
        ClickTab(shell, 0);
        ClickRow(page.SeriesList(), brennik);
        clicked = true;
        deferredDuring = page.ScanDeferred();
        portsDuring = ListedPorts(page);
        baudDuring = page.SettingField(0)->text();
        modelsDuring = page.ModelList()->count();
    });
    shell.Dlg().Config().UploadButton()->click();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(ConfigStatus(shell), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    // The lists followed the click; the port list and the settings waited, empty.
    EXPECT_TRUE(deferredDuring);
    EXPECT_TRUE(portsDuring.empty());
    EXPECT_TRUE(baudDuring.isEmpty());
    EXPECT_EQ(modelsDuring, int(g_SeriesList[std::size_t(brennik)].models.size()));
    EXPECT_EQ(g_Selection.seriesIndex, brennik);

    // Once the upload is over, one scan for the series then selected; the session's open port
    // is among the ports found, and the session keeps its port and profile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.ScanDeferred(); }, 10000));
    EXPECT_EQ(page.ProfileName(), QStringLiteral("COMforBrennik"));
    EXPECT_EQ(page.SettingField(0)->text(), QStringLiteral("19200"));
    const std::vector<QString> ports = ListedPorts(page);
    EXPECT_NE(std::find(ports.begin(), ports.end(), QStringLiteral("COM7")), ports.end());
    EXPECT_TRUE(g_DeviceComm.m_SerialPort.IsOpen());
    EXPECT_EQ(g_DeviceComm.PortNumber(), kCom);
    EXPECT_EQ(g_DeviceComm.Settings().NameID, QStringLiteral("COMforRegular"));
}

TEST(PortScan, AnIdleSeriesClickLeavesTheSessionsPortToTheNextUpload)
{
    ShellFixture shell;
    devsim::OstraDevice rtd(shell.installation.PortsFolder(), kCom);
    devsim::OstraDevice second(shell.installation.PortsFolder(), kOtherCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(StartOstraR(shell)) << shell.boxes.Last().text.toStdString();
    ModelSelectDlg& page = shell.Dlg().ModelSelect();

    ClickTab(shell, 0);
    ClickRow(page.SeriesList(), SeriesRow("Brennik"));
    EXPECT_FALSE(page.ScanDeferred());
    const std::vector<QString> ports = ListedPorts(page);
    EXPECT_NE(std::find(ports.begin(), ports.end(), QStringLiteral("COM7")), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), QStringLiteral("COM9")), ports.end());

    rtd.ResetRequests();
    second.ResetRequests();
    ClickTab(shell, 1);
    shell.Dlg().Config().UploadButton()->click();
    EXPECT_EQ(ConfigStatus(shell), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_GT(rtd.RequestCount(), 0);
    EXPECT_EQ(second.RequestCount(), 0);
    EXPECT_EQ(g_DeviceComm.Settings().NameID, QStringLiteral("COMforRegular"));
    EXPECT_EQ(g_DeviceComm.Settings().BaudRate, 9600);
}

// A command from the control system that arrives while a start identifies the device waits
// for the start's end, then runs against the session.
TEST(FailedStart, ARemoteCommandDuringAStartIsHeldUntilItEnds)
{
    AutomationFixture f;
    // The held command runs after the operation, however long that takes on a busy machine.
    const HoldLengthened hold;
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();
    // Start again on the same device; the command comes while identification waits for a reply.
    f.ostra->SetReplyDelay(150);
    bool sent = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sent && g_DeviceComm.Waiting())
            sent = f.client.Send(StepXml({{"CommandStr", "during"}, {"region", "Config"},
                                          {"actionCommand", "UploadToData"},
                                          {"targetObject", "OutHigh"}}),
                                 f.RemotePort());
    });
    watch.start(5);
    f.Dlg().ModelSelect().OnBnClickedStart();
    watch.stop();
    const int requestsAtStartEnd = f.ostra->RequestCount();
    ASSERT_TRUE(sent);
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(f.Dlg().TabCtrl().m_TabLock);
    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] { return (reply = f.client.TryReceive()).has_value(); }, 10000));
    EXPECT_EQ(ReplyField(*reply, "CommandStr"), "during");
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "2");
    // It was held, and its read came after the start's requests.
    EXPECT_TRUE(f.LogHas(LoadLangString(9152)));
    EXPECT_GT(f.ostra->RequestCount(), requestsAtStartEnd);
}

// A measurement's put-back the device never took: every store is refused (here Exit and the
// commit that ends a configuration upload). A new start is no proof of a power cycle: it asks
// whose the held value is, puts it back first when told it is this unit's, and says the device
// must be switched off and on when it cannot.
TEST(RunningSession, UnstoredChangesRefuseEveryStoreUntilTheyGoBack)
{
    SetSleepScale(0);
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetU16(272, 0x0508);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(StartOstraR(shell)) << shell.boxes.Last().text.toStdString();
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(shell.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    ClickTab(shell, 3);
    ASSERT_TRUE(page->isVisible());

    // The switch and both counts go in; every put-back of 272 goes unanswered.
    device.InjectFaultAt(1, 272, devsim::Fault::None);
    device.InjectFaultAt(1, 272, devsim::Fault::Silence, -1);
    qobject_cast<QPushButton*>(page->m_CaliRtdCH1.m_pButton)->click();
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9500));
    device.ClearFaults();
    device.Live().SilenceWrites(272);
    ASSERT_EQ(device.Memory().U16(272), 0x0540);

    const auto endCommands = [&device] {
        const std::vector<devsim::RegularAccess> writes = device.Writes();
        return std::count_if(writes.begin(), writes.end(),
                             [](const devsim::RegularAccess& a) { return a.command == 13 && a.address == 511; });
    };
    device.ResetLog();
    shell.boxes.Clear();
    page->m_pExit->click();
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9410));
    ClickTab(shell, 2);
    shell.boxes.Clear();
    shell.Dlg().Config().UploadButton()->click();
    EXPECT_TRUE(std::any_of(shell.boxes.Boxes().begin(), shell.boxes.Boxes().end(),
                            [](const auto& box) { return box.text == LoadLangString(9410); }));
    EXPECT_EQ(endCommands(), 0);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0508);

    // A new start while 272 still refuses its put-back: the identity check would store it.
    shell.boxes.Clear();
    shell.boxes.Answer(kPutBackNow);
    ClickStart(shell);
    ASSERT_EQ(shell.boxes.Count(), 2u);
    EXPECT_EQ(shell.boxes.Boxes().front().buttons, MbButtons::Labelled);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9503));
    EXPECT_EQ(endCommands(), 0);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0508);

    // Off and on: the working registers come back from the stored ones, and the device takes
    // writes again. The start puts 272 back (harmless now) and stores go out again.
    device.Live().SilenceWrites(272, false);
    device.Memory().Discard();
    shell.boxes.Clear();
    shell.boxes.Answer(kPutBackNow);
    ClickStart(shell);
    ASSERT_EQ(shell.boxes.Count(), 1u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Last().buttons, MbButtons::Labelled);
    EXPECT_FALSE(DeviceHeldValues().Holds());
    page = dynamic_cast<SettingOstraCalibrateDlg*>(shell.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    ClickTab(shell, 3);
    device.ResetLog();
    shell.boxes.Clear();
    page->m_pExit->click();
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(endCommands(), 1);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0508);
    SetSleepScale(1);
}
