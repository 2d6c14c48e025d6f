/*
 * Sends and receives IPv4 datagrams on one non-blocking socket and reports arrivals as posted
 * messages. Bind creates the descriptor that sending, receiving and notifying need, and Close
 * drops the notifier before that descriptor. The notifier set up by NotifyReadable switches itself
 * off as it posts a message, and Receive switches it on again. Until the handler calls Receive,
 * that notifier posts nothing more.
 */
#include "platform/UdpSocket.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

bool ToSocketAddress(const QString& address, unsigned short port, sockaddr_in* out)
{
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    if (address.isEmpty()) {
        out->sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, address.trimmed().toLatin1().constData(), &out->sin_addr) == 1;
}

}  // namespace

struct UdpSocket::Impl
{
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    MessageTarget* target = nullptr;
    unsigned messageId = 0;
    std::vector<char> buffer;  // room for the largest datagram, made on first use

    void StopNotifying()
    {
        notifier.reset();
        target = nullptr;
    }

    // Like the desktop's socket notifications: one message per arrival, re-armed by a receive,
    // so a handler that reads one datagram is told again while more are waiting.
    void Rearm()
    {
        if (notifier)
            notifier->setEnabled(true);
    }
};

UdpSocket::UdpSocket() : m_impl(std::make_unique<Impl>()) {}

UdpSocket::~UdpSocket()
{
    Close();
}

bool UdpSocket::Bind(unsigned short localPort, const QString& localAddress)
{
    // Closing first means a failed Bind leaves the socket closed, not on its former port; a
    // notification target must be registered again afterwards.
    Close();
    sockaddr_in local;
    if (!ToSocketAddress(localAddress, localPort, &local))
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    m_impl->fd = fd;
    return true;
}

void UdpSocket::Close()
{
    m_impl->StopNotifying();
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
}

bool UdpSocket::IsOpen() const
{
    return m_impl->fd >= 0;
}

unsigned short UdpSocket::LocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_impl->fd < 0 ||
        ::getsockname(m_impl->fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    // After a Bind to port 0 this is the port the kernel picked.
    return ntohs(local.sin_port);
}

int UdpSocket::SetReceiveBuffer(int bytes)
{
    if (m_impl->fd < 0)
        return -1;
    ::setsockopt(m_impl->fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    if (::getsockopt(m_impl->fd, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
        return -1;
    // Linux caps the request and doubles it for its own bookkeeping, so this can differ from
    // bytes: 65536 may read back as 131072.
    return granted;
}

bool UdpSocket::NotifyReadable(MessageTarget* target, unsigned messageId)
{
    m_impl->StopNotifying();
    if (m_impl->fd < 0)
        return false;
    if (!target)
        return true;
    Impl* impl = m_impl.get();
    impl->target = target;
    impl->messageId = messageId;
    impl->notifier = std::make_unique<QSocketNotifier>(impl->fd, QSocketNotifier::Read);
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, impl->notifier.get(),
                     [impl] {
                         // The notifier fires as long as input is waiting, so left on it would
                         // post again on every turn of the event loop until the datagram is read.
                         impl->notifier->setEnabled(false);
                         PostMessage(impl->target, impl->messageId,
                                     static_cast<WPARAM>(impl->fd), FD_READ);
                     });
    return true;
}

long UdpSocket::SendTo(const QByteArray& datagram, const QString& address, unsigned short port)
{
    sockaddr_in peer;
    // ToSocketAddress would turn an empty address into INADDR_ANY, which suits a bind but names no
    // peer, so it is refused first.
    if (m_impl->fd < 0 || address.isEmpty() || !ToSocketAddress(address, port, &peer))
        return -1;
    ssize_t sent;
    do {
        sent = ::sendto(m_impl->fd, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? -1 : static_cast<long>(sent);
}

bool UdpSocket::Receive(QByteArray* datagram, QString* fromAddress, unsigned short* fromPort)
{
    if (m_impl->fd < 0)
        return false;
    std::vector<char>& buffer = m_impl->buffer;
    buffer.resize(65536);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    ssize_t n;
    do {
        n = ::recvfrom(m_impl->fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                       &length);
    } while (n < 0 && errno == EINTR);
    // Done before the failure check, so that a receive that finds nothing still switches
    // notifications back on.
    m_impl->Rearm();
    if (n < 0)
        return false;
    // n may be 0: an empty datagram is a valid arrival and gives true with an empty array.
    if (datagram)
        *datagram = QByteArray(buffer.data(), n);
    if (fromAddress) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        *fromAddress = QString::fromLatin1(text);
    }
    if (fromPort)
        *fromPort = ntohs(peer.sin_port);
    return true;
}
