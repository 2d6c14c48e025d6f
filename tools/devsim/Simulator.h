#pragma once
// Simulated devices on pseudo-terminals: the engine shared by every framing. A simulator runs
// its own thread; it collects request bytes, answers each request it recognises and can be told
// to misbehave in the ways real lines and devices do.
#include "devsim/Pty.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devsim {

using Bytes = std::vector<std::uint8_t>;

enum class Fault {
    None,
    Silence,            // no reply at all
    LateReply,          // the reply starts after the late delay (default 400 ms)
    GapInReply,         // the reply stops half-way for the gap delay (default 60 ms)
    NoiseBefore,        // stray bytes before the frame
    TwoFrames,          // the reply, then a second one with other values, in one burst
    DamagedComplement,  // register framing: one complement byte flipped
    BadCrcThenGood,     // a copy with a damaged check sum, then the good reply
    EchoMismatch,       // a write is answered with other value bytes
    WrongCommand,       // the reply carries another command (Modbus: another function)
    WrongAddress,       // the reply carries another address low byte
    ModbusException,    // Modbus exception reply (function | 0x80, code 2)
    WrongLength,        // Modbus: one byte more than the reply should have
    CloseLine,          // hang the line up instead of answering
    ReplyLost,          // the request is carried out, its reply never sent
    CutAfter,           // the request is carried out and answered, then nothing reaches the
                        // device until Reconnect
};

// Names as the command line takes them ("silence", "late", "gap", ...); nullopt when unknown.
std::optional<Fault> FaultFromName(const QString& name);
QString FaultName(Fault fault);
QStringList FaultNames();

class Simulator
{
public:
    Simulator(const QString& portsFolder, int comNumber);
    virtual ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    int ComNumber() const { return m_comNumber; }
    QString SlavePath() const { return m_pty.SlavePath(); }
    // Where the leftover link this one replaced pointed, or empty.
    QString ReplacedLink() const { return m_pty.ReplacedTarget(); }
    // The line's exclusive mark; one a killed program left is cleared (see PtyLink).
    PtyLink::Mark CheckExclusiveMark() { return m_pty.CheckExclusiveMark(); }

    // The next `times` requests get this fault (times < 0: every request from now on). Faults
    // queue in order of injection.
    void InjectFault(Fault fault, int times = 1);
    // The same for the requests with this command (Modbus: function) and address (as the frame
    // carries it; Modbus: the first register) only, whatever comes between them: how many other
    // requests the program sends, or repeats, cannot move the fault. Taken before the queue above.
    void InjectFaultAt(std::uint8_t command, unsigned address, Fault fault, int times = 1);
    void InjectFaultAt(std::pair<std::uint8_t, unsigned> request, Fault fault, int times = 1)
    {
        InjectFaultAt(request.first, request.second, fault, times);
    }
    // Lets the next `times` requests with this command and address through before any fault
    // placed on them, a request sent again with the same bytes right after one let through
    // (the channel's repeat when its reply came late) passing with it, so that a busy machine
    // cannot move the fault onto the request it lets through. `first` falls on the first copy
    // let through: a silence there has the channel send it again, as a busy machine would.
    void PassAt(std::uint8_t command, unsigned address, int times, Fault first = Fault::None);
    void PassAt(std::pair<std::uint8_t, unsigned> request, int times, Fault first = Fault::None)
    {
        PassAt(request.first, request.second, times, first);
    }
    void ClearFaults();
    // After CutAfter: requests reach the device again.
    void Reconnect();
    void SetReplyDelay(int ms);  // before every reply (0: at once)
    void SetLateDelay(int ms);
    void SetGapDelay(int ms);

    // Requests recognised so far, in order.
    int RequestCount() const;
    std::vector<Bytes> Requests() const;
    void ResetRequests();
    // Waits (up to timeoutMs) until at least n requests have been recognised.
    bool WaitForRequests(int n, int timeoutMs) const;

    // Writes bytes on the line now, unasked.
    void SendRaw(const Bytes& bytes);
    // Hangs the line up (from the simulator's thread; returns when done).
    void CloseLine();
    bool LineOpen() const;

    // A request's command and address; nullopt for requests without them (meters).
    using RequestName = std::pair<std::uint8_t, unsigned>;

protected:
    // Takes one complete request off the front of buffer (dropping what cannot start one).
    // lineIdle: the line has been quiet for a while after the last byte.
    virtual std::optional<Bytes> ExtractRequest(Bytes& buffer, bool lineIdle) = 0;
    // The reply to one request, shaped by the fault for the framing's own faults; an empty
    // vector sends nothing. Runs on the simulator thread.
    virtual Bytes Answer(const Bytes& request, Fault fault) = 0;
    // A second, different reply for Fault::TwoFrames (default: the first one again).
    virtual Bytes SecondFrame(const Bytes& request, const Bytes& reply);
    // A copy of the reply with its check sum damaged (default: last byte flipped).
    virtual Bytes DamagedCopy(const Bytes& reply);
    // Every device framing carries the command at byte 1 and the address at bytes 2 and 3.
    virtual std::optional<RequestName> NameOf(const Bytes& request) const;

    // Subclasses call this at the end of their constructor and Stop() first in their destructor,
    // so the thread never runs against a half-built or half-destroyed device.
    void Start();
    void Stop();

private:
    void Run();
    Fault TakeFault(const Bytes& request);
    void Reply(const Bytes& request);
    void WriteAll(const Bytes& bytes);
    void Wake();
    void MarkLineClosed();

    int m_comNumber;
    PtyLink m_pty;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    bool m_stop = false;  // guarded by m_mutex
    bool m_closeRequested = false;
    std::deque<Bytes> m_rawOut;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<std::pair<Fault, int>> m_faults;
    std::map<RequestName, std::deque<std::pair<Fault, int>>> m_namedFaults;
    struct Pass
    {
        int left;
        Bytes last;  // the last request let through
        Fault first;  // for the first copy let through
    };
    std::map<RequestName, Pass> m_passes;
    bool m_cut = false;  // CutAfter: requests are dropped unseen
    int m_replyDelay = 0;
    int m_lateDelay = 400;
    int m_gapDelay = 60;
    std::vector<Bytes> m_requests;
    bool m_lineOpen = true;
};

}  // namespace devsim
