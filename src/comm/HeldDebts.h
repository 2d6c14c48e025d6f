#pragma once
// What units owe, as plain data, and whom a start asks about: no channel, no widgets, no
// globals, so that the start's decision can be tried by table.
#include "comm/ChannelJournal.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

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
    // Whether a unit carrying it is told apart from the others by it (said in the start's
    // question; no number settles a unit by itself).
    bool Identifies(std::int32_t number) const { return number != 0 && number != everyUnit; }
    bool SamePlace(const UnitNumberPlace& other) const
    {
        return kind == other.kind && low == other.low && high == other.high && readCommand == other.readCommand;
    }

    // How a number is made of its words; every other function asks here. A one-word place
    // keeps the whole number in its low word.
    std::uint32_t Word(std::int32_t number, bool highWord) const
    {
        const auto bits = static_cast<std::uint32_t>(number);
        return !TwoWords() ? (highWord ? 0 : bits) : highWord ? bits >> 16 : bits & 0xFFFF;
    }
    std::int32_t Compose(std::uint32_t lowWord, std::uint32_t highWord) const
    {
        return static_cast<std::int32_t>(TwoWords() ? (highWord & 0xFFFF) << 16 | (lowWord & 0xFFFF) : lowWord);
    }
    std::int32_t WithWord(std::int32_t number, bool highWord, std::uint32_t word) const
    {
        return highWord ? Compose(Word(number, false), word) : Compose(word, Word(number, true));
    }
    // The write primitive of its words, with the command before the read command.
    WriteBack::Kind WriteKind() const
    {
        return kind == Kind::RegisterWords   ? WriteBack::Kind::RegisterU16
               : kind == Kind::RegisterInt32 ? WriteBack::Kind::RegisterInt32
                                             : WriteBack::Kind::RegularU16;
    }
    // Whether a value write (or a value recorded before one) is one of its words: which word,
    // and the word's value.
    bool WordAt(const WriteBack& value, bool* highWord, std::uint32_t* word = nullptr) const
    {
        if (!Known() || value.kind != WriteKind() || value.command != static_cast<std::uint8_t>(readCommand - 1))
            return false;
        if (value.address == low)
            *highWord = false;
        else if (TwoWords() && value.address == high)
            *highWord = true;
        else
            return false;
        if (word)
            *word = TwoWords() ? value.value & 0xFFFF : value.value;
        return true;
    }
    // The other word's place of a two-word number when value is one of its words.
    bool OtherWord(const WriteBack& value, WriteBack* other) const
    {
        bool highWord = false;
        if (!TwoWords() || !WordAt(value, &highWord))
            return false;
        *other = value;
        other->address = highWord ? low : high;
        return true;
    }
};

// The record of the working registers: for every address a value write changed (Regular 1;
// register 11, 21, 31 and Yelvan's 1; Modbus 6), the value it held before the first write,
// read before that write is sent (a device-number word's first write records the other word
// too, written or not, to name the number a word held alone goes back to). A write counts as a
// change once it was sent, answered or not. On lines that store by an end command the record
// lasts until a store or discard is confirmed; on lines whose writes take effect at once it ends
// with each operation that succeeded. Writes are recorded while an operation (ChangeRecord) is
// open.
//
// Who a unit is, as the program knows it: its line (the catalogue's device-information key),
// the model it was started as (Chinese and English names), the framing and the frame bytes it
// answers to (the "User" release's codes of that model, else AA/55), its number's place, and
// the numbers it may carry. The number is the one it was known by (unknown when the start could
// not read it or the line has none); a debt adds the other values failed operations may have
// left in its number words (a word written whose put-back, or a store sent after it, was not
// confirmed) and the numbers they wrote where any is in doubt.
struct UnitIdentity
{
    QString line;
    QString model;
    QString modelEng;
    QString framing;
    std::uint8_t codeStart = 0;
    std::uint8_t codeEnd = 0;
    unsigned pauseMs = 0;  // its line's pause before every request
    UnitNumberPlace place;
    std::int32_t number = 0;
    bool numberKnown = false;
    std::vector<std::uint32_t> lowInDoubt, highInDoubt;  // one-word places: the whole number in low
    std::vector<std::int32_t> numbersWritten;
    bool NumberKnown() const { return numberKnown; }
    bool InDoubt() const { return !lowInDoubt.empty() || !highInDoubt.empty() || !numbersWritten.empty(); }
    // The numbers it may carry: its own first, the mixes of its words with those in doubt, and
    // the numbers written where any word is in doubt.
    std::vector<std::int32_t> Numbers() const;
    bool Carries(std::int32_t read) const;
    // Whether a number read at its line's place shows the device answering is not this unit.
    bool RuledOutBy(std::int32_t read) const { return NumberKnown() && !Carries(read); }
};

