// A UDP link of the automation on 127.0.0.1: how much one notification reads, and how the
// datagrams it drops are counted.
#include "automation/MyUdp.h"
#include "devsim/UdpPeers.h"
#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

// Checks the drop counter alone with made-up millisecond times, then a real link over loopback
// sockets. The tally tests pass the clock in as a number, so no second has to elapse. The link
// tests send datagrams from the configured peer address and from a second loopback address, then
// compare what was accepted with what landed in the link's tally. One link test reads through
// window notices, the other polls the link directly. In both, the port override must be set before
// the link opens, because the local port is 0.
TEST(DropTally, OneCountPerSenderASecond)
{
    CDropTally tally;
    EXPECT_EQ(tally.NextDue(), -1);
    tally.Count(QStringLiteral("10.0.0.5:4000"), 0);
    tally.Count(QStringLiteral("10.0.0.6:4000"), 500);
    tally.Count(QStringLiteral("10.0.0.5:4000"), 600);
    tally.Count(QStringLiteral("10.0.0.5:4000"), 999);
    // The second runs from a sender's first drop, not its latest: drops at 0, 600 and 999 are
    // still due at 1000. The bound is inclusive, so 999 yields nothing and 1000 yields the entry.
    EXPECT_EQ(tally.NextDue(), 1000);
    EXPECT_TRUE(tally.TakeDue(999).empty());

    auto due = tally.TakeDue(1000);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].name, QStringLiteral("10.0.0.5:4000"));
    EXPECT_EQ(due[0].count, 3);
    EXPECT_EQ(tally.NextDue(), 1500);

    // The first sender's next drop opens a new second.
    tally.Count(QStringLiteral("10.0.0.5:4000"), 1200);
    due = tally.TakeDue(1500);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].name, QStringLiteral("10.0.0.6:4000"));
    EXPECT_EQ(due[0].count, 1);
    // Taking the entry at 1000 removed it, so the drop at 1200 starts afresh and falls due at 1200
    // + 1000 = 2200.
    EXPECT_EQ(tally.NextDue(), 2200);
    due = tally.TakeDue(5000);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].count, 1);
    EXPECT_EQ(tally.NextDue(), -1);
    EXPECT_TRUE(tally.TakeDue(9000).empty());
}

// The first kMaxSenders names get their own entries; the 30 after them share one entry with an
// empty name, which comes last. No drop is lost: the counts add up to every call made.
TEST(DropTally, SendersBeyondTheBoundShareOneCount)
{
    CDropTally tally;
    const int senders = int(CDropTally::kMaxSenders) + 30;
    for (int port = 0; port < senders; ++port)
        tally.Count(QStringLiteral("10.0.0.5:%1").arg(5000 + port), port);
    // A sender already listed keeps its own count even when the table is full, so port 5000
    // reaches 2 and the shared entry stays at 30.
    tally.Count(QStringLiteral("10.0.0.5:5000"), 100);
    const auto due = tally.TakeDue(5000);
    ASSERT_EQ(due.size(), CDropTally::kMaxSenders + 1);
    EXPECT_EQ(due[0].count, 2);
    EXPECT_EQ(due.back().name, QString());
    EXPECT_EQ(due.back().count, 30);
    EXPECT_EQ(std::accumulate(due.begin(), due.end(), 0,
                              [](int sum, const CDropTally::Sender& s) { return sum + s.count; }),
              senders + 1);
}

namespace {

// Links of tests that run side by side bind any free port.
struct LinkOnAnyFreePort
{
    // The flag is global and the destructor sets it to false rather than to its earlier value, so
    // two of these must not overlap in one process.
    LinkOnAnyFreePort() { g_UdpPortZeroTakesAnyPort = true; }
    ~LinkOnAnyFreePort() { g_UdpPortZeroTakesAnyPort = false; }
};

// A window that reads its link on every notice, as the main window does.
class BatchReader : public MessageTarget
{
public:
    explicit BatchReader(CMyUdp* link) : m_link(link) {}

    LRESULT OnMessage(unsigned, WPARAM, LPARAM) override
    {
        // The returned number includes datagrams dropped for their sender, while taken keeps
        // accepted texts only. Total() can therefore reach the number sent although taken is
        // shorter.
        reads.push_back(m_link->ReadWaiting([this](CMyUdp& link) {
            if (link.m_LastReceive == CMyUdp::Receive::Taken)
                taken.push_back(link.m_ReceivedText);
        }));
        return 0;
    }

    int Total() const { return std::accumulate(reads.begin(), reads.end(), 0); }

    std::vector<int> reads;
    std::vector<QString> taken;

private:
    // Not owned; the link must outlive the reader's notices.
    CMyUdp* m_link;
};

}  // namespace

