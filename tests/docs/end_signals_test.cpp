// A program ended by a signal leaves its port usable: Ctrl+C, kill and a closed terminal end it as
// closing its window does, without waiting for anyone; a killed one's mark is cleared by the
// simulator, which also takes over its own leftover link after a kill.
//
// The program runs in a child process (this test binary again, running the disabled child test
// below) on a line whose simulated device lives in this process, so that the line outlives the
// program and the test holds a descriptor of it that shows the line's exclusive mark the moment
// the program has gone.
#include "app/AutomationFixture.h"
#include "app/HeldValuesQuestion.h"
#include "app/ShellFixture.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/MessageBox.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr char kSigChildLine[] = "TESSARIN_CHILD_LINE";
constexpr char kSigChildMode[] = "TESSARIN_CHILD_MODE";
constexpr char kSigChildRelease[] = "TESSARIN_CHILD_RELEASE";
constexpr char kSigChildBound[] = "TESSARIN_CHILD_BOUND";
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
    // bound: the seconds of the end's bound (0: the program's own).
    SigProgram(const QString& line, const char* mode, const char* release = "Factory", unsigned bound = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSigChildLine), line);
        env.insert(QString::fromLatin1(kSigChildMode), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kSigChildRelease), QString::fromLatin1(release));
        if (bound > 0)
            env.insert(QString::fromLatin1(kSigChildBound), QString::number(bound));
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
    QString LastChoicesPath() const { return m_root + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml"); }
    QString LastChoices() const { return QString::fromLocal8Bit(ReadFileBytes(LastChoicesPath())); }
    // The value of the child's line "child: <what> <value>", empty when it said none.
    QByteArray Told(const QByteArray& what) const
    {
        for (const QByteArray& line : m_said.split('\n'))
            if (line.startsWith("child: " + what + ' '))
                return line.mid(8 + what.size());
        return QByteArray();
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
// open; "hung" stops the window's loop for good; "download" uploads, changes the upper range
// and downloads when told "go" ("download-close": "close" then clicks the close box). It then
// runs until the window ends and ends the process as the program does.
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
    const unsigned bound = qEnvironmentVariableIntValue(kSigChildBound);
    ASSERT_TRUE(bound > 0 ? CatchEndSignalsOfTheProgram(bound) : CatchEndSignalsOfTheProgram());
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
    if (mode == QLatin1String("download") || mode == QLatin1String("download-close")) {
        // The configuration as it stands, uploaded, with a new upper range; the parent looks
        // at the device, says "go", and the download starts in the window's own loop.
        ConfigDlg& tab = shell.Dlg().Config();
        auto* input = FindShownPage<ConfigOstraInputDlg>(tab);
        if (!input) {
            SigSay("failed: no input page");
            std::_Exit(3);
        }
        // On a loaded machine a reply can miss its window whatever the channel's retries: the
        // technician uploads again, as the status asks. What the row judges is the device's.
        for (int attempt = 0; attempt < 3 && tab.StatusLine()->text() != LoadLangString(3102); ++attempt)
            tab.OnBnClickedUpload();
        if (tab.StatusLine()->text() != LoadLangString(3102)) {
            SigSay("failed: upload: " + tab.StatusLine()->text().toUtf8());
            std::_Exit(3);
        }
        input->m_TemUpper.m_pEdit->setText(QStringLiteral("320"));
        const GraduationEntry& sensor = g_Selection.version.selectedSensor[0];
        for (const auto& [name, table] : {std::pair{"table", &sensor.table}, std::pair{"inv", &sensor.invTable},
                                          std::pair{"cjc", &sensor.cjcTable}}) {
            QByteArrayList words;
            for (int word : *table)
                words << QByteArray::number(word & 0xFFFF);
            SigSay(QByteArray(name) + ' ' + words.join(','));
        }
        SigSay("stopped-text " + LoadLangString(9770).toUtf8());
        SigSay("done-text " + LoadLangString(3106).toUtf8());
        SigSay("uploaded");
        if (SigHear() != "go")
            std::_Exit(3);
        QTimer::singleShot(0, &shell.Dlg(), [&tab] {
            tab.OnBnClickedDownload();
            SigSay("downloaded " + tab.StatusLine()->text().toUtf8());
        });
        if (mode == QLatin1String("download-close")) {
            // The parent's "close" is the technician's click on the close box.
            auto* told = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &shell.Dlg());
            QObject::connect(told, &QSocketNotifier::activated, told, [told, &shell] {
                char said[64] = {};
                if (::read(STDIN_FILENO, said, sizeof said - 1) > 0 && QByteArray(said).trimmed() == "close") {
                    told->setEnabled(false);
                    shell.Dlg().close();
                }
            });
        }
    } else if (mode == QLatin1String("held") || mode == QLatin1String("box")) {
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
        if (!DeviceHeldValues().Holds()) {
            SigSay("failed: nothing held: " + shell.boxes.Last().text.toUtf8());
            std::_Exit(3);
        }
        SigSay("held");
        SigSay("held-line " + HeldLines(DeviceHeldValues()).value(0).toUtf8());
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
    }
    // Only the end can write the last choices from here on.
    if (!QFile::remove(shell.installation.Root() + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml"))) {
        SigSay("failed: the last choices are not there to remove");
        std::_Exit(3);
    }
    if (mode == QLatin1String("box")) {
        auto* poll = new QTimer(&shell.Dlg());
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box->text() == QLatin1String(kSigBoxText)) {
                poll->stop();
                SigSay("ready");
            }
        });
        poll->start(20);
    } else if (mode == QLatin1String("hung")) {
        // The window's loop stops running for good once it has started.
        QTimer::singleShot(0, &shell.Dlg(), [] {
            SigSay("ready");
            for (;;)
                ::pause();
        });
    } else if (!mode.startsWith(QLatin1String("download"))) {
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
// last choices written, what the box said on standard error. Nobody is there to say which
// device is on the port: the held value is not put back, and its unit's line goes to standard
// error.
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
        ASSERT_FALSE(QFile::exists(program.LastChoicesPath()));

        program.Signal(row.signal);
        ASSERT_TRUE(program.WaitForEnd()) << "the end is bounded";
        EXPECT_EQ(view.Mark(), 0) << "the moment it has ended";
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), 1) << program.Errors().constData();
        EXPECT_EQ(device.Memory().U16(kSigRegister), 0x0540) << "not put back; " << program.Errors().constData();
        const QByteArray line = program.Told("held-line");
        ASSERT_FALSE(line.isEmpty()) << program.Said().constData();
        EXPECT_TRUE(program.Errors().contains(line)) << program.Errors().constData();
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
        ASSERT_FALSE(QFile::exists(program.LastChoicesPath()));
        EXPECT_EQ(view.Mark(), 1);
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.WaitForEnd());
        EXPECT_EQ(view.Mark(), 0);
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), 1) << program.Errors().constData();
        EXPECT_TRUE(program.LastChoices().contains(QStringLiteral("<nrComForInstrument>7</nrComForInstrument>")));
    }
}

