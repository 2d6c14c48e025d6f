/*
 * Exercises UdpSocket over loopback: whole datagrams, window notices, replies and refusals. The
 * fixture binds two sockets, the peer sends to the local one, and a nested loop lets posted
 * notices reach the Window, so waits name a condition and a time limit. The rule most tests lean
 * on is one notice, then silence until Receive is called, then another notice if a datagram still
 * waits.
 */
#include "platform/UdpSocket.h"

#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr unsigned kReadable = WM_REMOTE_SOCKET;
constexpr int kPatienceMs = 10000;

struct Notice
{
    unsigned id;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that records its socket notices and, when asked, reads one datagram per notice.
class Window : public MessageTarget
{
public:
    explicit Window(UdpSocket* socket, bool readOnNotice) : m_socket(socket), m_read(readOnNotice) {}

    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override
    {
        notices.push_back({id, wParam, lParam});
        QByteArray datagram;
        // This read is what lets the socket post its next notice; with m_read false the datagrams
        // stay queued and the test calls Receive itself.
        if (m_read && m_socket->Receive(&datagram))
            received.push_back(datagram);
        return 0;
    }

    std::vector<Notice> notices;
    std::vector<QByteArray> received;

private:
    // Not owned: the fixture's socket, which outlives the windows made in the test bodies.
    UdpSocket* m_socket;
    bool m_read;
};

// Lets the UI thread handle what is pending for a while (only absence is asserted after it).
void Settle()
{
    // The condition never holds, so the loop runs for the whole 200 ms.
    RunNestedLoopUntil([] { return false; }, 200);
}

class UdpSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so runs side by side do not collide; LocalPort
        // then tells which one it was.
        ASSERT_TRUE(m_local.Bind(0, "127.0.0.1"));
        ASSERT_TRUE(m_peer.Bind(0, "127.0.0.1"));
        ASSERT_NE(m_local.LocalPort(), 0);
    }

    long SendToLocal(const QByteArray& datagram)
    {
        return m_peer.SendTo(datagram, "127.0.0.1", m_local.LocalPort());
    }

    UdpSocket m_local;
    UdpSocket m_peer;
};

TEST_F(UdpSocketTest, PostsANoticeAndDeliversEachDatagramWhole)
{
    Window window(&m_local, true);
    ASSERT_TRUE(m_local.NotifyReadable(&window, kReadable));

    QByteArray big(1500, 'x');
    big[0] = '\0';
    // The last payload needs its length given: read as a C string it would end after two bytes, at
    // the null.
    const std::vector<QByteArray> datagrams = {"<Step>1</Step>", QByteArray(), big,
                                               QByteArray("\xD6\xD0\x00\xFF", 4)};
    for (const QByteArray& d : datagrams)
        ASSERT_EQ(SendToLocal(d), d.size());
    // The empty datagram counts too: Receive must return true for it, or the count never reaches
    // four and the wait runs out.
    ASSERT_TRUE(RunNestedLoopUntil([&] { return window.received.size() == datagrams.size(); },
                                   kPatienceMs));
    EXPECT_EQ(window.received, datagrams);
    Settle();
    ASSERT_EQ(window.notices.size(), datagrams.size());  // one notice per datagram read
    for (const Notice& n : window.notices) {
        EXPECT_EQ(n.id, kReadable);
        EXPECT_EQ(n.lParam & 0xFFFF, FD_READ);
        EXPECT_NE(n.wParam, 0u);
    }
}

TEST_F(UdpSocketTest, TellsTheSenderAndCanAnswerIt)
{
    ASSERT_EQ(SendToLocal("ping"), 4);
    QByteArray datagram;
    QString from;
    unsigned short fromPort = 0;
    ASSERT_TRUE(RunNestedLoopUntil([&] { return m_local.Receive(&datagram, &from, &fromPort); },
                                   kPatienceMs));
    EXPECT_EQ(datagram, "ping");
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_EQ(fromPort, m_peer.LocalPort());

    ASSERT_EQ(m_local.SendTo("pong", from, fromPort), 4);
    ASSERT_TRUE(RunNestedLoopUntil([&] { return m_peer.Receive(&datagram); }, kPatienceMs));
    EXPECT_EQ(datagram, "pong");
}

