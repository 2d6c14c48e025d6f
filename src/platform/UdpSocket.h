#pragma once
// UDP sockets whose readiness is posted to a window as a numbered message.
#include <QByteArray>
#include <QString>
#include <memory>

class MessageTarget;

class UdpSocket
{
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds the local port (0: any) on the given address (empty: any).
    bool Bind(unsigned short localPort, const QString& localAddress = QString());
    void Close();
    bool IsOpen() const;
    unsigned short LocalPort() const;

    // Posts messageId (wParam 0, lParam 0) to target whenever a datagram is waiting.
    void NotifyReadable(MessageTarget* target, unsigned messageId);

    long SendTo(const QByteArray& datagram, const QString& address, unsigned short port);
    // False when no datagram is waiting.
    bool Receive(QByteArray* datagram, QString* fromAddress = nullptr,
                 unsigned short* fromPort = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
