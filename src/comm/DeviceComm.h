#pragma once
// One serial channel to a device or a multimeter: the port with its framing profile, the
// transaction (build a frame, send it, collect the reply until the line is quiet, parse it) and
// the typed read and write primitives with their retries and messages.
//
// Everything here runs on the UI thread. A transaction keeps dispatching events while it waits;
// the main window turns the watcher's notifications into the reply window through the handlers
// of DeviceReplyTiming.h.
#include "comm/Framings.h"
#include "comm/SerialPort.h"

#include "config/FrameRecords.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// Main-window timers that end a reply.
constexpr unsigned TIMER_DEVICE_REPLY = 1;
constexpr unsigned TIMER_METER_REPLY = 4;

// Reply window: a reply ends this long after its last byte ...
constexpr unsigned kReplySilenceMs = 30;
// ... and a write that sees no answer at all is given up after this (device, meter).
constexpr unsigned kDeviceNoReplyMs = 300;
constexpr unsigned kMeterNoReplyMs = 100;

// A value to put back into the device: how it is written (the framing's write primitive), where
// and with which command (Modbus: the write function, and the slave). Register-framing floats
// carry their bits in value.
struct WriteBack
{
    enum class Kind { RegularU16, RegisterU8, RegisterU16, RegisterInt32, RegisterFloat, ModbusU16 };
    Kind kind = Kind::RegularU16;
    int address = 0;
    std::uint8_t command = 1;
    std::uint32_t value = 0;
    std::uint8_t slave = 0;

    bool SamePlace(const WriteBack& other) const
    {
        return kind == other.kind && address == other.address && slave == other.slave;
    }
};

class CDeviceComm
{
public:
    // timerId: the main-window timer of this channel; noReplyMs: its wait after a write.
    CDeviceComm(unsigned timerId, unsigned noReplyMs);
    ~CDeviceComm();
    CDeviceComm(const CDeviceComm&) = delete;
    CDeviceComm& operator=(const CDeviceComm&) = delete;

    // Ports and transactions. ScanPorts lists in m_FoundPorts the COM1..COM32 that open with
    // the settings, never touching the channel's own port (listed when it is open).
    bool ScanPorts(const PortTypeRecord& settings);
    bool OpenPort(int portNumber, const PortTypeRecord& settings);
    bool Reopen();
    void ClosePort();
    bool BeginReceive();
    bool Transact(const QString& framingName);

    // Register framing (and the current model's framing for the float pair).
    bool ReadFloat(int address, std::uint8_t command, float* out);
    bool WriteFloat(int address, std::uint8_t command, float value);
    bool ReadInt32(int address, std::uint8_t command, int* out);
    bool WriteInt32(int address, std::uint8_t command, int value);
    bool ReadU16(int address, std::uint8_t command, std::uint16_t* out);
    bool WriteU16(int address, std::uint8_t command, int value);
    bool ReadU8(int address, std::uint8_t command, std::uint8_t* out);
    bool WriteU8(int address, std::uint8_t command, std::uint8_t value);
    bool WriteU8Silent(int address, std::uint8_t command, std::uint8_t value);

    // Modbus RTU.
    bool ModbusReadReg(int slave, int function, int reg, std::uint16_t* out);
    bool ModbusReadRegs(int slave, int count, int function, int start, std::vector<std::uint16_t>* out);
    bool ModbusWriteReg(int slave, int function, int reg, int value);
    bool ModbusWriteNoWait(int slave, int function, int reg, int value);

    // Regular framing.
    bool RegularReadPair(int address, std::uint8_t command, std::uint8_t* high, std::uint8_t* low);
    bool RegularReadU16(int address, std::uint8_t command, int* out);
    bool RegularWritePair(int address, std::uint8_t command, std::uint8_t d0, std::uint8_t d1);
    bool RegularWriteU16(int address, std::uint8_t command, int value);
    bool RegularWriteU16Once(int address, std::uint8_t command, int value);
    // Sends the Regular request fields exactly as the caller set them; the reply fields hold the
    // answer afterwards.
    bool RegularCommand();
    RegularFrame& RegularRequest() { return m_Frames.regularRequest; }
    const RegularFrame& RegularReply() const { return m_Frames.regularReply; }

