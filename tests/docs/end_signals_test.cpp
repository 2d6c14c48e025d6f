// A program ended by a signal leaves its port usable: Ctrl+C, kill and a closed terminal end it as
// closing its window does, without waiting for anyone; a killed one's mark is cleared by the
// simulator, which also takes over its own leftover link after a kill.
//
// The program runs in a child process (this test binary again, running the disabled child test
// below) on a line whose simulated device lives in this process, so that the line outlives the
// program and the test holds a descriptor of it that shows the line's exclusive mark the moment
// the program has gone.
#include "app/AutomationFixture.h"
#include "app/ShellFixture.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/MessageBox.h"
#include "platform/Sleep.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr char kSigChildLine[] = "TESSARIN_CHILD_LINE";
constexpr char kSigChildMode[] = "TESSARIN_CHILD_MODE";
constexpr char kSigChildRelease[] = "TESSARIN_CHILD_RELEASE";
constexpr int kSigRegister = 272;  // the Ostra calibration switch the page puts back
constexpr char kSigBoxText[] = "connect the reference now";

// One line to the parent, at once.
void SigSay(const QByteArray& line)
{
    std::fprintf(stdout, "child: %s\n", line.constData());
    std::fflush(stdout);
}

// The parent's answer on standard input (blocking: nothing else is to happen meanwhile).
QByteArray SigHear()
{
    char line[256] = {};
    return std::fgets(line, sizeof line, stdin) ? QByteArray(line).trimmed() : QByteArray();
}

void SigClickTab(ShellFixture& shell, int index)
{
    CMyTabCtrl& tabs = shell.Dlg().TabCtrl();
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(index).center());
}

// The line's exclusive mark as a descriptor of it reads it; -1 when it cannot be read.
int SigMark(int fd)
{
    int marked = 0;
    return ::ioctl(fd, TIOCGEXCL, &marked) == 0 ? marked : -1;
}