namespace {

using SigWrites = std::vector<devsim::RegularAccess>;

int SigCount(const SigWrites& writes, std::uint8_t command)
{
    return static_cast<int>(std::count_if(writes.begin(), writes.end(),
                                           [command](const devsim::RegularAccess& w) { return w.command == command; }));
}

bool SigCommitted(const SigWrites& writes)
{
    return std::any_of(writes.begin(), writes.end(),
                       [](const devsim::RegularAccess& w) { return w.command == 13 && w.address == 511; });
}

// Waits (bounded) until the device has carried out writes that reach the moment.
bool SigWaitForWrites(const devsim::OstraDevice& device, const std::function<bool(const SigWrites&)>& reached)
{
    for (;;) {
        const int seen = device.RequestCount();
        if (reached(device.Writes()))
            return true;
        if (!device.WaitForRequests(seen + 1, 60000))
            return false;
    }
}

// Both images of the device's memory.
struct SigImages
{
    std::vector<std::uint8_t> working;
    std::vector<std::uint8_t> stored;
    bool operator==(const SigImages&) const = default;
};

SigImages SigTakeImages(devsim::OstraDevice& device)
{
    return {device.Memory().Read(0, 0x10000), device.Memory().ReadStored(0, 0x10000)};
}

// The words of a table the child said ("child: table 1,2,3").
std::vector<std::uint16_t> SigTable(const QByteArray& said)
{
    std::vector<std::uint16_t> words;
    for (const QByteArray& word : said.split(','))
        if (!word.isEmpty())
            words.push_back(static_cast<std::uint16_t>(word.toUInt()));
    return words;
}

// The Ostra-R of the download rows: 200 ms a reply, tables with words of their own, which no
// download writes, so that a cleared or part-written table shows.
class SigSlowDevice
{
public:
    explicit SigSlowDevice(const QString& ports) : device(ports, 7)
    {
        for (const auto& region : {devsim::OstraDevice::kTable, devsim::OstraDevice::kInvTable,
                                   devsim::OstraDevice::kCjcTable})
            for (unsigned i = 0; i < region.words; ++i)
                device.Memory().SetU16(region.address + 2 * i, static_cast<std::uint16_t>(0xA000 + i));
    }
    void Slow() { device.SetReplyDelay(200); }

