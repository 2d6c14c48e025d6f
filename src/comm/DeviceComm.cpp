/*
 * Runs request and reply exchanges over a serial port, one channel for the device and one for the
 * meter. A read or write primitive hands RunPrimitive a plan and small functions that fill the
 * shared m_Frames, run one attempt and take the result out. An attempt is Transact: it looks the
 * framing up in a table, builds and writes the frame, then spins a nested event loop while
 * OnReplySent, OnReplyByte and OnReplyTimer collect bytes in m_RxBuffer and end the wait, after
 * which the parser fills m_Frames. A port must have been opened and an owner set before any of
 * this works. An optional journal is told of recorded writes, stores and port changes around these
 * exchanges.
 */
#include "comm/DeviceComm.h"

#include "comm/CommStrings.h"

#include "config/ConfigGlobals.h"
#include "config/LineRules.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Sleep.h"

#include <algorithm>
#include <bit>
#include <utility>

// The timer id does more than name a timer: LinePauseMs compares it with TIMER_DEVICE_REPLY, so
// that the selected version's line pause is applied to the device channel and not to the meter's.
CDeviceComm g_DeviceComm(TIMER_DEVICE_REPLY, kDeviceNoReplyMs);
CDeviceComm g_MeterComm(TIMER_METER_REPLY, kMeterNoReplyMs);

namespace {

// Event masks of a first open and of a reopen after a failed transaction.
constexpr unsigned kOpenEventMask = EV_RXCHAR | EV_TXEMPTY | EV_CTS | EV_BREAK | EV_ERR;  // 0xCD
constexpr unsigned kReopenEventMask = EV_RXCHAR | EV_CTS;                                // 9
constexpr unsigned kBufferSize = 2000;
// A write's own completion starts the no-reply window; this only bounds a write that never
// reports back.
constexpr unsigned kWriteGuardMs = 1000;
// The longest reply of any framing (a Modbus RTU frame), and what an exchange is given beyond
// the time that reply takes on the line: a line that is still sending then streams garbage.
constexpr unsigned kLongestReplyBytes = 256;
constexpr unsigned kExchangeMarginMs = 500;

// These names are lookup keys, matched exactly and with case. FramingName can take its text from
// the selected version record, so a renamed key would no longer match that data and Transact would
// fall back to listening only.
const char* const kRegular = "COMforRegular";
const char* const kRegister = "COMforBrennik";
const char* const kKeithley = "COMforKeithley2000";
const char* const kFluke = "COMforFluck8845";

void Show(int id, const char* caption)
{
    MessageBox(nullptr, CommString(id), QString::fromLatin1(caption), MbButtons::Ok, MbIcon::None);
}

}  // namespace

// Installs a framing override for one unit. m_Was is initialised before the body runs, so it holds
// the override that was in force until now, which keeps nested overrides apart. An override with
// an empty name and both delimiters zero changes nothing that FramingName, LinePauseMs or
// FrameBytes return.
CDeviceComm::UnitFraming::UnitFraming(CDeviceComm& comm, const QString& framing, std::uint8_t start, std::uint8_t end,
                                      unsigned pauseMs)
    : m_Comm(comm), m_Was(comm.m_UnitFraming)
{
    comm.m_UnitFraming = Frame{framing, start, end, pauseMs};
}

// The pause that RunPrimitive keeps before each attempt. A named override decides alone, even when
// its pause is 0; without one the rule of the selected version's line applies, and a version with
// no rule gets no pause.
unsigned CDeviceComm::LinePauseMs() const
{
    if (m_TimerId != TIMER_DEVICE_REPLY)
        return 0;
    if (m_UnitFraming && !m_UnitFraming->framing.isEmpty())
        return m_UnitFraming->pauseMs;
    const LineRule* line = LineRuleOf(g_Selection.version);
    return line ? line->pauseMs : 0;
}

// An override with an empty name does not count here, so it can replace the delimiters alone while
// the selected version still chooses the framing.
QString CDeviceComm::FramingName() const
{
    return m_UnitFraming && !m_UnitFraming->framing.isEmpty() ? m_UnitFraming->framing
                                                              : g_Selection.version.seiralPortType;
}

// One non-zero delimiter is enough for the override to supply both: a start of 0x10 with an end of
// 0 yields exactly 0x10 and 0, not a mix with the version's own bytes. The override's framing name
// plays no part in this choice.
void CDeviceComm::FrameBytes(std::uint8_t& start, std::uint8_t& end) const
{
    if (m_UnitFraming && (m_UnitFraming->start != 0 || m_UnitFraming->end != 0)) {
        start = m_UnitFraming->start;
        end = m_UnitFraming->end;
        return;
    }
    RegisterFrameDelimiters(start, end);
}

// One row of the framing table: name, builder and parser, and whether the frame is written.
struct ProtocolEntry
{
    const char* name;
    // A builder that returns false stops Transact before anything is written. The parser takes the
    // received bytes by value, so whatever it does to them, m_RxBuffer is intact afterwards for
    // RunPrimitive and ModbusWriteNoWait to inspect.
    std::function<bool(CDeviceComm&, Bytes&)> builder;
    std::function<bool(CDeviceComm&, Bytes)> parser;
    // When false, Transact writes nothing, does not call the parser, and succeeds if at least one
    // byte came in. The COMforHART row works this way, so its builder and parser are mere
    // placeholders for the lookup.
    bool sends;
};

