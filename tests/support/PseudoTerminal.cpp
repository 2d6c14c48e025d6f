/*
 * Opens a pseudo-terminal pair and moves bytes through its master end, while a slave descriptor
 * held here keeps the line up and lets the input queue and settings be examined. The master is
 * non-blocking, so the timed calls wait in poll and the draining ones stop as soon as a read finds
 * nothing. A descriptor of -1 means closed, which the calls and the destructor rely on after a
 * failed open or a Hangup.
 */
#include "support/PseudoTerminal.h"

#include "platform/SerialDevice.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0)
        return;
    char name[128];
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        // Makes IsOpen() report the failure and keeps the destructor from closing the descriptor a
        // second time.
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio;
    // Raw mode turns off echo, line buffering and newline translation, so bytes cross the pair
    // unchanged and input is readable without waiting for a line end.
    if (m_slave >= 0 && ::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::LinkAsCom(int comNumber, const QString& portsFolder)
{
    if (!IsOpen())
        return false;
    const QDir folder(portsFolder.isEmpty() ? SerialPortsFolder() : portsFolder);
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        return false;
    const QString link = folder.absoluteFilePath(QStringLiteral("com%1").arg(comNumber));
    // symlink fails when the name exists, so an old entry has to go first.
    const QByteArray linkName = QFile::encodeName(link);
    ::unlink(linkName.constData());
    if (::symlink(QFile::encodeName(m_slavePath).constData(), linkName.constData()) != 0)
        return false;
    // Linking again under another number drops the earlier link: com3 goes once com4 stands. With
    // the same name the path is already the new link and must stay.
    if (!m_link.isEmpty() && m_link != link)
        QFile::remove(m_link);
    m_link = link;
    return true;
}

bool PseudoTerminal::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // The slave's input queue is full, so wait for the reader to make room. The 5 seconds
        // apply to each wait, not to the whole write.
        pollfd p{m_master, POLLOUT, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
    }
    return true;
}

QByteArray PseudoTerminal::Read(int count, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QByteArray got;
    while (got.size() < count && m_master >= 0) {
        // Worked out anew each round, so interruptions and partial reads do not stretch the total
        // beyond timeoutMs.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_master, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            break;
        char buffer[256];
        // Never takes more than is still wanted, leaving later bytes for the next call: for a
        // count of 300 the reads ask for at most 256, then 44 if the first was full.
        const ssize_t n = ::read(m_master, buffer,
                                 std::min<size_t>(sizeof buffer, static_cast<size_t>(count - got.size())));
        if (n > 0)
            got.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

QByteArray PseudoTerminal::ReadSome(int timeoutMs)
{
    // Only this first byte is waited for; the loop below takes what is already queued and ends
    // when the non-blocking read has no more.
    QByteArray got = Read(1, timeoutMs);
    if (got.isEmpty())
        return got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

bool PseudoTerminal::WaitForSlaveInput(int count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // FIONREAD counts the waiting bytes without consuming them, so the program still gets
        // them. The check comes before the deadline test, so a timeout of 0 still looks once.
        int pending = 0;
        if (m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &pending) == 0 && pending >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(1000);
    }
}

void PseudoTerminal::Drain()
{
    char buffer[4096];
    while (m_master >= 0 && ::read(m_master, buffer, sizeof buffer) > 0) {
    }
}

termios PseudoTerminal::SlaveSettings() const
{
    termios tio{};
    ::tcgetattr(m_master, &tio);  // on Linux the master reports the slave's settings
    return tio;
}

bool PseudoTerminal::KeepsCharacterFraming() const
{
    termios saved;
    if (m_slave < 0 || ::tcgetattr(m_slave, &saved) != 0)
        return false;
    termios probe = saved;
    probe.c_cflag = (probe.c_cflag & ~CSIZE) | CS7 | PARENB;
    termios seen{};
    // tcsetattr reports success even if only part of the request took effect, so the settings are
    // read back and compared. The saved ones are restored afterwards either way.
    const bool kept = ::tcsetattr(m_slave, TCSANOW, &probe) == 0 &&
                      ::tcgetattr(m_slave, &seen) == 0 &&
                      (seen.c_cflag & (CSIZE | PARENB)) == (CS7 | PARENB);
    ::tcsetattr(m_slave, TCSANOW, &saved);
    return kept;
}

void PseudoTerminal::Hangup()
{
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    // Closing the master is what ends the line for a program that still has the slave open. The
    // link stays until destruction.
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
