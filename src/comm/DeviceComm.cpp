#include "comm/DeviceComm.h"

#include "comm/CommStrings.h"

#include "config/ConfigGlobals.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Sleep.h"

#include <algorithm>
#include <bit>
#include <utility>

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

const char* const kRegular = "COMforRegular";
const char* const kRegister = "COMforBrennik";
const char* const kKeithley = "COMforKeithley2000";
const char* const kFluke = "COMforFluck8845";

void Show(int id, const char* caption)
{
    MessageBox(nullptr, CommString(id), QString::fromLatin1(caption), MbButtons::Ok, MbIcon::None);
}

QString CurrentFraming()
{
    return g_Selection.version.seiralPortType;
}

}  // namespace

// One row of the framing table: name, builder and parser, and whether the frame is written.
struct ProtocolEntry
{
    const char* name;
    std::function<bool(CDeviceComm&, Bytes&)> builder;
    std::function<bool(CDeviceComm&, Bytes)> parser;
    bool sends;
};

struct ProtocolTable
{
    static const std::vector<ProtocolEntry>& Rows()
    {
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
                 RegisterFrameDelimiters(start, end);
                 f = BuildRegisterFrame(c.m_Frames.registerRequest, start, end);
                 return true;
             },
             [](CDeviceComm& c, Bytes rx) {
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
    start = kFrameStart;
    end = kFrameEnd;
    if (g_FrameInfo.Release != QLatin1String("User"))
        return;
    const ModelVersionRecord& v = g_Selection.version;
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

CDeviceComm::CDeviceComm(unsigned timerId, unsigned noReplyMs) : m_TimerId(timerId), m_NoReplyMs(noReplyMs)
{
}

CDeviceComm::~CDeviceComm()
{
    ClosePort();
}

// ---- Ports ----

bool CDeviceComm::ScanPorts(const PortTypeRecord& settings)
{
    if (!m_Owner)
        return false;
    // The channel's own port stays as it is, open or closed: a scan probes with a port of its
    // own, and the port the channel holds counts as found (an exclusive open would fail on it).
    const SerialSettings line = SerialSettingsOf(settings.BaudRate, settings.Parity,
                                                 settings.DataBits, settings.StopBits);
    m_FoundPorts.clear();
    for (int n = 1; n <= 32; ++n) {
        if (m_SerialPort.IsOpen() && int(m_SerialPort.m_PortNumber) == n) {
            m_FoundPorts.push_back(n);
            continue;
        }
        SerialDevice probe;
        if (probe.Open(n, line))
            m_FoundPorts.push_back(n);
    }
    return true;
}

bool CDeviceComm::OpenPort(int portNumber, const PortTypeRecord& settings)
{
    if (!m_SerialPort.OpenPort(m_Owner, static_cast<unsigned>(portNumber), settings.BaudRate, settings.Parity,
                               settings.DataBits, settings.StopBits, kOpenEventMask, kBufferSize))
        return false;
    if (portNumber != m_Port) {
        // What a device owes stays with its port; another port's device owes only its own.
        if (m_Port != 0)
            m_OtherPorts[m_Port] = PortDevice{std::move(m_Unstored), m_PortLine, m_NumberPlace, m_NumberKnown, m_Number};
        PortDevice there;
        const auto found = m_OtherPorts.find(portNumber);
        if (found != m_OtherPorts.end()) {
            there = std::move(found->second);
            m_OtherPorts.erase(found);
        }
        m_Unstored = std::move(there.unstored);
        m_PortLine = there.line;
        m_NumberPlace = there.numberPlace;
        m_NumberKnown = there.numberKnown;
        m_Number = there.number;
    }
    m_Port = portNumber;
    m_Settings = settings;
    return true;
}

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
    if (m_Waiting)
        EndWait();
    m_SerialPort.ClosePort();
}

// ---- Transactions ----

bool CDeviceComm::BeginReceive()
{
    m_RxBuffer.clear();
    m_Waiting = true;
    return true;
}

void CDeviceComm::EndWait()
{
    m_Waiting = false;
    if (m_Owner)
        m_Owner->KillTimer(m_TimerId);
}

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
    if (open)
        m_SerialPort.ResumeWatch();
    BeginReceive();
    const bool sends = entry && entry->sends;
    if (sends) {
        if (m_RepeatHook)
            m_SentFrame = frame;
        if (!m_SerialPort.WriteBytes(frame)) {
            EndWait();
            if (open)
                m_SerialPort.SuspendWatch();
            return false;
        }
        m_Exchange = m_SerialPort.CurrentExchange();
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
    RunNestedLoopUntil([this] { return !m_Waiting; }, static_cast<int>(boundMs));
    // Still waiting: the application is quitting, or the line never fell quiet.
    const bool ended = !m_Waiting && !m_Overrun;
    if (m_Waiting)
        EndWait();
    if (m_SerialPort.IsOpen())
        m_SerialPort.SuspendWatch();
    if (!ended)
        return false;
    if (!sends)
        return !m_RxBuffer.empty();
    if (entry->parser)
        return entry->parser(*this, m_RxBuffer);
    return true;
}

unsigned CDeviceComm::ExchangeBoundMs(bool sends) const
{
    // Start, parity and two stop bits at most around each byte.
    const unsigned baud = m_Settings.BaudRate > 0 ? static_cast<unsigned>(m_Settings.BaudRate) : 1200u;
    const unsigned replyMs = (kLongestReplyBytes * 12u * 1000u + baud - 1) / baud;
    return (sends ? kWriteGuardMs : 0u) + m_NoReplyMs + replyMs + kExchangeMarginMs;
}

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
        m_Overrun = true;
        EndWait();
        return;
    }
    m_RxBuffer.push_back(SerialByteOf(wParam));
    if (m_Owner)
        m_Owner->SetTimer(m_TimerId, kReplySilenceMs);
}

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
    return m_Aborted || ApplicationQuitting();
}

