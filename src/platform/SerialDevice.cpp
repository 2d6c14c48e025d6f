#include "platform/SerialDevice.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::mutex g_folderLock;

// The descriptors of the open ports with the line settings and modem lines they found, readable
// from a signal handler (fd 0: a free slot).
struct FoundLine
{
    termios settings;
    int modemLines;
    bool hasModemLines;
};
constexpr int kMarkedSlots = 64;
volatile std::sig_atomic_t g_markedFds[kMarkedSlots] = {};
FoundLine g_foundLines[kMarkedSlots] = {};
std::mutex g_markedLock;

void Unmarked(int fd)
{
    std::lock_guard guard(g_markedLock);
    for (volatile std::sig_atomic_t& slot : g_markedFds)
        if (slot == fd + 1)
            slot = 0;
}

void Marked(int fd, const FoundLine& found)
{
    std::lock_guard guard(g_markedLock);
    for (int i = 0; i < kMarkedSlots; ++i) {
        if (g_markedFds[i] == 0) {
            g_foundLines[i] = found;
            std::atomic_signal_fence(std::memory_order_seq_cst);  // written before it is listed
            g_markedFds[i] = fd + 1;  // 0 is a free slot, so that the list needs no initialisation
            return;
        }
    }
}

constexpr int kModemLines = TIOCM_RTS | TIOCM_DTR;

FoundLine TakeFound(int fd)
{
    FoundLine found{};
    ::tcgetattr(fd, &found.settings);
    found.hasModemLines = ::ioctl(fd, TIOCMGET, &found.modemLines) == 0;
    return found;
}

// Puts back the settings and the modem lines a line had when it was opened. Async-signal-safe.
void PutBackFound(int fd, const FoundLine& found)
{
    ::tcsetattr(fd, TCSANOW, &found.settings);
    if (found.hasModemLines) {
        int on = found.modemLines & kModemLines;
        int off = ~found.modemLines & kModemLines;
        ::ioctl(fd, TIOCMBIS, &on);
        ::ioctl(fd, TIOCMBIC, &off);
    }
}
QString g_portsFolder = QStringLiteral("ConfigFile/ports");

bool EntryExists(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Without a link, COM numbers fall into blocks: the built-in ports first, then USB serial
// adapters, then USB modem-class (CDC ACM) adapters; all within the COM1..COM32 that the
// port scan tries.
QString DefaultDevice(int comNumber)
{
    struct Block
    {
        int firstCom;
        int lastCom;
        const char* prefix;
    };
    static const Block blocks[] = {
        {1, 4, "/dev/ttyS"},
        {5, 20, "/dev/ttyUSB"},
        {21, 32, "/dev/ttyACM"},
    };
    for (const Block& b : blocks) {
        if (comNumber >= b.firstCom && comNumber <= b.lastCom)
            return QString::fromLatin1(b.prefix) + QString::number(comNumber - b.firstCom);
    }
    return QString();
}

speed_t SpeedCode(int baudRate)
{
    switch (baudRate) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    default: return B0;
    }
}

bool CharacterSize(int dataBits, tcflag_t* size)
{
    switch (dataBits) {
    case 5: *size = CS5; return true;  // CS5 is 0
    case 6: *size = CS6; return true;
    case 7: *size = CS7; return true;
    case 8: *size = CS8; return true;
    default: return false;
    }
}

// The control flags for the settings; false when the line cannot carry them.
bool ControlFlags(const SerialSettings& settings, tcflag_t* flags)
{
    tcflag_t size = 0;
    if (!CharacterSize(settings.dataBits, &size))
        return false;
    tcflag_t f = size | CREAD | CLOCAL;
    switch (settings.parity) {
    case 'E': f |= PARENB; break;
    case 'O': f |= PARENB | PARODD; break;
    case 'M': f |= PARENB | PARODD | CMSPAR; break;
    case 'S': f |= PARENB | CMSPAR; break;
    default: break;  // none
    }
    // 0 and 1 both mean one stop bit; there is no 1.5 here.
    if (settings.stopBits == 2)
        f |= CSTOPB;
    else if (settings.stopBits != 0 && settings.stopBits != 1)
        return false;
    *flags = f;
    return true;
}

constexpr tcflag_t kCheckedControlFlags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

bool IsPseudoTerminalDevice(const struct stat& info)
{
    const unsigned major = ::major(info.st_rdev);
    return S_ISCHR(info.st_mode) && major >= 136 && major <= 143;  // Unix98 pty slaves
}

