/*
 * Runs a serial port with a background reader thread. Opening the port starts ReadLoop, which
 * collects incoming bytes in m_Input and posts a window message; the owner then takes them with
 * GetInput. m_InputMutex guards that buffer between the two threads, while output goes straight to
 * the device.
 */
#include "comm/MSComm.h"

#include <QStringList>
#include <cstdio>

CMSComm::~CMSComm()
{
    SetPortOpen(false);
}

void CMSComm::SetSettings(const QString& settings)
{
    const QStringList parts = settings.split(',');
    // Expects four fields such as "9600,n,8,1"; any other count leaves all settings as they were.
    if (parts.size() != 4)
        return;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    // A field that is not a number keeps its earlier value.
    if (ok)
        m_Settings.baudRate = baud;
    const QString parity = parts[1].trimmed().toUpper();
    m_Settings.parity = parity.isEmpty() ? 'N' : parity.at(0).toLatin1();
    const int data = parts[2].trimmed().toInt(&ok);
    if (ok)
        m_Settings.dataBits = data;
    m_Settings.stopBits = parts[3].trimmed() == QLatin1String("2") ? 2 : 1;
}

void CMSComm::SetPortOpen(bool open)
{
    if (open == GetPortOpen())
        return;
    if (!open) {
        // Set before Interrupt, so that a reader woken from its read finds the flag and leaves the
        // loop.
        m_Stop = true;
        m_Device.Interrupt();
        if (m_Reader.joinable())
            m_Reader.join();
        // Closed only after the join, because the reader uses m_Device until it ends.
        m_Device.Close();
        return;
    }
    if (!m_Device.Open(m_CommPort, m_Settings))
        return;
    {
        std::lock_guard lock(m_InputMutex);
        m_Input.clear();
        m_OverflowReported = false;
    }
    m_CommEvent = 0;
    // Reset before the thread starts, or ReadLoop would end at once.
    m_Stop = false;
    m_Reader = std::thread([this] { ReadLoop(); });
}

void CMSComm::SetOutput(const std::vector<std::uint8_t>& bytes)
{
    if (GetPortOpen())
        m_Device.Write(bytes.data(), bytes.size());
}

std::size_t CMSComm::GetInBufferCount()
{
    std::lock_guard lock(m_InputMutex);
    return m_Input.size();
}

std::vector<std::uint8_t> CMSComm::GetInput()
{
    std::lock_guard lock(m_InputMutex);
    std::vector<std::uint8_t> taken;
    // With m_InputLen 4 and 10 bytes waiting, 4 are returned and 6 stay; zero or less takes
    // everything.
    const std::size_t n = m_InputLen > 0 ? std::min<std::size_t>(static_cast<std::size_t>(m_InputLen), m_Input.size())
                                         : m_Input.size();
    taken.assign(m_Input.begin(), m_Input.begin() + static_cast<std::ptrdiff_t>(n));
    m_Input.erase(m_Input.begin(), m_Input.begin() + static_cast<std::ptrdiff_t>(n));
    return taken;
}

void CMSComm::ReadLoop()
{
    std::uint8_t bytes[256];
    while (!m_Stop) {
        const long n = m_Device.Read(bytes, sizeof bytes, -1);
        if (n < 0)
            break;  // the line is gone; nothing more will come
        if (n == 0)
            continue;
        {
            std::lock_guard lock(m_InputMutex);
            m_Input.insert(m_Input.end(), bytes, bytes + n);
            if (m_Input.size() > kInputLimit) {
                // Drops the oldest bytes, reported once per opening.
                m_Input.erase(m_Input.begin(),
                              m_Input.end() - static_cast<std::ptrdiff_t>(kInputLimit));
                if (!m_OverflowReported) {
                    m_OverflowReported = true;
                    std::fprintf(stderr,
                                 "Meter line COM%d floods: only the newest %zu unread bytes are "
                                 "kept\n",
                                 int(m_CommPort), kInputLimit);
                }
            }
        }
        m_CommEvent = comEvReceive;
        // Any positive threshold posts one message per read, not per byte count.
        if (m_RThreshold > 0 && m_Target)
            PostMessage(m_Target, WM_METER_DATA, 0, m_CommPort);
    }
}