bool CDeviceComm::RunPrimitive(const Plan& plan, const std::function<void()>& setRequest,
                               const std::function<bool()>& attempt, const std::function<void()>& onSuccess)
{
    if (m_Busy)
        return false;
    // An operation's first request: what the port holds goes back before it.
    if (m_PutBackDue && !m_Quiet)
        PutBackFirst();
    m_Busy = true;
    m_Aborted = false;
    m_RequestFraming = RequestFraming::Other;
    if (setRequest)
        setRequest();
    const bool store = IsStoreRequest();
    if (store && !m_Unstored.held.empty()) {
        // The store would keep what a failed operation left in the working registers.
        const FrameFields request = m_Frames;
        const RequestFraming framing = m_RequestFraming;
        m_Busy = false;
        const bool back = RetryHeld();
        m_Frames = request;
        if (!back) {
            ShowRefusal();
            return false;
        }
        m_Busy = true;
        m_RequestFraming = framing;
    }
    const bool ends = store || IsDiscardRequest();
    // Sent again, a store goes with the codes that authorised it.
    std::vector<WriteBack> sent;
    if (ends) {
        sent = std::exchange(m_CodesSent, {});
        sent.push_back(StoreRequest());
    }
    Repeat::Why why = Repeat::Why::NoReply;
    for (int i = 0; i < plan.attempts; ++i) {
        if (i > 0 && m_RepeatHook)
            m_RepeatHook(Repeat{m_SentFrame, why, i + 1});
        if (attempt()) {
            if (onSuccess)
                onSuccess();
            m_Busy = false;
            if (ends)
                AfterStore(store);
            return true;
        }
        why = m_RxBuffer.empty() ? Repeat::Why::NoReply : Repeat::Why::BadReply;
        if (Stopped())
            break;
        if (plan.reopen && !Reopen()) {
            if (!plan.silent && !m_Quiet && !Stopped())
                Show(IDS_PORT_REOPEN_FAILED, "ERROR");
            break;
        }
        BlockingSleep(plan.pauseMs);
    }
    m_Busy = false;
    // The device may have carried it out: sent once more after a failed operation's put-back.
    if (ends && m_Operations > 0)
        m_UnconfirmedStores.push_back(sent);
    if (!plan.silent && !m_Quiet && plan.closingId != 0 && !Stopped())
        Show(plan.closingId, plan.closingCaption);
    return false;
}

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

bool CDeviceComm::IsDiscardRequest() const
{
    const RegisterRequest& r = m_Frames.registerRequest;
    return m_RequestFraming == RequestFraming::Register && r.command == 92 && r.addressHigh == 0 && r.addressLow == 0;
}