    // The record of the working registers: for every address a value write changed (Regular 1;
    // register 11, 21, 31 and Yelvan's 1; Modbus 6), the value it held before the first write,
    // read before that write is sent. A write counts as a change once it was sent, answered or
    // not. On lines that store by an end command the record lasts until a store or discard is
    // confirmed; on lines whose writes take effect at once it ends with each operation that
    // succeeded. Writes are recorded while an operation (ChangeRecord) is open.
    //
    // Unstored changes: put-backs that were not confirmed. They belong to the device on the
    // port for as long as the program runs: opening another port sets them aside, and they
    // return with that port. Every operation (not a poll) first retries them, quietly, before
    // its first request; while any remains, a store is refused with a message (the second text
    // when a measurement stored its measuring input type), and so is a value write of an
    // operation whose opening put-back left one. An address the running operation wrote and had
    // confirmed leaves the held list at once; the record still knows its older value.
    struct UnstoredChanges
    {
        std::vector<WriteBack> held;    // oldest first, one per address
        std::vector<WriteBack> record;  // the values before the first writes, oldest first
        bool measuringTypeStored = false;
        // The device that owes them: its line (the catalogue's device-information key) and, on
        // a line that reads a unit number, the numbers it may carry (before and after the
        // failed operation).
        QString line;
        std::vector<std::int32_t> units;
    };
    bool HoldsUnstoredChanges() const { return !m_Unstored.held.empty(); }
    // Held for a port other than the open one.
    bool HoldsUnstoredChangesElsewhere() const;
    const UnstoredChanges& Unstored() const { return m_Unstored; }
    // Forgets what every port holds, and returns what the open one held.
    UnstoredChanges TakeUnstoredChanges();
    // The open port's held values, dropped: another device answers there.
    void DropUnstoredChanges() { m_Unstored = UnstoredChanges{}; }
    void ResumeUnstoredChanges(UnstoredChanges changes) { m_Unstored = std::move(changes); }
    // Puts the held values back, quietly; true when none is left.
    bool RetryUnstoredChanges();
    // The current line stores by an end command (Regular 511/13, register 0/91).
    static bool LineStores();

    // The device the start identified on the open port: its line and, where the line has one
    // (two Regular words read with command 2), its unit number. Values held later are marked
    // with them.
    struct UnitNumberPlace
    {
        int low = -1;
        int high = -1;
        bool Known() const { return low >= 0 && high >= 0; }
    };
    void SetPortDevice(const QString& line, UnitNumberPlace place, bool numberRead, std::int32_t number);
    // Reads a unit number (low word, then high word), quietly.
    bool ReadUnitNumber(UnitNumberPlace place, std::int32_t* number);

    // An operation begins (PageOperation) or ends: the first request in between is preceded by
    // the put-back of what the port holds.
    void BeginOperation();
    void EndOperation();
    // The operation's put-back, now unless it has run already; true when nothing is held.
    bool PutBackFirst();
    // For an operation that would store: false, after the refusal's box, when a held value
    // remains after the put-back.
    bool MayStore();
    // A box to show after the failing operation's put-back, merged with the put-back's own
    // (the commit's "not stored"); shown at once outside an operation's record.
    void TellAfterPutBack(const QString& text, const QString& caption);

    // One operation's share of the record: it opens recording and knows which addresses this
    // operation changed. Opened inside another, it answers for what changed since it opened.
    // Ending without PutBack counts as success.
    class ChangeRecord
    {
    public:
        explicit ChangeRecord(CDeviceComm& comm);
        ~ChangeRecord();
        ChangeRecord(const ChangeRecord&) = delete;
        ChangeRecord& operator=(const ChangeRecord&) = delete;
        // The operation failed: every address it changed goes back (last first, quietly), then
        // a store it sent without confirmation is sent once more. What does not go back is
        // held (lines without a store: the device holds a mix). At most one box, only then.
        // True when everything went back.
        bool PutBack();
        // Returns ok, after putting back when it is false.
        bool Finish(bool ok)
        {
            if (!ok)
                PutBack();
            return ok;
        }
        // A measurement that stores its switched mode: its stores keep what it changed until
        // Restore has put it back; measuringType tells a held value that it was stored.
        void KeepAcrossStores(bool measuringType = false);
        // The next store releases what was kept (a save whose last store is the real one).
        void StopKeeping();
        // Reads a value place now, before this operation writes there (place->value gets it):
        // it goes back with this operation's changes, written or not, as a device may change it
        // when its neighbours are written. A place already recorded keeps its older value.
        bool ReadFirst(WriteBack* place);
        // Puts back what this operation changed (not a failure) and stops keeping it; true when
        // all of it went back, else it is held.
        bool Restore();