    devsim::OstraDevice device;
};

// The new configuration whole: every value the download wrote is stored as written, the new
// upper range with it, and each table holds the sensor's words throughout.
void SigExpectNewWhole(devsim::OstraDevice& device, const SigProgram& program, bool wasStopped = false)
{
    const SigWrites writes = device.Writes();
    std::map<unsigned, std::uint16_t> last;
    for (const devsim::RegularAccess& w : writes)
        if (w.command == 1)
            last[w.address] = static_cast<std::uint16_t>(w.data0 << 8 | w.data1);
    for (const auto& [address, value] : last) {
        EXPECT_EQ(device.Memory().U16(address), value) << address;
        EXPECT_EQ(device.Memory().StoredU16(address), value) << address;
    }
    EXPECT_EQ(device.Memory().StoredU16(286), 620);
    // A request under way when the process was stopped finds its reply window over on the
    // resume and goes again: the table may be started twice, and is whole all the same.
    if (wasStopped)
        EXPECT_GE(device.TableStarts(), 1);
    else
        EXPECT_EQ(device.TableStarts(), 1);
    const std::pair<const char*, devsim::OstraDevice::Region> tables[] = {
        {"table", devsim::OstraDevice::kTable}, {"inv", devsim::OstraDevice::kInvTable},
        {"cjc", devsim::OstraDevice::kCjcTable}};
    for (const auto& [name, region] : tables) {
        const std::vector<std::uint16_t> words = SigTable(program.Told(name));
        EXPECT_EQ(device.Table(region), words) << name;
    }
}

enum class SigMoment { FirstWrite, AfterTheCommit, InTheTables };

// Waits (bounded) for the program's end while the device keeps answering it; the milliseconds
// from the last request the device received to the end, or -1 when it did not end.
qint64 SigEndAfterLastRequest(SigProgram& program, const devsim::OstraDevice& device)
{
    QElapsedTimer clock;
    clock.start();
    int seen = device.RequestCount();
    qint64 lastRequest = 0;
    while (!program.Process().waitForFinished(50)) {
        if (device.RequestCount() != seen) {
            seen = device.RequestCount();
            lastRequest = clock.elapsed();
        }
        if (clock.elapsed() - lastRequest > 60000)
            return -1;
    }
    const qint64 end = clock.elapsed();
    if (device.RequestCount() != seen)
        lastRequest = end;
    program.WaitForEnd();
    return end - lastRequest;
}

// Waits (bounded) until the process has taken the signal from its pending ones and its end
// handler has returned: that handler holds SIGCONT back while it runs, and no thread does
// otherwise. A stop that came inside the handler would stop it before it armed the bound.
bool SigTaken(qint64 pid, int signal)
{
    const auto bitOf = [](const QByteArray& line, int number) {
        return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1) & 1) != 0;
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        bool busy = false;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        if (!tasks.exists())
            return false;
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status(tasks.filePath(task + QStringLiteral("/status")));
            if (!status.open(QIODevice::ReadOnly))
                continue;  // the thread has ended
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
                    busy = busy || bitOf(line, signal);
                else if (line.startsWith("SigBlk:"))
                    busy = busy || bitOf(line, SIGCONT);
            }
        }
        if (!busy)
            return true;
        QTest::qWait(1);
    }
    return false;
}