struct ProtocolTable
{
    static const std::vector<ProtocolEntry>& Rows()
    {
        // Built on first use, so the table does not depend on the order in which global objects
        // are constructed. The rows stay put afterwards, which lets Find hand out plain pointers
        // to them.
        static const std::vector<ProtocolEntry> rows{
            {kRegular,
             [](CDeviceComm& c, Bytes& f) { f = BuildRegularFrame(c.m_Frames.regularRequest); return true; },
             [](CDeviceComm& c, Bytes rx) {
                 return ParseRegularReply(rx, c.m_Frames.regularRequest, c.m_Frames.regularReply);
             },
             true},
            {kRegister,
             [](CDeviceComm& c, Bytes& f) {
                 std::uint8_t start, end;
                 c.FrameBytes(start, end);
                 f = BuildRegisterFrame(c.m_Frames.registerRequest, start, end);
                 return true;
             },
             [](CDeviceComm& c, Bytes rx) {
                 // The flag comes from the version selected when the reply is parsed, not from the
                 // one selected when the request was built. Changing g_Selection during an
                 // exchange would therefore mix two versions.
                 return ParseRegisterReply(rx, c.m_Frames.registerRequest, g_Selection.version.SYelvan.present,
                                           c.m_Frames.registerReply);
             },
             true},
            {"COMforModbusJask",
             [](CDeviceComm& c, Bytes& f) { f = BuildModbusRequest(c.m_Frames.modbus); return true; },
             [](CDeviceComm& c, Bytes rx) { return ParseModbusReply(rx, c.m_Frames.modbus); },
             true},
            {"COMforHART", [](CDeviceComm&, Bytes&) { return true; }, [](CDeviceComm&, Bytes) { return true; },
             false},
            {kKeithley,
             [](CDeviceComm& c, Bytes& f) { f = BuildMeterRequest(c.m_Frames.keithley); return true; },
             [](CDeviceComm& c, Bytes rx) { return ParseKeithleyReply(rx, c.m_Frames.keithley); },
             true},
            {kFluke,
             [](CDeviceComm& c, Bytes& f) { f = BuildMeterRequest(c.m_Frames.fluke); return true; },
             [](CDeviceComm& c, Bytes rx) { return ParseFlukeReply(rx, c.m_Frames.fluke); },
             true},
        };
        return rows;
    }

    // Returns nullptr for an unknown name. That is not an error to Transact, which then only
    // listens; RegularWriteU16 relies on it for its second chance at a late reply.
    static const ProtocolEntry* Find(const QString& name)
    {
        for (const ProtocolEntry& row : Rows()) {
            if (name == QLatin1String(row.name))
                return &row;
        }
        return nullptr;
    }
};

void RegisterFrameDelimiters(std::uint8_t& start, std::uint8_t& end)
{
    RegisterFrameDelimitersOf(g_Selection.version, start, end);
}

// Starts from the default delimiters and replaces them only for the release "User". The sections
// are tried in a fixed order and the first one present wins, so a record with both SBrennik and
// SYelvan uses the bytes of SBrennik.
void RegisterFrameDelimitersOf(const ModelVersionRecord& v, std::uint8_t& start, std::uint8_t& end)
{
    start = kFrameStart;
    end = kFrameEnd;
    if (g_FrameInfo.Release != QLatin1String("User"))
        return;
    if (v.SBrennik.present) {
        start = v.SBrennik.PasswordAA;
        end = v.SBrennik.Password55;
    } else if (v.SWend.present) {
        start = v.SWend.PasswordAA;
        end = v.SWend.Password55;
    } else if (v.SYelvan.present) {
        start = v.SYelvan.PassWordAA;
        end = v.SYelvan.PassWord55;
    }
}

CDeviceComm::CDeviceComm(unsigned timerId, unsigned noReplyMs)
    : m_TimerId(timerId), m_NoReplyMs(noReplyMs)
{
}

CDeviceComm::~CDeviceComm()
{
    ClosePort();
}

// ---- Ports ----

bool CDeviceComm::ScanPorts(const PortTypeRecord& settings)
{
    // Leaves before the lists are cleared, so without an owner the results of the previous scan
    // remain.
    if (!m_Owner)
        return false;
    // The channel's own port stays as it is, open or closed: a scan probes with a port of its
    // own, and the port the channel holds counts as found (an exclusive open would fail on it).
    const SerialSettings line = SerialSettingsOf(settings.BaudRate, settings.Parity,
                                                 settings.DataBits, settings.StopBits);
    m_FoundPorts.clear();
    m_PortsInUse.clear();
    // Only COM1 to COM32 are probed; FoundPortNamed cannot find a port with a higher number.
    for (int n = 1; n <= 32; ++n) {
        if (m_SerialPort.IsOpen() && int(m_SerialPort.m_PortNumber) == n) {
            m_FoundPorts.push_back(n);
            continue;
        }
        switch (SerialDevice::Probe(n, line)) {
        case SerialDevice::PortState::InUse:
            // A port in use goes into both lists: it is still offered as found, and its place in
            // m_PortsInUse is what makes PortEntry mark it.
            m_PortsInUse.push_back(n);
            [[fallthrough]];
        case SerialDevice::PortState::Opens:
            m_FoundPorts.push_back(n);
            break;
        case SerialDevice::PortState::Absent:
            break;
        }
    }
    return true;
}

QString CDeviceComm::PortEntry(int port) const
{
    const QString name = QStringLiteral("COM%1").arg(port);
    if (std::find(m_PortsInUse.begin(), m_PortsInUse.end(), port) == m_PortsInUse.end())
        return name;
    const QString marked = CommString(IDS_PORT_IN_USE);
    // A translated text without the %1 placeholder has nowhere to put the port name, so the bare
    // name is used rather than an entry that does not say which port it means.
    return marked.contains(QLatin1String("%1")) ? marked.arg(name) : name;
}

// Turns typed or chosen text back into a port number. Both the marked entry and the bare name
// match, ignoring case and outer blanks, so " com7 " gives 7 if the last scan found that port. As
// ports count from 1, 0 can stand for no match.
int CDeviceComm::FoundPortNamed(const QString& text) const
{
    const QString typed = text.trimmed();
    for (const int port : m_FoundPorts)
        if (typed.compare(PortEntry(port), Qt::CaseInsensitive) == 0 ||
            typed.compare(QStringLiteral("COM%1").arg(port), Qt::CaseInsensitive) == 0)
            return port;
    return 0;
}

