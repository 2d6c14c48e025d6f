#pragma once
// What the operations on a device channel changed in a device's working registers, and what a
// failed operation left there: the record and the held values. What they tell is an outcome
// (HeldReport) the application phrases and shows through the teller it installs.
//
// The contract with the channel (CDeviceComm):
// - the channel asks before an operation's first request (BeforeRequest) and before every store
//   (BeforeStore): what is owed goes back first, through the channel's own primitives, quietly;
//   a store is refused while a held value remains;
// - the channel tells each value write sent and confirmed (Write) and each store or discard
//   confirmed (AfterStore) or sent without confirmation (StoreUnconfirmed);
// - nothing leaves the held values by inference: a held value goes only when its put-back is
//   confirmed, when a later confirmed write or store of the same place by the owing unit
//   replaces it, or when the technician says so;
// - the start asks one question (SettleStart) before anything is stored.
#include "comm/ChannelJournal.h"
#include "comm/HeldDebts.h"
#include "comm/HeldReports.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class CDeviceComm;


// The device a start identified on the open port: who it is (the number where it was read),
// whether the line stores by an end command, and whether it stores each value write.
struct PortDevice
{
    UnitIdentity identity;
    bool stores = false;
    // The device stores each value write as it carries it out (no store command, no save).
    bool storesEachWrite = false;
};

class CHeldValues final : public ChannelJournal
{
public:
    // Becomes the channel's journal for as long as it lives. unstarted: the device of a port no
    // start has identified.
    CHeldValues(CDeviceComm& channel, std::function<PortDevice()> unstarted);
    ~CHeldValues();
    CHeldValues(const CHeldValues&) = delete;
    CHeldValues& operator=(const CHeldValues&) = delete;

    // ---- Asked and told by the channel ----
    // Before a request of a primitive (not one of the put-backs): an operation's first request
    // is preceded by the put-back of what is owed.
    void BeforeRequest() override;
    bool OwesHere() const override { return Holds() && !m_SendingStore; }
    // Before a store is sent: false when a held value remains after its put-back (the refusal
    // was shown).
    bool BeforeStore() override;
    // A value write by a primitive: recorded (its old value read first) while an operation is
    // open; write() sends it.
    bool Write(const WriteBack& place, const std::function<bool()>& write) override;
    void AfterStore(bool store, const std::vector<WriteBack>& sent) override;
    void StoreUnconfirmed(std::vector<WriteBack> sent, bool store) override;
    std::vector<WriteBack> TakeCodesSent() override { return std::exchange(m_CodesSent, {}); }
    // The channel's port changes: the started unit's held values go with the other units'.
    void PortChanged(int from, int to) override;

    // ---- Asked by the operations ----
    // The started unit holds values; another unit does.
    bool Holds() const { return !m_Unstored.held.empty(); }
    bool HoldsElsewhere() const { return !m_Units.empty(); }
    bool HoldsAny() const { return Holds() || HoldsElsewhere(); }
    // Every unit with held values, the started one first (seen on the open port).
    std::vector<UnstoredChanges> AllDebts() const;
    // Confirmed stores and discards so far.
    int Commits() const { return m_Commits; }
    // The operations' own confirmed stores so far: store commands, value writes on a line that
    // stores each write (storesEachWrite), saves (SaveConfirmed); never a put-back's.
    int OwnStores() const { return m_OwnStores; }
    void SaveConfirmed() override { ++m_OwnStores; }
    int Discards() const { return m_Discards; }
    const UnstoredChanges& Unstored() const { return m_Unstored; }
    UnstoredChanges TakeAll();
    // The technician says the started unit was switched off and on: its values are forgotten.
    void ForgetStarted() { m_Unstored = UnstoredChanges{}; }
    // Puts the held values back, quietly; true when none is left.
    bool Retry();
    void BeginOperation();
    void EndOperation();
    bool PutBackFirst();
    bool MayStore();
    // A step's note, told with what the operation's put-back left (at once outside one).
    void TellAfterPutBack(const QString& text, const QString& caption);
    // Where the refusals and the operations' ends are told; without one nothing is told.
    void SetTeller(HeldTeller teller) { m_Teller = std::move(teller); }
    // The started line stores by an end command (Regular 511/13, register 0/91).
    bool LineStores() const { return Device().stores; }
    PortDevice Device() const;

