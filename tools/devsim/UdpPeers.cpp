/*
 * Plays two UDP peers on plain IPv4 sockets. CalibratorGateway runs a thread that logs the
 * datagrams it receives and answers measuring commands in the mode set. Its settings, log and last
 * sender sit behind one mutex, so other threads can change or read them while it runs, and a
 * condition variable wakes those waiting for the log to grow. A pipe polled next to the socket
 * lets the destructor stop the thread. ControlClient has no thread: its caller does the sending
 * and receiving.
 */
#include "devsim/UdpPeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace devsim {

namespace {

// Port 0 leaves the choice to the system, so the real port is asked back after the bind; boundPort
// may be null when the caller has no use for it.
int BoundSocket(const std::string& address, unsigned short port, unsigned short* boundPort)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        throw std::runtime_error("no UDP socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port));
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (boundPort)
        *boundPort = ntohs(a.sin_port);
    return s;
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

// ---- Calibrator gateway ----

CalibratorGateway::CalibratorGateway(unsigned short port, const std::string& address)
{
    m_socket = BoundSocket(address, port, &m_port);
    try {
        m_otherSocket = BoundSocket("127.0.0.2", 0, nullptr);
    } catch (...) {
        m_otherSocket = -1;  // no second loopback address: that mode then stays silent
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(m_socket);
        throw std::runtime_error("no pipe");
    }
    // Started last: Run uses the sockets and the pipe without a lock, so they have to be in place
    // before the thread exists.
    m_thread = std::thread([this] { Run(); });
}

CalibratorGateway::~CalibratorGateway()
{
    // The byte is never read, so it ends whichever poll Run is in, the main one or the wait of the
    // Late mode. The join precedes the closes so that the thread can't use a closed descriptor.
    const char stop = 's';
    (void)!::write(m_wake[1], &stop, 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_socket, m_otherSocket, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void CalibratorGateway::SetMode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

void CalibratorGateway::SetValueText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_value = text;
}

void CalibratorGateway::ScriptValues(std::vector<std::string> texts, bool repeat)
{
    std::lock_guard lock(m_mutex);
    // Copied before the next line moves texts away. Texts 1 and 2 answer two measurements, then
    // the value text returns; with repeat the answers run 1, 2, 1, 2. A call without repeat also
    // drops an earlier repeating list.
    m_script.assign(texts.begin(), texts.end());
    m_repeated = repeat ? std::move(texts) : std::vector<std::string>{};
}

void CalibratorGateway::SetLateMs(int ms)
{
    std::lock_guard lock(m_mutex);
    m_lateMs = ms;
}

void CalibratorGateway::MeasureFrom(std::function<std::optional<std::string>()> signal)
{
    std::lock_guard lock(m_mutex);
    m_signal = std::move(signal);
}

void CalibratorGateway::SendFrom(int socket, const std::string& text, unsigned address, unsigned short port)
{
    if (socket < 0 || port == 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    ::sendto(socket, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void CalibratorGateway::SendUnasked(const std::string& text, unsigned short port)
{
    unsigned address;
    unsigned short toPort;
    {
        std::lock_guard lock(m_mutex);
        // The last sender's address is used even when a port is given; port replaces the port
        // alone. With neither a port nor an earlier sender, toPort is 0 and SendFrom sends
        // nothing.
        address = m_lastAddress ? m_lastAddress : htonl(INADDR_LOOPBACK);
        toPort = port ? port : m_lastPort;
    }
    SendFrom(m_socket, text, address, toPort);
}

std::vector<std::string> CalibratorGateway::Texts() const
{
    std::lock_guard lock(m_mutex);
    return m_texts;
}

bool CalibratorGateway::WaitForTexts(std::size_t n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The count runs from construction, not from this call: with three texts already logged, n = 3
    // returns true at once. False means the time ran out.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_texts.size() >= n; });
}

void CalibratorGateway::Run()
{
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Looked at before the socket, so a stop wins over datagrams still queued.
        if (fds[1].revents)
            return;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            continue;
        const std::string text(buffer, std::size_t(n));
        Mode mode;
        std::string value;
        int lateMs;
        {
            std::lock_guard lock(m_mutex);
            m_texts.push_back(text);
            // Kept in network order as received, while the port is turned to host order; SendFrom
            // converts the port alone.
            m_lastAddress = from.sin_addr.s_addr;
            m_lastPort = ntohs(from.sin_port);
            // Copied under the lock that logs the text: a SetMode made after WaitForTexts has seen
            // this text counts from the next one.
            mode = m_mode;
            lateMs = m_lateMs;
        }
        m_changed.notify_all();
        const bool measureV = Contains(text, "<actionCommand>MC6MeasureV</actionCommand>");
        const bool measureI = Contains(text, "<actionCommand>MC6MeasureI</actionCommand>");
        if (!measureV && !measureI)
            continue;  // a source command: the calibrator just does it
        std::function<std::optional<std::string>()> signal;
        {
            // Each measurement takes the next scripted value, whatever the mode answers.
            std::lock_guard lock(m_mutex);
            value = m_value;
            if (m_script.empty())
                m_script.assign(m_repeated.begin(), m_repeated.end());
            if (!m_script.empty()) {
                value = m_script.front();
                m_script.pop_front();
            }
            signal = m_signal;
        }
        // Called without the lock, so the callback can take its time or call the gateway itself.
        // Its value wins over the script, whose text has been used up all the same.
        if (signal)
            if (const std::optional<std::string> measured = signal())
                value = *measured;
        const unsigned address = from.sin_addr.s_addr;
        const unsigned short port = ntohs(from.sin_port);
        switch (mode) {
        case Mode::Value:
            SendFrom(m_socket, value, address, port);
            break;
        case Mode::Echo:
            SendFrom(m_socket, measureV ? "MC6V" : "MC6I", address, port);
            SendFrom(m_socket, value, address, port);
            break;
        case Mode::Garbage:
            SendFrom(m_socket, "ERR:??", address, port);
            break;
        case Mode::Silence:
            break;
        case Mode::Late: {
            pollfd wake{m_wake[0], POLLIN, 0};
            // Waits on the pipe instead of sleeping, so a stop cuts the delay short; a timeout (0)
            // means the answer is due. Datagrams arriving meanwhile queue in the socket.
            if (::poll(&wake, 1, lateMs) > 0)
                return;
            SendFrom(m_socket, value, address, port);
            break;
        }
        case Mode::WrongSource:
            SendFrom(m_otherSocket, value, address, port);
            break;
        }
    }
}

// ---- Control system ----

ControlClient::ControlClient(const std::string& address, unsigned short port)
{
    m_socket = BoundSocket(address, port, &m_port);
}

ControlClient::~ControlClient()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool ControlClient::Send(const std::string& text, unsigned short toPort, const std::string& toAddress)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(toPort);
    if (::inet_pton(AF_INET, toAddress.c_str(), &to.sin_addr) != 1)
        return false;
    // True means that the system took the whole text, not that anyone received it.
    return ::sendto(m_socket, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           ssize_t(text.size());
}

std::optional<std::string> ControlClient::TryReceive() { return Receive(0); }

std::optional<std::string> ControlClient::Receive(int timeoutMs)
{
    pollfd fd{m_socket, POLLIN, 0};
    // 0 looks and returns at once; a negative time waits without limit.
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return std::nullopt;
    char buffer[65536];
    const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (n < 0)
        return std::nullopt;
    // An empty datagram gives an empty string, unlike the nullopt for no datagram.
    return std::string(buffer, std::size_t(n));
}

}  // namespace devsim