TEST(UdpLink, ABatchStopsAtItsBoundAndTheNextNotificationGoesOn)
{
    const LinkOnAnyFreePort anyPort;
    CMyUdp link;
    link.m_LocalPort = 0;
    link.m_RemoteAddress = "127.0.0.1";
    ASSERT_TRUE(link.OpenLink());
    devsim::ControlClient peer;
    devsim::ControlClient stranger("127.0.0.2");

    // All of them wait before the first notice is handled (loopback delivers within the send).
    const int total = CMyUdp::kReadBatch + 5;
    std::vector<QString> fromPeer;
    for (int i = 0; i < total; ++i) {
        const std::string text = "<Step><valueRecv>" + std::to_string(i) + "</valueRecv></Step>";
        // Every third datagram comes from the stranger, at i = 2, 5, 8 and so on, which makes
        // total / 3 rounded down: 8 datagrams would include 2.
        if (i % 3 == 2) {
            ASSERT_TRUE(stranger.Send(text, link.m_Socket.LocalPort()));
        } else {
            ASSERT_TRUE(peer.Send(text, link.m_Socket.LocalPort()));
            fromPeer.push_back(QString::fromStdString(text));
        }
    }
    BatchReader reader(&link);
    // Asked for only after all the sends, so the first notice finds a full batch and the split is
    // predictable.
    ASSERT_TRUE(link.m_Socket.NotifyReadable(&reader, WM_REMOTE_SOCKET));
    ASSERT_TRUE(RunNestedLoopUntil([&] { return reader.Total() == total; }, 20000))
        << reader.Total();
    // Nothing is sent between the two reads, so the second notice must come from the 5 datagrams
    // left waiting.
    EXPECT_EQ(reader.reads, (std::vector<int>{CMyUdp::kReadBatch, 5}));
    EXPECT_EQ(reader.taken, fromPeer);

    // The stranger's datagrams were counted, under its address and port.
    const auto due = link.m_Dropped.TakeDue(link.m_Dropped.NextDue());
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].name, QStringLiteral("127.0.0.2:%1").arg(stranger.Port()));
    EXPECT_EQ(due[0].count, total / 3);

    // With nothing waiting a notice reads nothing, and the next datagram is read as before.
    SendMessage(&reader, WM_REMOTE_SOCKET, 0, FD_READ);
    EXPECT_EQ(reader.reads.back(), 0);
    ASSERT_TRUE(peer.Send("<Step/>", link.m_Socket.LocalPort()));
    ASSERT_TRUE(RunNestedLoopUntil([&] { return reader.Total() == total + 1; }, 20000));
    EXPECT_EQ(reader.taken.back(), QStringLiteral("<Step/>"));
}

TEST(UdpLink, AnOversizeDatagramFromThePeerIsLeftToTheCallerToCount)
{
    const LinkOnAnyFreePort anyPort;
    CMyUdp link;
    link.m_LocalPort = 0;
    link.m_RemoteAddress = "127.0.0.1";
    ASSERT_TRUE(link.OpenLink());
    devsim::ControlClient peer;
    devsim::ControlClient stranger("127.0.0.2");
    // One byte over the limit, the smallest size that must be refused.
    const std::string oversize(CMyUdp::kMaxDatagram + 1, '<');
    ASSERT_TRUE(peer.Send(oversize, link.m_Socket.LocalPort()));
    ASSERT_TRUE(stranger.Send(oversize, link.m_Socket.LocalPort()));
    std::vector<CMyUdp::Receive> kinds;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        // ReceiveData also returns false when nothing has arrived yet; those polls are skipped so
        // that only the two refusals are recorded.
        if (!link.ReceiveData() && link.m_LastReceive != CMyUdp::Receive::NothingWaiting)
            kinds.push_back(link.m_LastReceive);
        return kinds.size() == 2;
    }, 20000));
    // The stranger's datagram is just as oversize but is reported as OtherSender: the sender
    // decides before the size does.
    EXPECT_EQ(kinds, (std::vector<CMyUdp::Receive>{CMyUdp::Receive::Oversize, CMyUdp::Receive::OtherSender}));
    // Passing NextDue() as the current time makes the entry due at once, without waiting out its
    // second.
    const auto due = link.m_Dropped.TakeDue(link.m_Dropped.NextDue());
    ASSERT_EQ(due.size(), 1u) << "only the stranger's is counted as dropped";
    EXPECT_EQ(due[0].name, QStringLiteral("127.0.0.2:%1").arg(stranger.Port()));
    EXPECT_EQ(due[0].count, 1);
}
