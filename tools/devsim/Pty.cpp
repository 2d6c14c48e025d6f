#include "devsim/Pty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace devsim {

namespace {
// Where the system's pseudo-terminals are, as ptsname names them.
constexpr char kPtyFolder[] = "/dev/pts/";
// How long a simulator waits for another to finish with the ports folder: the lock is held for
// a look, an open and a link.
constexpr auto kFolderLockBound = std::chrono::seconds(5);

std::mutex g_hookMutex;
PtyStepHook g_hook;

void Step(PtyStep step, const QString& linkPath)
{
    PtyStepHook hook;
    {
        std::lock_guard guard(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        hook(step, linkPath);
}

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// What a symbolic link names, as written in it.
QByteArray LinkText(const QByteArray& link)
{
    char target[4096];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

long long ChangeTime(const struct stat& info)
{
    return static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
}

bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && ChangeTime(a) == ChangeTime(b);
}

// The ports folder's advisory lock, held while it lives: simulators look at a name and replace
// it one at a time. A folder locked past the bound is an error (bounded), or, for a removal
// that must not throw, goes unlocked (Held() false).
class FolderLock
{
public:
    FolderLock(const QByteArray& folder, const QString& linkPath, bool mayThrow)
        : m_fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0) {
            if (mayThrow)
                Fail("ports folder");
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kFolderLockBound;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                const int saved = errno;
                ::close(m_fd);
                m_fd = -1;
                if (!mayThrow)
                    return;
                if (saved != EWOULDBLOCK) {
                    errno = saved;
                    Fail("ports folder lock");
                }
                throw std::runtime_error(
                    (QStringLiteral("another simulator has held the lock of %1 for 5 s; try again")
                         .arg(QFile::decodeName(folder)))
                        .toLocal8Bit()
                        .toStdString());
            }
            Step(PtyStep::LockBusy, linkPath);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // and so unlocked
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};
}  // namespace

PtyStepHook SetPtyStepHook(PtyStepHook hook)
{
    std::lock_guard guard(g_hookMutex);
    PtyStepHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

PtyLink::PtyLink(const QString& portsFolder, int comNumber)
{
    QDir().mkpath(portsFolder);
    const QString linkPath = QDir(portsFolder).absoluteFilePath(QStringLiteral("com%1").arg(comNumber));
    const QByteArray link = QFile::encodeName(linkPath);
    const FolderLock folderLock(QFile::encodeName(QDir(portsFolder).absolutePath()), linkPath, true);
    // A name already there is someone's: a technician's link to an adapter (dangling while it is
    // unplugged), another simulator. Only a simulator's leftover, a link to a pseudo-terminal
    // that is gone, is taken over. It is recognised before the new pseudo-terminal is opened,
    // which may well get the leftover's number.
    QByteArray leftover;
    struct stat there{};
    if (::lstat(link.constData(), &there) == 0) {
        const bool isLink = S_ISLNK(there.st_mode);
        const QString shown = isLink ? QString::fromLocal8Bit(LinkText(link)) : QStringLiteral("(not a link)");
        const bool dangling = isLink && !QFileInfo::exists(linkPath);
        if (!dangling || !shown.startsWith(QLatin1String(kPtyFolder))) {
            const QString why = dangling ? QStringLiteral("%1 is a link to %2, which is missing (an unplugged adapter?), "
                                                          "and is not this simulator's")
                                         : QStringLiteral("%1 already exists (-> %2) and is not this simulator's");
            throw LinkTaken((why + QStringLiteral("; remove it with \"rm %1\" if it is no longer needed, or "
                                                  "choose another --com"))
                                .arg(linkPath, shown)
                                .toLocal8Bit()
                                .toStdString());
        }
        leftover = LinkText(link);
    }
    Step(PtyStep::Looked, linkPath);

    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        Fail("posix_openpt");
    char name[128] = {};
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        Fail("pseudo-terminal set-up");
    }
    m_slavePath = QString::fromLocal8Bit(name);
    termios tio{};
    if (tcgetattr(m_master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_master, TCSANOW, &tio);
    }
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave >= 0 && tcgetattr(m_slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slave, TCSANOW, &tio);
    }
    // Only the leftover seen above goes, known by its inode, not by its text: a link put in its
    // place meanwhile (by anyone not taking the lock) may well name the same, reused number.
    // The symlink below then refuses.
    struct stat now{};
    if (!leftover.isEmpty() && ::lstat(link.constData(), &now) == 0 && SameEntry(now, there))
        ::unlink(link.constData());
    // symlink() creates or fails: a link made meanwhile by another simulator is never replaced.
    if (::symlink(name, link.constData()) != 0) {
        const int saved = errno;
        Close();
        if (saved == EEXIST)
            throw LinkTaken(QStringLiteral("%1 was just made by someone else; choose another --com")
                                .arg(linkPath)
                                .toLocal8Bit()
                                .toStdString());
        errno = saved;
        Fail("symlink");
    }
    struct stat made{};
    if (::lstat(link.constData(), &made) == 0) {
        m_linkDevice = made.st_dev;
        m_linkInode = made.st_ino;
        m_linkChanged = ChangeTime(made);
    }
    m_linkPath = linkPath;
    m_replaced = QString::fromLocal8Bit(leftover);
    Step(PtyStep::Linked, linkPath);
}

PtyLink::~PtyLink()
{
    // The link goes first, while the line is still live: nobody takes a live line's link.
    RemoveLink();
    Close();
}

void PtyLink::RemoveLink()
{
    // Only while the link is still the one made here: someone may have put theirs in its place.
    if (m_linkPath.isEmpty())
        return;
    const QByteArray link = QFile::encodeName(m_linkPath);
    const FolderLock folderLock(QFile::encodeName(QFileInfo(m_linkPath).absolutePath()), m_linkPath, false);
    struct stat now{};
    if (::lstat(link.constData(), &now) == 0 && S_ISLNK(now.st_mode) && now.st_dev == m_linkDevice &&
        now.st_ino == m_linkInode && ChangeTime(now) == m_linkChanged)
        ::unlink(link.constData());
    m_linkPath.clear();
}

PtyLink::Mark PtyLink::CheckExclusiveMark()
{
    std::lock_guard guard(m_lock);
    int marked = 0;
    if (m_slave < 0 || ::ioctl(m_slave, TIOCGEXCL, &marked) != 0 || marked == 0)
        return Mark::None;
    // The program holds the lock for as long as it has the line open.
    if (::flock(m_slave, LOCK_EX | LOCK_NB) != 0)
        return Mark::Held;
    // Marked, and nobody holds the lock: a program killed while connected, or one that marks
    // the line without locking it. Only the line's hang-up tells them apart, and the master sees
    // it only once this side lets go too: the mark is cleared (so that this side can open the
    // line again), this side's descriptor dropped, and the hang-up looked for.
    ::ioctl(m_slave, TIOCNXCL);
    ::close(m_slave);  // the lock with it
    pollfd master{m_master, 0, 0};
    const bool nobody = ::poll(&master, 1, 0) == 1 && (master.revents & POLLHUP);
    m_slave = ::open(QFile::encodeName(m_slavePath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (nobody)
        return Mark::Cleared;
    // Someone still has it open: the mark is theirs again.
    if (m_slave >= 0)
        ::ioctl(m_slave, TIOCEXCL);
    return Mark::HeldWithoutLock;
}

void PtyLink::Close()
{
    std::lock_guard guard(m_lock);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

}  // namespace devsim
