#include "app/WorkFolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read-only, never through a link, never waiting on a FIFO, never making a terminal ours.
int OpenExisting(const QByteArray& path, int more = 0)
{
    int fd;
    do
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | more, 0644);
    while (fd < 0 && errno == EINTR);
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

}  // namespace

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
        !SameFile(held, there) || !PlainWithOneName(held))
        return false;
    // The lock run.sh took is this descriptor's; taking it again keeps it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_Fd = fd;
    if (held.st_uid == ::geteuid())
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
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (error != EWOULDBLOCK) {
            m_Refusal = QStringLiteral("the lock on %1 cannot be taken (%2); the program does not run in a "
                                       "folder it cannot lock: start it in another folder")
                            .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        // The holder's note is believed only in a file the running user or root wrote: another
        // user's lock file holds whatever they put there.
        const QString pid = QString::fromLatin1(text, n > 0 ? int(n) : 0).trimmed();
        bool number = false;
        pid.toLongLong(&number);
        number = number && (info.st_uid == ::geteuid() || info.st_uid == 0);
        m_Refusal = QStringLiteral("another Tessarin%1 runs in the working folder %2; close it first, or start "
                                   "this one in another folder")
                        .arg(number ? QStringLiteral(" (process %1)").arg(pid) : QString(),
                             QDir::toNativeSeparators(QDir(folder).absolutePath()));
        return false;
    }
    m_Fd = fd;
    if (info.st_uid == ::geteuid())
        WriteHolder(native, info);
    return true;
}