// Unstored changes: put-backs that were not confirmed. They belong to the unit that owes them
// for as long as the program runs, whatever port it is on and whatever is started. Every
// operation (not a poll) first retries those of the unit its start settled, quietly, before
// its first request; while any remains, a store is refused with a message (another when a
// store may have kept them, or kept a measuring input type), and so is a value write of an
// operation whose opening put-back left one. An address the running operation wrote and had
// confirmed leaves the held list at once; the record still knows its older value.
struct UnstoredChanges
{
    std::vector<WriteBack> held;    // oldest first, one per address
    std::vector<WriteBack> record;  // the values before the first writes, oldest first
    bool measuringTypeStored = false;  // the store to send again kept a measuring input type
    // The unit that owes them, as the start knew it and the failed operations may have left it.
    UnitIdentity identity;
    // A store the failed operation sent that may have gone in (or the store that kept a
    // measuring input type, or a start's store where the unit was called another device), as sent: its write-authorisation codes, then the request. The
    // put-back writes the values, then sends it; the values stay owed until it is confirmed.
    std::vector<WriteBack> storeAgain;
    int port = 0;  // where it was last seen
    int id = 0;  // given when it first goes with the other units
    bool NumberKnown() const { return identity.NumberKnown(); }
    // Switching the unit off and on does not undo what it owes: a store may have kept it, and
    // goes again after its values. Every text about the unit follows this one fact.
    bool MayHaveStored() const { return !storeAgain.empty(); }
    // Of those, a measurement's store: the stored input type may be the measuring one.
    bool MeasuringTypeOwed() const { return MayHaveStored() && measuringTypeStored; }
    bool InDoubt() const { return identity.InDoubt(); }
    std::vector<std::int32_t> Numbers() const { return identity.Numbers(); }
    bool Carries(std::int32_t read) const { return identity.Carries(read); }
    bool RuledOutBy(std::int32_t read) const { return identity.RuledOutBy(read); }
};

// The number a place holds after these writes over the one known before (known false: not
// known): anyWord false when none of them is a word of it; known false when the number was not
// known and they do not make it whole. Every "number after these words" asks here.
struct CarriedNumber
{
    bool anyWord = false;
    bool known = false;
    std::int32_t number = 0;
};
CarriedNumber NumberAfterWords(const UnitNumberPlace& place, bool known, std::int32_t number,
                               const std::vector<WriteBack>& writes);

// Who the technician placed where in a start, and what the number read on its port gave: the one
// record the start, a session resumed after it and the closing ask. An answer is a fact about the
// port: "put them back now" makes the device there that unit for the start whether or not the
// put-back went in.
struct WhoIsWhere
{
    struct Answer
    {
        int id = 0;
        int port = 0;
        bool here = false;  // "put them back now"; false: "another device"
    };
    std::vector<Answer> answers;
    int port = 0;  // where the number was read
    QString line;  // the line started there
    UnitNumberPlace place;
    bool read = false;
    std::int32_t number = 0;
};

// Whether the unit may be the device on the port: not when a number read there at its place
// rules it out, it was said to be another device there, another unit was said to be the device
// there, or it was said to be the device on another port.
bool MayBeOn(const UnstoredChanges& unit, int port, const WhoIsWhere& who);

// A store went to the device on a port, confirmed or not, while the start there had owing units
// of its line called another device. An answer may be mistaken and only a number rules a unit
// out: each of them the number read there does not rule out may have stored what it owes, and
// owes this store after its values (one it owed already stays).
std::vector<UnstoredChanges> DecideStoreOnPort(std::vector<UnstoredChanges> debts, const WhoIsWhere& who, int port,
                                               const std::vector<WriteBack>& store);

// What a start knows when it decides whose held values may be answering: the picked line, its
// number place, what the number read there gave, and whether a unit of another line could pass
// the picked model's identity check in this release.
struct StartFacts
{
    enum class Read { NoPlace, NoAnswer, Number };
    QString line;
    UnitNumberPlace place;
    Read read = Read::NoPlace;
    std::int32_t number = 0;
    std::function<bool(const UnstoredChanges&)> otherLinePasses;
};

