#pragma once
// A UDP endpoint of the automation: the remote-control link and the calibrator link.
#include "platform/UdpSocket.h"

#include <QString>
#include <string>

class CMyUdp
{
public:
    CMyUdp();

    // Replaces the socket by one bound to m_LocalPort; false (with message 3180, "MyUdp") when
    // the port cannot be bound.
    bool OpenLink();
    bool CreateSocket();
    // Sends m_SendBuffer to the peer; false without a socket or when the send failed.
    bool SendData();
    // Takes one waiting datagram into m_ReceivedText. Only the configured peer may talk to
    // the program: a datagram from any other address is read and dropped (false). A datagram
    // over kMaxDatagram bytes is dropped too. m_LastReceive tells which.
    bool ReceiveData();

    static constexpr int kMaxDatagram = 1000;
    enum class Receive { Taken, NothingWaiting, OtherSender, Oversize };
    Receive m_LastReceive = Receive::NothingWaiting;
    // Address and port of the last datagram read, whoever sent it.
    QString m_LastSender;

    QString m_OwnAddress;
    int m_LocalPort = 4915;
    std::string m_RemoteAddress = "192.168.1.100";
    int m_RemotePort = 53453;
    UdpSocket m_Socket;
    std::string m_SendBuffer;
    QString m_ReceivedText;
};

extern CMyUdp g_RemoteUdp;
extern CMyUdp g_CalibratorUdp;