bool CDeviceComm::OpenPort(int portNumber, const PortTypeRecord& settings)
{
    if (!m_SerialPort.OpenPort(m_Owner, static_cast<unsigned>(portNumber), settings.BaudRate, settings.Parity,
                               settings.DataBits, settings.StopBits, kOpenEventMask, kBufferSize))
        return false;
    // The journal must hear of the change while m_Port still holds the old number. Opening the
    // same port again is not reported.
    if (portNumber != m_Port && m_Journal)
        m_Journal->PortChanged(m_Port, portNumber);
    // Port and settings are stored only after a successful open, because Reopen and
    // ExchangeBoundMs work from them: a failed attempt with other settings leaves the last working
    // ones in place.
    m_Port = portNumber;
    m_Settings = settings;
    return true;
}

// Opens the port again with the values OpenPort stored last. The number is the same, so the
// journal has nothing to learn and is not called.
bool CDeviceComm::Reopen()
{
    return m_SerialPort.OpenPort(m_Owner, static_cast<unsigned>(m_Port), m_Settings.BaudRate, m_Settings.Parity,
                                 m_Settings.DataBits, m_Settings.StopBits, kReopenEventMask, kBufferSize);
}

void CDeviceComm::ClosePort()
{
    // A primitive under way stops after its current attempt, quietly: the port is gone on purpose.
    if (m_Waiting || m_Busy)
        m_Aborted = true;
    // Clearing m_Waiting lets the nested loop in Transact finish. That loop is further down the
    // call stack, so the interrupted primitive unwinds only after this method has returned, and it
    // then finds m_Aborted set.
    if (m_Waiting)
        EndWait();
    m_SerialPort.ClosePort();
}

// ---- Transactions ----

bool CDeviceComm::BeginReceive()
{
    // Must happen before each write: RunPrimitive later tells a missing reply from a bad one by
    // whether this buffer is empty, and bytes of an earlier attempt would falsify that.
    m_RxBuffer.clear();
    m_Waiting = true;
    return true;
}

// Ends a wait from outside the timer, as on a failed write, an overrun or a closed port. It leaves
// m_Busy alone, since the primitive around the wait is still running and may try again.
void CDeviceComm::EndWait()
{
    m_Waiting = false;
    if (m_Owner)
        m_Owner->KillTimer(m_TimerId);
}

// Performs one attempt and returns true when the parser accepts the reply. It blocks its caller
// but not the application: events go on being dispatched, so other code, ClosePort included, can
// run before it returns.
bool CDeviceComm::Transact(const QString& framingName)
{
    if (m_SerialPort.m_PortNumber == 0) {
        Show(IDS_PORT_NOT_OPENED, "error");
        return false;
    }
    const ProtocolEntry* entry = ProtocolTable::Find(framingName);
    Bytes frame;
    if (entry && entry->builder && !entry->builder(*this, frame))
        return false;
    // Without an owner no byte or timer could ever reach this wait.
    if (!m_Owner)
        return false;
    const bool open = m_SerialPort.IsOpen();
    // The watch runs only for the length of an exchange. Each later way out therefore suspends it
    // again, the one after a failed write included.
    if (open)
        m_SerialPort.ResumeWatch();
    BeginReceive();
    const bool sends = entry && entry->sends;
    if (sends) {
        // The frame is copied only when a repeat hook exists, because the hook is what receives
        // it, as the frame of the attempt that failed.
        if (m_RepeatHook)
            m_SentFrame = frame;
        if (!m_SerialPort.WriteBytes(frame)) {
            EndWait();
            if (open)
                m_SerialPort.SuspendWatch();
            return false;
        }
        // Taken after the write, so that the number belongs to this frame. OnReplySent and
        // OnReplyByte compare against it and ignore messages that an earlier exchange left in the
        // queue.
        m_Exchange = m_SerialPort.CurrentExchange();
        // One timer id serves three successive windows: the 1000 ms guard set here, m_NoReplyMs
        // once OnReplySent reports the write, and kReplySilenceMs after each byte. A reply thus
        // counts as complete when the line has been silent for the last of these, not when a
        // certain length is reached.
        m_Owner->SetTimer(m_TimerId, kWriteGuardMs);
    } else {
        // Nothing is sent: take what the line brings within the ordinary no-reply window (late
        // bytes of the last write included), and end there when it brings nothing.
        m_Exchange = m_SerialPort.CurrentExchange();
        m_Owner->SetTimer(m_TimerId, m_NoReplyMs);
    }
    const unsigned boundMs = ExchangeBoundMs(sends);
    m_Overrun = false;
    m_Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The result of the loop is not used: m_Waiting and m_Overrun tell afterwards whether the wait
    // ended by itself, was cut off or is still pending.
    RunNestedLoopUntil([this] { return !m_Waiting; }, static_cast<int>(boundMs));
    // Still waiting: the application is quitting, or the line never fell quiet.
    const bool ended = !m_Waiting && !m_Overrun;
    if (m_Waiting)
        EndWait();
    // Asked afresh instead of using the earlier answer, because ClosePort may have run inside the
    // nested loop.
    if (m_SerialPort.IsOpen())
        m_SerialPort.SuspendWatch();
    // An exchange that was cut off is not parsed even if bytes arrived. They stay in m_RxBuffer,
    // so RunPrimitive classes the failure as a bad reply rather than none.
    if (!ended)
        return false;
    // Reached for rows that do not send and for names missing from the table. There is no format
    // to check here, so a single byte is enough for success.
    if (!sends)
        return !m_RxBuffer.empty();
    if (entry->parser)
        return entry->parser(*this, m_RxBuffer);
    return true;
}

