#include "platform/SerialDevice.h"

#include "support/CookedTerminal.h"
#include "support/LineHolder.h"
#include "support/PseudoTerminal.h"
#include "support/TempInstallation.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using PortState = SerialDevice::PortState;

// Whether anything opened the file at a path (read or write, not O_PATH) since the watch began.
class OpenWatch
{
public:
    explicit OpenWatch(const QString& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_ok = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool IsWatching() const { return m_ok; }
    bool Opened() const
    {
        alignas(inotify_event) char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
    bool m_ok = false;
};

// A pid that was a process of ours and has ended (reaped).
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return pid;
}

class SerialDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.IsValid());
        ASSERT_TRUE(m_line.IsOpen());
        ASSERT_TRUE(m_line.LinkAsCom(3));
    }

    TempInstallation m_install;
    PseudoTerminal m_line;
};

TEST_F(SerialDeviceTest, ResolvesComNumbersThroughThePortsFolder)
{
    EXPECT_EQ(QFileInfo(ComPortDevicePath(3)).canonicalFilePath(),
              QFileInfo(m_line.SlavePath()).canonicalFilePath());
    // A link wins over the default mapping, and counts even when its tty is gone.
    ASSERT_EQ(::symlink("/dev/no-such-tty", "ConfigFile/ports/com1"), 0);
    EXPECT_EQ(ComPortDevicePath(1), m_install.Path("ConfigFile/ports/com1"));
    SerialDevice device;
    EXPECT_FALSE(device.Open(1, SerialSettings{}));
    EXPECT_FALSE(device.IsOpen());

    // Without a link: built-in ports, USB adapters, modem-class adapters, when present.
    struct Default
    {
        int com;
        const char* device;
    };
    for (const Default& d : {Default{2, "/dev/ttyS1"}, Default{4, "/dev/ttyS3"},
                             Default{5, "/dev/ttyUSB0"}, Default{20, "/dev/ttyUSB15"},
                             Default{21, "/dev/ttyACM0"}, Default{32, "/dev/ttyACM11"}}) {
        SCOPED_TRACE(d.com);
        EXPECT_EQ(ComPortDevicePath(d.com), QFile::exists(d.device) ? QString(d.device) : QString());
    }
    for (int none : {0, -1, 33, 1000})
        EXPECT_TRUE(ComPortDevicePath(none).isEmpty()) << none;
}

TEST_F(SerialDeviceTest, AppliesTheProfileToTheLine)
{
    struct Case
    {
        SerialSettings settings;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity;  // of PARENB | PARODD | CMSPAR
        bool twoStopBits;
    };
    const std::vector<Case> cases = {
        {{9600, 'N', 8, 1}, B9600, CS8, 0, false},
        {{19200, 'E', 8, 1}, B19200, CS8, PARENB, false},
        {{115200, 'O', 7, 2}, B115200, CS7, PARENB | PARODD, true},
        {{4800, 'M', 8, 1}, B4800, CS8, PARENB | PARODD | CMSPAR, false},
        {{2400, 'S', 7, 1}, B2400, CS7, PARENB | CMSPAR, false},
        {{38400, 'x', 5, 0}, B38400, CS5, 0, false},  // unknown letter: no parity
    };
    // Linux pseudo-terminals force 8 bits without parity; what they keep is checked.
    const bool keepsFraming = m_line.KeepsCharacterFraming();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.settings.parity) + std::to_string(c.settings.baudRate));
        SerialDevice device;
        ASSERT_TRUE(device.Open(3, c.settings));
        const termios tio = m_line.SlaveSettings();
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        if (keepsFraming) {
            EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
            EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
        } else {
            EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR));
        }
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }
}

TEST_F(SerialDeviceTest, OpensAParityProfileAgainAtTheSameSpeed)
{
    // A port scan, then the start of communication: the same even-parity profile twice.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SerialDevice device;
        EXPECT_TRUE(device.Open(3, SerialSettings{9600, 'E', 8, 1}));
    }
    SerialDevice odd;
    EXPECT_TRUE(odd.Open(3, SerialSettings{9600, 'O', 7, 1}));
}

TEST_F(SerialDeviceTest, CarriesEveryByteValueBothWays)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));

    ASSERT_EQ(device.Write(reinterpret_cast<const std::uint8_t*>(all.constData()), 256), 256);
    EXPECT_EQ(m_line.Read(256, 10000), all);

    ASSERT_TRUE(m_line.Write(all));
    QByteArray got;
    std::uint8_t buffer[64];
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (got.size() < 256 && Clock::now() < deadline) {
        const long n = device.Read(buffer, sizeof buffer, 1000);
        ASSERT_GE(n, 0);
        got.append(reinterpret_cast<const char*>(buffer), n);
    }
    EXPECT_EQ(got, all);
}