// Stops the process (as SIGSTOP or Ctrl+Z does) for the seconds given, then lets it go on.
void SigStopFor(SigProgram& program, unsigned seconds)
{
    program.Signal(SIGSTOP);
    QElapsedTimer stopped;
    stopped.start();
    while (stopped.elapsed() < qint64(seconds) * 1000)
        QTest::qWait(50);
    program.Signal(SIGCONT);
}

// One download row: the program is asked to end (SIGINT, or the close box) at the moment; the
// download stops there or finishes, and the program then ends on its own, not by the bound
// (status 1). How soon is the machine's: a loaded one stalls the loop for seconds, so the bound
// is the program's own 20 s unless the row is about the bound. stopSeconds: the process is
// stopped that long once it has taken the signal.
void SigDownloadRow(const char* name, SigMoment moment, bool closeBox, bool completes, const char* release = "User",
                    unsigned stopSeconds = 0, unsigned bound = 20)
{
    SCOPED_TRACE(name);
    QTemporaryDir ports;
    SigSlowDevice slow(ports.path());
    devsim::OstraDevice& device = slow.device;
    SigLineView view(device.SlavePath());
    ASSERT_GE(view.Fd(), 0);
    SigProgram program(device.SlavePath(), closeBox ? "download-close" : "download", release, bound);
    ASSERT_TRUE(program.WaitFor("uploaded")) << program.Said().constData();
    const SigImages before = SigTakeImages(device);
    device.ResetLog();
    slow.Slow();
    program.Tell("go");

    const bool reached = SigWaitForWrites(device, [moment](const SigWrites& writes) {
        switch (moment) {
        case SigMoment::FirstWrite:
            return SigCount(writes, 1) >= 1;
        case SigMoment::AfterTheCommit:
            return SigCommitted(writes);
        case SigMoment::InTheTables:
            return SigCount(writes, 21) >= 70;
        }
        return false;
    });
    ASSERT_TRUE(reached) << program.Said().constData();
    // On a loaded machine the table start may already be out when the commit is seen: the row
    // then asks inside the tables, and what it checks (the download finishes whole) still holds.
    if (moment == SigMoment::AfterTheCommit && device.TableStarts() != 0)
        std::printf("the commit was seen after the table start had gone out\n");
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    if (closeBox)
        program.Tell("close");
    else
        program.Signal(SIGINT);
    if (stopSeconds > 0) {
        ASSERT_TRUE(SigTaken(program.Process().processId(), SIGINT));
        SigStopFor(program, stopSeconds);
    }
    const qint64 afterLastRequest = SigEndAfterLastRequest(program, device);
    const qint64 endMs = sinceAsked.elapsed();
    std::printf("%s: ended %lld ms after it was asked, %lld ms after the last request\n", name,
                static_cast<long long>(endMs), static_cast<long long>(afterLastRequest));
    ASSERT_GE(afterLastRequest, 0) << "it ended";

    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 1) << program.Errors().constData();
    EXPECT_FALSE(program.Errors().contains("took too long")) << program.Errors().constData();
    EXPECT_EQ(view.Mark(), 0);
    EXPECT_TRUE(program.LastChoices().contains(QStringLiteral("<nrComForInstrument>7</nrComForInstrument>")));
    if (completes) {
        EXPECT_EQ(program.Told("downloaded"), program.Told("done-text")) << program.Said().constData();
        SigExpectNewWhole(device, program, stopSeconds > 0);
        // The download ran on for longer than the bound: the bound did not cut it.
        EXPECT_GT(endMs, qint64(bound) * 1000);
    } else {
        EXPECT_EQ(program.Told("downloaded"), program.Told("stopped-text")) << program.Said().constData();
        EXPECT_FALSE(SigCommitted(device.Writes()));
        EXPECT_EQ(device.TableStarts(), 0);
        EXPECT_TRUE(SigTakeImages(device) == before) << "the old configuration, whole";
    }
}

}  // namespace