// Upper limit for one exchange, the sum of its stages: the write guard if something is sent, the
// wait for the first byte, the longest reply at the line's speed, and a margin.
unsigned CDeviceComm::ExchangeBoundMs(bool sends) const
{
    // Start, parity and two stop bits at most around each byte.
    const unsigned baud = m_Settings.BaudRate > 0 ? static_cast<unsigned>(m_Settings.BaudRate) : 1200u;
    // Rounded up to whole milliseconds. At 9600 baud, 256 bytes of 12 bits take 320 ms, so a
    // sending exchange is bounded by 1000 + m_NoReplyMs + 320 + 500 ms; at 115200 baud the 26.7 ms
    // become 27. The substitute of 1200 baud above keeps an unset rate from dividing by zero.
    const unsigned replyMs = (kLongestReplyBytes * 12u * 1000u + baud - 1) / baud;
    return (sends ? kWriteGuardMs : 0u) + m_NoReplyMs + replyMs + kExchangeMarginMs;
}

// Moves from the write guard to the real no-reply window, which so begins when the request has
// left and not when it was queued. A report with another exchange number is ignored, as it would
// restart the timer for the wrong request.
void CDeviceComm::OnReplySent(WPARAM wParam)
{
    // wParam: the exchange of the write that has gone out.
    if (m_Waiting && static_cast<std::uint32_t>(wParam) == m_Exchange && m_Owner)
        m_Owner->SetTimer(m_TimerId, m_NoReplyMs);
}

void CDeviceComm::OnReplyByte(WPARAM wParam)
{
    // Bytes while nobody waits, or of an exchange that has already ended, are dropped.
    if (!m_Waiting || SerialExchangeOf(wParam) != m_Exchange)
        return;
    // A flood of bytes can hold the timers off: the bound is checked here too.
    if (std::chrono::steady_clock::now() >= m_Deadline) {
        // EndWait alone would look like a normal end to Transact; this flag makes it reject the
        // collected bytes.
        m_Overrun = true;
        EndWait();
        return;
    }
    // Each byte restarts the silence window, so a reply may arrive in pieces as long as no gap
    // reaches kReplySilenceMs.
    m_RxBuffer.push_back(SerialByteOf(wParam));
    if (m_Owner)
        m_Owner->SetTimer(m_TimerId, kReplySilenceMs);
}

// Ends the wait when a window runs out, whether no reply came or the reply is complete. It does
// not judge which; the parser does so once Transact's loop has seen m_Waiting fall.
void CDeviceComm::OnReplyTimer()
{
    // Bytes already at the port when the window closes belong to it: on a busy machine the
    // threads that carry them can be later than the window.
    if (m_Waiting && m_SerialPort.BytesOnTheWay() && std::chrono::steady_clock::now() < m_Deadline) {
        if (m_Owner)
            m_Owner->SetTimer(m_TimerId, kReplySilenceMs);
        return;
    }
    m_Waiting = false;
    if (m_TimerId == TIMER_METER_REPLY)
        m_Busy = false;
    if (m_Owner)
        m_Owner->KillTimer(m_TimerId);
}

// ---- The retry pattern ----

bool CDeviceComm::Stopped() const
{
    // RunPrimitive asks this after a failed attempt and before its message boxes, so that closing
    // the port or quitting causes neither another try nor an error message.
    return m_Aborted || ApplicationQuitting();
}

bool CDeviceComm::RunPrimitive(const Plan& plan, const std::function<void()>& setRequest,
                               const std::function<bool()>& attempt, const std::function<void()>& onSuccess)
{
    // While Transact waits, dispatched events can lead to another primitive on the same channel.
    // It is refused here, before the journal or setRequest is called, because both would share
    // m_Frames and m_RxBuffer.
    if (m_Busy)
        return false;
    // An operation's first request: what the port holds goes back before it.
    if (m_Journal)
        m_Journal->BeforeRequest();
    // Only the register and regular setters and RegularCommand change this. Modbus and meter
    // requests keep Other, so stale values in the register or regular frame cannot make them look
    // like a store.
    m_RequestFraming = RequestFraming::Other;
    if (setRequest)
        setRequest();
    const bool store = IsStoreRequest();
    // A store would keep what a failed operation left in the working registers: that goes back
    // first, by requests of its own, and the store's request is built again after them.
    if (store && m_Journal && m_Journal->OwesHere()) {
        // Must come before m_Busy is raised, since any request the journal makes through this
        // channel's primitives would otherwise be refused. If it fails, the store is not sent at
        // all.
        if (!m_Journal->BeforeStore())
            return false;
        if (setRequest)
            setRequest();
    }
    m_Busy = true;
    // Cleared for each new primitive: an abort belongs to the one that was running when the port
    // was closed.
    m_Aborted = false;
    const bool ends = store || IsDiscardRequest();
    // Sent again, a store goes with the codes that authorised it.
    std::vector<WriteBack> sent;
    if (ends) {
        if (m_Journal)
            sent = m_Journal->TakeCodesSent();
        // The request itself goes last, behind its codes, so that the list is in the order in
        // which the requests were sent. A discard is recorded in the same way.
        sent.push_back(StoreRequest());
    }
    Repeat::Why why = Repeat::Why::NoReply;
    for (int i = 0; i < plan.attempts; ++i) {
        // The hook is called for repeats only. The number it gets is that of the attempt about to
        // start, so the first repeat is reported as 2.
        if (i > 0 && m_RepeatHook)
            m_RepeatHook(Repeat{m_SentFrame, why, i + 1});
        if (const unsigned pause = LinePauseMs())
            BlockingSleep(pause);
        if (attempt()) {
            // Results are copied out of m_Frames first, while m_Busy still shuts out other
            // requests. The journal is called only after the flag is released, as a request from
            // there would be refused before and would overwrite the reply.
            if (onSuccess)
                onSuccess();
            if (IsDriveEndRequest())
                ++m_DriveEnds;
            m_Busy = false;
            if (ends && m_Journal)
                m_Journal->AfterStore(store, sent);
            return true;
        }
        // Kept for the repeat hook of the next round, and read now because the next Transact
        // empties the buffer.
        why = m_RxBuffer.empty() ? Repeat::Why::NoReply : Repeat::Why::BadReply;
        // Has to stand before Reopen, which would otherwise open again a port that ClosePort has
        // just closed on purpose.
        if (Stopped())
            break;
        if (plan.reopen && !Reopen()) {
            if (!plan.silent && !m_Quiet && !Stopped())
                Show(IDS_PORT_REOPEN_FAILED, "ERROR");
            break;
        }
        // Also runs after the last failed attempt: five register attempts with 30 ms each add 150
        // ms to the time of the exchanges themselves.
        BlockingSleep(plan.pauseMs);
    }
    m_Busy = false;
    // A missing reply does not prove that the request went unheard, so the journal is handed the
    // whole list together with whether it was a store or a discard.
    if (ends && m_Journal)
        m_Journal->StoreUnconfirmed(std::move(sent), store);
    if (!plan.silent && !m_Quiet && plan.closingId != 0 && !Stopped())
        Show(plan.closingId, plan.closingCaption);
    return false;
}

