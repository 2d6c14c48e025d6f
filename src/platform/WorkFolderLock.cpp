#include "platform/WorkFolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Read-only, never through a link, never waiting on a FIFO, never making a terminal ours. Made
// readable by its owner only: a user who can open a lock file can hold its lock. An existing
// name is looked at first and opened only when it holds a plain file, through that very entry:
// a FIFO or a device swapped in is never opened.
int OpenExisting(const QByteArray& path, int more = 0)
{
    int fd;
    if (more != 0) {
        do
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | more, 0600);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    const int entry = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0)
        return -1;
    struct stat info{};
    if (::fstat(entry, &info) == 0 && S_ISLNK(info.st_mode)) {
        ::close(entry);
        errno = ELOOP;
        return -1;
    }
    // Anything else but a plain file stays a descriptor of the entry alone, for its refusal.
    if (!S_ISREG(info.st_mode))
        return entry;
    const QByteArray reopen = "/proc/self/fd/" + QByteArray::number(entry);
    do
        fd = ::open(reopen.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    const int error = errno;
    ::close(entry);
    errno = error;
    return fd;
}

// A lock file is a plain file with no other name: a hard link there would be someone else's
// file under the lock's name.
bool PlainWithOneName(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The holder's process number, for the next start's message: at offset 0, then cut to its
// length, through a descriptor of this very file opened for it.
void WriteHolder(const QByteArray& path, const struct stat& locked)
{
    int fd;
    do
        fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat info{};
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::fstat(fd, &info) == 0 && SameFile(info, locked) && PlainWithOneName(info) &&
        ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == ssize_t(pid.size()) &&
        ::ftruncate(fd, off_t(pid.size())) != 0) {
        // The number is written; an older, longer note's tail may stay after its line.
    }
    ::close(fd);
}

// A process of this very program that has the locked file open, found through /proc: the
// holder's note in the file is whatever its writer put there, and a process of another program
// (or one this user may not look into) is not named.
qint64 HolderOf(const struct stat& locked)
{
    struct stat self{};
    if (::stat("/proc/self/exe", &self) != 0)
        return 0;
    const qint64 me = ::getpid();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : processes) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == me)
            continue;
        const QByteArray base = "/proc/" + entry.toLatin1();
        struct stat exe{};
        if (::stat((base + "/exe").constData(), &exe) != 0 || !SameFile(exe, self))
            continue;
        const QStringList fds = QDir(QString::fromLatin1(base + "/fd")).entryList(QDir::Files | QDir::System);
        for (const QString& fd : fds) {
            struct stat open{};
            if (::stat((base + "/fd/" + fd.toLatin1()).constData(), &open) == 0 && SameFile(open, locked))
                return pid;
        }
    }
    return 0;
}

std::function<void()> g_BeforeLock;

}  // namespace

std::function<void()> WorkFolderLock::SetBeforeLockHook(std::function<void()> hook)
{
    return std::exchange(g_BeforeLock, std::move(hook));
}

int WorkFolderLock::Release()
{
    return std::exchange(m_Fd, -1);
}

bool WorkFolderLock::Keep(const QString& folder)
{
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(kFileName));
    if (TakeInherited(QFile::encodeName(path)))
        return true;
    m_Refusal = QStringLiteral("the lock of the working folder %1 is not held here (TESSARIN_LOCK_FD names no "
                               "descriptor of its lock file %2)")
                    .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), QDir::toNativeSeparators(path));
    return false;
}