// A pseudo-terminal has no wire: its driver forces 8 bits without parity whatever is asked.
bool IsPseudoTerminal(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && IsPseudoTerminalDevice(info);
}

// A serial line of the tty class, judged from the system's device list without opening it: a
// terminal with hardware behind it (a built-in port, a USB adapter), not a console or the
// controlling terminal.
bool IsSerialHardware(const struct stat& info)
{
    if (!S_ISCHR(info.st_mode))
        return false;
    const QString node = QStringLiteral("/sys/dev/char/%1:%2").arg(::major(info.st_rdev)).arg(::minor(info.st_rdev));
    const QString subsystem = QFileInfo(node + QStringLiteral("/subsystem")).canonicalFilePath();
    return subsystem.endsWith(QLatin1String("/class/tty")) && QFileInfo::exists(node + QStringLiteral("/device"));
}

// The terminal a name reaches, judged without opening it: the name is opened O_PATH and the
// entry behind it judged by its status alone (a serial line; a pseudo-terminal only when
// whoever owns the name owns it too). pathFd is -1 for anything else.
struct JudgedTerminal
{
    int pathFd = -1;
    struct stat target
    {
    };
};

JudgedTerminal JudgeTerminal(const QString& path)
{
    JudgedTerminal judged;
    const QByteArray name = QFile::encodeName(path);
    struct stat link;
    if (::lstat(name.constData(), &link) != 0)
        return judged;
    const int pathFd = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (pathFd < 0)
        return judged;
    struct stat again;
    const bool same = ::fstat(pathFd, &judged.target) == 0 && ::lstat(name.constData(), &again) == 0 &&
                      again.st_dev == link.st_dev && again.st_ino == link.st_ino && again.st_uid == link.st_uid;
    const bool taken = same && (IsPseudoTerminalDevice(judged.target) ? judged.target.st_uid == link.st_uid
                                                                      : IsSerialHardware(judged.target));
    if (taken)
        judged.pathFd = pathFd;
    else
        ::close(pathFd);
    return judged;
}

// Opens a judged terminal read-write through its O_PATH descriptor, never by the name again, and
// lets the descriptor go. -1 when it does not open or is not that terminal.
int OpenJudged(JudgedTerminal& judged)
{
    if (judged.pathFd < 0)
        return -1;
    const QByteArray same = "/proc/self/fd/" + QByteArray::number(judged.pathFd);
    int fd = ::open(same.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ::close(judged.pathFd);
    judged.pathFd = -1;
    struct stat opened;
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_rdev != judged.target.st_rdev || !::isatty(fd))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

int OpenTerminal(const QString& path)
{
    JudgedTerminal judged = JudgeTerminal(path);
    return OpenJudged(judged);
}

bool LiveOtherProcess(pid_t pid)
{
    return pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The process a UUCP lock file names in its ten ASCII digits; 0 when it names none. The file is
// judged on its own descriptor: a link, a FIFO or a device in its place is not read.
pid_t LockFileProcess(const QByteArray& lockPath)
{
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat info;
    char bytes[64];
    ssize_t n = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < qint64(sizeof bytes))
        n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    ssize_t i = 0;
    while (i < n && bytes[i] == ' ')
        ++i;
    long long pid = 0;
    for (; i < n && bytes[i] >= '0' && bytes[i] <= '9' && pid <= 0x7fffffff; ++i)
        pid = pid * 10 + (bytes[i] - '0');
    return pid <= 0x7fffffff ? pid_t(pid) : 0;
}

// Whether a UUCP lock file for the device names a live process other than this one. Programs
// name the lock after the device's last name ("LCK..ttyUSB0", "LCK..3" for /dev/pts/3) or after
// its path under /dev with "_" for "/" ("LCK..pts_3").
bool LockedByLiveProcess(const QByteArray& devicePath)
{
    if (!devicePath.startsWith("/dev/"))
        return false;
    const QByteArray underDev = devicePath.mid(5);
    QByteArray names[2] = {underDev.mid(underDev.lastIndexOf('/') + 1), underDev};
    names[1].replace('/', '_');
    for (const QByteArray& name : names)
        if (!name.isEmpty() && LiveOtherProcess(LockFileProcess("/var/lock/LCK.." + name)))
            return true;
    return false;
}

// Whether another process that /proc lets us see has the device open. Each descriptor is
// looked at with stat, which opens nothing.
bool OpenInAnotherProcess(dev_t device)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return false;
    const QByteArray self = QByteArray::number(::getpid());
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(processes);
        if (!entry)
            break;
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || self == entry->d_name)
            continue;
        const QByteArray folder = QByteArray("/proc/") + entry->d_name + "/fd";
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            continue;  // gone, or not ours to see
        DIR* descriptors = ::fdopendir(folderFd);
        if (!descriptors) {
            ::close(folderFd);
            continue;
        }
        while (const dirent* fd = ::readdir(descriptors)) {
            struct stat info;
            if (fd->d_name[0] != '.' && ::fstatat(folderFd, fd->d_name, &info, 0) == 0 &&
                S_ISCHR(info.st_mode) && info.st_rdev == device) {
                found = true;
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

bool InUseElsewhere(const JudgedTerminal& judged)
{
    char target[256];
    const QByteArray same = "/proc/self/fd/" + QByteArray::number(judged.pathFd);
    const ssize_t n = ::readlink(same.constData(), target, sizeof target - 1);
    return (n > 0 && LockedByLiveProcess(QByteArray(target, int(n)))) || OpenInAnotherProcess(judged.target.st_rdev);
}

// Sets tio at speed on the line and says whether it took the speed and the framing flags asked
// (control).
bool ApplyAndCheck(int fd, termios tio, tcflag_t control, speed_t speed)
{
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return false;
    const bool pty = IsPseudoTerminal(fd);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        // Some kernels refuse, once a pseudo-terminal has dropped them, character size and
        // parity asked again at an unchanged speed: ask for what it carries instead.
        if (errno != EINVAL || !pty)
            return false;
        tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB)) | CS8;
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            return false;
    }
    // tcsetattr succeeds when any part took; a UART without mark/space parity drops CMSPAR.
    termios applied;
    if (::tcgetattr(fd, &applied) != 0)
        return false;
    const tcflag_t checked = pty ? kCheckedControlFlags & ~(CSIZE | PARENB) : kCheckedControlFlags;
    return (applied.c_cflag & checked) == (control & checked) && ::cfgetospeed(&applied) == speed;
}