// Recognises a store from the request fields, so setRequest must have run first. The two framings
// use different codes: command 13 at address 511 (high byte 1, low byte 255) in the regular one,
// command 91 at address 0 in the register one.
bool CDeviceComm::IsStoreRequest() const
{
    switch (m_RequestFraming) {
    case RequestFraming::Regular: {
        const RegularFrame& r = m_Frames.regularRequest;
        return r.command == 13 && r.addressHigh * 256 + r.addressLow == 511;
    }
    case RequestFraming::Register: {
        const RegisterRequest& r = m_Frames.registerRequest;
        return r.command == 91 && r.addressHigh == 0 && r.addressLow == 0;
    }
    case RequestFraming::Other:
        break;
    }
    return false;
}

// In the regular framing one request both stores and ends the drive, hence the call to
// IsStoreRequest. In the register framing command 13 at 511 ends the drive without counting as a
// store.
bool CDeviceComm::IsDriveEndRequest() const
{
    if (m_RequestFraming == RequestFraming::Register) {
        const RegisterRequest& r = m_Frames.registerRequest;
        return r.command == 13 && r.addressHigh * 256 + r.addressLow == 511;
    }
    return m_RequestFraming == RequestFraming::Regular && IsStoreRequest();
}

// The counterpart of the store, command 92 at address 0. It exists in the register framing only.
bool CDeviceComm::IsDiscardRequest() const
{
    const RegisterRequest& r = m_Frames.registerRequest;
    return m_RequestFraming == RequestFraming::Register && r.command == 92 && r.addressHigh == 0 && r.addressLow == 0;
}

// Puts the current request into the form WriteValue can send again. It is called only for a store
// or a discard, so the framing is either Regular or Register, and everything that is not Regular
// can be read from the register frame.
WriteBack CDeviceComm::StoreRequest() const
{
    if (m_RequestFraming == RequestFraming::Regular) {
        const RegularFrame& r = m_Frames.regularRequest;
        return {WriteBack::Kind::RegularU16, r.addressHigh * 256 + r.addressLow, r.command,
                std::uint32_t(r.data0 * 256 + r.data1)};
    }
    const RegisterRequest& r = m_Frames.registerRequest;
    // All four value bytes are kept as one number, first byte highest, whatever their meaning: 00
    // 00 12 34 becomes 0x1234. WriteInt32 puts the same four bytes back on the line.
    const auto& v = r.value;
    return {WriteBack::Kind::RegisterInt32, r.addressHigh * 256 + r.addressLow, r.command,
            std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 | std::uint32_t{v[2]} << 8 | v[3]};
}

// Sends a recorded value through the ordinary primitive of its kind. These primitives call
// RecordedWrite themselves, so a write made here passes through the journal as well.
bool CDeviceComm::WriteValue(const WriteBack& value)
{
    switch (value.kind) {
    case WriteBack::Kind::RegularU16:
        return RegularWriteU16(value.address, value.command, int(value.value & 0xFFFF));
    case WriteBack::Kind::RegisterU8:
        return WriteU8(value.address, value.command, std::uint8_t(value.value));
    case WriteBack::Kind::RegisterU16:
        return WriteU16(value.address, value.command, int(value.value & 0xFFFF));
    case WriteBack::Kind::RegisterInt32:
        return WriteInt32(value.address, value.command, static_cast<int>(value.value));
    case WriteBack::Kind::RegisterFloat:
        // The record holds the bits of the float, not a rounded number: 0x3F800000 is sent as 1.0.
        return WriteFloat(value.address, value.command, std::bit_cast<float>(value.value));
    case WriteBack::Kind::ModbusU16:
        return ModbusWriteReg(value.slave, value.command, value.address, int(value.value & 0xFFFF));
    }
    return false;
}