WriteBack CDeviceComm::StoreRequest() const
{
    if (m_RequestFraming == RequestFraming::Regular) {
        const RegularFrame& r = m_Frames.regularRequest;
        return {WriteBack::Kind::RegularU16, r.addressHigh * 256 + r.addressLow, r.command,
                std::uint32_t(r.data0 * 256 + r.data1)};
    }
    const RegisterRequest& r = m_Frames.registerRequest;
    const auto& v = r.value;
    return {WriteBack::Kind::RegisterInt32, r.addressHigh * 256 + r.addressLow, r.command,
            std::uint32_t{v[0]} << 24 | std::uint32_t{v[1]} << 16 | std::uint32_t{v[2]} << 8 | v[3]};
}

void CDeviceComm::AfterStore(bool store)
{
    m_UnconfirmedStores.clear();
    // The unit number a confirmed store keeps is the device's own now.
    std::int32_t number = 0;
    if (store && NumberAfter(0, &number)) {
        m_Number = number;
        m_NumberKnown = true;
    }
    // A measurement still owes the put-back of its switched mode: nothing is released yet.
    if (store && m_Keeping > 0)
        return;
    // The working registers are the device's own now (a discard made them the stored ones).
    m_Unstored = UnstoredChanges{};
    m_ChangedBase += m_Changed.size();
    m_Changed.clear();
}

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
        return WriteFloat(value.address, value.command, std::bit_cast<float>(value.value));
    case WriteBack::Kind::ModbusU16:
        return ModbusWriteReg(value.slave, value.command, value.address, int(value.value & 0xFFFF));
    }
    return false;
}

bool CDeviceComm::WriteBackValue(const WriteBack& value)
{
    if (WriteValue(value))
        return true;
    // A write the device refused never changed it: reading the old value back confirms it.
    WriteBack now = value;
    return ReadValue(&now) && now.value == value.value;
}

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
        if (!ModbusReadReg(value->slave, 3, value->address, &word))
            return false;
        value->value = word;
        return true;
    }
    }
    return false;
}

namespace {

bool IsValueWrite(const WriteBack& w)
{
    switch (w.kind) {
    case WriteBack::Kind::RegularU16:
        return w.command == 1;
    case WriteBack::Kind::RegisterU8:
        return w.command == 11;
    case WriteBack::Kind::RegisterU16:
        return w.command == 21 || w.command == 1;  // 1: Yelvan's word write
    case WriteBack::Kind::RegisterInt32:
    case WriteBack::Kind::RegisterFloat:
        return w.command == 31;
    case WriteBack::Kind::ModbusU16:
        return w.command == 6;
    }
    return false;
}

template <class List>
auto FindPlace(List& list, const WriteBack& place)
{
    return std::find_if(list.begin(), list.end(), [&](const WriteBack& w) { return w.SamePlace(place); });
}

}  // namespace

bool CDeviceComm::RecordedWrite(const WriteBack& place, const std::function<bool()>& write)
{
    if (m_PutBackDue && !m_Quiet && !m_Busy)
        PutBackFirst();
    if (m_RecordPaused && m_StoreCodes && !m_Busy && IsValueWrite(place)) {
        m_CodesSent.push_back(place);
        return write();
    }
    if (m_Operations == 0 || m_RecordPaused || m_Busy || !IsValueWrite(place))
        return write();
    // The operation's put-back left a value held: nothing it writes could be stored.
    if (m_HeldRemains && !m_Unstored.held.empty() && !m_Quiet) {
        ShowRefusal();
        return false;
    }
    std::vector<WriteBack>& record = m_Unstored.record;
    if (FindPlace(record, place) == record.end()) {
        WriteBack old = place;
        if (!ReadValue(&old))
            return false;
        record.push_back(old);
    }
    // Changed once sent, whether the reply comes or not; the entry keeps the value sent last.
    const auto changed = FindPlace(m_Changed, place);
    if (changed == m_Changed.end())
        m_Changed.push_back(place);
    else
        changed->value = place.value;
    if (!write())
        return false;
    // A confirmed newer value: the held older one must never land on it.
    std::vector<WriteBack>& held = m_Unstored.held;
    const auto h = FindPlace(held, place);
    if (h != held.end())
        held.erase(h);
    return true;
}