TEST_F(UdpSocketTest, NoticeIsRepeatedOnlyAfterAReceive)
{
    Window window(&m_local, false);
    ASSERT_TRUE(m_local.NotifyReadable(&window, kReadable));
    ASSERT_EQ(SendToLocal("one"), 3);
    ASSERT_EQ(SendToLocal("two"), 3);
    ASSERT_TRUE(RunNestedLoopUntil([&] { return !window.notices.empty(); }, kPatienceMs));
    Settle();
    EXPECT_EQ(window.notices.size(), 1u);

    QByteArray datagram;
    ASSERT_TRUE(m_local.Receive(&datagram));
    EXPECT_EQ(datagram, "one");
    // Reading "one" while "two" still waits brings the second notice; once "two" is read the queue
    // is empty and the count stays at 2.
    ASSERT_TRUE(RunNestedLoopUntil([&] { return window.notices.size() == 2; }, kPatienceMs));
    ASSERT_TRUE(m_local.Receive(&datagram));
    EXPECT_EQ(datagram, "two");
    Settle();
    EXPECT_EQ(window.notices.size(), 2u);
    EXPECT_FALSE(m_local.Receive(&datagram));  // nothing waiting: false, no blocking

    // Stopping the notices.
    ASSERT_TRUE(m_local.NotifyReadable(nullptr, kReadable));
    ASSERT_EQ(SendToLocal("three"), 5);
    Settle();
    EXPECT_EQ(window.notices.size(), 2u);
}

TEST_F(UdpSocketTest, AWindowGoneBeforeTheDatagramIsHarmless)
{
    {
        Window window(&m_local, true);
        ASSERT_TRUE(m_local.NotifyReadable(&window, kReadable));
    }
    // The notice for this datagram goes to a window that no longer exists: it is dropped.
    ASSERT_EQ(SendToLocal("orphan"), 6);
    Settle();
    QByteArray datagram;
    // Losing the notice does not consume the datagram, so a direct Receive still gets it.
    ASSERT_TRUE(RunNestedLoopUntil([&] { return m_local.Receive(&datagram); }, kPatienceMs));
    EXPECT_EQ(datagram, "orphan");
}

TEST(UdpSocket, RefusesBadAddressesTakenPortsAndClosedSockets)
{
    UdpSocket socket;
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(socket.LocalPort(), 0);
    // Failure is -1 and not 0, since 0 is what sending an empty datagram returns.
    EXPECT_EQ(socket.SendTo("x", "127.0.0.1", 9), -1);
    QByteArray datagram;
    EXPECT_FALSE(socket.Receive(&datagram));
    EXPECT_FALSE(socket.NotifyReadable(nullptr, kReadable));

    // Each fails as a dotted IPv4 address: a part over 255, a host name, three parts, IPv6, a port
    // attached.
    for (const char* bad : {"300.1.1.1", "localhost", "1.2.3", "::1", "127.0.0.1:80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(socket.Bind(0, bad));
        EXPECT_FALSE(socket.IsOpen());
    }

    ASSERT_TRUE(socket.Bind(0, "127.0.0.1"));
    UdpSocket second;
    EXPECT_FALSE(second.Bind(socket.LocalPort(), "127.0.0.1"));
    EXPECT_EQ(socket.SendTo("x", "", 9), -1);
    EXPECT_EQ(socket.SendTo("x", "no.such.address", 9), -1);

    // Binding again replaces the socket; closing frees the port.
    const unsigned short first = socket.LocalPort();
    ASSERT_TRUE(socket.Bind(0, "127.0.0.1"));
    socket.Close();
    EXPECT_FALSE(socket.IsOpen());
    // The number was saved before the rebind, so this works only if the replaced socket let go of
    // its port.
    EXPECT_TRUE(second.Bind(first, "127.0.0.1"));
}

}  // namespace
