#include "app/WorkFolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

WorkFolderLock::~WorkFolderLock()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool WorkFolderLock::TakeInherited(const QString& path)
{
    const QByteArray named = qgetenv("TESSARIN_LOCK_FD");
    ::unsetenv("TESSARIN_LOCK_FD");
    bool ok = false;
    const int fd = named.toInt(&ok);
    struct stat held{}, there{};
    // Only the lock file of this very folder: an fd that names anything else is left alone.
    if (!ok || fd < 0 || ::fstat(fd, &held) != 0 || ::stat(QFile::encodeName(path).constData(), &there) != 0 ||
        held.st_dev != there.st_dev || held.st_ino != there.st_ino)
        return false;
    // The lock run.sh took is this descriptor's; taking it again keeps it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_Fd = fd;
    return true;
}

bool WorkFolderLock::Take(const QString& folder)
{
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(kFileName));
    if (TakeInherited(path))
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return true;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (!held)
            return true;
        const QString pid = QString::fromLatin1(text, n > 0 ? int(n) : 0).trimmed();
        m_Refusal = QStringLiteral("another Tessarin%1 runs in the working folder %2; close it first, or start "
                                   "this one in another folder")
                        .arg(pid.isEmpty() ? QString() : QStringLiteral(" (process %1)").arg(pid),
                             QDir::toNativeSeparators(QDir(folder).absolutePath()));
        return false;
    }
    // Who holds it, for the next start's message.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
        // The lock holds without its note.
    }
    m_Fd = fd;
    return true;
}