CDeviceComm::ChangeRecord::ChangeRecord(CDeviceComm& comm)
    : m_Comm(comm), m_Mark(comm.m_ChangedBase + comm.m_Changed.size())
{
    ++comm.m_Operations;
}

CDeviceComm::ChangeRecord::~ChangeRecord()
{
    if (m_Keep)
        --m_Comm.m_Keeping;
    if (--m_Comm.m_Operations > 0)
        return;
    m_Comm.m_ChangedBase += m_Comm.m_Changed.size();
    m_Comm.m_Changed.clear();
    m_Comm.m_UnconfirmedStores.clear();
    m_Comm.m_CodesSent.clear();
    m_Comm.ShowWithNote(QString(), "error");
    // Writes that take effect at once: after an operation nothing is owed to the next one.
    if (!LineStores())
        m_Comm.m_Unstored = UnstoredChanges{};
}

bool CDeviceComm::ChangeRecord::PutBack()
{
    if (m_Ended)
        return true;
    m_Ended = true;
    return PutBackSince(true);
}

void CDeviceComm::ChangeRecord::KeepAcrossStores(bool measuringType)
{
    if (!m_Keep)
        ++m_Comm.m_Keeping;
    m_Keep = true;
    m_MeasuringType = m_MeasuringType || measuringType;
}

void CDeviceComm::ChangeRecord::StopKeeping()
{
    if (m_Keep)
        --m_Comm.m_Keeping;
    m_Keep = false;
}

bool CDeviceComm::ChangeRecord::ReadFirst(WriteBack* place)
{
    CDeviceComm& c = m_Comm;
    if (!c.ReadValue(place))
        return false;
    std::vector<WriteBack>& record = c.m_Unstored.record;
    if (FindPlace(record, *place) == record.end())
        record.push_back(*place);
    if (FindPlace(c.m_Changed, *place) == c.m_Changed.end())
        c.m_Changed.push_back(*place);
    return true;
}

bool CDeviceComm::ChangeRecord::Restore()
{
    const bool all = PutBackSince(false);
    StopKeeping();
    return all;
}

bool CDeviceComm::ChangeRecord::PutBackSince(bool failure)
{
    CDeviceComm& c = m_Comm;
    const std::size_t from = m_Mark > c.m_ChangedBase ? m_Mark - c.m_ChangedBase : 0;
    if (from >= c.m_Changed.size() && (!failure || c.m_UnconfirmedStores.empty()))
        return true;
    std::int32_t numberAfter = 0;
    const bool numberChanged = failure && c.NumberAfter(from, &numberAfter);
    std::vector<WriteBack> values;
    for (std::size_t i = from; i < c.m_Changed.size(); ++i) {
        const auto r = FindPlace(c.m_Unstored.record, c.m_Changed[i]);
        if (r != c.m_Unstored.record.end())
            values.push_back(*r);
    }
    c.m_Changed.resize(std::min(from, c.m_Changed.size()));
    const std::vector<std::vector<WriteBack>> stores =
        failure ? std::exchange(c.m_UnconfirmedStores, {}) : std::vector<std::vector<WriteBack>>{};

    const UnrecordedWrites unrecorded(c);
    const bool quiet = std::exchange(c.m_Quiet, true);
    // A port closed on purpose (the window going) is not opened again to put values back.
    const bool stopped = c.Stopped();
    // A failure unwinds, last change first; a measurement's switch goes back in its own order.
    if (failure)
        std::reverse(values.begin(), values.end());
    std::vector<WriteBack> failed;
    for (const WriteBack& value : values) {
        std::vector<WriteBack>& held = c.m_Unstored.held;
        if (!stopped && c.WriteBackValue(value)) {
            const auto h = FindPlace(held, value);
            if (h != held.end())
                held.erase(h);
        } else {
            failed.push_back(value);
        }
    }
    // A store that may have gone in stores the values put back, sent as it was sent (its codes
    // first); unsent, the values stay owed.
    const bool valuesBack = !stopped && failed.empty();
    bool all = valuesBack;
    for (std::size_t i = 0; all && i < stores.size(); ++i) {
        for (const WriteBack& request : stores[i]) {
            if (!c.WriteValue(request)) {
                failed = values;
                all = false;
                break;
            }
        }
    }
    // The store went once more; if unconfirmed, what it stored is owed by the held values.
    c.m_UnconfirmedStores.clear();
    c.m_CodesSent.clear();
    c.m_Quiet = quiet;
    if (all) {
        c.ShowWithNote(QString(), "error");
        return true;
    }
    const bool lineStores = LineStores();
    if (lineStores) {
        for (const WriteBack& value : failed)
            if (FindPlace(c.m_Unstored.held, value) == c.m_Unstored.held.end())
                c.m_Unstored.held.push_back(value);
        if (m_MeasuringType)
            c.m_Unstored.measuringTypeStored = true;
        // Whose they are: the unit as the start knew it, and as this operation may have left it.
        UnstoredChanges& u = c.m_Unstored;
        if (u.line.isEmpty())
            u.line = c.m_PortLine;
        const auto mark = [&u](std::int32_t number) {
            if (std::find(u.units.begin(), u.units.end(), number) == u.units.end())
                u.units.push_back(number);
        };
        if (c.m_NumberKnown)
            mark(c.m_Number);
        if (numberChanged)
            mark(numberAfter);
    }
    if (c.Stopped()) {
        c.m_NoteText.clear();
        return false;
    }
    // Every value went back but the store sent again was not confirmed: it may have stored
    // the new ones.
    const int id = m_MeasuringType                    ? IDS_UNSTORED_MEASURING_TYPE
                   : valuesBack && !stores.empty()    ? IDS_STORE_MAY_HAVE_GONE_IN
                   : lineStores                       ? IDS_PUT_BACK_FAILED
                                                      : IDS_MIXED_VALUES;
    c.ShowWithNote(CommString(id), "error");
    return false;
}