TEST_F(SerialDeviceTest, RefusesMissingBusyAndUnconfigurablePorts)
{
    SerialDevice device;
    EXPECT_FALSE(device.Open(33, SerialSettings{}));  // nothing linked or mapped
    EXPECT_FALSE(device.Open(0, SerialSettings{}));

    for (const SerialSettings& bad : {SerialSettings{12345, 'N', 8, 1}, SerialSettings{9600, 'N', 9, 1},
                                      SerialSettings{9600, 'N', 4, 1}, SerialSettings{9600, 'E', 8, 3},
                                      SerialSettings{0, 'N', 8, 1}, SerialSettings{-9600, 'N', 8, 1}}) {
        SCOPED_TRACE(bad.baudRate);
        EXPECT_FALSE(device.Open(3, bad));
        EXPECT_FALSE(device.IsOpen());
    }

    // A refused open leaves the line free; a held line is busy for everyone else, also through
    // another name, until it is closed.
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    ASSERT_TRUE(m_line.LinkAsCom(7));
    ASSERT_EQ(::symlink(m_line.SlavePath().toLocal8Bit().constData(), "ConfigFile/ports/com8"), 0);
    SerialDevice other;
    EXPECT_FALSE(other.Open(3, SerialSettings{}));
    EXPECT_FALSE(other.Open(8, SerialSettings{}));
    device.Close();
    device.Close();  // closing twice is harmless
    EXPECT_TRUE(other.Open(8, SerialSettings{}));
    EXPECT_FALSE(device.Open(3, SerialSettings{}));
}

TEST_F(SerialDeviceTest, ReopeningClosesFirst)
{
    PseudoTerminal second;
    ASSERT_TRUE(second.LinkAsCom(4));
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    ASSERT_TRUE(device.Open(4, SerialSettings{19200, 'E', 8, 1}));
    SerialDevice other;
    EXPECT_TRUE(other.Open(3, SerialSettings{}));  // the first line was let go
    const std::uint8_t ping[] = {0x55};
    ASSERT_EQ(device.Write(ping, 1), 1);
    EXPECT_EQ(second.Read(1, 10000), QByteArray("\x55"));
}

TEST_F(SerialDeviceTest, ReadTimesOutAndInterruptWakesIt)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    std::uint8_t buffer[16];
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 20), 0);

    // An unbounded Read in a watcher thread ends when interrupted.
    long result = 99;
    std::thread watcher([&] { result = device.Read(buffer, sizeof buffer, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.Interrupt();
    watcher.join();
    EXPECT_EQ(result, 0);

    // An interrupt with no Read waiting is not lost, and is used up once.
    device.Interrupt();
    const auto start = Clock::now();
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 60000), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(m_line.Write("ok"));
    EXPECT_EQ(device.Read(buffer, 2, 10000), 2);
}

TEST_F(SerialDeviceTest, PurgeDropsWaitingInput)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    ASSERT_TRUE(m_line.Write("stale reply"));
    ASSERT_TRUE(m_line.WaitForSlaveInput(11, 10000));
    EXPECT_TRUE(device.Purge());
    std::uint8_t buffer[32];
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 50), 0);
    ASSERT_TRUE(m_line.Write("\x01\x02"));
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 10000), 2);
    EXPECT_EQ(buffer[0], 1);

    device.Close();
    EXPECT_FALSE(device.Purge());
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(device.Write(buffer, 1), -1);
}

TEST_F(SerialDeviceTest, AnUnpluggedLineIsAnError)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    m_line.Hangup();
    std::uint8_t buffer[8];
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 10000), -1);
    EXPECT_EQ(device.Write(buffer, sizeof buffer), -1);
    device.Close();
    // Tests running beside this one may be given the freed terminal's number at once; the link
    // then leads to their live line, which must not be opened under them.
    if (!QFile::exists(m_line.SlavePath())) {
        EXPECT_FALSE(device.Open(3, SerialSettings{}));
    }
}

}  // namespace


