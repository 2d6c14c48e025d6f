#include "platform/SerialDevice.h"

#include "support/PseudoTerminal.h"
#include "support/TempInstallation.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class SerialDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.IsValid());
        ASSERT_TRUE(m_line.IsOpen());
        ASSERT_TRUE(m_line.LinkAsCom(3));
    }

    TempInstallation m_install;
    PseudoTerminal m_line;
};

TEST_F(SerialDeviceTest, ResolvesComNumbersThroughThePortsFolder)
{
    EXPECT_EQ(QFileInfo(ComPortDevicePath(3)).canonicalFilePath(),
              QFileInfo(m_line.SlavePath()).canonicalFilePath());
    // A link wins over the default mapping, and counts even when its tty is gone.
    ASSERT_EQ(::symlink("/dev/no-such-tty", "ConfigFile/ports/com1"), 0);
    EXPECT_EQ(ComPortDevicePath(1), m_install.Path("ConfigFile/ports/com1"));
    SerialDevice device;
    EXPECT_FALSE(device.Open(1, SerialSettings{}));
    EXPECT_FALSE(device.IsOpen());

    // Without a link: built-in ports, USB adapters, modem-class adapters, when present.
    struct Default
    {
        int com;
        const char* device;
    };
    for (const Default& d : {Default{2, "/dev/ttyS1"}, Default{4, "/dev/ttyS3"},
                             Default{5, "/dev/ttyUSB0"}, Default{20, "/dev/ttyUSB15"},
                             Default{21, "/dev/ttyACM0"}, Default{32, "/dev/ttyACM11"}}) {
        SCOPED_TRACE(d.com);
        EXPECT_EQ(ComPortDevicePath(d.com), QFile::exists(d.device) ? QString(d.device) : QString());
    }
    for (int none : {0, -1, 33, 1000})
        EXPECT_TRUE(ComPortDevicePath(none).isEmpty()) << none;
}

TEST_F(SerialDeviceTest, AppliesTheProfileToTheLine)
{
    struct Case
    {
        SerialSettings settings;
        speed_t speed;
        tcflag_t size;
        tcflag_t parity;  // of PARENB | PARODD | CMSPAR
        bool twoStopBits;
    };
    const std::vector<Case> cases = {
        {{9600, 'N', 8, 1}, B9600, CS8, 0, false},
        {{19200, 'E', 8, 1}, B19200, CS8, PARENB, false},
        {{115200, 'O', 7, 2}, B115200, CS7, PARENB | PARODD, true},
        {{4800, 'M', 8, 1}, B4800, CS8, PARENB | PARODD | CMSPAR, false},
        {{2400, 'S', 7, 1}, B2400, CS7, PARENB | CMSPAR, false},
        {{38400, 'x', 5, 0}, B38400, CS5, 0, false},  // unknown letter: no parity
    };
    // Linux pseudo-terminals force 8 bits without parity; what they keep is checked.
    const bool keepsFraming = m_line.KeepsCharacterFraming();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.settings.parity) + std::to_string(c.settings.baudRate));
        SerialDevice device;
        ASSERT_TRUE(device.Open(3, c.settings));
        const termios tio = m_line.SlaveSettings();
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        if (keepsFraming) {
            EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
            EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
        } else {
            EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR));
        }
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    }
}

TEST_F(SerialDeviceTest, OpensAParityProfileAgainAtTheSameSpeed)
{
    // A port scan, then the start of communication: the same even-parity profile twice.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SerialDevice device;
        EXPECT_TRUE(device.Open(3, SerialSettings{9600, 'E', 8, 1}));
    }
    SerialDevice odd;
    EXPECT_TRUE(odd.Open(3, SerialSettings{9600, 'O', 7, 1}));
}

TEST_F(SerialDeviceTest, CarriesEveryByteValueBothWays)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));

    ASSERT_EQ(device.Write(reinterpret_cast<const std::uint8_t*>(all.constData()), 256), 256);
    EXPECT_EQ(m_line.Read(256, 10000), all);

    ASSERT_TRUE(m_line.Write(all));
    QByteArray got;
    std::uint8_t buffer[64];
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (got.size() < 256 && Clock::now() < deadline) {
        const long n = device.Read(buffer, sizeof buffer, 1000);
        ASSERT_GE(n, 0);
        got.append(reinterpret_cast<const char*>(buffer), n);
    }
    EXPECT_EQ(got, all);
}

