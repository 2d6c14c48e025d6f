#include "comm/SerialPort.h"

#include "platform/NestedLoop.h"
#include "platform/UiThread.h"

#include <chrono>

SerialSettings SerialSettingsOf(int baudRate, const QString& parity, int dataBits, int stopBits)
{
    SerialSettings settings;
    settings.baudRate = baudRate;
    const QChar letter = parity.isEmpty() ? QChar('N') : parity.at(0);
    settings.parity = QStringLiteral("NEOMS").contains(letter) ? letter.toLatin1() : 'N';
    settings.dataBits = dataBits;
    // Profiles hold 1 or 2; anything else is taken as one stop bit.
    settings.stopBits = stopBits == 2 ? 2 : 1;
    return settings;
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    if (m_PortOpen && IsUiThread()) {
        ClosePort();
        return;
    }
    // Off the UI thread, or at exit: a message to a destroyed target or after the application
    // quit returns at once, so the watcher cannot be stuck in one.
    SignalShutdown();
    if (m_Thread.joinable())
        m_Thread.join();
    m_Device.Close();
    m_WatcherStarted = false;
    m_PortOpen = false;
}

std::uint32_t CSerialPort::CurrentExchange() const
{
    std::lock_guard lock(m_StateMutex);
    return m_WriteExchange;
}

bool CSerialPort::OpenPort(MessageTarget* owner, unsigned portNumber, int baudRate,
                           const QString& parity, int dataBits, int stopBits, unsigned eventMask,
                           unsigned bufferSize, const SerialTimeouts& timeouts)
{
    if (m_PortOpen)
        ClosePort();
    if (m_WatcherStarted)
        return true;

    m_Owner = owner;
    {
        std::lock_guard lock(m_StateMutex);
        m_WriteBuffer.assign(std::size_t{bufferSize} * 2, 0);
        m_Shutdown = false;
        m_Paused = false;
        m_WriteRequested = false;
    }
    m_PortNumber = portNumber;
    m_BufferSize = bufferSize;
    m_EventMask = eventMask;
    m_Timeouts = timeouts;

    const SerialSettings settings = SerialSettingsOf(baudRate, parity, dataBits, stopBits);
    std::lock_guard lock(m_PortLock);
    if (!m_Device.Open(static_cast<int>(portNumber), settings))
        return false;
    m_Device.Purge();
    m_PortOpen = true;
    return true;
}

bool CSerialPort::WriteBytes(const std::vector<std::uint8_t>& bytes)
{
    {
        std::lock_guard lock(m_StateMutex);
        if (!m_PortOpen || bytes.size() > m_WriteBuffer.size())
            return false;
        std::fill(m_WriteBuffer.begin(), m_WriteBuffer.end(), 0);
        std::copy(bytes.begin(), bytes.end(), m_WriteBuffer.begin());
        m_BytesToWrite = static_cast<unsigned>(bytes.size());
        ++m_WriteExchange;
        m_WriteRequested = true;
    }
    m_StateChanged.notify_all();
    m_Device.Interrupt();
    return true;
}

bool CSerialPort::StartWatch()
{
    if (m_Thread.joinable())
        m_Thread.join();  // a watcher that ended with its port
    {
        std::lock_guard lock(m_StateMutex);
        m_Shutdown = false;
        m_Paused = false;
        m_ReadExchange = m_WriteExchange;
    }
    m_ThreadAlive = true;  // set before the thread runs, so a close right away waits for it
    m_Thread = std::thread([this] { WatchThread(); });
    m_WatcherStarted = true;
    return true;
}

bool CSerialPort::ResumeWatch()
{
    if (!m_WatcherStarted)
        return StartWatch();
    {
        std::lock_guard lock(m_StateMutex);
        m_Paused = false;
    }
    m_StateChanged.notify_all();
    return true;
}

bool CSerialPort::SuspendWatch()
{
    {
        std::lock_guard lock(m_StateMutex);
        m_Paused = true;
    }
    m_Device.Interrupt();
    return true;
}

void CSerialPort::SignalShutdown()
{
    {
        std::lock_guard lock(m_StateMutex);
        m_Shutdown = true;
    }
    m_StateChanged.notify_all();
    m_Device.Interrupt();
}