// Fills in value->value for the place the record describes. Kind, address and command stay as they
// were and a failed read changes nothing, so a successful result can go straight to WriteValue.
bool CDeviceComm::ReadValue(WriteBack* value)
{
    // Every value register is read with the command after the one that writes it.
    const auto command = static_cast<std::uint8_t>(value->command + 1);
    switch (value->kind) {
    case WriteBack::Kind::RegularU16: {
        int word = 0;
        if (!RegularReadU16(value->address, command, &word))
            return false;
        value->value = std::uint32_t(word & 0xFFFF);
        return true;
    }
    case WriteBack::Kind::RegisterU8: {
        std::uint8_t byte = 0;
        if (!ReadU8(value->address, command, &byte))
            return false;
        value->value = byte;
        return true;
    }
    case WriteBack::Kind::RegisterU16: {
        std::uint16_t word = 0;
        if (!ReadU16(value->address, command, &word))
            return false;
        value->value = word;
        return true;
    }
    case WriteBack::Kind::RegisterInt32: {
        int number = 0;
        if (!ReadInt32(value->address, command, &number))
            return false;
        value->value = static_cast<std::uint32_t>(number);
        return true;
    }
    case WriteBack::Kind::RegisterFloat: {
        float number = 0;
        if (!ReadFloat(value->address, command, &number))
            return false;
        value->value = std::bit_cast<std::uint32_t>(number);
        return true;
    }
    case WriteBack::Kind::ModbusU16: {
        std::uint16_t word = 0;
        // Modbus does not follow the rule of the next command: holding registers are read with
        // function 3, whichever function writes them.
        if (!ModbusReadReg(value->slave, 3, value->address, &word))
            return false;
        value->value = word;
        return true;
    }
    }
    return false;
}

// Lets the journal carry out the write, so that it can act around it; without a journal the write
// simply runs. Primitives that skip this method, such as WriteU8Silent and RegularWriteU16Once, do
// not have their value recorded.
bool CDeviceComm::RecordedWrite(const WriteBack& place, const std::function<bool()>& write)
{
    return m_Journal ? m_Journal->Write(place, write) : write();
}

namespace {
constexpr int kRegisterAttempts = 5;
constexpr unsigned kRegisterPause = 30;
constexpr int kShortAttempts = 3;
constexpr unsigned kShortPause = 50;
}  // namespace

// Splits the address into two bytes, so 511 becomes 1 and 255. The value bytes are left as they
// are, which is why the write primitives call SetRegisterValue as well.
void CDeviceComm::SetRegisterRequest(int address, std::uint8_t command)
{
    m_RequestFraming = RequestFraming::Register;
    m_Frames.registerRequest.addressHigh = static_cast<std::uint8_t>(address / 256);
    m_Frames.registerRequest.addressLow = static_cast<std::uint8_t>(address);
    m_Frames.registerRequest.command = command;
}

// The highest byte goes first. Narrower values occupy the front of the field, so callers shift
// them up: a 16-bit value by 16 bits and a byte by 24.
void CDeviceComm::SetRegisterValue(std::uint32_t value)
{
    m_Frames.registerRequest.value = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t CDeviceComm::RegisterReplyValue() const
{
    const auto& v = m_Frames.registerReply.value;
    return std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 | std::uint32_t{v[2]} << 8 | v[3];
}

void CDeviceComm::SetRegularRequest(int address, std::uint8_t command)
{
    m_RequestFraming = RequestFraming::Regular;
    m_Frames.regularRequest.addressHigh = static_cast<std::uint8_t>(address / 256);
    m_Frames.regularRequest.addressLow = static_cast<std::uint8_t>(address);
    m_Frames.regularRequest.command = command;
}

// ---- Register framing primitives ----

bool CDeviceComm::ReadFloat(int address, std::uint8_t command, float* out)
{
    // The plan lists attempts, pause, whether to reopen after a failure, whether to stay silent,
    // and the closing message with its caption. *out is written on success only.
    return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegisterRequest(address, command); },
                        [&] { return Transact(FramingName()); },
                        [&] { if (out) *out = std::bit_cast<float>(RegisterReplyValue()); });
}

// Floats go out in whatever framing FramingName yields, unlike the integer register primitives,
// which name the register framing outright.
bool CDeviceComm::WriteFloat(int address, std::uint8_t command, float value)
{
    return RecordedWrite({WriteBack::Kind::RegisterFloat, address, command, std::bit_cast<std::uint32_t>(value)}, [&] {
        return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] { SetRegisterRequest(address, command); SetRegisterValue(std::bit_cast<std::uint32_t>(value)); },
                            [&] { return Transact(FramingName()); }, nullptr);
    });
}

bool CDeviceComm::ReadInt32(int address, std::uint8_t command, int* out)
{
    return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegisterRequest(address, command); },
                        [&] { return Transact(QLatin1String(kRegister)); },
                        [&] { if (out) *out = static_cast<int>(RegisterReplyValue()); });
}

bool CDeviceComm::WriteInt32(int address, std::uint8_t command, int value)
{
    return RecordedWrite({WriteBack::Kind::RegisterInt32, address, command, static_cast<std::uint32_t>(value)}, [&] {
        return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] { SetRegisterRequest(address, command); SetRegisterValue(static_cast<std::uint32_t>(value)); },
                            [&] { return Transact(QLatin1String(kRegister)); }, nullptr);
    });
}

bool CDeviceComm::ReadU16(int address, std::uint8_t command, std::uint16_t* out)
{
    return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegisterRequest(address, command); },
                        [&] { return Transact(QLatin1String(kRegister)); },
                        [&] {
                            // A 16-bit value sits in the first two of the four bytes, matching the
                            // shift in WriteU16: 01 02 gives 258.
                            const auto& v = m_Frames.registerReply.value;
                            if (out) *out = static_cast<std::uint16_t>(v[0] * 256 + v[1]);
                        });
}

bool CDeviceComm::WriteU16(int address, std::uint8_t command, int value)
{
    // Cut to 16 bits once, so that the journal's record and the request hold the same value; -1
    // becomes 65535 in both.
    const auto v = static_cast<std::uint16_t>(value);
    return RecordedWrite({WriteBack::Kind::RegisterU16, address, command, v}, [&] {
        return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] { SetRegisterRequest(address, command); SetRegisterValue(std::uint32_t{v} << 16); },
                            [&] { return Transact(QLatin1String(kRegister)); }, nullptr);
    });
}