WorkFolderLock::~WorkFolderLock()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool WorkFolderLock::TakeInherited(const QByteArray& path)
{
    const QByteArray named = qgetenv("TESSARIN_LOCK_FD");
    ::unsetenv("TESSARIN_LOCK_FD");
    bool ok = false;
    const int fd = named.toInt(&ok);
    struct stat held{}, there{};
    // Only the lock file of this very folder, the plain file under its name: an fd that names
    // anything else is left alone.
    if (!ok || fd < 0 || ::fstat(fd, &held) != 0 || ::lstat(path.constData(), &there) != 0 ||
        !SameFile(held, there) || !PlainWithOneName(held) || held.st_uid != ::geteuid())
        return false;
    // The lock run.sh took is this descriptor's; taking it again keeps it. The name must
    // still lead to the file then.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lstat(path.constData(), &there) != 0 || !SameFile(held, there))
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if ((held.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    m_Fd = fd;
    WriteHolder(path, held);
    return true;
}

bool WorkFolderLock::Take(const QString& folder)
{
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(kFileName));
    const QByteArray native = QFile::encodeName(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (TakeInherited(native))
        return true;
    // A lock taken on a file whose name was removed or replaced meanwhile locks nothing anyone
    // else finds: the name must still lead to the locked file, else it is tried again.
    for (int round = 0; round < 8; ++round) {
        int fd = OpenExisting(native);
        // Made only where nothing is; a name taken meanwhile is opened as it is found.
        for (int attempt = 0; fd < 0 && errno == ENOENT && attempt < 8; ++attempt) {
            fd = OpenExisting(native, O_CREAT | O_EXCL);
            if (fd < 0 && errno == EEXIST)
                fd = OpenExisting(native);
        }
        if (fd < 0) {
            const int error = errno;
            m_Refusal = error == ELOOP
                            ? QStringLiteral("the lock file %1 is a link; the lock is taken only on a plain file of "
                                             "that name: remove the link, or start in another folder")
                                  .arg(shown)
                            : QStringLiteral("the lock file %1 cannot be opened or made (%2); the program does not run "
                                             "in a folder it cannot lock: start it in another folder")
                                  .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        struct stat info{};
        if (::fstat(fd, &info) != 0 || !PlainWithOneName(info)) {
            ::close(fd);
            m_Refusal = QStringLiteral("the lock file %1 is not a plain file with one name (a folder, a device, a "
                                       "FIFO or a file with other hard links is there); remove it, or start in "
                                       "another folder")
                            .arg(shown);
            return false;
        }
        // Whoever can open the lock file can hold its lock and keep this program out: another
        // user's is refused, the running user's own is made readable by that user only.
        if (info.st_uid != ::geteuid()) {
            ::close(fd);
            m_Refusal = QStringLiteral("the lock file %1 belongs to another user (%2), who can hold its lock; "
                                       "remove it, or start in another folder")
                            .arg(shown)
                            .arg(info.st_uid);
            return false;
        }
        if ((info.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
        if (g_BeforeLock)
            g_BeforeLock();
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK) {
                m_Refusal = QStringLiteral("the lock on %1 cannot be taken (%2); the program does not run in a "
                                           "folder it cannot lock: start it in another folder")
                                .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
                return false;
            }
            const QString where = QDir::toNativeSeparators(QDir(folder).absolutePath());
            if (const qint64 holder = HolderOf(info)) {
                m_Refusal = QStringLiteral("another Tessarin (process %1) runs in the working folder %2; close it "
                                           "first, or start this one in another folder")
                                .arg(holder)
                                .arg(where);
            } else {
                m_Refusal = QStringLiteral("another Tessarin runs in the working folder %1, or a process this "
                                           "program cannot name holds the lock file %2; close it first, or start "
                                           "this one in another folder")
                                .arg(where, shown);
            }
            return false;
        }
        struct stat there{};
        if (::lstat(native.constData(), &there) != 0 || !SameFile(there, info) || !PlainWithOneName(there)) {
            ::close(fd);
            continue;
        }
        m_Fd = fd;
        WriteHolder(native, info);
        return true;
    }
    m_Refusal = QStringLiteral("the lock file %1 kept being removed or replaced while it was taken; the "
                               "program does not run in a folder it cannot lock: start it in another folder")
                    .arg(shown);
    return false;
}