// Whom the start asks about, each in a box of its own (the question offers the put-back only
// for the picked line's own units), and whom it leaves as they are: unit ids, in the order of
// the debts. A number read never puts values back by itself; it only rules units out.
struct StartDecision
{
    std::vector<int> ask;
    std::vector<int> leave;
};

StartDecision DecideStart(const std::vector<UnstoredChanges>& debts, const StartFacts& facts);

// A number word an operation wrote: which word, the place and value sent, and whether a store
// it sent without confirmation came after it.
struct NumberWordWritten
{
    bool high = false;
    WriteBack sent;
    bool storeAfter = false;
};

// What one operation's put-back knows when it decides what stays owed: the operation's record
// and what its put-back did. A failed operation puts back everything it changed; a measurement
// puts back the bytes it switched (not a failure).
struct PutBackFacts
{
    bool measuringType = false;  // a measurement whose stores kept its switched input type
    bool lineStores = true;      // the line stores by an end command
    bool stopped = false;        // the port was closed on purpose: nothing was sent
    std::vector<WriteBack> values;       // what went back, in the order sent
    std::vector<WriteBack> notBack;      // of them, those whose put-back was not confirmed
    // A store the operation sent went unconfirmed and may have gone in (a discard never
    // counts), and the values written before it.
    bool storeMayHaveGoneIn = false;
    std::vector<WriteBack> beforeStore;
    // The store sent again after the values (empty: none), and whether it was confirmed.
    std::vector<WriteBack> storeAgain;
    bool storeConfirmed = false;
    std::vector<NumberWordWritten> numberWords;
    UnitIdentity device;  // the unit as its start knew it
    int port = 0;
};

// What the operation's failure says: everything went back; the line's writes took effect at
// once (the device holds a mix); a store had kept what nothing put back; a measuring input type
// may be stored; a store may have kept values; values did not go back.
enum class PutBackOutcome { AllBack, Mixed, StoredBeforeStoreAgain, MeasuringTypeStored, StoreMayHaveKept, NotBack };

// What stays owed after an operation's put-back, with which store and under which number
// doubt: the debt as it is left, and what the failure says. Pure, so that it can be tried by
// table as DecideStart is.
struct PutBackDecision
{
    PutBackOutcome outcome = PutBackOutcome::AllBack;
    UnstoredChanges debt;
};
PutBackDecision DecidePutBack(UnstoredChanges debt, const PutBackFacts& facts);

// A later put-back of a unit's held values (before an operation's first request, before a store,
// at a start or the closing): the values confirmed back, in order; whether every one went
// (none failed or was left as the running operation's); whether the store owed went after them
// confirmed.
struct RetryFacts
{
    std::vector<WriteBack> back;
    bool all = false;
    bool storeConfirmed = false;
};
// What the unit owes after it: a value confirmed back is no longer owed, but everything a store
// may have kept stays owed until that store, sent after them, is confirmed.
UnstoredChanges DecideRetry(UnstoredChanges debt, const RetryFacts& facts);

// The other events in the life of a unit's record and debt.
struct RecordEvent
{
    enum class Kind {
        WriteConfirmed,    // a newer value written by the unit's own operation, confirmed (place)
        PutBackConfirmed,  // an operation's put-back all went in (putBack, changedBefore, numberPlace)
        StoreConfirmed,    // measurementKeeps: a measurement still owes its switch's put-back
        DiscardConfirmed,  // replaced: held values the operation's confirmed writes replaced
        OperationsEnded,   // the last open operation ended (lineStores)
    };
    Kind kind = Kind::WriteConfirmed;
    WriteBack place;
    std::vector<WriteBack> putBack;
    // Written by enclosing operations before this one opened: their put-back needs the record.
    std::vector<WriteBack> changedBefore;
    UnitNumberPlace numberPlace;
    std::vector<WriteBack> replaced;
    bool measurementKeeps = false;
    bool lineStores = true;
};
struct RecordDecision
{
    UnstoredChanges debt;
    // WriteConfirmed: the held value it replaced, while a store the debt owes may have kept it
    // (owed again when a discard undoes the write).
    std::vector<WriteBack> replaced;
};
RecordDecision DecideRecord(UnstoredChanges debt, const RecordEvent& event);