void CSerialPort::ClosePort()
{
    if (!m_PortOpen)
        return;
    ResumeWatch();
    SignalShutdown();
    // The watcher may be waiting in SendMessage for this very thread: keep dispatching.
    while (m_ThreadAlive) {
        if (!PumpOneMessage())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (m_Thread.joinable())
        m_Thread.join();
    {
        std::lock_guard lock(m_PortLock);
        m_Device.Close();
    }
    m_PortOpen = false;
    m_WatcherStarted = false;
}

void CSerialPort::WatchThread()
{
    m_ThreadAlive = true;
    {
        std::lock_guard lock(m_PortLock);
        m_Device.Purge();
    }
    bool lineFailed = false;
    for (;;) {
        bool write = false;
        {
            std::unique_lock lock(m_StateMutex);
            m_StateChanged.wait(lock, [&] { return m_Shutdown || m_WriteRequested || (!m_Paused && !lineFailed); });
            if (m_Shutdown)
                break;
            write = m_WriteRequested;
        }
        if (write) {
            SendBuffer();
            lineFailed = false;
            continue;
        }
        // A failed line is not read again until the next write: it would only fail at once.
        if (!ReceiveBytes())
            lineFailed = true;
    }
    m_ThreadAlive = false;
}

bool CSerialPort::ReceiveBytes()
{
    std::uint8_t bytes[256];
    long count;
    {
        std::lock_guard lock(m_PortLock);
        // Returns at once on Interrupt (write request, pause, shutdown).
        count = m_Device.Read(bytes, sizeof bytes, -1);
        if (count > 0)
            m_Delivering = true;
    }
    if (count < 0)
        return false;
    {
        std::lock_guard lock(m_StateMutex);
        if (m_Shutdown) {
            m_Delivering = false;
            return true;
        }
    }
    // One message per byte, in order. A burst is queued whole and the watcher then waits until
    // the owner has handled all of it (the last one is sent, and messages keep their order): so
    // the bytes of one burst reach the owner together, however busy the machine, and a reply
    // is never cut by its 30 ms silence timer between two bytes that arrived together.
    const LPARAM port = static_cast<LPARAM>(m_PortNumber);
    for (long i = 0; i < count; ++i) {
        const WPARAM w = static_cast<WPARAM>(bytes[i]) | (static_cast<WPARAM>(m_ReadExchange) << 8);
        if (i + 1 < count)
            PostMessage(m_Owner, WM_SERIAL_BYTE, w, port);
        else
            SendMessage(m_Owner, WM_SERIAL_BYTE, w, port);
    }
    m_Delivering = false;
    if (count > 0)
        SendMaskNotifications();
    return true;
}

void CSerialPort::SendMaskNotifications()
{
    const LPARAM port = static_cast<LPARAM>(m_PortNumber);
    if (m_EventMask & EV_CTS)
        SendMessage(m_Owner, WM_SERIAL_CTS, 0, port);
    if (m_EventMask & EV_RXFLAG)
        SendMessage(m_Owner, WM_SERIAL_RXFLAG, 0, port);
    if (m_EventMask & EV_BREAK)
        SendMessage(m_Owner, WM_SERIAL_BREAK, 0, port);
    if (m_EventMask & EV_ERR)
        SendMessage(m_Owner, WM_SERIAL_ERROR, 0, port);
    if (m_EventMask & EV_RING)
        SendMessage(m_Owner, WM_SERIAL_RING, 0, port);
}

void CSerialPort::SendBuffer()
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t exchange;
    {
        std::lock_guard lock(m_StateMutex);
        m_WriteRequested = false;
        bytes.assign(m_WriteBuffer.begin(), m_WriteBuffer.begin() + std::min<std::size_t>(m_BytesToWrite, m_WriteBuffer.size()));
        exchange = m_WriteExchange;
    }
    {
        std::lock_guard lock(m_PortLock);
        // Whatever came before the request belongs to no reply of it.
        m_Device.Purge();
        m_ReadExchange = exchange;
        m_Device.Write(bytes.data(), bytes.size());  // a failed write ends through the reply timer
    }
    SendMessage(m_Owner, WM_SERIAL_SENT, static_cast<WPARAM>(exchange), static_cast<LPARAM>(m_PortNumber));
}