    // ---- The start ----
    // A start on its open port, before anything is sent but the number read: the started
    // unit's held values go with the other units' (the debts the start decides on), and the
    // port's device is known by nothing yet.
    void BeginStart();
    const std::vector<UnstoredChanges>& Debts() const { return m_Units; }
    // Puts a unit's held values back now (the start's put-back): false when they will not go
    // (they stay owed, the unit seen on port).
    bool PutBackDebt(int id, int port);
    // The technician says the unit was switched off and on: its values are forgotten.
    void ForgetDebt(int id);
    // What the start read on its port at the picked line's place (read false: no answer or no
    // place).
    void StartRead(int port, const QString& line, UnitNumberPlace place, bool read, std::int32_t number);
    // The technician's answer about a unit on the start's port: the device there ("put them
    // back now", whether or not they go back), or another device.
    void Answered(int id, bool here);
    // Whether the unit may be the device on the port, by what this start read and was told.
    bool MayBeOn(const UnstoredChanges& unit, int port) const { return ::MayBeOn(unit, port, m_Who); }
    // A start that did not go on: the session's device (on sessionPort) is the started one
    // again, known by what that start read there, and its unit with what it holds only when it
    // may be on that port.
    void ResumeStarted(int sessionPort);
    void SetPortDevice(PortDevice device);
    // Reads a unit number at its place, quietly.
    bool ReadUnitNumber(UnitNumberPlace place, std::int32_t* number);

    // One operation's share of the record: it opens recording and knows which addresses this
    // operation changed. Opened inside another, it answers for what changed since it opened.
    // Ending without PutBack counts as success.
    class ChangeRecord
    {
    public:
        explicit ChangeRecord(CHeldValues& held);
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
        // when its neighbours are written, and it is what this operation puts back there. The
        // record of a place already recorded keeps its older value.
        bool ReadFirst(WriteBack* place);
        // Puts back what this operation changed (not a failure) and stops keeping it; true when
        // all of it went back, else it is held. A measurement that stored sends that store again
        // last (StoredBack); when it goes unconfirmed, all of it stays owed with it. When all of
        // it went back and its store was confirmed, with nothing held, the places it recorded
        // are forgotten: the device holds what it held before, and the next write there reads
        // it afresh.
        bool Restore();
        bool StoredBack() const { return m_StoredBack; }

    private:
        bool PutBackSince(bool failure);
        CHeldValues& m_Held;
        std::size_t m_Mark;  // this operation's first entry in the changed list
        std::vector<WriteBack> m_Read;  // what ReadFirst found, put back in place of the record's
        bool m_Ended = false;
        bool m_Keep = false;
        bool m_MeasuringType = false;
        bool m_StoredBack = false;
    };
    // Around a page item's write: the values it records are named by the item's caption and by
    // the text it shows for a value at a place, which may take the item's other places from
    // the record (shown sets value->shown or value->shownId). An inner one hides the outer
    // (captionId 0: no name).
    using ShownText = std::function<void(WriteBack* value, const std::vector<WriteBack>& record)>;
    class ItemNaming
    {
    public:
        // page, pageEng: the item's page by its two names.
        ItemNaming(CHeldValues& held, int captionId, ShownText shown, QString page = {}, QString pageEng = {});
        ~ItemNaming();
        ItemNaming(const ItemNaming&) = delete;
        ItemNaming& operator=(const ItemNaming&) = delete;
        // Names the values recorded under it, each again as the record grows: a text made of
        // several places is whole once the last of them is recorded.
        void NameAll(std::vector<WriteBack>& record, const WriteBack& added) const;

    private:
        void Name(WriteBack* value, const std::vector<WriteBack>& record) const;
        CHeldValues& m_Held;
        const ItemNaming* m_Outer;
        int m_CaptionId;
        ShownText m_Shown;
        QString m_Page, m_PageEng;
        mutable std::vector<WriteBack> m_Named;  // the places named under it
    };
    // Writes under it are not recorded: they change nothing a store would keep (the
    // write-authorisation codes).
    class UnrecordedWrites
    {
    public:
        // authorisesStore: the write-authorisation codes of the next store; a store sent again
        // sends them again before it, in the same order.
        explicit UnrecordedWrites(CHeldValues& held, bool authorisesStore = false)
            : m_Held(held), m_Was(held.m_RecordPaused), m_WasCodes(held.m_StoreCodes)
        {
            held.m_RecordPaused = true;
            held.m_StoreCodes = authorisesStore;
        }
        ~UnrecordedWrites()
        {
            m_Held.m_RecordPaused = m_Was;
            m_Held.m_StoreCodes = m_WasCodes;
        }
        UnrecordedWrites(const UnrecordedWrites&) = delete;
        UnrecordedWrites& operator=(const UnrecordedWrites&) = delete;

