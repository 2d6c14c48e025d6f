#pragma once
// What the operations on a device channel changed in a device's working registers, and what a
// failed operation left there: the record, the held values, the boxes that tell of them and
// the question a start asks.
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
#include "platform/MessageBox.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class CDeviceComm;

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
    // The page item whose write recorded it: its caption (a language string, so it reads in
    // the language of the moment it is shown) and the text it shows for this value, unit
    // included (empty: the item gives none for this place). No item: captionId 0.
    int captionId = 0;
    QString shown{};

    bool SamePlace(const WriteBack& other) const
    {
        return kind == other.kind && address == other.address && slave == other.slave;
    }
};

// Where a line keeps its device number: two Regular words (low, high), one Regular word, two
// register words or one register integer, read with readCommand (written with the one before).
struct UnitNumberPlace
{
    enum class Kind { None, RegularWords, RegularWord, RegisterWords, RegisterInt32 };
    Kind kind = Kind::None;
    int low = -1;
    int high = -1;
    std::uint8_t readCommand = 2;
    // A number the program itself writes into every unit of the line (0: none besides 0).
    std::int32_t everyUnit = 0;
    bool Known() const { return kind != Kind::None; }
    bool TwoWords() const { return kind == Kind::RegularWords || kind == Kind::RegisterWords; }
    // Whether a unit carrying it is told apart from the others by it.
    bool Identifies(std::int32_t number) const { return number != 0 && number != everyUnit; }
};

// The record of the working registers: for every address a value write changed (Regular 1;
// register 11, 21, 31 and Yelvan's 1; Modbus 6), the value it held before the first write,
// read before that write is sent. A write counts as a change once it was sent, answered or
// not. On lines that store by an end command the record lasts until a store or discard is
// confirmed; on lines whose writes take effect at once it ends with each operation that
// succeeded. Writes are recorded while an operation (ChangeRecord) is open.
//
// Unstored changes: put-backs that were not confirmed. They belong to the unit that owes them
// for as long as the program runs, whatever port it is on and whatever is started. Every
// operation (not a poll) first retries those of the unit its start settled, quietly, before
// its first request; while any remains, a store is refused with a message (the second text
// when a measurement stored its measuring input type), and so is a value write of an
// operation whose opening put-back left one. An address the running operation wrote and had
// confirmed leaves the held list at once; the record still knows its older value.
struct UnstoredChanges
{
    std::vector<WriteBack> held;    // oldest first, one per address
    std::vector<WriteBack> record;  // the values before the first writes, oldest first
    bool measuringTypeStored = false;
    // The unit that owes them: its line (the catalogue's device-information key), the model
    // it was started as, its number's place, the number it was known by before the failed
    // operations (unknown when the start could not read it or the line has none), the other
    // values the failed operations may have left in its number words (a word written whose
    // put-back, or a store sent after it, was not confirmed) and the numbers they wrote where
    // any is in doubt, the port where it was last seen, and the framing and frame codes it
    // answers to.
    QString line;
    QString model;
    UnitNumberPlace place;
    std::int32_t number = 0;
    bool numberKnown = false;
    std::vector<std::uint32_t> lowInDoubt, highInDoubt;  // one-word places: the whole number in low
    std::vector<std::int32_t> numbersWritten;
    int port = 0;
    QString framing;
    std::uint8_t codeStart = 0;
    std::uint8_t codeEnd = 0;
    int id = 0;  // given when it first goes with the other units
    bool NumberKnown() const { return numberKnown; }
    bool InDoubt() const { return !lowInDoubt.empty() || !highInDoubt.empty() || !numbersWritten.empty(); }
    // The numbers it may carry: its own first, the mixes of its words with those in doubt, and
    // the numbers written where any word is in doubt.
    std::vector<std::int32_t> Numbers() const;
    bool Carries(std::int32_t read) const;
    // Known by this one number, which tells it from every other unit: no box need ask.
    bool ProvenBy(std::int32_t read) const
    {
        return NumberKnown() && !InDoubt() && read == number && place.Identifies(read);
    }
};

class CHeldValues
{
public:
    explicit CHeldValues(CDeviceComm& channel) : m_Comm(channel) {}
    CHeldValues(const CHeldValues&) = delete;
    CHeldValues& operator=(const CHeldValues&) = delete;

    // ---- Asked and told by the channel ----
    // Before a request of a primitive (not one of the put-backs): an operation's first request
    // is preceded by the put-back of what is owed.
    void BeforeRequest();
    // Before a store is sent: false when a held value remains after its put-back (the refusal
    // was shown).
    bool BeforeStore();
    // A value write by a primitive: recorded (its old value read first) while an operation is
    // open; write() sends it.
    bool Write(const WriteBack& place, const std::function<bool()>& write);
    // A store (or, store false, a discard) was confirmed; or it went unconfirmed (sent: the
    // codes that authorised it, then the store itself).
    void AfterStore(bool store);
    void StoreUnconfirmed(std::vector<WriteBack> sent);
    // The codes sent since the last store, taken for the store about to go.
    std::vector<WriteBack> TakeCodesSent() { return std::exchange(m_CodesSent, {}); }
    // The channel's port changes: the started unit's held values go with the other units'.
    void PortChanged(int from, int to);