// The program in a child process on the line named; see the child test for the modes.
class SigProgram
{
public:
    SigProgram(const QString& line, const char* mode, const char* release = "Factory")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSigChildLine), line);
        env.insert(QString::fromLatin1(kSigChildMode), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kSigChildRelease), QString::fromLatin1(release));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=DISABLED_EndSignalChild.RunsTheProgram"),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    ~SigProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
        if (!m_root.isEmpty())
            QDir(m_root).removeRecursively();
    }

    // Waits (bounded) for the child's line "child: <what>..."; false when it ended or said
    // "child: failed".
    bool WaitFor(const QByteArray& what)
    {
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                m_said += line + '\n';
                if (line.startsWith("child: root "))
                    m_root = QString::fromLocal8Bit(line.mid(12));
                if (line.startsWith("child: failed"))
                    return false;
                if (line.startsWith("child: " + what))
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(60000))
                return false;
        }
    }
    void Tell(const QByteArray& line) { m_process.write(line + '\n'); m_process.waitForBytesWritten(10000); }
    void Signal(int signal) { ::kill(static_cast<pid_t>(m_process.processId()), signal); }
    // Waits for the process to end, with a bound only a hang reaches.
    bool WaitForEnd()
    {
        const bool ended = m_process.waitForFinished(60000);
        m_said += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
        return ended;
    }
    QProcess& Process() { return m_process; }
    const QByteArray& Said() const { return m_said; }
    const QByteArray& Errors() const { return m_errors; }
    QString LastChoices() const
    {
        return QString::fromLocal8Bit(ReadFileBytes(m_root + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml")));
    }

private:
    QProcess m_process;
    QByteArray m_said;
    QByteArray m_errors;
    QString m_root;
};

// A descriptor of the line of its own, opened before any program marks it exclusive.
class SigLineView
{
public:
    explicit SigLineView(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~SigLineView()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Fd() const { return m_fd; }
    int Mark() const { return SigMark(m_fd); }

private:
    int m_fd;
};

}  // namespace

// The program the parent tests drive, in the release named. Modes: "plain" connects Ostra-R on COM7 and says "ready";
// "held" also leaves the calibration switch held for closing to put back (the parent makes the
// device refuse its put-back meanwhile); "box" then also runs a flow whose PopOutMsgBox stays
// open. It then runs until the window ends and ends the process as the program does.
TEST(DISABLED_EndSignalChild, RunsTheProgram)
{
    const QString line = qEnvironmentVariable(kSigChildLine);
    const QString mode = qEnvironmentVariable(kSigChildMode);
    ASSERT_FALSE(line.isEmpty());
    SetSleepScale(0);
    ShellFixture shell(qEnvironmentVariable(kSigChildRelease));
    SigSay("root " + QFile::encodeName(shell.installation.Root()));
    ASSERT_TRUE(QFile::link(line, shell.installation.PortsFolder() + QStringLiteral("/com%1").arg(kCom)));
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(CatchEndSignalsOfTheProgram());
    shell.Dlg().show();
    if (!SelectModelByName(shell, QStringLiteral("Ostra-R")) || !shell.SelectPort(kCom)) {
        SigSay("failed: COM7 is not listed");
        std::_Exit(3);
    }
    SigClickTab(shell, 0);
    shell.Dlg().ModelSelect().StartButton()->click();
    QCoreApplication::processEvents();
    if (shell.boxes.Count() != 0 || !g_Session.running || g_CurrentPort != kCom) {
        SigSay("failed: no start: " + shell.boxes.Last().text.toUtf8());
        std::_Exit(3);
    }
    if (mode != QLatin1String("plain")) {
        SigSay("connected");
        if (SigHear() != "go")
            std::_Exit(3);
        auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(shell.Dlg().Setting().CurrentPage());
        if (!page) {
            SigSay("failed: no calibration page");
            std::_Exit(3);
        }
        SigClickTab(shell, 3);
        qobject_cast<QPushButton*>(page->m_CaliRtdCH1.m_pButton)->click();
        if (!g_DeviceComm.Held().Holds()) {
            SigSay("failed: nothing held: " + shell.boxes.Last().text.toUtf8());
            std::_Exit(3);
        }
        SigSay("held");
        if (SigHear() != "go")
            std::_Exit(3);
    }
    if (mode == QLatin1String("box")) {
        // Real boxes from here on: the flow's box waits for a person.
        SetMessageBoxHandler({});
        g_CurrentFlow.name = QStringLiteral("TestFlow");
        g_CurrentFlow.steps = {MakeStep("Null", "PopOutMsgBox", "ConfigDlg", kSigBoxText)};
        SendMessage(&shell.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
        QTimer::singleShot(0, &shell.Dlg(), [&shell] { shell.Dlg().Assistant().OnBnClickedStart(); });
        auto* poll = new QTimer(&shell.Dlg());
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box->text() == QLatin1String(kSigBoxText)) {
                poll->stop();
                SigSay("ready");
            }
        });
        poll->start(20);
    } else {
        SigSay("ready");
    }
    // As the program's main: the window's end is the process's, with the status of a normal run.
    shell.Dlg().RunShown();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// Ctrl+C, kill and a closed terminal end a connected program as its close box does, a box open
// at that moment included: within a bound, the line's mark gone the moment it has ended, the
// held value put back, the last choices written, what the box said on standard error.
TEST(EndSignals, EndTheProgramAsClosingDoesWithoutLeavingTheLineMarked)
{
    const struct
    {
        int signal;
        const char* mode;
    } rows[] = {{SIGINT, "held"}, {SIGTERM, "held"}, {SIGHUP, "held"}, {SIGTERM, "box"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "signal " << row.signal << ", " << row.mode);
        QTemporaryDir ports;
        devsim::OstraDevice device(ports.path(), 7);
        device.Memory().SetU16(kSigRegister, 0x0508);
        SigLineView view(device.SlavePath());
        ASSERT_GE(view.Fd(), 0);
        ASSERT_EQ(view.Mark(), 0);

        SigProgram program(device.SlavePath(), row.mode);
        ASSERT_TRUE(program.WaitFor("connected")) << program.Said().constData();
        EXPECT_EQ(view.Mark(), 1);
        // The switch goes in; its put-back goes unanswered, so it is held.
        device.InjectFaultAt(1, kSigRegister, devsim::Fault::None);
        device.InjectFaultAt(1, kSigRegister, devsim::Fault::Silence, -1);
        program.Tell("go");
        ASSERT_TRUE(program.WaitFor("held")) << program.Said().constData();
        ASSERT_EQ(device.Memory().U16(kSigRegister), 0x0540);
        device.ClearFaults();
        program.Tell("go");
        ASSERT_TRUE(program.WaitFor("ready")) << program.Said().constData();

        program.Signal(row.signal);
        ASSERT_TRUE(program.WaitForEnd()) << "the end is bounded";
        EXPECT_EQ(view.Mark(), 0) << "the moment it has ended";
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), 1) << program.Errors().constData();
        EXPECT_EQ(device.Memory().U16(kSigRegister), 0x0508) << "put back; " << program.Errors().constData();
        const QString choices = program.LastChoices();
        EXPECT_TRUE(choices.contains(QStringLiteral("<nrComForInstrument>7</nrComForInstrument>"))) << choices.toStdString();
        if (qstrcmp(row.mode, "box") == 0) {
            EXPECT_TRUE(program.Errors().contains(QByteArray("Info: ") + kSigBoxText)) << program.Errors().constData();
        }
    }
}