    private:
        CHeldValues& m_Held;
        bool m_Was;
        bool m_WasCodes;
    };

private:
    // Before a store: the held values of addresses the running operation has not written go
    // back (quietly); false when any held value remains.
    bool RetryHeld();
    // The number words written from the mark on.
    std::vector<NumberWordWritten> NumberWordsSince(std::size_t from) const;
    // Who owes the started unit's held values: the debt's unit, or the session's device before
    // its first failure. Its put-backs go in that unit's framing.
    const UnitIdentity& Owing() const;
    // The started unit's held values go with the other units'.
    void Park();
    // Remembers the started unit for ResumeStarted, once per start.
    void SaveStarted();
    // Puts a unit's held values back now; parked again, seen on port, when they will not go.
    bool PutBackNow(UnstoredChanges unit, int port);
    // A store went to the device on the open port, confirmed or not: the units this start called
    // another device there may have taken it.
    void StoreSentDuringStart(const std::vector<WriteBack>& sent);
    // Sends a store as it was sent (codes first), quietly: true when confirmed.
    bool SendStore(const std::vector<WriteBack>& store);
    // A held value stops a store or a write: told once an operation.
    void TellRefusal();
    // The operation ended: its notes, and what its put-back left when it did not all go.
    void TellEnded(PutBackOutcome outcome = PutBackOutcome::AllBack);
    void Tell(const HeldReport& report) const
    {
        if (m_Teller)
            m_Teller(report);
    }
    // Puts a value back: confirmed by the write's reply, or by reading it back when the write
    // went unanswered.
    bool WriteBackValue(const WriteBack& value);

    CDeviceComm& m_Comm;
    UnstoredChanges m_Unstored;
    int m_Operations = 0;                 // open ChangeRecords
    int m_Keeping = 0;                    // of them, measurements whose stores keep their changes
    bool m_RecordPaused = false;          // writes go unrecorded (UnrecordedWrites, putting back)
    std::vector<WriteBack> m_Changed;     // places the open operations wrote, in order
    std::size_t m_ChangedBase = 0;        // entries released from the front of m_Changed so far
    // Sent by the open operations, not confirmed: each store with the codes sent before it.
    std::vector<std::vector<WriteBack>> m_UnconfirmedStores;
    std::size_t m_LastUnconfirmedStoreAt = 0;  // the changes sent before the last of them, counted from the first
    bool m_StoreCodes = false;            // writes are the codes of the next store
    std::vector<WriteBack> m_CodesSent;   // codes sent since the last store
    std::vector<WriteBack> m_KeptStore;   // the last confirmed store of a measurement that keeps
    bool m_SendingStore = false;          // a held store is being sent again
    // Held values of a debt that owes a store, replaced by the open operations' confirmed
    // writes: owed again when a discard undoes those writes.
    std::vector<WriteBack> m_Replaced;
    // The units other than the started one that hold values, in the order they were left.
    std::vector<UnstoredChanges> m_Units;
    int m_Commits = 0;
    int m_OwnStores = 0;
    int m_Discards = 0;
    int m_NextId = 1;
    struct StartedUnit
    {
        bool saved = false;
        int id = 0;
        PortDevice device;
    };
    StartedUnit m_Before;
    // What the running start read, and whom the technician placed where.
    WhoIsWhere m_Who;
    // The device the start identified on the open port.
    PortDevice m_Device;
    bool m_DeviceSet = false;
    std::function<PortDevice()> m_Unstarted;
    bool m_PutBackDue = false;            // an operation began and sent nothing yet
    bool m_HeldRemains = false;           // its put-back left a value held
    bool m_RefusalShown = false;          // the operation's refusal box was shown
    QString m_NoteText, m_NoteCaption;    // told with what the put-back left
    HeldTeller m_Teller;
    const ItemNaming* m_Naming = nullptr;  // the page item writing now
};
