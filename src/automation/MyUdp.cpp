/*
 * Binds a UDP socket, sorts each datagram it reads by sender and size, and limits how often
 * dropped or bad ones are reported. CreateSocket must succeed before SendData or ReceiveData can
 * do anything useful. ReadWaiting drives ReceiveData, which leaves its verdict in the m_Last
 * fields for the handler and counts strangers in the drop tally. The tally and the gate keep time
 * only by the milliseconds passed to them.
 */
#include "automation/MyUdp.h"

#include "framework/LangString.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <utility>

CMyUdp g_RemoteUdp;
CMyUdp g_CalibratorUdp;
bool g_UdpPortZeroTakesAnyPort = false;

namespace {

// Datagrams of the link's own socket dropped, with the count and "address:port".
constexpr int kOwnSocketDroppedId = 9932;

QString OwnAddress()
{
    // The first IPv4 address that is not loopback wins; a machine without one falls back to
    // 127.0.0.1.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

}  // namespace

CMyUdp::CMyUdp() = default;

bool CMyUdp::OpenLink() { return CreateSocket(); }

bool CMyUdp::CreateSocket()
{
    // The old socket goes first, so the same port can be bound again, and a failed bind leaves the
    // link closed with m_BoundPort 0.
    m_Socket.Close();
    m_BoundPort = 0;
    if (m_OwnAddress.isEmpty())
        m_OwnAddress = OwnAddress();
    // The range is checked before the cast to unsigned short, which would otherwise wrap: 65537
    // would bind port 1.
    const int lowest = g_UdpPortZeroTakesAnyPort ? 0 : 1;
    if (m_LocalPort < lowest || m_LocalPort > 65535 ||
        !m_Socket.Bind(static_cast<unsigned short>(m_LocalPort))) {
        // The general message 3180 is shown as it is; any other id gets the port number put into
        // its text.
        const QString text = LoadLangString(m_BindFailureId);
        MessageBox(nullptr, m_BindFailureId == 3180 ? text : text.arg(m_LocalPort), QStringLiteral("MyUdp"));
        return false;
    }
    // Read back from the socket, because a bind to port 0 gets its real port from the system.
    // ReceiveData compares senders with this value.
    m_BoundPort = m_Socket.LocalPort();
    m_GrantedReceiveBuffer = m_Socket.SetReceiveBuffer(kReceiveBufferBytes);
    std::fprintf(stderr, "UDP port %d: receive buffer of %d bytes asked, %d granted\n",
                 int(m_Socket.LocalPort()), kReceiveBufferBytes, m_GrantedReceiveBuffer);
    return true;
}

bool CMyUdp::SendData()
{
    if (!m_Socket.IsOpen() || m_RemotePort <= 0 || m_RemotePort > 65535)
        return false;
    // Sent means that the byte count returned equals the whole buffer.
    return m_Socket.SendTo(QByteArray::fromStdString(m_SendBuffer),
                           QString::fromStdString(m_RemoteAddress),
                           static_cast<unsigned short>(m_RemotePort)) ==
           static_cast<long>(m_SendBuffer.size());
}

bool CMyUdp::ReceiveData()
{
    QByteArray datagram;
    QString from;
    unsigned short fromPort = 0;
    if (!m_Socket.Receive(&datagram, &from, &fromPort)) {
        // m_ReceivedText keeps its earlier content here and on every drop, so it belongs to this
        // read only when m_LastReceive is Taken.
        m_LastReceive = Receive::NothingWaiting;
        m_LastSender.clear();
        m_LastSize = 0;
        return false;
    }
    // The sender is noted before the verdict, so dropped datagrams can be named too. The
    // own-socket test comes first: when the peer's address is this machine, the link's own
    // datagrams would pass the address test.
    m_LastSender = QStringLiteral("%1:%2").arg(from).arg(fromPort);
    m_LastSize = int(datagram.size());
    // No other program can send from the bound port of this machine: that is this socket.
    if (fromPort != 0 && fromPort == m_BoundPort && IsLocalAddress(from))
        m_LastReceive = Receive::OwnSocket;
    else if (QHostAddress(from) != QHostAddress(QString::fromStdString(m_RemoteAddress)))
        m_LastReceive = Receive::OtherSender;
    else if (datagram.size() > kMaxDatagram)
        m_LastReceive = Receive::Oversize;
    else
        m_LastReceive = Receive::Taken;
    // Oversize is left out of this tally, since it comes from the peer itself.
    if (m_LastReceive == Receive::OtherSender || m_LastReceive == Receive::OwnSocket)
        m_Dropped.Count(m_LastSender, SteadyMs(), m_LastReceive == Receive::OwnSocket);
    if (m_LastReceive != Receive::Taken)
        return false;
    m_ReceivedText = FromAnsi(std::string_view(datagram.constData(), std::size_t(datagram.size())));
    return true;
}

bool CMyUdp::IsLocalAddress(const QString& address)
{
    QHostAddress host;
    if (!host.setAddress(address.trimmed()) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 ip = host.toIPv4Address();
    if (ip == 0 || (ip >> 24) == 127)
        return true;
    for (const QHostAddress& own : QNetworkInterface::allAddresses())
        if (own.protocol() == QAbstractSocket::IPv4Protocol && own.toIPv4Address() == ip)
            return true;
    return false;
}

bool CMyUdp::IsOwnEndpoint(const QString& address, int port, int localPort)
{
    return port == localPort && IsLocalAddress(address);
}

int CMyUdp::ReadWaiting(const std::function<void(CMyUdp&)>& handle)
{
    int read = 0;
    while (read < kReadBatch) {
        // The result is ignored because false means both an empty socket and a dropped datagram;
        // m_LastReceive tells them apart.
        ReceiveData();
        if (m_LastReceive == Receive::NothingWaiting)
            break;
        // Dropped datagrams use up the batch as well, so a flood of them cannot keep this loop
        // running.
        ++read;
        handle(*this);
    }
    return read;
}

// ---- Dropped datagrams -----------------------------------------------------------------------

namespace {
std::function<long long()>& SteadyMsSource()
{
    // A function-local static is built on first use, so the source can be set or read even during
    // static initialisation.
    static std::function<long long()> source;
    return source;
}
}  // namespace

void SetSteadyMsSource(std::function<long long()> source)
{
    SteadyMsSource() = std::move(source);
}

long long SteadyMs()
{
    if (const auto& source = SteadyMsSource())
        return source();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CDropTally::Count(const QString& sender, long long nowMs, bool own)
{
    auto it = std::find_if(m_Senders.begin(), m_Senders.end(),
                           [&](const Sender& s) { return s.name == sender; });
    // With the list full, an unknown sender joins the nameless shared entry if there is one.
    if (it == m_Senders.end() && m_Senders.size() >= kMaxSenders)
        it = std::find_if(m_Senders.begin(), m_Senders.end(),
                          [](const Sender& s) { return s.name.isEmpty(); });
    if (it == m_Senders.end()) {
        // A full list gets one more entry, the shared one, so it holds at most 17. That entry is
        // never marked own, as it mixes senders.
        const bool named = m_Senders.size() < kMaxSenders;
        m_Senders.push_back({named ? sender : QString(), 0, nowMs, named && own});
        it = m_Senders.end() - 1;
    }
    ++it->count;
}

std::vector<CDropTally::Sender> CDropTally::TakeDue(long long nowMs)
{
    auto due = [&](const Sender& s) { return nowMs - s.sinceMs >= kWindowMs; };
    std::vector<Sender> taken;
    // The copy must come before the erase, because remove_if leaves the removed elements in an
    // unspecified state. An entry opened at 5000 is due from 6000 on, not at 5999.
    std::copy_if(m_Senders.begin(), m_Senders.end(), std::back_inserter(taken), due);
    m_Senders.erase(std::remove_if(m_Senders.begin(), m_Senders.end(), due), m_Senders.end());
    return taken;
}

QString CDropTally::LineText(const Sender& sender)
{
    if (sender.own)
        return LoadLangString(kOwnSocketDroppedId).arg(sender.count).arg(sender.name);
    return sender.name.isEmpty() ? LoadLangString(9451).arg(sender.count)
                                 : LoadLangString(9450).arg(sender.count).arg(sender.name);
}

long long CDropTally::NextDue() const
{
    long long next = -1;
    // The earliest end among all entries wins; -1 stands for none found yet.
    for (const Sender& s : m_Senders) {
        if (next < 0 || s.sinceMs + kWindowMs < next)
            next = s.sinceMs + kWindowMs;
    }
    return next;
}

// ---- Bad datagrams from the peer -------------------------------------------------------------

bool CBadDatagramGate::Admit(long long nowMs)
{
    // m_SinceMs below 0 means no second is open. After an admission at 5000, one at 5400 is
    // refused and counted, and one at 6000 is admitted and restarts the count at 0.
    if (m_SinceMs >= 0 && nowMs - m_SinceMs < kWindowMs) {
        ++m_Count;
        return false;
    }
    m_SinceMs = nowMs;
    m_Count = 0;
    return true;
}

int CBadDatagramGate::TakeDue(long long nowMs)
{
    if (m_SinceMs < 0 || nowMs - m_SinceMs < kWindowMs)
        return 0;
    const int count = m_Count;
    // The second closes even when nothing was counted in it, so the next bad datagram is admitted.
    m_SinceMs = -1;
    m_Count = 0;
    return count;
}

long long CBadDatagramGate::NextDue() const
{
    // An open second with no count needs no wake-up: Admit itself sees that it has passed.
    return m_SinceMs >= 0 && m_Count > 0 ? m_SinceMs + kWindowMs : -1;
}