bool CDeviceComm::RetryHeld()
{
    // In the order they were held; the first that fails again ends the try.
    m_PutBackDue = false;
    const UnrecordedWrites unrecorded(*this);
    const bool quiet = std::exchange(m_Quiet, true);
    std::vector<WriteBack>& held = m_Unstored.held;
    for (auto it = held.begin(); it != held.end();) {
        // Written by the running operation and not confirmed: its value there is unknown.
        if (FindPlace(m_Changed, *it) != m_Changed.end()) {
            ++it;
            continue;
        }
        if (!WriteBackValue(*it))
            break;
        it = held.erase(it);
    }
    m_Quiet = quiet;
    if (held.empty())
        m_Unstored.measuringTypeStored = false;
    return held.empty();
}

bool CDeviceComm::RetryUnstoredChanges()
{
    return m_Unstored.held.empty() || RetryHeld();
}

bool CDeviceComm::LineStores()
{
    const ModelVersionRecord& v = g_Selection.version;
    if (v.SYelvan.present || v.SHesk.present || v.SLumbo.present || v.SPelko.present || v.SModbusJask.present)
        return false;
    return v.seiralPortType == QLatin1String(kRegular) || v.seiralPortType == QLatin1String(kRegister);
}

CDeviceComm::UnstoredChanges CDeviceComm::TakeUnstoredChanges()
{
    m_OtherPorts.clear();
    return std::exchange(m_Unstored, UnstoredChanges{});
}

bool CDeviceComm::HoldsUnstoredChangesElsewhere() const
{
    return std::any_of(m_OtherPorts.begin(), m_OtherPorts.end(),
                       [](const auto& port) { return !port.second.unstored.held.empty(); });
}

void CDeviceComm::SetPortDevice(const QString& line, UnitNumberPlace place, bool numberRead, std::int32_t number)
{
    m_PortLine = line;
    m_NumberPlace = place;
    m_NumberKnown = numberRead && place.Known();
    m_Number = number;
}

bool CDeviceComm::ReadUnitNumber(UnitNumberPlace place, std::int32_t* number)
{
    if (!place.Known())
        return false;
    const bool quiet = std::exchange(m_Quiet, true);
    int low = 0, high = 0;
    const bool read = RegularReadU16(place.low, 2, &low) && RegularReadU16(place.high, 2, &high);
    m_Quiet = quiet;
    if (read && number)
        *number = static_cast<std::int32_t>(std::uint32_t(high & 0xFFFF) << 16 | std::uint32_t(low & 0xFFFF));
    return read;
}