// The end on a signal is the same in the releases without a calibration tab or with another
// set of tabs: the connected program ends as closing does, its line unmarked.
TEST(EndSignals, EveryReleaseEndsWithoutLeavingTheLineMarked)
{
    for (const char* release : {"User", "Test"}) {
        SCOPED_TRACE(release);
        QTemporaryDir ports;
        devsim::OstraDevice device(ports.path(), 7);
        SigLineView view(device.SlavePath());
        ASSERT_GE(view.Fd(), 0);
        SigProgram program(device.SlavePath(), "plain", release);
        ASSERT_TRUE(program.WaitFor("ready")) << program.Said().constData();
        EXPECT_EQ(view.Mark(), 1);
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.WaitForEnd());
        EXPECT_EQ(view.Mark(), 0);
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), 1) << program.Errors().constData();
        EXPECT_TRUE(program.LastChoices().contains(QStringLiteral("<nrComForInstrument>7</nrComForInstrument>")));
    }
}

// A second signal ends the program at once, while its end still waits for a device that does
// not answer, with the line's mark cleared.
TEST(EndSignals, ASecondSignalEndsAtOnceWithTheMarkCleared)
{
    QTemporaryDir ports;
    devsim::OstraDevice device(ports.path(), 7);
    device.Memory().SetU16(kSigRegister, 0x0508);
    SigLineView view(device.SlavePath());
    ASSERT_GE(view.Fd(), 0);
    SigProgram program(device.SlavePath(), "held");
    ASSERT_TRUE(program.WaitFor("connected")) << program.Said().constData();
    device.InjectFaultAt(1, kSigRegister, devsim::Fault::None);
    device.InjectFaultAt(1, kSigRegister, devsim::Fault::Silence, -1);
    program.Tell("go");
    ASSERT_TRUE(program.WaitFor("held")) << program.Said().constData();
    program.Tell("go");
    ASSERT_TRUE(program.WaitFor("ready")) << program.Said().constData();
    ASSERT_EQ(view.Mark(), 1);

    // The put-back on the way out has gone out and waits for its answer.
    const int before = device.RequestCount();
    program.Signal(SIGINT);
    ASSERT_TRUE(device.WaitForRequests(before + 1, 60000));
    program.Signal(SIGINT);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(view.Mark(), 0);
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 128 + SIGINT) << program.Errors().constData();
    EXPECT_TRUE(program.Errors().contains("a second signal")) << program.Errors().constData();
}

// Killed outright, a program leaves its mark; the simulator clears it once nobody holds the line
// (never while a program does), and the next program lists the port and connects.
TEST(EndSignals, TheSimulatorClearsAKilledProgramsMarkOnly)
{
    QTemporaryDir ports;
    QProcess devsim;
    devsim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"),
                 {QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"), QStringLiteral("7"),
                  QStringLiteral("--ports"), ports.path(), QStringLiteral("--verbose")});
    QByteArray said;
    const auto waitForDevsim = [&devsim, &said](const QByteArray& what) {
        while (!said.contains(what)) {
            if (!devsim.waitForReadyRead(60000))
                return false;
            said += devsim.readAllStandardOutput();
        }
        return true;
    };
    ASSERT_TRUE(waitForDevsim(" device on COM7")) << devsim.readAllStandardError().constData();
    const QString line = QFileInfo(ports.filePath(QStringLiteral("com7"))).symLinkTarget();
    std::optional<SigLineView> view(std::in_place, line);
    ASSERT_GE(view->Fd(), 0);

    {
        SigProgram killed(line, "plain");
        ASSERT_TRUE(killed.WaitFor("ready")) << killed.Said().constData();
        // The simulator has looked at the held line and left it alone.
        ASSERT_TRUE(waitForDevsim("COM7 is held by a program")) << said.constData();
        EXPECT_EQ(view->Mark(), 1);
        EXPECT_FALSE(said.contains("cleared"));
        // The simulator clears a mark only on a line nobody else has open.
        view.reset();
        killed.Signal(SIGKILL);
        ASSERT_TRUE(killed.WaitForEnd());
    }
    ASSERT_TRUE(waitForDevsim("cleared")) << said.constData();
    view.emplace(line);
    EXPECT_EQ(view->Mark(), 0);

    SigProgram next(line, "plain");
    ASSERT_TRUE(next.WaitFor("ready")) << next.Said().constData() << next.Errors().constData();
    EXPECT_EQ(view->Mark(), 1);
    next.Signal(SIGTERM);
    ASSERT_TRUE(next.WaitForEnd());
    EXPECT_EQ(next.Process().exitCode(), 1);
    EXPECT_EQ(view->Mark(), 0);
    EXPECT_EQ(said.count("cleared"), 1) << said.constData();
    devsim.terminate();
    EXPECT_TRUE(devsim.waitForFinished(30000));
}

