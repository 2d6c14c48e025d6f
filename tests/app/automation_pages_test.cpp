// The set-up pages of the automatic-calibration tab: the UDP link and the reference meter.
#include "AutomationFixture.h"

#include "app/ModelSelectDlg.h"
#include "automation/MyUdp.h"
#include "automation/Notice.h"
#include "automation/StepCodes.h"
#include "comm/DeviceComm.h"
#include "comm/Multimeter.h"
#include "config/ConfigGlobals.h"
#include "devsim/MeterDevice.h"
#include "framework/LangString.h"
#include "platform/NestedLoop.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"

#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <optional>

namespace {


// A port free a moment ago: for the page, which refuses 0, to type for the program to bind.
unsigned short FreePort()
{
    devsim::ControlClient probe;
    return probe.Port();
}

// The program's first box since none is the bind refusal naming the port: another process took
// it between the probe and the bind.
bool BindRefused(const MessageBoxRecorder& boxes, unsigned short port)
{
    const std::vector<QString> texts = boxes.Texts();
    return !texts.empty() && texts.front() == LoadLangString(9680).arg(port);
}

// The peer's address and the two ports typed into the shown page, then "Apply" pressed.
void ApplyUdpSettings(AutoSetQarvUdpSetDlg& page, const QString& address, const QString& local, const QString& peer)
{
    RetypeLine(page.PeerAddressEdit(), address);
    RetypeLine(page.LocalPortEdit(), local);
    RetypeLine(page.PeerPortEdit(), peer);
    page.ApplyButton()->click();
}

// As ApplyUdpSettings with a local port probed free; only when the program refuses to bind that
// very port is it tried again with another, at most five times in all (the boxes, none before
// the first try, cleared before each). Returns the port typed last.
unsigned short ApplyOnAFreePort(MessageBoxRecorder& boxes, AutoSetQarvUdpSetDlg& page, const QString& address,
                                const QString& peer)
{
    unsigned short port = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        boxes.Clear();
        port = FreePort();
        ApplyUdpSettings(page, address, QString::number(port), peer);
        if (!BindRefused(boxes, port))
            break;
    }
    return port;
}

}  // namespace

TEST(AutomationPages, UdpSettingsAreCheckedAppliedAndSaved)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    AutoSetQarvUdpSetDlg& page = f.Dlg().AutoSet().UdpPage();
    ASSERT_TRUE(page.IsCreated());
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    const QString entryPath = f.shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    const unsigned short portBefore = f.RemotePort();

    struct Bad
    {
        const char* address;
        const char* local;
        const char* peer;
    };
    for (const Bad& b : {Bad{"127.0.0.1", "0", "6000"}, Bad{"127.0.0.1", "70000", "6000"},
                         Bad{"127.0.0.1", "5000", "-1"}, Bad{"127.0.0.1", "abc", "6000"},
                         Bad{"10.0.0", "5000", "6000"}, Bad{"host", "5000", "6000"}}) {
        f.shell.boxes.Clear();
        ApplyUdpSettings(page, QString::fromLatin1(b.address), QString::fromLatin1(b.local), QString::fromLatin1(b.peer));
        EXPECT_EQ(f.shell.boxes.Count(), 1u) << b.address << " " << b.local << " " << b.peer;
        EXPECT_EQ(f.RemotePort(), portBefore) << "the link is untouched";
    }
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore) << "nothing saved";

    // A valid change: the link moves, LocalEntry.xml keeps it and replies go to the new peer.
    devsim::ControlClient newPeer;
    const unsigned short local =
        ApplyOnAFreePort(f.shell.boxes, page, QStringLiteral("127.0.0.1"), QString::number(newPeer.Port()));
    ASSERT_EQ(f.shell.boxes.Count(), 1u);
    EXPECT_EQ(f.shell.boxes.Last().text, QStringLiteral("IP、端口设置成功！"));
    EXPECT_EQ(f.RemotePort(), local);
    const QByteArray saved = ReadFileBytes(entryPath);
    EXPECT_TRUE(saved.contains("<myPort>" + QByteArray::number(local) + "</myPort>"));
    EXPECT_TRUE(saved.contains("<extendPort>" + QByteArray::number(newPeer.Port()) + "</extendPort>"));

    f.EnableRemote();
    ASSERT_TRUE(newPeer.Send(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "1"}}), local));
    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] { return (reply = newPeer.TryReceive()).has_value(); }, 20000));
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");

    // The test send goes to the peer as it stands, an empty text as an empty datagram.
    page.SendBox()->setFocus();
    QTest::keyClick(page.SendBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page.SendBox(), Qt::Key_Delete);
    ASSERT_TRUE(page.SendBox()->toPlainText().isEmpty());
    page.SendButton()->click();
    ASSERT_TRUE(RunNestedLoopUntil([&] { return (reply = newPeer.TryReceive()).has_value(); }, 20000));
    EXPECT_EQ(*reply, "");
}

