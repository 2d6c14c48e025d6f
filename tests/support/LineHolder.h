#pragma once
// Another process that holds a terminal open at a speed of its own until it is let go, as a
// program working on a line (a shell, a logger, a simulator run apart) does.
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

class LineHolder
{
public:
    LineHolder(const QString& path, speed_t speed)
    {
        int release[2];
        int ready[2];
        if (::pipe2(release, O_CLOEXEC) != 0)
            return;
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            ::close(release[0]);
            ::close(release[1]);
            return;
        }
        const QByteArray name = QFile::encodeName(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls here: the test's other threads are gone in the child.
            ::close(release[1]);
            ::close(ready[0]);
            // The test's own lines (a simulator's side of its terminal) must not look held by
            // this process too: keep only the two pipe ends.
            const unsigned low = static_cast<unsigned>(std::min(release[0], ready[1]));
            const unsigned high = static_cast<unsigned>(std::max(release[0], ready[1]));
            ::close_range(3, low - 1, 0);
            ::close_range(low + 1, high - 1, 0);
            ::close_range(high + 1, ~0U, 0);
            const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            termios tio;
            const bool held = fd >= 0 && ::tcgetattr(fd, &tio) == 0 && ::cfsetispeed(&tio, speed) == 0 &&
                              ::cfsetospeed(&tio, speed) == 0 && ::tcsetattr(fd, TCSANOW, &tio) == 0;
            if (!held || ::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            char byte;
            while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(release[0]);
        ::close(ready[1]);
        m_release = release[1];
        char said = 0;
        ssize_t n;
        while ((n = ::read(ready[0], &said, 1)) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        m_holding = m_pid > 0 && n == 1 && said == 'r';
    }
    ~LineHolder() { Release(); }
    LineHolder(const LineHolder&) = delete;
    LineHolder& operator=(const LineHolder&) = delete;

    bool IsHolding() const { return m_holding; }
    // Closes the line in the other process and waits for it to end.
    void Release()
    {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
        }
        if (m_pid > 0) {
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};