// A simulator killed outright leaves its link behind; started again on it, it takes the link
// over whatever number its new line gets, its killed one's included, and says so once. A
// dangling link that is not into the system's pseudo-terminals stays refused.
TEST(EndSignals, ASimulatorKilledOutrightTakesItsLinkBack)
{
    QTemporaryDir dir;
    const QString ports = dir.filePath(QStringLiteral("ports"));
    const QString com5 = ports + QStringLiteral("/com5");
    const QStringList args{QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"),
                           QStringLiteral("5"), QStringLiteral("--ports"), ports};
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
    const auto started = [&program, &args](QProcess& devsim, QByteArray& said) {
        devsim.start(program, args);
        while (!said.contains(" device on COM5")) {
            if (!devsim.waitForReadyRead(60000))
                return false;
            said += devsim.readAllStandardOutput();
        }
        return true;
    };

    // The kernel hands out the lowest free number, usually the killed one's; other programs may
    // take it meanwhile (the link then leads to their line, and is refused as theirs), so the
    // case is tried again until it comes.
    std::unique_ptr<QProcess> running;
    bool sameNumber = false;
    for (int attempt = 0; attempt < 20 && !sameNumber; ++attempt) {
        if (!running) {
            QFile::remove(com5);
            running = std::make_unique<QProcess>();
            QByteArray said;
            ASSERT_TRUE(started(*running, said)) << running->readAllStandardError().constData();
        }
        const QString old = QFileInfo(com5).symLinkTarget();
        ASSERT_TRUE(old.startsWith(QLatin1String("/dev/pts/"))) << old.toStdString();
        running->kill();
        ASSERT_TRUE(running->waitForFinished(30000));
        running.reset();
        ASSERT_TRUE(QFileInfo(com5).isSymLink()) << "a killed simulator leaves its link";
        auto again = std::make_unique<QProcess>();
        QByteArray said;
        if (!started(*again, said)) {
            const QByteArray why = again->readAllStandardError();
            EXPECT_TRUE(why.contains(com5.toLocal8Bit() + " already exists (-> " + old.toLocal8Bit() + ")")) << why.constData();
            continue;
        }
        const QString now = QFileInfo(com5).symLinkTarget();
        sameNumber = now == old;
        EXPECT_EQ(said.count("replaced"), 1) << said.constData();
        EXPECT_TRUE(said.contains("replaced " + com5.toLocal8Bit() + ", a leftover link to " + old.toLocal8Bit()))
            << said.constData();
        EXPECT_TRUE(QFileInfo::exists(now)) << now.toStdString();
        running = std::move(again);
    }
    EXPECT_TRUE(sameNumber) << "the new line never got the old one's number";
    if (running) {
        running->terminate();
        ASSERT_TRUE(running->waitForFinished(30000));
    }
    EXPECT_FALSE(QFileInfo(com5).isSymLink());

    // Outside /dev/pts/: someone else's, even when it looks like a simulator's.
    const QString elsewhere = dir.filePath(QStringLiteral("gone/dev/pts/0"));
    ASSERT_TRUE(QFile::link(elsewhere, com5));
    QProcess refused;
    refused.start(program, args);
    ASSERT_TRUE(refused.waitForFinished(60000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardError().contains(com5.toLocal8Bit() + " is a link to " + elsewhere.toLocal8Bit()));
    EXPECT_EQ(QFileInfo(com5).symLinkTarget(), elsewhere);
}