TEST(AutomationPages, MeterTestInTheTestRelease)
{
    AutomationFixture f;
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Fluke8845);
    meter.SetReading(1.234567);
    const SleepShortened quick;
    ASSERT_TRUE(f.StartWithOstra());
    AutoSetQarvMultimeterDlg& page = f.Dlg().AutoSet().MultimeterPage();
    ASSERT_TRUE(page.IsCreated());
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    ASSERT_TRUE(page.isVisible());
    ASSERT_GE(page.PortList()->findText(QStringLiteral("COM%1").arg(kMeterCom)), 0);
    EXPECT_LT(page.PortList()->findText(QStringLiteral("COM%1").arg(AutomationFixture::kOstraCom)), 0)
        << "the device's port is not offered";
    RetypeCombo(page.MeterList(), QStringLiteral("Fluck8845"));

    // A typed port name that is in the list counts as that row.
    RetypeCombo(page.PortList(), QStringLiteral("com%1").arg(kMeterCom));
    f.shell.boxes.Clear();
    page.TestButton()->click();
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(page.ReadingEdit()->text(), QStringLiteral("1.2345670"));
    EXPECT_EQ(g_LocalEntry.nrComForMultiMeter, kMeterCom);
    EXPECT_EQ(g_LocalEntry.nameofMultiMeter, QStringLiteral("Fluck8845"));
    const QByteArray saved = ReadFileBytes(f.shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml")));
    EXPECT_TRUE(saved.contains("<nameofMultiMeter>Fluck8845</nameofMultiMeter>")) << saved.toStdString();

    // A port typed that the scan did not find is not taken.
    RetypeCombo(page.PortList(), QStringLiteral("COM31"));
    f.shell.boxes.Clear();
    page.TestButton()->click();
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{QStringLiteral("没有选定可用的串口")});
    EXPECT_EQ(g_LocalEntry.nrComForMultiMeter, kMeterCom);

    // A meter that answers garbage fails the test; "自动标定" then asks and, on No, stays.
    meter.SetReplyKind(devsim::MeterDevice::Reply::Garbage);
    RetypeCombo(page.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    f.shell.boxes.Clear();
    f.shell.boxes.Answer(MbAnswer::Ok);
    f.shell.boxes.Answer(MbAnswer::No);
    page.AutoButton()->click();
    ASSERT_EQ(f.shell.boxes.Count(), 2u);
    EXPECT_EQ(f.shell.boxes.Boxes()[0].text, QStringLiteral("万用表读数失败！"));
    EXPECT_EQ(f.shell.boxes.Boxes()[1].buttons, MbButtons::YesNo);
    EXPECT_FALSE(f.Dlg().Assistant().IsCreated());
}