    // ---- Asked by the operations ----
    // The started unit holds values; another unit does.
    bool Holds() const { return !m_Unstored.held.empty(); }
    bool HoldsElsewhere() const { return !m_Units.empty(); }
    bool HoldsAny() const { return Holds() || HoldsElsewhere(); }
    // Every unit with held values: one line each (port, model, number, each item and the value
    // it goes back to).
    QStringList HeldLines() const;
    // Confirmed stores and discards so far.
    int Commits() const { return m_Commits; }
    int Discards() const { return m_Discards; }
    const UnstoredChanges& Unstored() const { return m_Unstored; }
    UnstoredChanges TakeAll();
    // Puts the held values back, quietly; true when none is left.
    bool Retry();
    void BeginOperation();
    void EndOperation();
    bool PutBackFirst();
    bool MayStore();
    void TellAfterPutBack(const QString& text, const QString& caption);
    // The current line stores by an end command (Regular 511/13, register 0/91).
    static bool LineStores();

    // ---- The start ----
    // Asked by a start on its open port before anything is sent but the number read: the
    // picked line, its number place, and whether another line's unit would pass the picked
    // model's identity check. A number read at the picked line's place proves a unit of that
    // line only when it is the unit's one number and tells units apart: its values go back
    // (refused when they will not go). A unit none of whose numbers was read is not the one
    // answering. Held values that could belong to the device answering, where no number proves
    // it, bring one box each, saying what the number read gave, with the answers put back (the
    // picked line's own only), another device, forget, start nothing.
    struct StartQuestion
    {
        int port = 0;
        QString line;
        UnitNumberPlace place;
        std::function<bool(const UnstoredChanges&)> couldAnswer;
    };
    enum class StartAnswer { Go, Refused, Cancelled };
    // The question's answers: the values go back now (this is the owing unit; offered for the
    // picked line's own units only), another device (they stay with their unit), forget them
    // (that unit was switched off and on), start nothing (Enter, Escape, nobody there).
    static constexpr MbAnswer kPutBackNow = MbAnswer::Retry;
    static constexpr MbAnswer kAnotherDevice = MbAnswer::Ignore;
    static constexpr MbAnswer kForgetThem = MbAnswer::Abort;
    static constexpr MbAnswer kStartNothing = MbAnswer::Cancel;
    // numberRead and number: the started unit's number, where it was read.
    StartAnswer SettleStart(const StartQuestion& question, bool* numberRead, std::int32_t* number);
    // A start that did not go on: the unit started before it is the started one again, with
    // what it holds.
    void ResumeStarted();
    void SetPortDevice(const QString& line, UnitNumberPlace place, bool numberRead, std::int32_t number);
    // Reads a unit number at its place, quietly.
    bool ReadUnitNumber(UnitNumberPlace place, std::int32_t* number);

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
        CHeldValues& m_Held;
        std::size_t m_Mark;  // this operation's first entry in the changed list
        bool m_Ended = false;
        bool m_Keep = false;
        bool m_MeasuringType = false;
    };
    // Around a page item's write: the values it records are named by the item's caption and by
    // the text it shows for a value at a place. An inner one hides the outer (captionId 0:
    // no name).
    class ItemNaming
    {
    public:
        ItemNaming(CDeviceComm& comm, int captionId, std::function<QString(const WriteBack&)> shown);
        ~ItemNaming();
        ItemNaming(const ItemNaming&) = delete;
        ItemNaming& operator=(const ItemNaming&) = delete;
        // Names a value recorded under it.
        void Name(WriteBack* value) const;

    private:
        CHeldValues& m_Held;
        const ItemNaming* m_Outer;
        int m_CaptionId;
        std::function<QString(const WriteBack&)> m_Shown;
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
    // The unit number the device carries after this operation's changes from the mark on.
    bool NumberAfter(std::size_t from, std::int32_t* number) const;
    // A number word an operation wrote: which word, the place and value sent, and whether a
    // store it sent without confirmation came after it.
    struct NumberWord
    {
        bool high = false;
        WriteBack sent;
        bool storeAfter = false;
    };
    // The number words written from the mark on.
    std::vector<NumberWord> NumberWordsSince(std::size_t from) const;
    // Files the owing unit's number as a failed operation may have left it: the number it was
    // known by, and the written words in doubt (their put-back in notBack, or a store sent after
    // them that may have kept them).
    void FileNumber(const std::vector<NumberWord>& written, const std::vector<WriteBack>& notBack,
                    bool storeMayHaveKept);
    // The started unit's held values go with the other units'.
    void Park();
    // Remembers the started unit for ResumeStarted, once per start.
    void SaveStarted();
    // Puts a unit's held values back now; parked again, seen on port, when they will not go.
    bool PutBackNow(UnstoredChanges unit, int port);
    // The technician's answer on whose held values these are; read: what the start's number
    // read gave (the number, or the reason there is none).
    MbAnswer AskWhose(const UnstoredChanges& unit, const StartQuestion& question, const QString& read) const;
    // The box of a held value that stops a store or a write.
    void ShowRefusal();
    void ShowWithNote(const QString& text, const char* caption);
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
    // The units other than the started one that hold values, in the order they were left.
    std::vector<UnstoredChanges> m_Units;
    int m_Commits = 0;
    int m_Discards = 0;
    int m_NextId = 1;
    struct StartedUnit
    {
        bool saved = false;
        int id = 0;
        QString line;
        UnitNumberPlace place;
        bool numberKnown = false;
        std::int32_t number = 0;
    };
    StartedUnit m_Before;
    // The device the start identified on the open port.
    QString m_PortLine;
    UnitNumberPlace m_NumberPlace;
    bool m_NumberKnown = false;
    std::int32_t m_Number = 0;
    bool m_PutBackDue = false;            // an operation began and sent nothing yet
    bool m_HeldRemains = false;           // its put-back left a value held
    bool m_RefusalShown = false;          // the operation's refusal box was shown
    QString m_NoteText, m_NoteCaption;    // shown with the put-back's box
    const ItemNaming* m_Naming = nullptr;  // the page item writing now
};