bool Configure(int fd, const SerialSettings& settings)
{
    const speed_t speed = SpeedCode(settings.baudRate);
    tcflag_t control = 0;
    if (speed == B0 || !ControlFlags(settings, &control))
        return false;
    termios tio;
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cflag &= ~(kCheckedControlFlags | CRTSCTS | HUPCL);
    tio.c_cflag |= control;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ApplyAndCheck(fd, tio, control, speed);
}

// A probe's try of the settings: only the speed and the framing flags of c_cflag change, from
// what the line had (found); whether the line took them.
bool TryFraming(int fd, const SerialSettings& settings, const termios& found)
{
    const speed_t speed = SpeedCode(settings.baudRate);
    tcflag_t control = 0;
    if (speed == B0 || !ControlFlags(settings, &control))
        return false;
    termios tio = found;
    tio.c_cflag = (tio.c_cflag & ~kCheckedControlFlags) | (control & kCheckedControlFlags);
    return ApplyAndCheck(fd, tio, control, speed);
}

// Puts back what TryFraming set, over whatever the line has now: another holder's change of
// any other setting in the meantime stays.
void PutBackFraming(int fd, const termios& found)
{
    termios now;
    if (::tcgetattr(fd, &now) != 0)
        return;
    now.c_cflag = (now.c_cflag & ~kCheckedControlFlags) | (found.c_cflag & kCheckedControlFlags);
    ::cfsetispeed(&now, ::cfgetispeed(&found));
    ::cfsetospeed(&now, ::cfgetospeed(&found));
    ::tcsetattr(fd, TCSANOW, &now);
}

void SetModemLines(int fd)
{
    // RTS on, DTR off. Not every tty has modem lines (a pseudo-terminal has none).
    int rts = TIOCM_RTS;
    int dtr = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &rts);
    ::ioctl(fd, TIOCMBIC, &dtr);
}

void DrainWake(int wakeFd)
{
    std::uint64_t count;
    while (wakeFd >= 0 && ::read(wakeFd, &count, sizeof count) > 0) {
    }
}

}  // namespace

void SetSerialPortsFolder(const QString& folder)
{
    std::lock_guard guard(g_folderLock);
    g_portsFolder = folder;
}

QString SerialPortsFolder()
{
    std::lock_guard guard(g_folderLock);
    return g_portsFolder;
}

QString ComPortDevicePath(int comNumber)
{
    if (comNumber < 1)
        return QString();
    const QString link = QDir(SerialPortsFolder()).filePath(QStringLiteral("com%1").arg(comNumber));
    if (EntryExists(link))
        return QFileInfo(link).absoluteFilePath();
    const QString device = DefaultDevice(comNumber);
    return !device.isEmpty() && EntryExists(device) ? device : QString();
}