// A disk that cannot take the last choices, full (the write fails) or failing (the sync fails):
// the meter test and "Apply" say so and the old file stays.
TEST(AutomationPages, AFullDiskUnderTheTabsSavesIsReportedAndTheOldFileKept)
{
    AutomationFixture f;
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Fluke8845);
    meter.SetReading(1.5);
    const SleepShortened quick;
    ASSERT_TRUE(f.StartWithOstra());
    const QString entryPath = f.shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    AutoSetQarvMultimeterDlg& meterPage = f.Dlg().AutoSet().MultimeterPage();
    AutoSetQarvUdpSetDlg& udpPage = f.Dlg().AutoSet().UdpPage();
    ASSERT_TRUE(meterPage.isVisible() && udpPage.isVisible());
    RetypeCombo(meterPage.MeterList(), QStringLiteral("Fluck8845"));
    RetypeCombo(meterPage.PortList(), QStringLiteral("COM%1").arg(kMeterCom));

    enum class Disk { Full, FailingSync };
    for (const Disk disk : {Disk::Full, Disk::FailingSync}) {
        SCOPED_TRACE(disk == Disk::Full ? "full" : "failing sync");
        std::optional<FileSizeLimit> full;
        std::optional<FailingSync> failing;
        const auto breakDisk = [&] {
            if (disk == Disk::Full) {
                full.emplace(16);
                ASSERT_TRUE(full->Active());
            } else {
                failing.emplace(EIO);
            }
        };
        const auto mendDisk = [&] {
            full.reset();
            failing.reset();
        };

        f.shell.boxes.Clear();
        meterPage.ReadingEdit()->clear();
        breakDisk();
        meterPage.TestButton()->click();
        mendDisk();
        // The file and the system's reason: past the file-size limit, or the disk's failure.
        const QString notSaved = LoadLangString(9160).arg(
            QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml")),
            disk == Disk::Full ? QStringLiteral("File too large") : QStringLiteral("Input/output error"));
        EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{notSaved});
        EXPECT_EQ(meterPage.ReadingEdit()->text(), QStringLiteral("1.5000000"));
        EXPECT_EQ(ReadFileBytes(entryPath), entryBefore);

        breakDisk();
        ApplyOnAFreePort(f.shell.boxes, udpPage, QStringLiteral("127.0.0.1"), QString::number(f.client.Port()));
        mendDisk();
        EXPECT_EQ(f.shell.boxes.Texts(), (std::vector<QString>{QStringLiteral("IP、端口设置成功！"), notSaved}));
        EXPECT_EQ(ReadFileBytes(entryPath), entryBefore);
    }
}

// A write-protected LocalEntry.xml is a station's choice: whoever runs the program it is never
// replaced, that is said once a run naming the file, and the meter test passes on the meter's
// reading ("自动标定" goes on to the assistant without asking).
TEST(AutomationPages, AWriteProtectedLastChoicesFileIsKeptAndSaidOnceARun)
{
    AutomationFixture f;
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Fluke8845);
    meter.SetReading(1.5);
    const SleepShortened quick;
    ASSERT_TRUE(f.StartWithOstra());
    const QString entryPath = f.shell.installation.Path(QStringLiteral("ConfigFile/ConfigXML/LocalEntry.xml"));
    const QByteArray entryBefore = ReadFileBytes(entryPath);
    ASSERT_EQ(::chmod(QFile::encodeName(entryPath).constData(), 0444), 0);
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    AutoSetQarvMultimeterDlg& meterPage = f.Dlg().AutoSet().MultimeterPage();
    AutoSetQarvUdpSetDlg& udpPage = f.Dlg().AutoSet().UdpPage();
    RetypeCombo(meterPage.MeterList(), QStringLiteral("Fluck8845"));
    RetypeCombo(meterPage.PortList(), QStringLiteral("COM%1").arg(kMeterCom));

    f.shell.boxes.Clear();
    meterPage.TestButton()->click();
    const QString said = LoadLangString(9623).arg(QDir::toNativeSeparators(
        QDir::currentPath() + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml")));
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{said});
    EXPECT_EQ(meterPage.ReadingEdit()->text(), QStringLiteral("1.5000000"));

    f.shell.boxes.Clear();
    meterPage.ReadingEdit()->clear();
    meterPage.AutoButton()->click();
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(meterPage.ReadingEdit()->text(), QStringLiteral("1.5000000"));
    EXPECT_TRUE(f.Dlg().Assistant().IsCreated());

    ApplyOnAFreePort(f.shell.boxes, udpPage, QStringLiteral("127.0.0.1"), QString::number(f.client.Port()));
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{QStringLiteral("IP、端口设置成功！")});

    f.shell.boxes.Clear();
    f.Dlg().close();
    EXPECT_TRUE(f.Dlg().Ended());
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(ReadFileBytes(entryPath), entryBefore);
    EXPECT_EQ(QFileInfo(entryPath).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    ::chmod(QFile::encodeName(entryPath).constData(), 0644);
}

