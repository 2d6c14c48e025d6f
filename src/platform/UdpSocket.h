#pragma once
// UDP sockets (IPv4) whose readiness is posted to a window as a numbered message.
#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QString>
#include <memory>

class MessageTarget;

// The network event in the low word of a readiness message's lParam.
constexpr LPARAM FD_READ = 1;

class UdpSocket
{
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds the local port (0: any) on the given IPv4 address (empty: any); replaces a socket
    // still open. False when the address is not a dotted IPv4 address or the port is taken.
    bool Bind(unsigned short localPort, const QString& localAddress = QString());
    void Close();
    bool IsOpen() const;
    unsigned short LocalPort() const;
    // Asks for a receive buffer of that many bytes; returns the size the system reports
    // granted (Linux doubles the request for its bookkeeping and caps it at net.core.rmem_max),
    // or -1 without a socket.
    int SetReceiveBuffer(int bytes);

    // Posts messageId (wParam the socket, lParam FD_READ) to target when a datagram is
    // waiting; after that, again only once Receive has been called and more is waiting.
    // A null target stops the messages. UI thread only; false when the socket is not open.
    bool NotifyReadable(MessageTarget* target, unsigned messageId);

    // One datagram to a dotted IPv4 address. Returns bytes sent or -1.
    long SendTo(const QByteArray& datagram, const QString& address, unsigned short port);
    // Takes one waiting datagram (whole, up to the UDP limit); false when none is waiting.
    bool Receive(QByteArray* datagram, QString* fromAddress = nullptr,
                 unsigned short* fromPort = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