// A probe of a terminal someone works in leaves it as it found it: its settings (HUPCL
// included) put back and a line typed ahead still there to be read; so does the port that
// opens it and closes, and an end at once while it is open. (A pseudo-terminal has no modem
// lines: what the kernel does to RTS and DTR at an open and a close shows only on a real
// adapter.)
TEST_F(SerialDeviceTest, AProbeLeavesATerminalAsItFoundIt)
{
    const SerialSettings profile{19200, 'E', 8, 1};
    const struct
    {
        const char* name;
        std::function<void(const CookedTerminal&)> use;
        bool keepsTypedLine;  // opening for work drops what waits, as every write does
    } rows[] = {
        {"probe", [&](const CookedTerminal&) { EXPECT_EQ(SerialDevice::Probe(3, profile), PortState::Opens); }, true},
        {"open and close",
         [&](const CookedTerminal&) {
             SerialDevice device;
             ASSERT_TRUE(device.Open(3, profile));
             device.Close();
         },
         false},
        // As a second signal ends the program: the port still open, its descriptor never closed.
        {"end at once",
         [&](const CookedTerminal& terminal) {
             SerialDevice device;
             ASSERT_TRUE(device.Open(3, profile));
             ASSERT_EQ(terminal.Settings().c_lflag & ICANON, 0u);
             ClearExclusiveMarksNow();
             EXPECT_NE(terminal.Settings().c_lflag & ICANON, 0u) << "put back before the close";
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CookedTerminal terminal(m_line);
        ASSERT_TRUE(terminal.IsOpen());
        const termios before = terminal.Settings();
        ASSERT_TRUE(terminal.TypeAhead("typed ahead\n"));
        row.use(terminal);
        EXPECT_TRUE(SameSettings(before, terminal.Settings()));
        if (row.keepsTypedLine) {
            EXPECT_EQ(terminal.Waiting(), QByteArray("typed ahead\n"));
        }
    }
}

// Only a terminal is opened: a FIFO's reader waiting in open() still waits after a probe (a
// second later), a regular file is not listed and is left unread and unchanged.
TEST_F(SerialDeviceTest, AProbeOpensNothingButATerminal)
{
    const QByteArray fifo = QFile::encodeName(m_install.Path("waiting.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.constData(), "ConfigFile/ports/com7"), 0);
    std::atomic<bool> opened{false};
    std::thread reader([&] {
        const int fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
        opened = true;
        if (fd >= 0)
            ::close(fd);
    });
    EXPECT_EQ(SerialDevice::Probe(7, SerialSettings{}), PortState::Absent);
    SerialDevice device;
    EXPECT_FALSE(device.Open(7, SerialSettings{}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(opened) << "the reader was let go";
    // The test lets it go itself (a reader let go already leaves no one: the open fails).
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    reader.join();
    if (writer >= 0)
        ::close(writer);

    const QString file = m_install.Path("not-a-port.txt");
    {
        QFile text(file);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("left as it is\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), "ConfigFile/ports/com8"), 0);
    EXPECT_EQ(SerialDevice::Probe(8, SerialSettings{}), PortState::Absent);
    EXPECT_FALSE(device.Open(8, SerialSettings{}));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec * 1000000000LL + after.st_atim.tv_nsec,
              before.st_atim.tv_sec * 1000000000LL + before.st_atim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec * 1000000000LL + after.st_mtim.tv_nsec,
              before.st_mtim.tv_sec * 1000000000LL + before.st_mtim.tv_nsec);
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("left as it is\n"));
}

// A pseudo-terminal is taken only through a link its own owner made: another user's link to
// it is not followed (a simulator links its own). Real adapters are taken through anyone's
// link, which a pseudo-terminal cannot show.
TEST_F(SerialDeviceTest, APseudoTerminalIsTakenOnlyThroughItsOwnersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the link and the terminal other owners";
    constexpr uid_t kOther = 65534;  // nobody
    const QByteArray link = "ConfigFile/ports/com3";
    const QByteArray slave = QFile::encodeName(m_line.SlavePath());
    struct stat own;
    ASSERT_EQ(::stat(slave.constData(), &own), 0);
    const struct
    {
        const char* name;
        uid_t linkOwner;
        uid_t terminalOwner;
        bool taken;
    } rows[] = {
        {"the owner's link", own.st_uid, own.st_uid, true},
        {"another user's link", kOther, own.st_uid, false},
        {"the other user's link to the other user's terminal", kOther, kOther, true},
        {"the owner's link to another user's terminal", own.st_uid, kOther, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(::lchown(link.constData(), row.linkOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(slave.constData(), row.terminalOwner, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(SerialDevice::Probe(3, SerialSettings{}), row.taken ? PortState::Opens : PortState::Absent);
        SerialDevice device;
        EXPECT_EQ(device.Open(3, SerialSettings{}), row.taken);
    }
    ASSERT_EQ(::chown(slave.constData(), own.st_uid, static_cast<gid_t>(-1)), 0);
}

// A line typed in a shell without Enter yet (canonical input) stays in the line's edit buffer
// through a scan: the shell's erase still reaches it, so five erases and Enter give "A", not
// "A_typo". The line's settings are the same at the end; a line another process holds is not
// even opened.
TEST_F(SerialDeviceTest, AScanLeavesAHalfTypedLineBeingTyped)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another process" : "free");
        CookedTerminal terminal(m_line);
        ASSERT_TRUE(terminal.IsOpen());
        std::optional<LineHolder> holder;
        if (held) {
            holder.emplace(m_line.SlavePath(), B38400);  // the cooked terminal's own speed
            ASSERT_TRUE(holder->IsHolding());
        }
        const termios before = terminal.Settings();
        ASSERT_TRUE(m_line.Write("A_typo"));
        ASSERT_EQ(m_line.Read(6, 10000), QByteArray("A_typo")) << "echoed: the line discipline has it";
        OpenWatch watch(m_line.SlavePath());
        ASSERT_TRUE(watch.IsWatching());
        EXPECT_EQ(SerialDevice::Probe(3, SerialSettings{19200, 'E', 8, 1}), held ? PortState::InUse : PortState::Opens);
        EXPECT_EQ(watch.Opened(), !held);
        EXPECT_TRUE(SameSettings(before, terminal.Settings()));
        EXPECT_EQ(terminal.Waiting(), QByteArray()) << "no finished line yet";
        ASSERT_TRUE(m_line.Write(QByteArray(5, char(before.c_cc[VERASE])) + "\r"));
        ASSERT_TRUE(m_line.WaitForSlaveInput(2, 10000));
        EXPECT_EQ(terminal.Waiting(), QByteArray("A\n"));
        m_line.Drain();
    }
}

// Lines another program has are listed as in use and never opened (their speed stays whatever
// that program set): held open by another process, or named by a UUCP lock file of a live
// process. A lock file of a process that has ended, or of this one, keeps nothing from the scan.
TEST_F(SerialDeviceTest, ALineAnotherProgramHasIsInUseAndNeverOpened)
{
    const QByteArray slave = QFile::encodeName(m_line.SlavePath());
    ASSERT_TRUE(slave.startsWith("/dev/pts/"));
    const QByteArray number = slave.mid(slave.lastIndexOf('/') + 1);
    const struct
    {
        const char* name;
        bool holder;
        const char* lockName;  // under /var/lock, or none
        pid_t lockPid;
        PortState state;
    } rows[] = {
        {"free", false, nullptr, 0, PortState::Opens},
        {"held open at 115200", true, nullptr, 0, PortState::InUse},
        {"lock file by the last name", false, "LCK..", 1, PortState::InUse},
        {"lock file by the path under /dev", false, "LCK..pts_", 1, PortState::InUse},
        {"lock file of an ended process", false, "LCK..", EndedProcess(), PortState::Opens},
        {"lock file of this process", false, "LCK..", ::getpid(), PortState::Opens},
    };
    termios start;
    ASSERT_EQ(::tcgetattr(m_line.MasterFd(), &start), 0);
    ::cfsetspeed(&start, B9600);
    ASSERT_EQ(::tcsetattr(m_line.MasterFd(), TCSANOW, &start), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray lock;
        if (row.lockName) {
            lock = "/var/lock/" + QByteArray(row.lockName) + number;
            if (::access("/var/lock", W_OK) != 0) {
                std::printf("[  SKIPPED ] %s: /var/lock is not writable here\n", row.name);
                continue;
            }
            QFile file(QString::fromLocal8Bit(lock));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray::number(row.lockPid).rightJustified(10, ' ') + "\n");
        }
        // Gone however the row ends: a lock of pid 1 left behind would mark a later line in use.
        const auto unlock = qScopeGuard([&lock] {
            if (!lock.isEmpty())
                ::unlink(lock.constData());
        });
        std::optional<LineHolder> holder;
        if (row.holder) {
            holder.emplace(m_line.SlavePath(), B115200);
            ASSERT_TRUE(holder->IsHolding());
        }
        const termios before = m_line.SlaveSettings();
        OpenWatch watch(m_line.SlavePath());
        ASSERT_TRUE(watch.IsWatching());
        EXPECT_EQ(SerialDevice::Probe(3, SerialSettings{4800, 'N', 8, 1}), row.state);
        EXPECT_EQ(watch.Opened(), row.state == PortState::Opens);
        const termios after = m_line.SlaveSettings();
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    }
}