void ClearExclusiveMarksNow()
{
    for (int i = 0; i < kMarkedSlots; ++i) {
        if (const int fd = g_markedFds[i] - 1; fd >= 0) {
            PutBackFound(fd, g_foundLines[i]);
            ::ioctl(fd, TIOCNXCL);
        }
    }
}

SerialDevice::PortState SerialDevice::Probe(int comNumber, const SerialSettings& settings)
{
    const QString path = ComPortDevicePath(comNumber);
    if (path.isEmpty())
        return PortState::Absent;
    JudgedTerminal judged = JudgeTerminal(path);
    if (judged.pathFd < 0)
        return PortState::Absent;
    if (InUseElsewhere(judged)) {
        ::close(judged.pathFd);
        return PortState::InUse;
    }
    const int fd = OpenJudged(judged);
    if (fd < 0)
        return PortState::Absent;
    // A line this program holds is not listed; the advisory lock is let go with the descriptor.
    int exclusive = 0;
    const bool busy = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    bool usable = false;
    termios found;
    if (!busy && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::tcgetattr(fd, &found) == 0) {
        usable = TryFraming(fd, settings, found);
        PutBackFraming(fd, found);
    }
    ::close(fd);
    return usable ? PortState::Opens : PortState::Absent;
}

SerialDevice::SerialDevice()
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

SerialDevice::~SerialDevice()
{
    Close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool SerialDevice::Open(int comNumber, const SerialSettings& settings)
{
    Close();
    const QString path = ComPortDevicePath(comNumber);
    if (path.isEmpty())
        return false;
    const int fd = OpenTerminal(path);
    if (fd < 0)
        return false;  // missing, not a line we may take, or held exclusively by someone else
    // TIOCEXCL does not stop a privileged process, so also refuse a line already marked
    // exclusive, and take an advisory lock that other holders (and we) respect.
    int exclusive = 0;
    const bool busy = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    if (busy || !::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Listed before it is marked: an end on a signal clears every mark it may find, and puts
    // back what the line had.
    const FoundLine found = TakeFound(fd);
    Marked(fd, found);
    if (::ioctl(fd, TIOCEXCL) != 0) {
        Unmarked(fd);
        ::close(fd);
        return false;
    }
    if (!Configure(fd, settings)) {
        PutBackFound(fd, found);
        ::ioctl(fd, TIOCNXCL);
        Unmarked(fd);
        ::close(fd);
        return false;
    }
    SetModemLines(fd);
    ::tcflush(fd, TCIOFLUSH);
    DrainWake(m_wakeFd);
    m_fd = fd;
    return true;
}

void SerialDevice::Close()
{
    if (m_fd < 0)
        return;
    // The line gets back the settings and modem lines it had. The exclusive mark outlives our
    // descriptor when another one (a simulator's) keeps the line open; clear it so that the
    // line can be opened again.
    {
        std::lock_guard guard(g_markedLock);
        for (int i = 0; i < kMarkedSlots; ++i)
            if (g_markedFds[i] == m_fd + 1)
                PutBackFound(m_fd, g_foundLines[i]);
    }
    ::ioctl(m_fd, TIOCNXCL);
    Unmarked(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

long SerialDevice::Write(const std::uint8_t* data, std::size_t size)
{
    if (m_fd < 0)
        return -1;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        // Output queue full: give the line a second to take more.
        pollfd p{m_fd, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            break;
    }
    return written > 0 || size == 0 ? static_cast<long>(written) : -1;
}

long SerialDevice::Read(std::uint8_t* data, std::size_t size, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    if (size == 0)
        return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(p, m_wakeFd >= 0 ? 2 : 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (m_wakeFd >= 0 && (p[1].revents & POLLIN)) {
            DrainWake(m_wakeFd);
            return 0;
        }
        if (ready == 0)
            return 0;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(m_fd, data, size);
            if (n > 0)
                return static_cast<long>(n);
            if (n == 0)
                return -1;  // hang-up
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return -1;
        }
        if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
    }
}

void SerialDevice::Interrupt()
{
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

int SerialDevice::BytesWaiting() const
{
    int count = 0;
    return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &count) == 0 ? count : 0;
}

bool SerialDevice::Purge()
{
    return m_fd >= 0 && ::tcflush(m_fd, TCIOFLUSH) == 0;
}