bool CDeviceComm::ReadU8(int address, std::uint8_t command, std::uint8_t* out)
{
    return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_PORT_REOPEN_FAILED, "ERROR"},
                        [&] { SetRegisterRequest(address, command); },
                        [&] { return Transact(QLatin1String(kRegister)); },
                        [&] { if (out) *out = m_Frames.registerReply.value[0]; });
}

bool CDeviceComm::WriteU8(int address, std::uint8_t command, std::uint8_t value)
{
    return RecordedWrite({WriteBack::Kind::RegisterU8, address, command, value}, [&] {
        // The byte moves to the front of the field, where ReadU8 looks for it: 5 is sent as 05 00
        // 00 00.
        return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] { SetRegisterRequest(address, command); SetRegisterValue(std::uint32_t{value} << 24); },
                            [&] { return Transact(QLatin1String(kRegister)); }, nullptr);
    });
}

// RunPrimitive shows no message box for this plan, and the value is not recorded. It still retries
// five times and reopens the port in between.
bool CDeviceComm::WriteU8Silent(int address, std::uint8_t command, std::uint8_t value)
{
    return RunPrimitive({kRegisterAttempts, kRegisterPause, true, true, 0, ""},
                        [&] { SetRegisterRequest(address, command); SetRegisterValue(std::uint32_t{value} << 24); },
                        [&] { return Transact(QLatin1String(kRegister)); }, nullptr);
}

// ---- Modbus primitives ----

namespace {
void SetModbusHeader(ModbusFields& m, int slave, int function)
{
    m.slave = static_cast<std::uint8_t>(slave);
    m.function = static_cast<std::uint8_t>(function);
}
// Fills the first four of the six bytes with two 16-bit numbers, high byte first: register 300 and
// count 2 give 01 2C 00 02. The last two bytes are left alone.
void SetPair(std::array<std::uint8_t, 6>& group, int first, int second)
{
    group[0] = static_cast<std::uint8_t>(first / 256);
    group[1] = static_cast<std::uint8_t>(first);
    group[2] = static_cast<std::uint8_t>(second / 256);
    group[3] = static_cast<std::uint8_t>(second);
}
}  // namespace

bool CDeviceComm::ModbusReadReg(int slave, int function, int reg, std::uint16_t* out)
{
    return RunPrimitive({kShortAttempts, kShortPause, false, false, IDS_PORT_REOPEN_FAILED, "error"},
                        [&] { SetModbusHeader(m_Frames.modbus, slave, function); SetPair(m_Frames.modbus.readRequest, reg, 1); },
                        [&] { return Transact(FramingName()); },
                        [&] {
                            // The value is taken only if both of its bytes are there. As the plan
                            // does not reopen the port, a retry uses the one already open.
                            const Bytes& d = m_Frames.modbus.replyData;
                            if (out && d.size() >= 2) *out = static_cast<std::uint16_t>(d[0] * 256 + d[1]);
                        });
}

bool CDeviceComm::ModbusReadRegs(int slave, int count, int function, int start, std::vector<std::uint16_t>* out)
{
    // Sized and zeroed up front, so registers that the reply does not carry read as 0 and a
    // negative count gives an empty vector. On a busy channel the call is about to be refused, and
    // the caller's data stays as it was.
    if (out && !m_Busy)
        out->assign(static_cast<std::size_t>(count < 0 ? 0 : count), 0);
    return RunPrimitive({kShortAttempts, kShortPause, false, false, IDS_PORT_REOPEN_FAILED, "error"},
                        [&] { SetModbusHeader(m_Frames.modbus, slave, function); SetPair(m_Frames.modbus.readRequest, start, count); },
                        [&] { return Transact(FramingName()); },
                        [&] {
                            if (!out)
                                return;
                            // A register needs both of its bytes: with five data bytes the loop
                            // fills two entries and leaves the odd last byte.
                            const Bytes& d = m_Frames.modbus.replyData;
                            // The reply's count is one byte: never read past what it carried.
                            for (std::size_t k = 0; k < out->size() && 2 * k + 1 < d.size(); ++k)
                                (*out)[k] = static_cast<std::uint16_t>(d[2 * k] * 256 + d[2 * k + 1]);
                        });
}

bool CDeviceComm::ModbusWriteReg(int slave, int function, int reg, int value)
{
    const WriteBack place{WriteBack::Kind::ModbusU16, reg, std::uint8_t(function), std::uint32_t(value & 0xFFFF), std::uint8_t(slave)};
    return RecordedWrite(place, [&] {
        return RunPrimitive({kShortAttempts, kShortPause, false, false, IDS_PORT_REOPEN_FAILED, "error"},
                            [&] {
                                SetModbusHeader(m_Frames.modbus, slave, function);
                                SetPair(m_Frames.modbus.writeRequest, reg, 0);
                                // Shifted rather than divided, because a division rounds towards
                                // zero: -2 gives FF FE this way, while -2 / 256 would be 0 and
                                // give 00 FE.
                                m_Frames.modbus.writeRequest[2] = static_cast<std::uint8_t>(value >> 8);
                                m_Frames.modbus.writeRequest[3] = static_cast<std::uint8_t>(value);
                            },
                            [&] { return Transact(FramingName()); }, nullptr);
    });
}