// The technician works on while a command of the control system waits. Every box is a real modal
// one with its own event loop, and the person at the screen closes it only once the reply has
// come: a refusal in such a box would hold the reply back.
TEST(AutomationPages, NothingTheTechnicianPressesHoldsBackARemoteReply)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    AutoSetQarvMultimeterDlg& meterPage = f.Dlg().AutoSet().MultimeterPage();
    AutoSetQarvUdpSetDlg& udpPage = f.Dlg().AutoSet().UdpPage();
    ModelSelectDlg& models = f.Dlg().ModelSelect();
    const unsigned short portBefore = f.RemotePort();
    const int peerPortBefore = g_RemoteUdp.m_RemotePort;
    devsim::ControlClient newPeer;
    unsigned short newLocal = FreePort();
    RetypeLine(udpPage.PeerAddressEdit(), QStringLiteral("127.0.0.1"));
    RetypeLine(udpPage.LocalPortEdit(), QString::number(newLocal));
    RetypeLine(udpPage.PeerPortEdit(), QString::number(newPeer.Port()));

    std::optional<std::string> reply;
    auto replied = [&] { return reply.has_value() || (reply = f.client.TryReceive()).has_value(); };
    bool boxBound = false;
    f.shell.boxes.OnShow([&](const RecordedBox& box) {
        QMessageBox modal(QMessageBox::Information, box.caption, box.text, QMessageBox::Ok, box.owner);
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &modal, [&] {
            if (replied())
                modal.accept();
        });
        look.start(10);
        QTimer::singleShot(20000, &modal, [&] {
            boxBound = true;
            modal.reject();
        });
        modal.exec();
    });

    ASSERT_TRUE(f.client.Send(StepXml({{"CommandStr", "wait"}, {"region", "Null"}, {"actionCommand", "Wait"},
                                       {"valueRecv", "3000"}}),
                              f.RemotePort()));
    bool pressed = false;
    bool stillWaiting = false;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!pressed && f.Dlg().m_WaitActive) {
            pressed = true;
            meterPage.TestButton()->click();
            meterPage.AutoButton()->click();
            models.StartButton()->click();
            models.LanguageButton()->click();
            udpPage.ApplyButton()->click();
            stillWaiting = f.Dlg().m_WaitActive;
        }
        return replied();
    }, 60000));
    EXPECT_TRUE(stillWaiting) << "the technician pressed while the command ran";
    EXPECT_FALSE(boxBound);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    // Each refusal is told in the log and the one notice, and the page's own on its status line.
    EXPECT_TRUE(f.LogHas(LoadLangString(9150)));
    EXPECT_TRUE(f.LogHas(LoadLangString(3014)));
    EXPECT_FALSE(NoticeText().isEmpty());
    EXPECT_EQ(udpPage.StatusLine()->text(), LoadLangString(9470));
    EXPECT_EQ(f.RemotePort(), portBefore);
    EXPECT_EQ(g_RemoteUdp.m_RemotePort, peerPortBefore);
    EXPECT_FALSE(f.Dlg().Assistant().IsCreated()) << "自动标定 opened nothing";

    // Once it has answered, the same press applies the settings.
    f.shell.boxes.OnShow(nullptr);
    udpPage.ApplyButton()->click();
    // A port taken meanwhile by another process: another one, as ApplyOnAFreePort does.
    for (int attempt = 1; attempt < 5 && BindRefused(f.shell.boxes, newLocal); ++attempt) {
        f.shell.boxes.Clear();
        newLocal = FreePort();
        RetypeLine(udpPage.LocalPortEdit(), QString::number(newLocal));
        udpPage.ApplyButton()->click();
    }
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{QStringLiteral("IP、端口设置成功！")});
    EXPECT_EQ(f.RemotePort(), newLocal);
    EXPECT_TRUE(udpPage.StatusLine()->text().isEmpty());
}