// Ctrl+C or the close box during a slow download, before its first commit: the download stops
// between items and what it wrote goes back; the device keeps the old configuration whole.
TEST(EndSignals, ADownloadAskedToEndBeforeItsCommitStopsAndPutsBack)
{
    SigDownloadRow("a signal before the commit", SigMoment::FirstWrite, false, false);
    SigDownloadRow("the close box before the commit", SigMoment::FirstWrite, true, false);
    SigDownloadRow("a signal before the commit, Factory", SigMoment::FirstWrite, false, false, "Factory");
}

// From the commit on, the download finishes, tables included, however long that takes past the
// end's bound (shortened to 2 s here: the bound is for a loop that no longer runs); the device
// then holds the new configuration whole.
TEST(EndSignals, ADownloadAskedToEndAfterItsCommitFinishesThenTheProgramEnds)
{
    // A bound shorter than the rest of the download, which must not cut it.
    SigDownloadRow("a signal after the commit, before the tables", SigMoment::AfterTheCommit, false, true, "User", 0, 2);
    SigDownloadRow("a signal inside the tables", SigMoment::InTheTables, false, true, "User", 0, 2);
}

// Time spent stopped (SIGSTOP, Ctrl+Z) is not time the loop failed to run: a download stopped
// for longer than the bound after the signal finishes once it goes on.
TEST(EndSignals, AStopAfterTheSignalDoesNotCountTowardTheBound)
{
    SigDownloadRow("a signal after the commit, then a stop of 5 s", SigMoment::AfterTheCommit, false, true, "User", 5, 2);
}

// The bound still ends a program whose loop no longer runs: at once after it, with the line's
// mark cleared.
TEST(EndSignals, TheBoundEndsAProgramWhoseLoopNoLongerRuns)
{
    QTemporaryDir ports;
    devsim::OstraDevice device(ports.path(), 7);
    SigLineView view(device.SlavePath());
    ASSERT_GE(view.Fd(), 0);
    SigProgram program(device.SlavePath(), "hung", "User", 2);
    ASSERT_TRUE(program.WaitFor("ready")) << program.Said().constData();
    EXPECT_EQ(view.Mark(), 1);
    program.Signal(SIGINT);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 128 + SIGINT) << program.Errors().constData();
    EXPECT_TRUE(program.Errors().contains("the end took too long")) << program.Errors().constData();
    EXPECT_EQ(view.Mark(), 0);
}

// A stop and a resume start the bound again; a loop still hung after the resume is ended one
// bound later, not at the resume and not a bound after that.
TEST(EndSignals, TheBoundEndsAHungLoopOneBoundAfterAResume)
{
    // The end comes one bound and the handler's last look (500 ms) after the resume; 3 s keeps
    // that far from both wrong ends (at once, or a bound more) on a loaded machine.
    constexpr unsigned kBound = 3;
    QTemporaryDir ports;
    devsim::OstraDevice device(ports.path(), 7);
    SigLineView view(device.SlavePath());
    ASSERT_GE(view.Fd(), 0);
    SigProgram program(device.SlavePath(), "hung", "User", kBound);
    ASSERT_TRUE(program.WaitFor("ready")) << program.Said().constData();
    program.Signal(SIGINT);
    ASSERT_TRUE(SigTaken(program.Process().processId(), SIGINT));
    SigStopFor(program, kBound + 1);
    QElapsedTimer sinceResume;
    sinceResume.start();
    ASSERT_TRUE(program.Process().waitForFinished(60000));
    const qint64 endMs = sinceResume.elapsed();
    program.WaitForEnd();
    std::printf("ended %lld ms after the resume\n", static_cast<long long>(endMs));
    EXPECT_EQ(program.Process().exitCode(), 128 + SIGINT) << program.Errors().constData();
    EXPECT_TRUE(program.Errors().contains("the end took too long")) << program.Errors().constData();
    EXPECT_EQ(view.Mark(), 0);
    // The bound counted from the resume: not cut at once, and not left a bound more.
    EXPECT_GE(endMs, qint64(kBound) * 1000 / 2);
    EXPECT_LT(endMs, qint64(kBound) * 2000);
}