    private:
        bool PutBackSince(bool failure);
        CDeviceComm& m_Comm;
        std::size_t m_Mark;  // this operation's first entry in the changed list
        bool m_Ended = false;
        bool m_Keep = false;
        bool m_MeasuringType = false;
    };
    // Writes under it are not recorded: they change nothing a store would keep (the
    // write-authorisation codes).
    class UnrecordedWrites
    {
    public:
        // authorisesStore: the write-authorisation codes of the next store; a store sent again
        // sends them again before it, in the same order.
        explicit UnrecordedWrites(CDeviceComm& comm, bool authorisesStore = false)
            : m_Comm(comm), m_Was(comm.m_RecordPaused), m_WasCodes(comm.m_StoreCodes)
        {
            comm.m_RecordPaused = true;
            comm.m_StoreCodes = authorisesStore;
        }
        ~UnrecordedWrites()
        {
            m_Comm.m_RecordPaused = m_Was;
            m_Comm.m_StoreCodes = m_WasCodes;
        }
        UnrecordedWrites(const UnrecordedWrites&) = delete;
        UnrecordedWrites& operator=(const UnrecordedWrites&) = delete;

    private:
        CDeviceComm& m_Comm;
        bool m_Was;
        bool m_WasCodes;
    };

    // Multimeters.
    bool KeithleyQuery(const QString& command, QString* reply);
    bool FlukeQuery(const QString& command, QString* reply);

    // The reply timing, called by the main window's handlers (DeviceReplyTiming.h).
    void OnReplySent(WPARAM wParam);
    void OnReplyByte(WPARAM wParam);
    void OnReplyTimer();
    unsigned TimerId() const { return m_TimerId; }

    // For tests: the channel's own repeats. Each further attempt of a primitive after a failed
    // one is reported before it goes out: the frame sent again (empty where nothing is sent)
    // and why. Put-backs and stores sent again are requests of their own, never repeats.
    struct Repeat
    {
        enum class Why { NoReply, BadReply };  // BadReply: bytes came, but no reply parsed
        Bytes request;
        Why why;
        int attempt;  // 2 for a request's first repeat
    };
    void SetRepeatHook(std::function<void(const Repeat&)> hook)
    {
        m_RepeatHook = std::move(hook);
        m_SentFrame.clear();
    }

    int PortNumber() const { return m_Port; }
    const PortTypeRecord& Settings() const { return m_Settings; }
    const FrameFields& Frames() const { return m_Frames; }

