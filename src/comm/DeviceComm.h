#pragma once
// One serial channel to a device or a multimeter: the port with its framing profile, the
// transaction (build a frame, send it, collect the reply until the line is quiet, parse it) and
// the typed read and write primitives with their retries and messages.
//
// Everything here runs on the UI thread. A transaction keeps dispatching events while it waits;
// the main window turns the watcher's notifications into the reply window through the handlers
// of DeviceReplyTiming.h.
#include "comm/Framings.h"
#include "comm/ChannelJournal.h"
#include "comm/SerialPort.h"

#include "config/FrameRecords.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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

class CDeviceComm
{
public:
    // timerId: the main-window timer of this channel; noReplyMs: its wait after a write.
    CDeviceComm(unsigned timerId, unsigned noReplyMs);
    ~CDeviceComm();
    CDeviceComm(const CDeviceComm&) = delete;
    CDeviceComm& operator=(const CDeviceComm&) = delete;

    // Ports and transactions. ScanPorts lists in m_FoundPorts the COM1..COM32 that open with
    // the settings and those another program has (m_PortsInUse, not opened), never touching the
    // channel's own port (listed when it is open).
    bool ScanPorts(const PortTypeRecord& settings);
    // The port list's entry of a listed port ("COM5", or marked as in use), and the listed port
    // an entry's text or a typed "COMn" names (any case); 0 for none.
    QString PortEntry(int port) const;
    int FoundPortNamed(const QString& text) const;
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
    // A save request, sent once: how the device answered it. A normal reply carried it out,
    // an exception reply refused it; no reply (or one that is neither) leaves it unknown (a
    // unit may be busy storing). Unsent: NotSent.
    enum class SaveReply { Done, Refused, NoAnswer, NotSent };
    SaveReply ModbusWriteNoWait(int slave, int function, int reg, int value);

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

    // Who keeps what the operations change (the program's held values, HeldValues.h): the
    // channel asks it before an operation's first request and before every store, and tells it
    // each write. None (the meter's channel): writes and stores go out as they are.
    void SetJournal(ChannelJournal* journal) { m_Journal = journal; }

    // For the held values' put-backs: a value written or read at its place with the primitive
    // that writes it (or the read command after it), and primitives that show no message while
    // a QuietPrimitives lives.
    bool WriteValue(const WriteBack& value);
    bool ReadValue(WriteBack* value);
    class QuietPrimitives
    {
    public:
        explicit QuietPrimitives(CDeviceComm& comm) : m_Comm(comm), m_Was(std::exchange(comm.m_Quiet, true)) {}
        ~QuietPrimitives() { m_Comm.m_Quiet = m_Was; }
        QuietPrimitives(const QuietPrimitives&) = delete;
        QuietPrimitives& operator=(const QuietPrimitives&) = delete;

    private:
        CDeviceComm& m_Comm;
        bool m_Was;
    };
    bool Quiet() const { return m_Quiet; }
    // A unit's values go back in the framing it was written in, while one lives: its framing
    // and the register framing's frame bytes of its model (the "User" release's codes), and its
    // line's pause, not the picked model's. An empty framing keeps the picked model's framing
    // and pause, no bytes its bytes.
    class UnitFraming
    {
    public:
        UnitFraming(CDeviceComm& comm, const QString& framing, std::uint8_t start, std::uint8_t end,
                    unsigned pauseMs);
        ~UnitFraming() { m_Comm.m_UnitFraming = m_Was; }
        UnitFraming(const UnitFraming&) = delete;
        UnitFraming& operator=(const UnitFraming&) = delete;

    private:
        CDeviceComm& m_Comm;
        struct Frame
        {
            QString framing;
            std::uint8_t start = 0;
            std::uint8_t end = 0;
            unsigned pauseMs = 0;
        };
        friend class CDeviceComm;
        std::optional<Frame> m_Was;
    };
    // The port was closed while a primitive ran, or the program is quitting.
    bool Stopped() const;
    // The blocking pause the device line wants before every request it is sent, each attempt
    // of a primitive, a held value's read and a put-back included (the selected model's line,
    // or the owing unit's while its values go back; none on the meters' channel).
    unsigned LinePauseMs() const;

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
    // How many requests that end whatever the device drives the device has answered: the end
    // command 511/13 in either framing (the Regular lines' end, the Yelvan's resume). A caller
    // compares two counts to learn whether a drive ended in between.
    std::uint64_t DriveEnds() const { return m_DriveEnds; }
    const FrameFields& Frames() const { return m_Frames; }

    CSerialPort m_SerialPort;
    MessageTarget* m_Owner = nullptr;
    std::vector<int> m_FoundPorts;
    std::vector<int> m_PortsInUse;
    std::vector<std::uint8_t> m_RxBuffer;

    // A primitive runs (its attempts and pauses included); a transaction waits for its reply.
    bool Busy() const { return m_Busy; }
    bool Waiting() const { return m_Waiting; }
    // For tests: the channel taken as busy, as a primitive under way holds it.
    class BusyForTest
    {
    public:
        explicit BusyForTest(CDeviceComm& comm) : m_Comm(comm), m_Was(std::exchange(comm.m_Busy, true)) {}
        ~BusyForTest() { m_Comm.m_Busy = m_Was; }
        BusyForTest(const BusyForTest&) = delete;
        BusyForTest& operator=(const BusyForTest&) = delete;

    private:
        CDeviceComm& m_Comm;
        bool m_Was;
    };

private:
    bool m_Waiting = false;
    bool m_Busy = false;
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
    bool IsStoreRequest() const;
    bool IsDiscardRequest() const;
    bool IsDriveEndRequest() const;
    // The store or discard under way, as a value write that sends it again.
    WriteBack StoreRequest() const;
    // A value write under an open record: what it replaces is read first and kept before the
    // write is sent. Without a record, or for any other command, just write().
    bool RecordedWrite(const WriteBack& place, const std::function<bool()>& write);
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
    ChannelJournal* m_Journal = nullptr;  // told of every write and store
    const unsigned m_TimerId;
    const unsigned m_NoReplyMs;
    std::uint32_t m_Exchange = 0;  // the exchange whose bytes the current wait takes
    std::chrono::steady_clock::time_point m_Deadline{};  // of the current exchange
    bool m_Overrun = false;  // the line was still sending at the deadline
    bool m_Aborted = false;         // the port was closed while a primitive ran
    std::uint64_t m_DriveEnds = 0;
    enum class RequestFraming { Other, Regular, Register };
    RequestFraming m_RequestFraming = RequestFraming::Other;  // of the primitive under way
    bool m_Quiet = false;                 // primitives show no messages (put-backs, retries)
    std::optional<UnitFraming::Frame> m_UnitFraming;  // the owing unit's, while it is put back
    // The framing and the register frame bytes requests go in now.
    QString FramingName() const;
    void FrameBytes(std::uint8_t& start, std::uint8_t& end) const;
    std::function<void(const Repeat&)> m_RepeatHook;
    Bytes m_SentFrame;  // the last frame sent, kept only while a hook is installed
    friend struct ProtocolTable;
};

extern CDeviceComm g_DeviceComm;
extern CDeviceComm g_MeterComm;

// Register-framing start and end bytes for the running release and the current model: the
// write-authorisation codes in the "User" release, else 0xAA and 0x55.
void RegisterFrameDelimiters(std::uint8_t& start, std::uint8_t& end);
struct ModelVersionRecord;
// The same for a version of a model.
void RegisterFrameDelimitersOf(const ModelVersionRecord& version, std::uint8_t& start, std::uint8_t& end);
