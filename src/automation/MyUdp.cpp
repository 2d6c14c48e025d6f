#include "automation/MyUdp.h"

#include "framework/LangString.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"

#include <QHostAddress>
#include <QNetworkInterface>

CMyUdp g_RemoteUdp;
CMyUdp g_CalibratorUdp;

namespace {

QString OwnAddress()
{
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
    m_Socket.Close();
    if (m_OwnAddress.isEmpty())
        m_OwnAddress = OwnAddress();
    if (m_LocalPort < 0 || m_LocalPort > 65535 ||
        !m_Socket.Bind(static_cast<unsigned short>(m_LocalPort))) {
        MessageBox(nullptr, LoadLangString(3180), QStringLiteral("MyUdp"));
        return false;
    }
    return true;
}

bool CMyUdp::SendData()
{
    if (!m_Socket.IsOpen() || m_RemotePort <= 0 || m_RemotePort > 65535)
        return false;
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
        m_LastReceive = Receive::NothingWaiting;
        m_LastSender.clear();
        return false;
    }
    m_LastSender = QStringLiteral("%1:%2").arg(from).arg(fromPort);
    if (QHostAddress(from) != QHostAddress(QString::fromStdString(m_RemoteAddress))) {
        m_LastReceive = Receive::OtherSender;
        return false;
    }
    if (datagram.size() > kMaxDatagram) {
        m_LastReceive = Receive::Oversize;
        return false;
    }
    m_LastReceive = Receive::Taken;
    m_ReceivedText = FromAnsi(std::string_view(datagram.constData(), std::size_t(datagram.size())));
    return true;
}
