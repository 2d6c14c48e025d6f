/*
 * Runs a pseudo-terminal device on one thread: Run polls the line, gathers bytes, has the subclass
 * cut them into requests, records each request and hands it to Reply. Reply chooses a fault
 * through TakeFault, gets the answer from the subclass, then distorts, delays or drops it.
 * SendRaw, CloseLine and Stop leave their work to that thread by setting state under m_mutex and
 * writing to a wake pipe that ends the poll early. m_changed tells waiting callers about new
 * requests and a closed line.
 */
#include "devsim/Simulator.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace devsim {

namespace {

struct FaultInfo { Fault fault; const char* name; };
// The name lookups both walk this table, so a new fault needs a row here to be selectable by name.
constexpr FaultInfo kFaults[] = {
    {Fault::None, "none"},
    {Fault::Silence, "silence"},
    {Fault::LateReply, "late"},
    {Fault::GapInReply, "gap"},
    {Fault::NoiseBefore, "noise"},
    {Fault::TwoFrames, "two-frames"},
    {Fault::DamagedComplement, "bad-complement"},
    {Fault::BadCrcThenGood, "bad-crc-then-good"},
    {Fault::EchoMismatch, "echo-mismatch"},
    {Fault::WrongCommand, "wrong-command"},
    {Fault::WrongAddress, "wrong-address"},
    {Fault::ModbusException, "exception"},
    {Fault::WrongLength, "wrong-length"},
    {Fault::CloseLine, "close-line"},
    {Fault::ReplyLost, "reply-lost"},
    {Fault::CutAfter, "cut-after"},
};

// Bytes that arrive without making a request are dropped after this much quiet.
constexpr int kIdleMs = 50;

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using FaultQueue = std::deque<std::pair<Fault, int>>;

// The queue must not be empty. A count of 2 serves two calls and is then removed; a negative count
// is never lowered, so it stays in front and hides later entries until the faults are cleared.
Fault TakeFrom(FaultQueue& queue)
{
    auto& [fault, times] = queue.front();
    // Copied first, because pop_front destroys the entry that fault refers to.
    const Fault taken = fault;
    if (times > 0 && --times == 0)
        queue.pop_front();
    return taken;
}

}  // namespace

std::optional<Fault> FaultFromName(const QString& name)
{
    for (const FaultInfo& f : kFaults) {
        // The match is exact, including case.
        if (name == QLatin1String(f.name))
            return f.fault;
    }
    return std::nullopt;
}

QString FaultName(Fault fault)
{
    for (const FaultInfo& f : kFaults) {
        if (f.fault == fault)
            return QLatin1String(f.name);
    }
    return {};
}

QStringList FaultNames()
{
    QStringList names;
    for (const FaultInfo& f : kFaults)
        names << QLatin1String(f.name);
    return names;
}

Simulator::Simulator(const QString& portsFolder, int comNumber)
    : m_comNumber(comNumber), m_pty(portsFolder, comNumber)
{
    // Non-blocking at both ends: the drain loop in Run ends when the pipe is empty, and Wake
    // cannot hang on a full one.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wake[0] = m_wake[1] = -1;
}

Simulator::~Simulator()
{
    // Does nothing more if the subclass has already stopped the thread. The pipe is closed
    // afterwards, when no poll can still be using it.
    Stop();
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Simulator::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void Simulator::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set before Wake, so the thread finds the flag when it comes round from poll.
        m_stop = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
}

void Simulator::Wake()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        // A failed write on a full pipe can be ignored, since the unread bytes already wake the
        // thread.
        [[maybe_unused]] const auto n = ::write(m_wake[1], &c, 1);
    }
}

void Simulator::InjectFault(Fault fault, int times)
{
    std::lock_guard lock(m_mutex);
    // A zero count must stay out of the queue: TakeFrom would never count it down or remove it.
    if (times != 0)
        m_faults.emplace_back(fault, times);
}

void Simulator::InjectFaultAt(std::uint8_t command, unsigned address, Fault fault, int times)
{
    std::lock_guard lock(m_mutex);
    if (times != 0)
        m_namedFaults[{command, address}].emplace_back(fault, times);
}

void Simulator::PassAt(std::uint8_t command, unsigned address, int times, Fault first)
{
    std::lock_guard lock(m_mutex);
    // Overwrites an earlier pass for the same request name; the empty last means no copy has been
    // let through yet.
    if (times > 0)
        m_passes[{command, address}] = Pass{times, {}, first};
}