    CSerialPort m_SerialPort;
    MessageTarget* m_Owner = nullptr;
    std::vector<int> m_FoundPorts;
    std::vector<std::uint8_t> m_RxBuffer;
    bool m_Waiting = false;
    bool m_Busy = false;

private:
    struct Plan
    {
        int attempts;
        unsigned pauseMs;
        bool reopen;
        bool silent;        // neither the reopen message nor a closing message
        int closingId;      // 0: none
        const char* closingCaption;
    };
    // The retry pattern shared by every primitive: busy guard, attempts, reopen, pauses and
    // messages. attempt() runs one attempt; the result is stored by onSuccess.
    bool RunPrimitive(const Plan& plan, const std::function<void()>& setRequest,
                      const std::function<bool()>& attempt, const std::function<void()>& onSuccess);
    bool Stopped() const;
    bool IsStoreRequest() const;
    bool IsDiscardRequest() const;
    // The store or discard under way, as a value write that sends it again.
    WriteBack StoreRequest() const;
    // Before a store: the held values of addresses the running operation has not written go
    // back (quietly); false when any held value remains.
    bool RetryHeld();
    // A store (or, store false, a discard) was confirmed.
    void AfterStore(bool store);
    // The unit number the device carries after this operation's changes from the mark on.
    bool NumberAfter(std::size_t from, std::int32_t* number) const;
    // The box of a held value that stops a store or a write.
    void ShowRefusal();
    void ShowWithNote(const QString& text, const char* caption);
    bool WriteValue(const WriteBack& value);
    // Puts a value back: confirmed by the write's reply, or by reading it back when the write
    // went unanswered.
    bool WriteBackValue(const WriteBack& value);
    // A value write under an open record: what it replaces is read first and kept before the
    // write is sent. Without a record, or for any other command, just write().
    bool RecordedWrite(const WriteBack& place, const std::function<bool()>& write);
    bool ReadValue(WriteBack* value);
    // How long one exchange may take in all, reply included, at the line's speed.
    unsigned ExchangeBoundMs(bool sends) const;
    void EndWait();
    void SetRegisterRequest(int address, std::uint8_t command);
    void SetRegisterValue(std::uint32_t value);
    std::uint32_t RegisterReplyValue() const;
    void SetRegularRequest(int address, std::uint8_t command);
    bool MeterQuery(MeterExchangeRecord FrameFields::*exchange, const char* framing,
                    const QString& command, QString* reply);

    int m_Port = 0;
    PortTypeRecord m_Settings;
    FrameFields m_Frames;
    const unsigned m_TimerId;
    const unsigned m_NoReplyMs;
    std::uint32_t m_Exchange = 0;  // the exchange whose bytes the current wait takes
    std::chrono::steady_clock::time_point m_Deadline{};  // of the current exchange
    bool m_Overrun = false;  // the line was still sending at the deadline
    bool m_Aborted = false;         // the port was closed while a primitive ran
    enum class RequestFraming { Other, Regular, Register };
    RequestFraming m_RequestFraming = RequestFraming::Other;  // of the primitive under way
    UnstoredChanges m_Unstored;
    bool m_Quiet = false;                 // primitives show no messages (put-backs, retries)
    int m_Operations = 0;                 // open ChangeRecords
    int m_Keeping = 0;                    // of them, measurements whose stores keep their changes
    bool m_RecordPaused = false;          // writes go unrecorded (UnrecordedWrites, putting back)
    std::vector<WriteBack> m_Changed;     // places the open operations wrote, in order
    std::size_t m_ChangedBase = 0;        // entries released from the front of m_Changed so far
    // Sent by the open operations, not confirmed: each store with the codes sent before it.
    std::vector<std::vector<WriteBack>> m_UnconfirmedStores;
    bool m_StoreCodes = false;            // writes are the codes of the next store
    std::vector<WriteBack> m_CodesSent;   // codes sent since the last store
    // The device the start identified on the open port, and what it owes.
    struct PortDevice
    {
        UnstoredChanges unstored;
        QString line;
        UnitNumberPlace numberPlace;
        bool numberKnown = false;
        std::int32_t number = 0;
    };
    std::map<int, PortDevice> m_OtherPorts;  // set aside with their ports
    QString m_PortLine;
    UnitNumberPlace m_NumberPlace;
    bool m_NumberKnown = false;
    std::int32_t m_Number = 0;
    bool m_PutBackDue = false;            // an operation began and sent nothing yet
    bool m_HeldRemains = false;           // its put-back left a value held
    bool m_RefusalShown = false;          // the operation's refusal box was shown
    QString m_NoteText, m_NoteCaption;    // shown with the put-back's box
    std::function<void(const Repeat&)> m_RepeatHook;
    Bytes m_SentFrame;  // the last frame sent, kept only while a hook is installed
    friend struct ProtocolTable;
};

extern CDeviceComm g_DeviceComm;
extern CDeviceComm g_MeterComm;

// Register-framing start and end bytes for the running release and the current model: the
// write-authorisation codes in the "User" release, else 0xAA and 0x55.
void RegisterFrameDelimiters(std::uint8_t& start, std::uint8_t& end);