bool CDeviceComm::NumberAfter(std::size_t from, std::int32_t* number) const
{
    if (!m_NumberPlace.Known())
        return false;
    auto low = std::uint32_t(m_Number) & 0xFFFF, high = std::uint32_t(m_Number) >> 16;
    bool low_ = false, high_ = false;
    for (std::size_t i = from; i < m_Changed.size(); ++i) {
        const WriteBack& w = m_Changed[i];
        if (w.kind != WriteBack::Kind::RegularU16 || w.command != 1)
            continue;
        if (w.address == m_NumberPlace.low) {
            low = w.value & 0xFFFF;
            low_ = true;
        } else if (w.address == m_NumberPlace.high) {
            high = w.value & 0xFFFF;
            high_ = true;
        }
    }
    // One word of an unknown number says nothing of the other.
    if (!(low_ || high_) || (!m_NumberKnown && !(low_ && high_)))
        return false;
    *number = static_cast<std::int32_t>(high << 16 | low);
    return true;
}

void CDeviceComm::BeginOperation()
{
    m_PutBackDue = true;
    m_HeldRemains = false;
    m_RefusalShown = false;
}

void CDeviceComm::EndOperation()
{
    m_PutBackDue = false;
    m_HeldRemains = false;
    m_RefusalShown = false;
}

bool CDeviceComm::PutBackFirst()
{
    if (m_PutBackDue) {
        m_PutBackDue = false;
        if (!m_Unstored.held.empty() && !m_Busy)
            RetryHeld();
        m_HeldRemains = !m_Unstored.held.empty();
    }
    return m_Unstored.held.empty();
}

bool CDeviceComm::MayStore()
{
    if (PutBackFirst())
        return true;
    ShowRefusal();
    return false;
}

void CDeviceComm::ShowRefusal()
{
    if (Stopped() || m_Quiet || m_RefusalShown)
        return;
    // One refusal for the operation: its later writes and stores stop without another box.
    m_RefusalShown = m_HeldRemains;
    Show(m_Unstored.measuringTypeStored ? IDS_UNSTORED_MEASURING_TYPE : IDS_UNSTORED_CHANGES, "error");
}

void CDeviceComm::TellAfterPutBack(const QString& text, const QString& caption)
{
    if (m_Operations == 0) {
        MessageBox(nullptr, text, caption, MbButtons::Ok, MbIcon::None);
        return;
    }
    m_NoteText = m_NoteText.isEmpty() ? text : m_NoteText + QStringLiteral("\n") + text;
    m_NoteCaption = caption;
}

void CDeviceComm::ShowWithNote(const QString& text, const char* caption)
{
    // The note of the step that failed first, then what the put-back left: one box.
    const QString note = std::exchange(m_NoteText, QString());
    const QString noteCaption = std::exchange(m_NoteCaption, QString());
    if (note.isEmpty() && text.isEmpty())
        return;
    const QString shown = note.isEmpty() ? text : text.isEmpty() ? note : note + QStringLiteral("\n") + text;
    MessageBox(nullptr, shown, text.isEmpty() ? noteCaption : QString::fromLatin1(caption), MbButtons::Ok, MbIcon::None);
}

namespace {
constexpr int kRegisterAttempts = 5;
constexpr unsigned kRegisterPause = 30;
constexpr int kShortAttempts = 3;
constexpr unsigned kShortPause = 50;
}  // namespace

void CDeviceComm::SetRegisterRequest(int address, std::uint8_t command)
{
    m_RequestFraming = RequestFraming::Register;
    m_Frames.registerRequest.addressHigh = static_cast<std::uint8_t>(address / 256);
    m_Frames.registerRequest.addressLow = static_cast<std::uint8_t>(address);
    m_Frames.registerRequest.command = command;
}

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
    return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegisterRequest(address, command); },
                        [&] { return Transact(CurrentFraming()); },
                        [&] { if (out) *out = std::bit_cast<float>(RegisterReplyValue()); });
}