// Makes a single silent attempt and tells a refusal from silence. In spite of its name it does
// wait for the reply window; what it leaves out is retries, messages and the recording of the
// value.
CDeviceComm::SaveReply CDeviceComm::ModbusWriteNoWait(int slave, int function, int reg, int value)
{
    if (m_Busy)
        return SaveReply::NotSent;
    // Stays NotSent unless the attempt below runs.
    SaveReply reply = SaveReply::NotSent;
    RunPrimitive({1, 0, false, true, 0, ""},
                 [&] {
                     SetModbusHeader(m_Frames.modbus, slave, function);
                     SetPair(m_Frames.modbus.writeRequest, reg, 0);
                     m_Frames.modbus.writeRequest[2] = static_cast<std::uint8_t>(value >> 8);
                     m_Frames.modbus.writeRequest[3] = static_cast<std::uint8_t>(value);
                 },
                 [&] {
                     // Success needs the function code echoed in the reply. Otherwise the raw
                     // bytes are examined, since a Modbus device refuses a request by returning
                     // its function code with the top bit set, 0x86 for function 6.
                     if (Transact(FramingName()) && m_Frames.modbus.replyFunction == function)
                         reply = SaveReply::Done;
                     else if (IsModbusException(m_RxBuffer, static_cast<std::uint8_t>(function)))
                         reply = SaveReply::Refused;
                     else
                         reply = SaveReply::NoAnswer;
                     // The outcome has already been stored in reply, so the attempt reports
                     // success in any case and the return value of RunPrimitive is not needed.
                     return true;
                 },
                 nullptr);
    if (reply == SaveReply::Done && m_Journal)
        m_Journal->SaveConfirmed();
    return reply;
}

// ---- Regular framing primitives ----

bool CDeviceComm::RegularReadPair(int address, std::uint8_t command, std::uint8_t* high, std::uint8_t* low)
{
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegularRequest(address, command); },
                        [&] { return Transact(QLatin1String(kRegular)); },
                        [&] {
                            if (high) *high = m_Frames.regularReply.data0;
                            if (low) *low = m_Frames.regularReply.data1;
                        });
}

bool CDeviceComm::RegularReadU16(int address, std::uint8_t command, int* out)
{
    // The first data byte is the high one: 03 E8 gives 1000.
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegularRequest(address, command); },
                        [&] { return Transact(QLatin1String(kRegular)); },
                        [&] { if (out) *out = m_Frames.regularReply.data0 * 256 + m_Frames.regularReply.data1; });
}

bool CDeviceComm::RegularWritePair(int address, std::uint8_t command, std::uint8_t d0, std::uint8_t d1)
{
    // Both bytes are recorded as one 16-bit number, 3 and 232 as 1000, so WriteValue can restore
    // the pair through RegularWriteU16.
    return RecordedWrite({WriteBack::Kind::RegularU16, address, command, std::uint32_t(d0 * 256 + d1)}, [&] {
        return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] {
                                SetRegularRequest(address, command);
                                m_Frames.regularRequest.data0 = d0;
                                m_Frames.regularRequest.data1 = d1;
                            },
                            [&] { return Transact(QLatin1String(kRegular)); }, nullptr);
    });
}

// COMforPelko has no row in the framing table, so the second Transact sends nothing and listens
// for another m_NoReplyMs. Any byte that arrives in it confirms the write, and only if none does
// is the attempt counted as failed and the request sent again.
bool CDeviceComm::RegularWriteU16(int address, std::uint8_t command, int value)
{
    return RecordedWrite({WriteBack::Kind::RegularU16, address, command, std::uint32_t(value & 0xFFFF)}, [&] {
        return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] {
                                SetRegularRequest(address, command);
                                // High byte first: 1000 is sent as 3 and 232.
                                m_Frames.regularRequest.data0 = static_cast<std::uint8_t>(value / 256);
                                m_Frames.regularRequest.data1 = static_cast<std::uint8_t>(value);
                            },
                            // A reply too late for the first window still confirms the write.
                            [&] { return Transact(QLatin1String(kRegular)) || Transact(QStringLiteral("COMforPelko")); },
                            nullptr);
    });
}

// One silent attempt whose value is not recorded. The plan still asks for a reopen, so a failure
// leaves the port freshly opened after a 100 ms pause.
bool CDeviceComm::RegularWriteU16Once(int address, std::uint8_t command, int value)
{
    return RunPrimitive({1, 100, true, true, 0, ""},
                        [&] {
                            SetRegularRequest(address, command);
                            m_Frames.regularRequest.data0 = static_cast<std::uint8_t>(value / 256);
                            m_Frames.regularRequest.data1 = static_cast<std::uint8_t>(value);
                        },
                        [&] { return Transact(QLatin1String(kRegular)); }, nullptr);
}

bool CDeviceComm::RegularCommand()
{
    // The caller has filled m_Frames.regularRequest beforehand. It is copied because requests the
    // journal makes before a store can overwrite the shared frame, and the function below then
    // puts the caller's request back.
    const RegularFrame request = m_Frames.regularRequest;
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] {
                            // RunPrimitive has just reset the framing to Other; without this line
                            // a store sent through here would not be recognised as one.
                            m_RequestFraming = RequestFraming::Regular;
                            m_Frames.regularRequest = request;
                        },
                        [&] { return Transact(QLatin1String(kRegular)); }, nullptr);
}

// ---- Multimeter queries ----

bool CDeviceComm::MeterQuery(MeterExchangeRecord FrameFields::*exchange, const char* framing,
                             const QString& command, QString* reply)
{
    // One body serves both meters: the member pointer picks the record within m_Frames. It has to
    // match the framing name, since the table's builder and parser for that name work on their own
    // record and would not see a command put into the other.
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] {
                            // The command is converted to single-byte text, and assign replaces
                            // the previous command completely, so a shorter one leaves no tail
                            // behind.
                            const std::string ansi = ToAnsi(command);
                            (m_Frames.*exchange).command.assign(ansi.begin(), ansi.end());
                        },
                        [&] { return Transact(QLatin1String(framing)); },
                        [&] { if (reply) *reply = (m_Frames.*exchange).reply; });
}

bool CDeviceComm::KeithleyQuery(const QString& command, QString* reply)
{
    return MeterQuery(&FrameFields::keithley, kKeithley, command, reply);
}

bool CDeviceComm::FlukeQuery(const QString& command, QString* reply)
{
    return MeterQuery(&FrameFields::fluke, kFluke, command, reply);
}