// A cut line stays cut; only Reconnect lifts that.
void Simulator::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_namedFaults.clear();
    m_passes.clear();
}

std::optional<Simulator::RequestName> Simulator::NameOf(const Bytes& request) const
{
    // Requests too short to hold an address have no name, so only the general fault queue applies
    // to them. Address bytes 0x01 and 0xFF give 511.
    if (request.size() < 4)
        return std::nullopt;
    return RequestName{request[1], unsigned(request[2]) << 8 | request[3]};
}

void Simulator::Reconnect()
{
    std::lock_guard lock(m_mutex);
    m_cut = false;
}

void Simulator::SetReplyDelay(int ms)
{
    std::lock_guard lock(m_mutex);
    m_replyDelay = ms;
}

void Simulator::SetLateDelay(int ms)
{
    std::lock_guard lock(m_mutex);
    m_lateDelay = ms;
}

void Simulator::SetGapDelay(int ms)
{
    std::lock_guard lock(m_mutex);
    m_gapDelay = ms;
}

int Simulator::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

std::vector<Bytes> Simulator::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void Simulator::ResetRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool Simulator::WaitForRequests(int n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // The count runs from the last ResetRequests. Run records a request before answering it, so
    // this can return before the reply is on the line.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return static_cast<int>(m_requests.size()) >= n; });
}

void Simulator::SendRaw(const Bytes& bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_rawOut.push_back(bytes);
    }
    Wake();
}

void Simulator::CloseLine()
{
    std::unique_lock lock(m_mutex);
    m_closeRequested = true;
    // Released so that the simulator thread can take the mutex and do the close; the wait below
    // gives up after five seconds.
    lock.unlock();
    Wake();
    lock.lock();
    m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return !m_lineOpen || m_stop; });
}

bool Simulator::LineOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_lineOpen;
}

Bytes Simulator::SecondFrame(const Bytes&, const Bytes& reply)
{
    return reply;
}

Bytes Simulator::DamagedCopy(const Bytes& reply)
{
    Bytes copy = reply;
    // Flipping all eight bits makes the last byte differ whatever it was, for example 0x3C becomes
    // 0xC3. An empty reply has no last byte to touch.
    if (!copy.empty())
        copy.back() ^= 0xFF;
    return copy;
}

// Marked before the close, so that whoever sees the hang-up also sees the line closed.
void Simulator::MarkLineClosed()
{
    std::lock_guard lock(m_mutex);
    m_lineOpen = false;
    m_changed.notify_all();
}

// Passes come first, then faults for this name, then the general queue. With PassAt(times 1, first
// Silence) and a named fault, request A gets Silence, the same A again gets None, and a different
// B with that name ends the pass and takes the named fault.
Fault Simulator::TakeFault(const Bytes& request)
{
    const std::optional<RequestName> name = NameOf(request);
    std::lock_guard lock(m_mutex);
    if (name) {
        const auto pass = m_passes.find(*name);
        if (pass != m_passes.end()) {
            Pass& p = pass->second;
            // Tested before the count, so a repeat uses up none of the passes and still gets
            // through when left is 0.
            if (!p.last.empty() && request == p.last)
                return Fault::None;
            if (p.left > 0) {
                --p.left;
                p.last = request;
                return std::exchange(p.first, Fault::None);
            }
            m_passes.erase(pass);
        }
        const auto named = m_namedFaults.find(*name);
        if (named != m_namedFaults.end() && !named->second.empty())
            return TakeFrom(named->second);
    }
    if (m_faults.empty())
        return Fault::None;
    return TakeFrom(m_faults);
}

