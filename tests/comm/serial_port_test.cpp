// The serial port and its watcher over a pseudo-terminal: notifications in order, exchange tags,
// purge before every write, pausing, closing while the watcher waits on the UI thread.
#include "comm/SerialPort.h"

#include "platform/NestedLoop.h"
#include "support/PseudoTerminal.h"
#include "support/TempInstallation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Note
{
    unsigned id;
    WPARAM wParam;
    LPARAM lParam;
};

class Recorder : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override
    {
        notes.push_back({id, wParam, lParam});
        return 0;
    }
    std::vector<Note> notes;
    int Count(unsigned id) const
    {
        int n = 0;
        for (const Note& note : notes)
            n += note.id == id;
        return n;
    }
    QByteArray BytesOfExchange(std::uint32_t exchange) const
    {
        QByteArray bytes;
        for (const Note& note : notes) {
            if (note.id == WM_SERIAL_BYTE && SerialExchangeOf(note.wParam) == exchange)
                bytes.append(static_cast<char>(SerialByteOf(note.wParam)));
        }
        return bytes;
    }
};

class SerialPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.IsValid());
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_TRUE(pty.LinkAsCom(9, inst.PortsFolder()));
    }
    bool Open(unsigned mask = EV_RXCHAR | EV_CTS, unsigned bufferSize = 2000, const char* parity = "N")
    {
        return port.OpenPort(&owner, 9, 9600, QString::fromLatin1(parity), 8, 1, mask, bufferSize);
    }
    void PumpUntil(const std::function<bool()>& done) { EXPECT_TRUE(RunNestedLoopUntil(done, 20000)); }
    // Starts the watcher and waits until it has purged the line and written one byte, so that
    // what the test sends after this is read. The byte is read off the line, not drained: the
    // kernel hands it to the master side a little later, and a busy machine stretches that.
    void StartWatcher()
    {
        port.ResumeWatch();
        ASSERT_TRUE(port.WriteBytes({0}));
        PumpUntil([&] { return owner.Count(WM_SERIAL_SENT) > 0; });
        ASSERT_EQ(pty.Read(1, 10000), QByteArray(1, '\0'));
        owner.notes.clear();
    }

    TempInstallation inst;
    PseudoTerminal pty;
    Recorder owner;
    CSerialPort port;
};

}  // namespace

TEST_F(SerialPortTest, WriteRefusesMoreThanItsBufferHolds)
{
    EXPECT_FALSE(port.WriteBytes({1})) << "not open";
    ASSERT_TRUE(Open(EV_RXCHAR, 4));
    EXPECT_EQ(port.WriteBufferCapacity(), 8u);
    EXPECT_FALSE(port.WriteBytes(std::vector<std::uint8_t>(9, 0x11)));
    EXPECT_EQ(port.CurrentExchange(), 0u);
    port.ResumeWatch();
    ASSERT_TRUE(port.WriteBytes(std::vector<std::uint8_t>(8, 0x22)));
    EXPECT_EQ(pty.Read(8, 10000), QByteArray(8, 0x22));
    PumpUntil([&] { return owner.Count(WM_SERIAL_SENT) == 1; });
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes.back().wParam, WPARAM{1});
    EXPECT_EQ(owner.notes.back().lParam, LPARAM{9});
    port.ClosePort();
}

