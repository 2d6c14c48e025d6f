#pragma once
// A pseudo-terminal in the state a person's shell leaves it, to show that the program leaves
// such a terminal as it found it.
#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <termios.h>
#include <unistd.h>

// A terminal in the state a person's shell leaves it: canonical input, echo, signals, output
// processing, hang-up on the last close; the test keeps a descriptor of its own on it.
class CookedTerminal
{
public:
    explicit CookedTerminal(PseudoTerminal& line)
        : m_line(line), m_fd(::open(QFile::encodeName(line.SlavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        termios tio;
        if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0)
            return;
        tio.c_iflag |= ICRNL | IXON;
        tio.c_oflag |= OPOST | ONLCR;
        tio.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
        tio.c_cflag |= HUPCL;
        tio.c_cc[VMIN] = 1;
        ::cfsetspeed(&tio, B38400);
        m_ok = ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }
    CookedTerminal(const CookedTerminal&) = delete;
    CookedTerminal& operator=(const CookedTerminal&) = delete;
    ~CookedTerminal()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_ok; }
    termios Settings() const
    {
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        return tio;
    }
    // A line typed on it that nobody has read yet (its echo drained).
    bool TypeAhead(const QByteArray& line)
    {
        if (!m_line.Write(line) || !m_line.WaitForSlaveInput(line.size(), 10000))
            return false;
        m_line.Drain();
        return true;
    }
    QByteArray Waiting() const
    {
        char bytes[256];
        const ssize_t n = ::read(m_fd, bytes, sizeof bytes);
        return n > 0 ? QByteArray(bytes, int(n)) : QByteArray();
    }

private:
    PseudoTerminal& m_line;
    int m_fd;
    bool m_ok = false;
};

inline testing::AssertionResult SameSettings(const termios& a, const termios& b)
{
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return testing::AssertionFailure() << std::hex << "flags " << a.c_iflag << ' ' << a.c_oflag << ' ' << a.c_cflag
                                           << ' ' << a.c_lflag << " became " << b.c_iflag << ' ' << b.c_oflag << ' '
                                           << b.c_cflag << ' ' << b.c_lflag;
    if (!std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)))
        return testing::AssertionFailure() << "control characters changed";
    if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b))
        return testing::AssertionFailure() << "speed changed";
    return testing::AssertionSuccess();
}