void Simulator::WriteAll(const Bytes& bytes)
{
    const int fd = m_pty.MasterFd();
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        // The terminal may accept only part of the data, so the loop goes on from done. An
        // interrupted write is retried; another error leaves the rest unsent.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void Simulator::Reply(const Bytes& request)
{
    {
        // Checked before TakeFault, so a request dropped by the cut uses up no queued fault.
        std::lock_guard lock(m_mutex);
        if (m_cut)
            return;
    }
    const Fault fault = TakeFault(request);
    int replyDelay, lateDelay, gapDelay;
    {
        // The delays are copied so that the sleeps below run without the mutex and callers are not
        // held up.
        std::lock_guard lock(m_mutex);
        m_cut = fault == Fault::CutAfter;
        replyDelay = m_replyDelay;
        lateDelay = m_lateDelay;
        gapDelay = m_gapDelay;
    }
    if (fault == Fault::Silence)
        return;
    if (fault == Fault::CloseLine) {
        MarkLineClosed();
        m_pty.Close();
        return;
    }
    const bool carriedOnly = fault == Fault::ReplyLost || fault == Fault::CutAfter;
    // For these two faults the device is asked for a normal answer, so the request takes full
    // effect; ReplyLost then discards the reply and CutAfter sends it.
    Bytes reply = Answer(request, carriedOnly ? Fault::None : fault);
    if (reply.empty() || fault == Fault::ReplyLost)
        return;
    // Only faults that add bytes are handled here; the subclass was given the fault in Answer, and
    // the timing faults follow below.
    switch (fault) {
    case Fault::NoiseBefore:
        reply.insert(reply.begin(), {0x00, 0x55, 0xAA, 0x13});
        break;
    case Fault::TwoFrames: {
        const Bytes second = SecondFrame(request, reply);
        reply.insert(reply.end(), second.begin(), second.end());
        break;
    }
    case Fault::BadCrcThenGood: {
        Bytes both = DamagedCopy(reply);
        both.insert(both.end(), reply.begin(), reply.end());
        reply = both;
        break;
    }
    default:
        break;
    }
    // The late delay replaces the normal one: with 20 and 400 ms set, a late reply waits 400 ms,
    // not 420.
    SleepMs(fault == Fault::LateReply ? lateDelay : replyDelay);
    if (fault == Fault::GapInReply && reply.size() > 1) {
        // Five bytes split into two, the gap, then three. A single byte cannot be split and goes
        // out whole.
        const std::size_t half = reply.size() / 2;
        WriteAll(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(half)));
        SleepMs(gapDelay);
        WriteAll(Bytes(reply.begin() + static_cast<std::ptrdiff_t>(half), reply.end()));
        return;
    }
    WriteAll(reply);
}

void Simulator::Run()
{
    Bytes buffer;
    auto lastByte = std::chrono::steady_clock::now();
    for (;;) {
        std::deque<Bytes> rawOut;
        bool closeNow = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            // Swapped out under the lock so that the writes happen without it.
            rawOut.swap(m_rawOut);
            closeNow = m_closeRequested && m_lineOpen;
            m_closeRequested = false;
        }
        for (const Bytes& raw : rawOut)
            WriteAll(raw);
        if (closeNow) {
            m_pty.Close();
            MarkLineClosed();  // CloseLine() returns once the line is really down
        }

        // poll skips a negative descriptor, so without a wake pipe a stop is still noticed when
        // the timeout ends. The zeroed revents hold if poll fails.
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_pty.MasterFd(), POLLIN, 0}};
        const int count = m_pty.IsOpen() ? 2 : 1;
        // Leftover bytes shorten the wait to kIdleMs, so the quiet that ends a partial request is
        // noticed soon.
        const int ready = ::poll(fds, static_cast<nfds_t>(count), buffer.empty() ? 1000 : kIdleMs);
        if (ready < 0 && errno != EINTR)
            SleepMs(10);
        if (fds[0].revents & POLLIN) {
            char drain[64];
            // Empties the pipe, so several wakes cost one pass and poll does not return at once
            // again.
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        bool got = false;
        if (count == 2 && (fds[1].revents & POLLIN)) {
            std::uint8_t chunk[256];
            const ssize_t n = ::read(m_pty.MasterFd(), chunk, sizeof chunk);
            if (n > 0) {
                buffer.insert(buffer.end(), chunk, chunk + n);
                lastByte = std::chrono::steady_clock::now();
                got = true;
            }
        } else if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR))) {
            // The hang-up condition persists and poll reports it immediately each time, so without
            // this pause the loop would spin.
            SleepMs(5);  // nobody holds the slave open; nothing to read
        }
        // A pass that read bytes is never idle; otherwise 50 ms must have gone by since the last
        // byte.
        const bool idle = !got && std::chrono::steady_clock::now() - lastByte >= std::chrono::milliseconds(kIdleMs);
        while (!buffer.empty()) {
            // One read can hold several requests, so extraction repeats until the buffer is empty
            // or the subclass finds no complete one. It gets the idle flag before leftovers are
            // dropped below.
            std::optional<Bytes> request = ExtractRequest(buffer, idle);
            if (!request)
                break;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(*request);
                m_changed.notify_all();
            }
            Reply(*request);
        }
        if (idle)
            buffer.clear();
    }
}

}  // namespace devsim