TEST_F(SerialDeviceTest, RefusesMissingBusyAndUnconfigurablePorts)
{
    SerialDevice device;
    EXPECT_FALSE(device.Open(33, SerialSettings{}));  // nothing linked or mapped
    EXPECT_FALSE(device.Open(0, SerialSettings{}));

    for (const SerialSettings& bad : {SerialSettings{12345, 'N', 8, 1}, SerialSettings{9600, 'N', 9, 1},
                                      SerialSettings{9600, 'N', 4, 1}, SerialSettings{9600, 'E', 8, 3},
                                      SerialSettings{0, 'N', 8, 1}, SerialSettings{-9600, 'N', 8, 1}}) {
        SCOPED_TRACE(bad.baudRate);
        EXPECT_FALSE(device.Open(3, bad));
        EXPECT_FALSE(device.IsOpen());
    }

    // A refused open leaves the line free; a held line is busy for everyone else, also through
    // another name, until it is closed.
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    ASSERT_TRUE(m_line.LinkAsCom(7));
    ASSERT_EQ(::symlink(m_line.SlavePath().toLocal8Bit().constData(), "ConfigFile/ports/com8"), 0);
    SerialDevice other;
    EXPECT_FALSE(other.Open(3, SerialSettings{}));
    EXPECT_FALSE(other.Open(8, SerialSettings{}));
    device.Close();
    device.Close();  // closing twice is harmless
    EXPECT_TRUE(other.Open(8, SerialSettings{}));
    EXPECT_FALSE(device.Open(3, SerialSettings{}));
}

TEST_F(SerialDeviceTest, ReopeningClosesFirst)
{
    PseudoTerminal second;
    ASSERT_TRUE(second.LinkAsCom(4));
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    ASSERT_TRUE(device.Open(4, SerialSettings{19200, 'E', 8, 1}));
    SerialDevice other;
    EXPECT_TRUE(other.Open(3, SerialSettings{}));  // the first line was let go
    const std::uint8_t ping[] = {0x55};
    ASSERT_EQ(device.Write(ping, 1), 1);
    EXPECT_EQ(second.Read(1, 10000), QByteArray("\x55"));
}

TEST_F(SerialDeviceTest, ReadTimesOutAndInterruptWakesIt)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    std::uint8_t buffer[16];
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 20), 0);

    // An unbounded Read in a watcher thread ends when interrupted.
    long result = 99;
    std::thread watcher([&] { result = device.Read(buffer, sizeof buffer, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.Interrupt();
    watcher.join();
    EXPECT_EQ(result, 0);

    // An interrupt with no Read waiting is not lost, and is used up once.
    device.Interrupt();
    const auto start = Clock::now();
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 60000), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(m_line.Write("ok"));
    EXPECT_EQ(device.Read(buffer, 2, 10000), 2);
}

TEST_F(SerialDeviceTest, PurgeDropsWaitingInput)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    ASSERT_TRUE(m_line.Write("stale reply"));
    ASSERT_TRUE(m_line.WaitForSlaveInput(11, 10000));
    EXPECT_TRUE(device.Purge());
    std::uint8_t buffer[32];
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 50), 0);
    ASSERT_TRUE(m_line.Write("\x01\x02"));
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 10000), 2);
    EXPECT_EQ(buffer[0], 1);

    device.Close();
    EXPECT_FALSE(device.Purge());
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(device.Write(buffer, 1), -1);
}

TEST_F(SerialDeviceTest, AnUnpluggedLineIsAnError)
{
    SerialDevice device;
    ASSERT_TRUE(device.Open(3, SerialSettings{}));
    m_line.Hangup();
    std::uint8_t buffer[8];
    EXPECT_EQ(device.Read(buffer, sizeof buffer, 10000), -1);
    EXPECT_EQ(device.Write(buffer, sizeof buffer), -1);
    device.Close();
    // Tests running beside this one may be given the freed terminal's number at once; the link
    // then leads to their live line, which must not be opened under them.
    if (!QFile::exists(m_line.SlavePath())) {
        EXPECT_FALSE(device.Open(3, SerialSettings{}));
    }
}

}  // namespace
