#include "devsim/Pty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {
// Where the system's pseudo-terminals are, as ptsname names them.
constexpr char kPtyFolder[] = "/dev/pts/";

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
}  // namespace

PtyLink::PtyLink(const QString& portsFolder, int comNumber)
{
    QDir().mkpath(portsFolder);
    const QString linkPath = QDir(portsFolder).absoluteFilePath(QStringLiteral("com%1").arg(comNumber));
    const QByteArray link = QFile::encodeName(linkPath);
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
    // Only the leftover seen above goes: a link put in its place meanwhile stays, and the
    // symlink below then refuses.
    if (!leftover.isEmpty() && LinkText(link) == leftover)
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
    m_linkPath = linkPath;
    m_replaced = QString::fromLocal8Bit(leftover);
}

PtyLink::~PtyLink()
{
    Close();
    RemoveLink();
}

void PtyLink::RemoveLink()
{
    // Only while the link is still ours: someone may have put theirs in its place.
    if (m_linkPath.isEmpty())
        return;
    const QByteArray link = QFile::encodeName(m_linkPath);
    if (LinkText(link) == QFile::encodeName(m_slavePath))
        ::unlink(link.constData());
    m_linkPath.clear();
}

PtyLink::Mark PtyLink::CheckExclusiveMark()
{
    std::lock_guard guard(m_lock);
    int marked = 0;
    if (m_slave < 0 || ::ioctl(m_slave, TIOCGEXCL, &marked) != 0 || marked == 0)
        return Mark::None;
    // The program holds the lock for as long as it has the line open; a mark without a holder
    // stays only because its holder was killed. The lock is held here just long enough to clear
    // it (nobody could open the marked line meanwhile anyway).
    if (::flock(m_slave, LOCK_EX | LOCK_NB) != 0)
        return Mark::Held;
    ::ioctl(m_slave, TIOCNXCL);
    ::flock(m_slave, LOCK_UN);
    return Mark::Cleared;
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