bool CDeviceComm::WriteFloat(int address, std::uint8_t command, float value)
{
    return RecordedWrite({WriteBack::Kind::RegisterFloat, address, command, std::bit_cast<std::uint32_t>(value)}, [&] {
        return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] { SetRegisterRequest(address, command); SetRegisterValue(std::bit_cast<std::uint32_t>(value)); },
                            [&] { return Transact(CurrentFraming()); }, nullptr);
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
                            const auto& v = m_Frames.registerReply.value;
                            if (out) *out = static_cast<std::uint16_t>(v[0] * 256 + v[1]);
                        });
}

bool CDeviceComm::WriteU16(int address, std::uint8_t command, int value)
{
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
        return RunPrimitive({kRegisterAttempts, kRegisterPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] { SetRegisterRequest(address, command); SetRegisterValue(std::uint32_t{value} << 24); },
                            [&] { return Transact(QLatin1String(kRegister)); }, nullptr);
    });
}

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
                        [&] { return Transact(CurrentFraming()); },
                        [&] {
                            const Bytes& d = m_Frames.modbus.replyData;
                            if (out && d.size() >= 2) *out = static_cast<std::uint16_t>(d[0] * 256 + d[1]);
                        });
}

bool CDeviceComm::ModbusReadRegs(int slave, int count, int function, int start, std::vector<std::uint16_t>* out)
{
    if (out && !m_Busy)
        out->assign(static_cast<std::size_t>(count < 0 ? 0 : count), 0);
    return RunPrimitive({kShortAttempts, kShortPause, false, false, IDS_PORT_REOPEN_FAILED, "error"},
                        [&] { SetModbusHeader(m_Frames.modbus, slave, function); SetPair(m_Frames.modbus.readRequest, start, count); },
                        [&] { return Transact(CurrentFraming()); },
                        [&] {
                            if (!out)
                                return;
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
                                m_Frames.modbus.writeRequest[2] = static_cast<std::uint8_t>(value >> 8);
                                m_Frames.modbus.writeRequest[3] = static_cast<std::uint8_t>(value);
                            },
                            [&] { return Transact(CurrentFraming()); }, nullptr);
    });
}

bool CDeviceComm::ModbusWriteNoWait(int slave, int function, int reg, int value)
{
    if (m_Busy)
        return false;
    RunPrimitive({1, 0, false, true, 0, ""},
                 [&] {
                     SetModbusHeader(m_Frames.modbus, slave, function);
                     SetPair(m_Frames.modbus.writeRequest, reg, 0);
                     m_Frames.modbus.writeRequest[2] = static_cast<std::uint8_t>(value >> 8);
                     m_Frames.modbus.writeRequest[3] = static_cast<std::uint8_t>(value);
                 },
                 [&] { Transact(CurrentFraming()); return true; }, nullptr);
    return true;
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
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { SetRegularRequest(address, command); },
                        [&] { return Transact(QLatin1String(kRegular)); },
                        [&] { if (out) *out = m_Frames.regularReply.data0 * 256 + m_Frames.regularReply.data1; });
}

bool CDeviceComm::RegularWritePair(int address, std::uint8_t command, std::uint8_t d0, std::uint8_t d1)
{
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

bool CDeviceComm::RegularWriteU16(int address, std::uint8_t command, int value)
{
    return RecordedWrite({WriteBack::Kind::RegularU16, address, command, std::uint32_t(value & 0xFFFF)}, [&] {
        return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                            [&] {
                                SetRegularRequest(address, command);
                                m_Frames.regularRequest.data0 = static_cast<std::uint8_t>(value / 256);
                                m_Frames.regularRequest.data1 = static_cast<std::uint8_t>(value);
                            },
                            // A reply too late for the first window still confirms the write.
                            [&] { return Transact(QLatin1String(kRegular)) || Transact(QStringLiteral("COMforPelko")); },
                            nullptr);
    });
}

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
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] { m_RequestFraming = RequestFraming::Regular; },
                        [&] { return Transact(QLatin1String(kRegular)); }, nullptr);
}

// ---- Multimeter queries ----

bool CDeviceComm::MeterQuery(MeterExchangeRecord FrameFields::*exchange, const char* framing,
                             const QString& command, QString* reply)
{
    return RunPrimitive({kShortAttempts, kShortPause, true, false, IDS_DEVICE_NO_REPLY, "error"},
                        [&] {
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