// A second signal ends the program at once even while its download runs on to its safe point;
// the device may then keep part of it, as the README says.
TEST(EndSignals, ASecondSignalEndsADownloadAtOnce)
{
    QTemporaryDir ports;
    SigSlowDevice slow(ports.path());
    devsim::OstraDevice& device = slow.device;
    SigLineView view(device.SlavePath());
    ASSERT_GE(view.Fd(), 0);
    SigProgram program(device.SlavePath(), "download", "User", 2);
    ASSERT_TRUE(program.WaitFor("uploaded")) << program.Said().constData();
    device.ResetLog();
    slow.Slow();
    program.Tell("go");
    ASSERT_TRUE(SigWaitForWrites(device, [](const SigWrites& writes) { return SigCount(writes, 21) >= 10; }));
    program.Signal(SIGINT);
    ASSERT_TRUE(SigWaitForWrites(device, [](const SigWrites& writes) { return SigCount(writes, 21) >= 14; }));
    program.Signal(SIGINT);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.Process().exitCode(), 128 + SIGINT) << program.Errors().constData();
    EXPECT_TRUE(program.Errors().contains("a second signal")) << program.Errors().constData();
    EXPECT_EQ(view.Mark(), 0);
    EXPECT_FALSE(program.Said().contains("child: downloaded"));
    const int tableWords = SigCount(device.Writes(), 21);
    EXPECT_LT(tableWords, 20) << "ended at once, not after the tables";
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

    // The number read on the way out has gone out and waits for its answer.
    device.InjectFaultAt(2, 274, devsim::Fault::Silence, -1);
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

    // A killed simulator leaves its link. The next one takes it over whatever number the kernel
    // hands out now (usually the killed one's); only when another program took that number
    // meanwhile does the link lead to a live line, which is then refused as theirs.
    {
        QProcess first;
        QByteArray said;
        ASSERT_TRUE(started(first, said)) << first.readAllStandardError().constData();
        const QString old = QFileInfo(com5).symLinkTarget();
        ASSERT_TRUE(old.startsWith(QLatin1String("/dev/pts/"))) << old.toStdString();
        first.kill();
        ASSERT_TRUE(first.waitForFinished(30000));
        ASSERT_TRUE(QFileInfo(com5).isSymLink()) << "a killed simulator leaves its link";
        QProcess again;
        QByteArray saidAgain;
        if (started(again, saidAgain)) {
            EXPECT_EQ(saidAgain.count("replaced"), 1) << saidAgain.constData();
            EXPECT_TRUE(saidAgain.contains("replaced " + com5.toLocal8Bit() + ", a leftover link to " + old.toLocal8Bit()))
                << saidAgain.constData();
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(com5).symLinkTarget()));
            again.terminate();
            ASSERT_TRUE(again.waitForFinished(30000));
            EXPECT_FALSE(QFileInfo(com5).isSymLink());
        } else {
            const QByteArray why = again.readAllStandardError();
            EXPECT_TRUE(why.contains(com5.toLocal8Bit() + " already exists (-> " + old.toLocal8Bit() + ")")) << why.constData();
            QFile::remove(com5);
        }
    }
    // A leftover whose number nobody holds is taken over by a line with any number.
    {
        QString gone;
        for (int n = 999999; gone.isEmpty() && n > 999000; --n)
            if (!QFileInfo::exists(QStringLiteral("/dev/pts/%1").arg(n)))
                gone = QStringLiteral("/dev/pts/%1").arg(n);
        ASSERT_FALSE(gone.isEmpty());
        QDir().mkpath(ports);
        ASSERT_TRUE(QFile::link(gone, com5));
        QProcess taker;
        QByteArray said;
        ASSERT_TRUE(started(taker, said)) << taker.readAllStandardError().constData();
        EXPECT_TRUE(said.contains("replaced " + com5.toLocal8Bit() + ", a leftover link to " + gone.toLocal8Bit()))
            << said.constData();
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(com5).symLinkTarget()));
        taker.terminate();
        ASSERT_TRUE(taker.waitForFinished(30000));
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
