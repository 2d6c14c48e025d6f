#pragma once
// A UDP endpoint of the automation: the remote-control link and the calibrator link.
#include "platform/UdpSocket.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

// Datagrams a link dropped, told as one log line per sender a second: a sender's first drop
// opens its second, and once that has passed one line gives the count. Senders beyond
// kMaxSenders within that time share one line, so a flood from many ports stays bounded.
class CDropTally
{
public:
    static constexpr long long kWindowMs = 1000;
    static constexpr std::size_t kMaxSenders = 16;

    struct Sender
    {
        QString name;  // "address:port"; empty: the senders beyond the bound
        int count = 0;
        long long sinceMs = 0;
        bool own = false;  // the link's own socket
    };

    // nowMs on a steady clock; own: the datagram came from the link's own socket.
    void Count(const QString& sender, long long nowMs, bool own = false);
    // The counts whose second has passed, in the order the senders came; they start again.
    std::vector<Sender> TakeDue(long long nowMs);
    // When the next count is due, or -1 when nothing is counted.
    long long NextDue() const;
    // The log line of a count.
    static QString LineText(const Sender& sender);

private:
    std::vector<Sender> m_Senders;
};

// Bad datagrams from the peer (no command, or too long): the first of a second is handled in
// full and opens that second; the rest of it are only counted, and told in one line once it
// has passed.
class CBadDatagramGate
{
public:
    static constexpr long long kWindowMs = 1000;

    // True for a datagram that opens a second (take TakeDue first, so a count of the second
    // before is told ahead of it); false, counted, within the second.
    bool Admit(long long nowMs);
    // The count of a second that has passed (it closes); 0 when none is due.
    int TakeDue(long long nowMs);
    // When the count is due, or -1 when nothing is counted.
    long long NextDue() const;

private:
    long long m_SinceMs = -1;
    int m_Count = 0;
};

// Port 0 names no port a control system or gateway could be told; it is refused like a port
// that cannot be bound. Only tests and benches, which run side by side, set this to let it take
// any free port.
extern bool g_UdpPortZeroTakesAnyPort;

// Milliseconds on the steady clock the tallies use.
long long SteadyMs();
// Tests drive the tallies' seconds with their own clock; an empty function gives the steady
// clock back.
void SetSteadyMsSource(std::function<long long()> source);

class CMyUdp
{
public:
    CMyUdp();

    // Replaces the socket by one bound to m_LocalPort; false (with message m_BindFailureId,
    // "MyUdp") when the port cannot be bound.
    bool OpenLink();
    bool CreateSocket();
    // The one box a port that cannot be bound shows: the link's own message, which names the
    // port (its %1), or the general one.
    int m_BindFailureId = 3180;
    // The receive buffer the socket asks for: a burst of commands from the peer must not be
    // lost behind a flood. The kernel may grant less (Linux caps it at net.core.rmem_max).
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
    // The size the kernel granted the last socket made, 0 before.
    int m_GrantedReceiveBuffer = 0;
    // Sends m_SendBuffer to the peer; false without a socket or when the send failed.
    bool SendData();
    // Takes one waiting datagram into m_ReceivedText. Only the configured peer may talk to
    // the program (its address; any port): a datagram from any other address, or from the
    // link's own socket (which would make the program answer itself for ever), is read,
    // counted in m_Dropped and dropped (false). One from the peer over kMaxDatagram bytes is
    // dropped too, and left to the caller to tell or count (each datagram is counted once).
    // m_LastReceive tells which, m_LastSize its length.
    bool ReceiveData();
    // Reads the datagrams waiting, at most kReadBatch, and tells handle how each went (never
    // NothingWaiting). The rest waits for the socket's next notification, which comes while
    // more is waiting, so other messages are handled in between. Returns how many were read.
    int ReadWaiting(const std::function<void(CMyUdp&)>& handle);

    static constexpr int kMaxDatagram = 1000;
    static constexpr int kReadBatch = 64;
    enum class Receive { Taken, NothingWaiting, OtherSender, OwnSocket, Oversize };
    Receive m_LastReceive = Receive::NothingWaiting;
    int m_LastSize = 0;

    // True when address (dotted IPv4) with port names a socket bound to localPort on this
    // machine: 0.0.0.0, 127.0.0.0/8 or one of the machine's own addresses, and that port. A
    // link whose peer is its own endpoint takes its replies as commands.
    static bool IsOwnEndpoint(const QString& address, int port, int localPort);
    // 0.0.0.0, 127.0.0.0/8 or one of the machine's addresses.
    static bool IsLocalAddress(const QString& address);
    // Address and port of the last datagram read, whoever sent it.
    QString m_LastSender;
    CDropTally m_Dropped;
    CBadDatagramGate m_Bad;

    QString m_OwnAddress;
    int m_LocalPort = 4915;
    // The port the socket is bound to now, 0 without one.
    unsigned short m_BoundPort = 0;
    std::string m_RemoteAddress = "192.168.1.100";
    int m_RemotePort = 53453;
    UdpSocket m_Socket;
    std::string m_SendBuffer;
    QString m_ReceivedText;
};

extern CMyUdp g_RemoteUdp;
extern CMyUdp g_CalibratorUdp;
