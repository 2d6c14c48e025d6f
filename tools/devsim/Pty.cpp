#include "devsim/Pty.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {
[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}
}  // namespace

PtyLink::PtyLink(const QString& portsFolder, int comNumber)
{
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
    QDir().mkpath(portsFolder);
    m_linkPath = QDir(portsFolder).absoluteFilePath(QStringLiteral("com%1").arg(comNumber));
    QFile::remove(m_linkPath);
    if (::symlink(name, QFile::encodeName(m_linkPath).constData()) != 0) {
        const int saved = errno;
        Close();
        errno = saved;
        Fail("symlink");
    }
}

PtyLink::~PtyLink()
{
    Close();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

void PtyLink::Close()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

}  // namespace devsim