TEST_F(SerialPortTest, BytesArriveInOrderThenTheMaskNotifications)
{
    ASSERT_TRUE(Open(EV_RXCHAR | EV_CTS));
    StartWatcher();
    ASSERT_TRUE(pty.Write(QByteArray("\x01\x02\x03", 3)));
    PumpUntil([&] { return owner.Count(WM_SERIAL_CTS) >= 1 && owner.Count(WM_SERIAL_BYTE) == 3; });
    ASSERT_GE(owner.notes.size(), 4u);
    EXPECT_EQ(owner.BytesOfExchange(1), QByteArray("\x01\x02\x03", 3));
    const auto firstCts = std::find_if(owner.notes.begin(), owner.notes.end(), [](const Note& n) { return n.id == WM_SERIAL_CTS; });
    const auto lastByte = std::find_if(owner.notes.rbegin(), owner.notes.rend(), [](const Note& n) { return n.id == WM_SERIAL_BYTE; });
    EXPECT_GT(firstCts - owner.notes.begin(), owner.notes.rend() - lastByte - 1) << "bytes first, then CTS";
    EXPECT_EQ(owner.Count(WM_SERIAL_BREAK) + owner.Count(WM_SERIAL_ERROR), 0);
    port.ClosePort();

    // The open mask adds break and error notifications.
    owner.notes.clear();
    ASSERT_TRUE(Open(EV_RXCHAR | EV_TXEMPTY | EV_CTS | EV_BREAK | EV_ERR));
    StartWatcher();
    ASSERT_TRUE(pty.Write(QByteArray("\x07", 1)));
    PumpUntil([&] { return owner.Count(WM_SERIAL_ERROR) >= 1; });
    ASSERT_EQ(owner.notes.size(), 4u);
    EXPECT_EQ(owner.notes[0].id, WM_SERIAL_BYTE);
    EXPECT_EQ(owner.notes[1].id, WM_SERIAL_CTS);
    EXPECT_EQ(owner.notes[2].id, WM_SERIAL_BREAK);
    EXPECT_EQ(owner.notes[3].id, WM_SERIAL_ERROR);
    port.ClosePort();
}

TEST_F(SerialPortTest, StaleBytesNeverCarryTheNewExchange)
{
    ASSERT_TRUE(Open());
    StartWatcher();
    port.SuspendWatch();
    // Bytes arrive while the watcher is paused: they wait in the line's queue.
    ASSERT_TRUE(pty.Write(QByteArray("stale")));
    ASSERT_TRUE(pty.WaitForSlaveInput(5, 10000));
    port.ResumeWatch();
    ASSERT_TRUE(port.WriteBytes({0xAA, 0x55}));
    const std::uint32_t exchange = port.CurrentExchange();
    // The watcher may deliver the stale bytes before it writes: keep dispatching meanwhile.
    PumpUntil([&] { return owner.Count(WM_SERIAL_SENT) > 0; });
    EXPECT_EQ(pty.Read(2, 10000), QByteArray("\xAA\x55", 2));
    ASSERT_TRUE(pty.Write(QByteArray("reply")));
    PumpUntil([&] { return owner.BytesOfExchange(exchange).size() >= 5; });
    EXPECT_EQ(owner.BytesOfExchange(exchange), QByteArray("reply"));
    port.ClosePort();
}

TEST_F(SerialPortTest, CloseWhileTheWatcherWaitsForTheUiThread)
{
    ASSERT_TRUE(Open());
    StartWatcher();
    ASSERT_TRUE(pty.Write(QByteArray(200, 'x')));
    // The UI thread does not dispatch for a while: the watcher sits in SendMessage.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    port.ClosePort();
    EXPECT_FALSE(port.IsOpen());
    port.ClosePort();  // closing a closed port does nothing
    EXPECT_EQ(port.m_PortNumber, 9u);
}

TEST_F(SerialPortTest, FailedOpenKeepsThePortNumber)
{
    EXPECT_FALSE(port.OpenPort(&owner, 31, 9600, "N", 8, 1, EV_RXCHAR, 2000));
    EXPECT_EQ(port.m_PortNumber, 31u);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(Open());
    EXPECT_EQ(port.m_PortNumber, 9u);
    port.ClosePort();
}

TEST_F(SerialPortTest, ParityOfTheProfile)
{
    if (!pty.KeepsCharacterFraming())
        GTEST_SKIP() << "this kernel's pseudo-terminals force 8 bits without parity";
    struct Case { const char* parity; bool enabled; bool odd; };
    for (const Case& c : {Case{"E", true, false}, Case{"O", true, true}, Case{"N", false, false}, Case{"x", false, false}}) {
        ASSERT_TRUE(Open(EV_RXCHAR, 2000, c.parity));
        const termios t = pty.SlaveSettings();
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.enabled) << c.parity;
        if (c.enabled) {
            EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd) << c.parity;
        }
        port.ClosePort();
    }
}
