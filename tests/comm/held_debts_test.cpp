// Whom a start asks about: the decision as a function of the debts and what the start read, by
// table. A number read never puts values back by itself; it only rules out the units none of
// whose possible numbers it is. And what a put-back leaves owed, by table too.
#include "comm/HeldDebts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const QString kOstraLineKey = QStringLiteral("DevInfo_Ostra_Qarv");
const QString kBrennikLineKey = QStringLiteral("DevInfo_Brennik");
constexpr std::int32_t kFixedOstraNumber = 5290386;

// A number in two 16-bit words, low at 274 and high at 276, read with command 2; the writes of
// these words use command 1. The rows treat the fixed number in everyUnit like any other: a unit
// known by it is asked about when it is read, and a unit with its own number is ruled out by it.
UnitNumberPlace OstraNumberPlace(std::int32_t everyUnit = kFixedOstraNumber)
{
    UnitNumberPlace place{UnitNumberPlace::Kind::RegularWords, 274, 276, 2};
    place.everyUnit = everyUnit;
    return place;
}

// The whole number sits in one 32-bit register at 100, read with command 32. The -1 stands where a
// two-word place has its high address.
UnitNumberPlace BrennikNumberPlace()
{
    return {UnitNumberPlace::Kind::RegisterInt32, 100, -1, 32};
}

// An owing unit of a line, known by a number (or by none), with the words a failed operation
// may have left in its number place.
UnstoredChanges OwingUnit(int id, const QString& line, UnitNumberPlace place, bool known, std::int32_t number,
                     std::vector<std::uint32_t> low = {}, std::vector<std::uint32_t> high = {},
                     std::vector<std::int32_t> written = {})
{
    UnstoredChanges unit;
    unit.id = id;
    unit.identity.line = line;
    unit.identity.place = place;
    unit.identity.numberKnown = known;
    unit.identity.number = number;
    unit.identity.lowInDoubt = std::move(low);
    unit.identity.highInDoubt = std::move(high);
    unit.identity.numbersWritten = std::move(written);
    unit.held.push_back(WriteBack{WriteBack::Kind::RegularU16, 396, 1, 20000u + unsigned(id)});
    return unit;
}

// otherLinePasses gives the same answer for whichever unit it is called with. It matters to units
// of another line; a unit of the line being started is judged by its possible numbers.
StartFacts NumberReadAt(const QString& line, UnitNumberPlace place, std::int32_t number, bool otherLinePasses = false)
{
    StartFacts facts;
    facts.line = line;
    facts.place = place;
    facts.read = StartFacts::Read::Number;
    facts.number = number;
    // Captured by value because the function may be called after this one has returned, when a
    // reference to the parameter would dangle.
    facts.otherLinePasses = [otherLinePasses](const UnstoredChanges&) { return otherLinePasses; };
    return facts;
}

StartFacts NothingReadAt(const QString& line, UnitNumberPlace place, StartFacts::Read why)
{
    // The 0 is not a number that was read. The row without an answer expects a unit known as
    // 1234567 to be asked about, not ruled out by this 0.
    StartFacts facts = NumberReadAt(line, place, 0);
    facts.read = why;
    return facts;
}

}  // namespace

TEST(HeldDebtsDecideStart, ANumberRulesUnitsOutAndNeverPutsBack)
{
    // 1234567 = 0x0012D687; 5290386 = 0x0050B992.
    const std::int32_t own = 1234567;
    const std::uint32_t fixedLow = std::uint32_t(kFixedOstraNumber) & 0xFFFF, fixedHigh = std::uint32_t(kFixedOstraNumber) >> 16;
    // The unit's own high word with the fixed low word: 0x0012B992. A unit whose low word is in
    // doubt may carry it.
    const std::int32_t lowMix = std::int32_t((std::uint32_t(own) & 0xFFFF0000u) | fixedLow);
    // The opposite mix, 0x0050D687. It needs doubt in the high word, so a unit with doubt in its
    // low word alone is ruled out by it.
    const std::int32_t highMix = std::int32_t((fixedHigh << 16) | (std::uint32_t(own) & 0xFFFF));
    // A unit is asked about when the number read is one it may carry. With the low words 0xB992
    // and 0x2222 in doubt it may be 0x0012D687, 0x0012B992 or 0x00122222, so 0x00122222 asks about
    // it and 0x00123333 does not. An unknown number, no answer or no number place leaves nothing
    // to compare, and the unit is asked about. For a unit of another line the number does not
    // count: 54919 is exactly its number, yet the failed model check leaves it.
    const struct
    {
        const char* name;
        std::vector<UnstoredChanges> debts;
        StartFacts facts;
        // The ids expected in decision.ask, order included. Two units that fit the number give {1,
        // 2}; the decision does not choose between them.
        std::vector<int> ask;
    } rows[] = {
        {"its one number read: asked, not put back",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), own), {1}},
        {"another number read: ruled out",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), 7777777), {}},
        {"one of several possible numbers read (a word in doubt)",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {fixedLow})}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), lowMix), {1}},
        {"none of several possible numbers read",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {fixedLow})}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), highMix), {}},
        {"the number the operation wrote, with a word in doubt",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {fixedLow}, {fixedHigh}, {kFixedOstraNumber})}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), kFixedOstraNumber), {1}},
        {"a word written twice: each value it was written with counts",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {fixedLow, 0x2222})}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), std::int32_t((std::uint32_t(own) & 0xFFFF0000u) | 0x2222)), {1}},
        {"a word written twice, the other value's mix read",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {fixedLow, 0x2222})}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), lowMix), {1}},
        {"a word written twice, neither value read",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {fixedLow, 0x2222})}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), std::int32_t((std::uint32_t(own) & 0xFFFF0000u) | 0x3333)), {}},
        {"no number known: asked whatever is read",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), false, 0)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), 7777777), {1}},
        {"the read got no answer",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own)}, NothingReadAt(kOstraLineKey, OstraNumberPlace(), StartFacts::Read::NoAnswer), {1}},
        {"a line without a number place",
         {OwingUnit(1, QStringLiteral("DevInfo_Wend"), {}, false, 0)}, NothingReadAt(QStringLiteral("DevInfo_Wend"), {}, StartFacts::Read::NoPlace), {1}},
        {"the fixed number read, unit known only by it: asked",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, kFixedOstraNumber)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), kFixedOstraNumber), {1}},
        {"the fixed number read, unit with its own number: ruled out",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), kFixedOstraNumber), {}},
        {"two units that may carry the number read: each asked, never one",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 2222), OwingUnit(2, kOstraLineKey, OstraNumberPlace(), true, 7777, {}, {}, {2222})},
         NumberReadAt(kOstraLineKey, OstraNumberPlace(), 2222), {1, 2}},
        {"two units known by the same number: each asked",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own), OwingUnit(2, kOstraLineKey, OstraNumberPlace(), true, own)},
         NumberReadAt(kOstraLineKey, OstraNumberPlace(), own), {1, 2}},
        {"of two units, only the one whose number is read",
         {OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own), OwingUnit(2, kOstraLineKey, OstraNumberPlace(), true, 7777777)},
         NumberReadAt(kOstraLineKey, OstraNumberPlace(), 7777777), {2}},
        {"another line's unit that passes the picked model's check",
         {OwingUnit(1, kBrennikLineKey, BrennikNumberPlace(), true, 54919)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), own, true), {1}},
        {"another line's unit that fails the picked model's check",
         {OwingUnit(1, kBrennikLineKey, BrennikNumberPlace(), true, 54919)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), 54919, false), {}},
        {"another line's unit, not ruled out by a number read at another place",
         {OwingUnit(1, kBrennikLineKey, BrennikNumberPlace(), true, 54919)}, NumberReadAt(kOstraLineKey, OstraNumberPlace(), 7777777, true), {1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StartDecision decision = DecideStart(row.debts, row.facts);
        EXPECT_EQ(decision.ask, row.ask);
        // Every debt is either asked about or left as it is.
        std::vector<int> all = decision.ask;
        // Joined and sorted, ask and leave must equal the sorted ids of the debts. An id missing
        // from both lists, or present in both, makes the comparison fail.
        all.insert(all.end(), decision.leave.begin(), decision.leave.end());
        std::sort(all.begin(), all.end());
        std::vector<int> ids;
        for (const UnstoredChanges& unit : row.debts)
            ids.push_back(unit.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(all, ids);
    }
}

// The numbers a unit may carry: its own first, every mix of its words with those in doubt, and
// what the operation wrote; one-word places take the whole number in the low list.
TEST(HeldDebtsDecideStart, PossibleNumbersAreEveryMix)
{
    const std::int32_t own = 0x00120034;
    UnstoredChanges unit = OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, own, {0x0056}, {0x0078}, {0x00AB00CD});
    // The order is part of the check: the own number, the low word replaced, the high word
    // replaced, both replaced, then the number written. From 0x00120034, with 0x0056 and 0x0078 in
    // doubt, the mixes are 0x00120056, 0x00780034 and 0x00780056.
    EXPECT_EQ(unit.Numbers(), (std::vector<std::int32_t>{own, 0x00120056, 0x00780034, 0x00780056, 0x00AB00CD}));
    UnstoredChanges one = OwingUnit(1, kBrennikLineKey, BrennikNumberPlace(), true, 54919, {777});
    EXPECT_EQ(one.Numbers(), (std::vector<std::int32_t>{54919, 777}));
    EXPECT_TRUE(OwingUnit(1, kOstraLineKey, OstraNumberPlace(), false, 0).Numbers().empty());
    // An empty list of numbers means that the unit could be any device of its line, so no number
    // read can rule it out.
    EXPECT_FALSE(OwingUnit(1, kOstraLineKey, OstraNumberPlace(), false, 0).RuledOutBy(1));
}

// How a number is made of its words, for every kind of place: the word at an address, the
// number composed again, one word replaced.
TEST(HeldDebtsNumberPlace, ComposesAndSplitsEveryKindOfPlace)
{
    using Kind = UnitNumberPlace::Kind;
    // Each row gives a number and the two words it splits into. 1234567 is 0x0012D687, so its low
    // word is 0xD687 and its high word 0x0012. -2 is 0xFFFFFFFE and shows that a negative number
    // survives the split and the way back. In a one-word place the low entry is the whole number
    // and the high one is 0.
    const struct
    {
        const char* name;
        UnitNumberPlace place;
        WriteBack::Kind writes;
        std::int32_t number;
        std::uint32_t low, high;
    } rows[] = {
        {"Regular words", {Kind::RegularWords, 274, 276, 2}, WriteBack::Kind::RegularU16, 1234567, 0xD687, 0x0012},
        {"register words", {Kind::RegisterWords, 10, 12, 2}, WriteBack::Kind::RegisterU16, -2, 0xFFFE, 0xFFFF},
        {"one Regular word", {Kind::RegularWord, 656, -1, 2}, WriteBack::Kind::RegularU16, 7777, 7777, 0},
        {"register integer", {Kind::RegisterInt32, 100, -1, 32}, WriteBack::Kind::RegisterInt32, 2222222, 2222222, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const UnitNumberPlace& place = row.place;
        EXPECT_EQ(place.Word(row.number, false), row.low);
        EXPECT_EQ(place.Word(row.number, true), row.high);
        EXPECT_EQ(place.Compose(row.low, row.high), row.number);
        EXPECT_EQ(place.WriteKind(), row.writes);
        // The write command is one below the read command in each row: 2 gives 1 and 32 gives 31.
        // At the same address WordAt must accept the first and refuse the second, since a read
        // changes no word.
        const auto command = static_cast<std::uint8_t>(place.readCommand - 1);
        // Starts as true, so the check for false below proves that WordAt has set it.
        bool high = true;
        std::uint32_t word = 0;
        ASSERT_TRUE(place.WordAt(WriteBack{row.writes, place.low, command, row.low}, &high, &word));
        EXPECT_FALSE(high);
        EXPECT_EQ(word, row.low);
        EXPECT_FALSE(place.WordAt(WriteBack{row.writes, place.low, place.readCommand, row.low}, &high)) << "a read command";
        // Kind and address have to match too: a float write at the right address, or the right
        // kind one address further on, does not write the number.
        EXPECT_FALSE(place.WordAt(WriteBack{WriteBack::Kind::RegisterFloat, place.low, command, row.low}, &high));
        EXPECT_FALSE(place.WordAt(WriteBack{row.writes, place.low + 1, command, row.low}, &high));
        WriteBack other;
        // Given a write of one word, OtherWord names the place of its partner. A one-word place
        // has no partner and returns false, which is why other is looked at only behind
        // TwoWords().
        EXPECT_EQ(place.OtherWord(WriteBack{row.writes, place.low, command, row.low}, &other), place.TwoWords());
        if (place.TwoWords()) {
            EXPECT_EQ(other.address, place.high);
            ASSERT_TRUE(place.WordAt(WriteBack{row.writes, place.high, command, 0x0050}, &high, &word));
            EXPECT_TRUE(high);
            // Only the high word changes: 1234567 becomes 0x0050D687 and -2 becomes 0x0050FFFE.
            EXPECT_EQ(place.WithWord(row.number, true, 0x0050), place.Compose(row.low, 0x0050));
        }
        EXPECT_EQ(place.WithWord(row.number, false, row.low), row.number);
    }
}

// Unity builds put this file with others: its own names.
namespace put_back_table {

// The facts of an operation on an Ostra unit known as 1234567: an output value and, where the
// row says, the number's low word (written as 0x2222), each put back or not; a store it sent
// that may have gone in (after every write), sent again after the values, confirmed or not.
enum class Store { None, Discarded, MayHaveGoneIn };
// Has an effect only where a store is sent again and every value went back; otherwise FactsOf
// reports the store as unconfirmed for both.
enum class StoreAgain { Confirmed, Unconfirmed };
enum class Before { Nothing, Values, AStore };

const WriteBack kOutHigh{WriteBack::Kind::RegularU16, 396, 1, 20000};
const WriteBack kOwnLowWord{WriteBack::Kind::RegularU16, 274, 1, 1234567u & 0xFFFF};
// The value 0 marks the store of this operation. The older store in DebtBefore has the value 1,
// which is how the test tells which of the two is owed.
const WriteBack kStoreRequest{WriteBack::Kind::RegularU16, 511, 13, 0};
constexpr std::uint32_t kWrittenLowWord = 0x2222;
const std::int32_t kWrittenNumber = std::int32_t((1234567u & 0xFFFF0000u) | kWrittenLowWord);

UnitIdentity OstraUnit()
{
    UnitIdentity unit;
    unit.line = kOstraLineKey;
    unit.place = OstraNumberPlace();
    unit.number = 1234567;
    unit.numberKnown = true;
    return unit;
}

bool HasPlace(const std::vector<WriteBack>& list, const WriteBack& place)
{
    return std::any_of(list.begin(), list.end(), [&](const WriteBack& w) { return w.SamePlace(place); });
}

// The loop over all cases fills these fields by position, so a field added or moved here has to be
// added or moved there as well.
struct Case
{
    bool lineStores;
    bool measurement;  // a measurement's put-back of its switch (its store kept the measuring type)
    bool numberWord;
    unsigned notBack;  // bit 0: the output value, bit 1: the number word
    Store store;
    StoreAgain again;
    Before before;

    std::string Name() const
    {
        std::string name = lineStores ? "stores" : "writes at once";
        name += measurement ? ", measurement" : ", failure";
        name += numberWord ? ", number word" : "";
        name += ", not back " + std::to_string(notBack);
        name += store == Store::None ? ", no store" : store == Store::Discarded ? ", discarded" : ", store may have gone in";
        name += again == StoreAgain::Confirmed ? " (again: confirmed)" : " (again: unconfirmed)";
        name += before == Before::Nothing ? ", owed nothing" : before == Before::Values ? ", owed values" : ", owed a store";
        return name;
    }
};

// Turns a case into the facts a put-back would report. A discarded store leaves no trace in them:
// for a failure it gives the same facts as no store at all. A measurement has a store to send
// again whichever Store value the case has.
PutBackFacts FactsOf(const Case& c)
{
    PutBackFacts facts;
    facts.measuringType = c.measurement;
    facts.lineStores = c.lineStores;
    facts.device = OstraUnit();
    facts.port = 7;
    // The order is tied to the bits of notBack: the output value comes first as bit 0, the number
    // word second as bit 1. A notBack of 2 therefore fails the number word alone.
    facts.values.push_back(kOutHigh);
    if (c.numberWord)
        facts.values.push_back(kOwnLowWord);
    for (std::size_t i = 0; i < facts.values.size(); ++i)
        if (c.notBack & (1u << i))
            facts.notBack.push_back(facts.values[i]);
    // A failure's store that may have gone in followed every write; a measurement's kept store
    // goes again whether its own store was confirmed or not.
    facts.storeMayHaveGoneIn = c.store == Store::MayHaveGoneIn;
    if (facts.storeMayHaveGoneIn && !c.measurement)
        facts.beforeStore = facts.values;
    if (facts.storeMayHaveGoneIn || c.measurement)
        facts.storeAgain = {kStoreRequest};
    // The store goes again only after all values are back, so one value in notBack makes it
    // unconfirmed even in a Confirmed case. Otherwise the table would contain facts that
    // contradict each other.
    facts.storeConfirmed = !facts.storeAgain.empty() && facts.notBack.empty() && c.again == StoreAgain::Confirmed;
    if (c.numberWord) {
        WriteBack sent = kOwnLowWord;
        // The doubt is about the word the operation sent, 0x2222, not about the 0xD687 that is to
        // be put back. The last field of the entry tells whether a store may have kept that word.
        sent.value = kWrittenLowWord;
        facts.numberWords.push_back({false, sent, facts.storeMayHaveGoneIn});
    }
    return facts;
}

UnstoredChanges DebtBefore(Before before)
{
    UnstoredChanges debt;
    if (before == Before::Nothing)
        return debt;
    debt.identity = OstraUnit();
    // Address 398 is none of the operation's own, which are 396 and 274, so the checks can tell an
    // older debt from a new one.
    debt.held.push_back(WriteBack{WriteBack::Kind::RegularU16, 398, 1, 4000});
    if (before == Before::AStore)
        debt.storeAgain = {WriteBack{WriteBack::Kind::RegularU16, 511, 13, 1}};
    return debt;
}

// What stays owed after a put-back, with which store, under which number doubt and with which
// text, for every combination of what went back, what was stored, the line and what the unit
// owed before.
TEST(HeldDebtsDecidePutBack, WhatStaysOwedFollowsWhatWentBackAndWhatMayHaveBeenStored)
{
    int cases = 0;
    // Without a number word there is one value and notBack takes 2 masks; with it there are two
    // values and 4 masks. A higher mask would set a bit for a value that does not exist.
    for (const bool lineStores : {true, false})
    for (const bool measurement : {false, true})
    for (const bool numberWord : {false, true})
    for (unsigned notBack = 0; notBack < (numberWord ? 4u : 2u); ++notBack)
    for (const Store store : {Store::None, Store::Discarded, Store::MayHaveGoneIn})
    for (const StoreAgain again : {StoreAgain::Confirmed, StoreAgain::Unconfirmed})
    for (const Before before : {Before::Nothing, Before::Values, Before::AStore}) {
        const Case c{lineStores, measurement, numberWord, notBack, store, again, before};
        SCOPED_TRACE(c.Name());
        ++cases;
        const UnstoredChanges debt = DebtBefore(before);
        const PutBackFacts facts = FactsOf(c);
        const PutBackDecision decided = DecidePutBack(debt, facts);
        const UnstoredChanges& after = decided.debt;

        // A store sent again goes only after every value went back.
        const bool storeOwedNow = !facts.storeAgain.empty() && !facts.storeConfirmed;
        const bool allBack = notBack == 0 && !storeOwedNow;
        // A complete put-back adds nothing to the debt and takes nothing off it: a value or a
        // store owed before this operation is still owed.
        if (allBack) {
            EXPECT_EQ(decided.outcome, PutBackOutcome::AllBack);
            EXPECT_EQ(after.held.size(), debt.held.size());
            EXPECT_EQ(after.storeAgain.size(), debt.storeAgain.size());
            EXPECT_FALSE(after.InDoubt());
            continue;
        }
        // Tested after allBack, because a complete put-back is AllBack on such a line too. Only an
        // incomplete one is Mixed, and then the values that failed are not added to the older
        // debt.
        if (!lineStores) {
            // The device holds a mix; nothing is kept for a line whose writes took effect.
            EXPECT_EQ(decided.outcome, PutBackOutcome::Mixed);
            EXPECT_EQ(after.held.size(), debt.held.size());
            continue;
        }
        // What was owed before stays owed, and so does every value not put back.
        for (const WriteBack& value : debt.held)
            EXPECT_TRUE(HasPlace(after.held, value));
        for (const WriteBack& value : facts.notBack)
            EXPECT_TRUE(HasPlace(after.held, value));
        // A store not confirmed again keeps owed everything it may have kept: a failure's
        // values written before it, a measurement's every value.
        for (const WriteBack& value : facts.values)
            EXPECT_EQ(HasPlace(after.held, value), HasPlace(facts.notBack, value) || storeOwedNow)
                << "address " << value.address;
        // The store owed: the one that may have gone in (or the measurement's), else the one
        // owed before, as it was.
        if (storeOwedNow) {
            // The new store takes the place of an older one instead of joining it: one entry, with
            // the value 0 and not 1.
            ASSERT_EQ(after.storeAgain.size(), 1u);
            EXPECT_EQ(after.storeAgain.front().value, kStoreRequest.value);
        } else {
            EXPECT_EQ(after.storeAgain.size(), debt.storeAgain.size());
        }
        EXPECT_EQ(after.measuringTypeStored, measurement && storeOwedNow);
        // Whose: the unit as its start knew it, seen on this port.
        EXPECT_EQ(after.identity.line, kOstraLineKey);
        EXPECT_EQ(after.port, 7);
        // The number word written stays in doubt when its put-back was not confirmed, or a
        // store that may have gone in came after it; the unit may then carry what was written.
        const bool wordInDoubt = numberWord && ((notBack & 2u) != 0 || store == Store::MayHaveGoneIn);
        // With a notBack of 2 and no store, the low word may still be 0x2222 and the unit may
        // carry 0x00122222. With a notBack of 1 and no store the word is back, and that number is
        // no longer possible.
        EXPECT_EQ(after.Carries(kWrittenNumber), wordInDoubt);
        // Doubt adds possible numbers and does not replace the known one. Otherwise a later start
        // would rule the unit out by its own number.
        EXPECT_TRUE(after.Carries(1234567));
        // The text follows the debt as it is left.
        const PutBackOutcome text = store == Store::MayHaveGoneIn && facts.values.empty() ? PutBackOutcome::StoredBeforeStoreAgain
                                    : after.MeasuringTypeOwed()                           ? PutBackOutcome::MeasuringTypeStored
                                    : after.MayHaveStored() || store == Store::MayHaveGoneIn ? PutBackOutcome::StoreMayHaveKept
                                                                                          : PutBackOutcome::NotBack;
        // The order of the choices above matters: an owed measuring type is named before the more
        // general text about a store, and NotBack remains where no store is involved. An older
        // store counts too, since the question is put to the debt as it is left.
        EXPECT_EQ(decided.outcome, text);
    }
    // 2 lines, 2 kinds of operation, 2 + 4 masks, 3 stores, 2 confirmations and 3 earlier debts
    // make 432 cases. The count catches a loop that was cut short; a value added to one of the
    // lists has to be counted here as well.
    EXPECT_EQ(cases, 2 * 2 * (2 + 4) * 3 * 2 * 3);
}

// Named rows where the rule alone is easy to misread: a discard is no store; a store that went
// in before any write of this operation; the port closed on purpose; an unknown number.
TEST(HeldDebtsDecidePutBack, NamedRows)
{
    {
        SCOPED_TRACE("a confirmed store kept the values before: nothing to put back, its store owed again");
        PutBackFacts facts;
        facts.device = OstraUnit();
        // No values are listed, so this operation has nothing to put back and nothing is added to
        // held. The outcome still tells of the store, although MayHaveStored() is false for the
        // debt that is left.
        facts.storeMayHaveGoneIn = true;
        facts.storeAgain = {kStoreRequest};
        const PutBackDecision decided = DecidePutBack(UnstoredChanges{}, facts);
        EXPECT_EQ(decided.outcome, PutBackOutcome::StoredBeforeStoreAgain);
        EXPECT_TRUE(decided.debt.held.empty());
        EXPECT_FALSE(decided.debt.MayHaveStored());
    }
    {
        SCOPED_TRACE("a discard unconfirmed stores nothing: the values that went back are owed by no one");
        PutBackFacts facts;
        facts.device = OstraUnit();
        // notBack and storeAgain stay empty: the one value went back and no store has to be
        // repeated, which is enough for AllBack.
        facts.values = {kOutHigh};
        const PutBackDecision decided = DecidePutBack(UnstoredChanges{}, facts);
        EXPECT_EQ(decided.outcome, PutBackOutcome::AllBack);
        EXPECT_TRUE(decided.debt.held.empty());
    }
    {
        SCOPED_TRACE("the port closed on purpose: everything stays owed, nothing was sent");
        PutBackFacts facts;
        facts.device = OstraUnit();
        // values and notBack are the same list because nothing could be sent. The debt keeps
        // 20000, the value to put back, for a later attempt.
        facts.stopped = true;
        facts.values = {kOutHigh};
        facts.notBack = {kOutHigh};
        const PutBackDecision decided = DecidePutBack(UnstoredChanges{}, facts);
        EXPECT_EQ(decided.outcome, PutBackOutcome::NotBack);
        ASSERT_EQ(decided.debt.held.size(), 1u);
        EXPECT_EQ(decided.debt.held[0].value, kOutHigh.value);
    }
    {
        SCOPED_TRACE("a device known by no number: the debt is known by none, whatever was written");
        PutBackFacts facts;
        facts.device = OstraUnit();
        // The number field still holds 1234567 from OstraUnit(); only this flag says that it does
        // not count. The word written must not turn it into a known number, so 7777777 cannot rule
        // the debt out.
        facts.device.numberKnown = false;
        facts.values = {kOwnLowWord};
        facts.notBack = facts.values;
        WriteBack sent = kOwnLowWord;
        sent.value = kWrittenLowWord;
        facts.numberWords.push_back({false, sent, false});
        const PutBackDecision decided = DecidePutBack(UnstoredChanges{}, facts);
        EXPECT_FALSE(decided.debt.NumberKnown());
        EXPECT_FALSE(decided.debt.RuledOutBy(7777777));
    }
}

}  // namespace put_back_table

// Who may be on a port: one function for the start, a session resumed after it and the
// closing. An answer is a fact about the port; a number read rules out only at its own port and
// place.
TEST(HeldDebtsWhoIsWhere, AnAnswerPlacesAUnitAndRulesTheOthersOutOfThatPort)
{
    constexpr int kHere = 7, kThere = 8;
    const UnstoredChanges unit = OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567);
    const auto answered = [](int id, int port, bool here) { return WhoIsWhere::Answer{id, port, here}; };
    const auto read = [](int port, std::int32_t number, UnitNumberPlace place = OstraNumberPlace()) {
        WhoIsWhere who;
        who.port = port;
        who.place = place;
        who.read = true;
        who.number = number;
        return who;
    };
    const auto with = [](WhoIsWhere who, std::vector<WhoIsWhere::Answer> answers) {
        who.answers = std::move(answers);
        return who;
    };
    // The question is about unit 1 at kHere. A number rules it out only if it was read on that
    // port, at the unit's own place, and is not one it may carry: 7777777 does so at kHere, but
    // not at kThere or at the Brennik place. Unit 1 is also out when it was denied here, confirmed
    // on the other port, or when unit 2 was confirmed here. A denial of unit 2 says nothing about
    // unit 1. In the last row the answer outweighs a number that fits.
    const struct
    {
        const char* name;
        WhoIsWhere who;
        bool mayBeHere;
    } rows[] = {
        {"nothing known", {}, true},
        {"its number read here", read(kHere, 1234567), true},
        {"another number read here", read(kHere, 7777777), false},
        {"another number read on another port", read(kThere, 7777777), true},
        {"another number read at another place", read(kHere, 7777777, BrennikNumberPlace()), true},
        {"said to be another device here", with({}, {answered(1, kHere, false)}), false},
        {"said to be another device on another port", with({}, {answered(1, kThere, false)}), true},
        {"said to be the device here", with({}, {answered(1, kHere, true)}), true},
        {"said to be the device on another port", with({}, {answered(1, kThere, true)}), false},
        {"another unit said to be the device here (its put-back refused or not)", with({}, {answered(2, kHere, true)}), false},
        {"another unit said to be the device on another port", with({}, {answered(2, kThere, true)}), true},
        {"another unit said to be another device here", with({}, {answered(2, kHere, false)}), true},
        {"its number read here, another unit named here", with(read(kHere, 1234567), {answered(2, kHere, true)}), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MayBeOn(unit, kHere, row.who), row.mayBeHere);
    }
}

// A store the start sent where it had owing units called another device: an answer may be
// mistaken, so each unit the number read there does not rule out owes that store after its values.
TEST(HeldDebtsWhoIsWhere, AStoreSentWhereAUnitWasCalledAnotherDeviceMayHaveKeptItsValues)
{
    constexpr int kHere = 7, kThere = 8;
    const std::vector<WriteBack> store{WriteBack{WriteBack::Kind::RegularU16, 511, 13, 0}};
    // Differs from the other store only in its value, 1 against 0, so comparing values shows
    // whether a unit kept its own store or took on the new one.
    const std::vector<WriteBack> ownStore{WriteBack{WriteBack::Kind::RegularU16, 511, 13, 1}};
    const auto answered = [](int id, int port, bool here) { return WhoIsWhere::Answer{id, port, here}; };
    const auto who = [](std::vector<WhoIsWhere::Answer> answers, bool read = false, std::int32_t number = 0) {
        WhoIsWhere w;
        w.port = kHere;
        w.line = kOstraLineKey;
        w.place = OstraNumberPlace();
        w.read = read;
        w.number = number;
        w.answers = std::move(answers);
        return w;
    };
    UnstoredChanges owingItsOwn = OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567);
    owingItsOwn.storeAgain = ownStore;
    // A unit takes on the store when an answer denied it on this very port, it belongs to the line
    // there, and the number read does not rule it out. The rows that owe nothing each break one
    // condition: 7777777 was read, the answer was for kThere, only unit 2 was asked about, or the
    // unit is of the Brennik line. A unit with no known number cannot be ruled out by 7777777 and
    // owes the store. A store already owed stays as it is.
    const struct
    {
        const char* name;
        UnstoredChanges unit;
        WhoIsWhere who;
        int port;
        std::vector<WriteBack> owes;
    } rows[] = {
        {"called another device here, number unanswered", OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567),
         who({answered(1, kHere, false)}), kHere, store},
        {"called another device here, a number it may carry read",
         OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567), who({answered(1, kHere, false)}, true, 1234567),
         kHere, store},
        {"called another device here, its number unknown", OwingUnit(1, kOstraLineKey, OstraNumberPlace(), false, 0),
         who({answered(1, kHere, false)}, true, 7777777), kHere, store},
        {"called another device here, ruled out by the number read after",
         OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567), who({answered(1, kHere, false)}, true, 7777777),
         kHere, {}},
        {"called another device on another port", OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567),
         who({answered(1, kThere, false)}), kHere, {}},
        {"never asked", OwingUnit(1, kOstraLineKey, OstraNumberPlace(), true, 1234567), who({answered(2, kHere, false)}),
         kHere, {}},
        {"of another line", OwingUnit(1, kBrennikLineKey, BrennikNumberPlace(), true, 1234567),
         who({answered(1, kHere, false)}), kHere, {}},
        {"owing a store of its own already", owingItsOwn, who({answered(1, kHere, false)}), kHere, ownStore},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The unit must come back whether or not it takes on the store: the result is the full
        // list of debts, not just those that changed.
        const std::vector<UnstoredChanges> after = DecideStoreOnPort({row.unit}, row.who, row.port, store);
        ASSERT_EQ(after.size(), 1u);
        ASSERT_EQ(after.front().storeAgain.size(), row.owes.size());
        for (std::size_t i = 0; i < row.owes.size(); ++i)
            EXPECT_EQ(after.front().storeAgain[i].value, row.owes[i].value);
        EXPECT_EQ(after.front().held.size(), row.unit.held.size());
    }
}

// "The number after these words": what a place holds once words are written over the number
// known before, or over none.
TEST(HeldDebtsNumberAfterWords, WordsWrittenOverAKnownOrUnknownNumber)
{
    const UnitNumberPlace two = OstraNumberPlace();
    const UnitNumberPlace one{UnitNumberPlace::Kind::RegisterInt32, 100, -1, 32};
    const WriteBack low{WriteBack::Kind::RegularU16, 274, 1, 0x2222};
    const WriteBack high{WriteBack::Kind::RegularU16, 276, 1, 0x0033};
    const WriteBack whole{WriteBack::Kind::RegisterInt32, 100, 31, 4444};
    const WriteBack other{WriteBack::Kind::RegularU16, 396, 1, 20000};
    // The address of the low word with the read command 2, so it must not count as a word written.
    const WriteBack readCommand{WriteBack::Kind::RegularU16, 274, 2, 0x2222};
    // The expected result is {anyWord, known, number}. Over 0x00120034 a low word of 0x2222 gives
    // 0x00122222; a high word of 0x0033 and a later low word of 0x5555 give 0x00335555. One word
    // over an unknown number leaves known false, because the other half is still unknown. Both
    // words, or the single word of a one-word place, make the number known.
    const struct
    {
        const char* name;
        UnitNumberPlace place;
        bool known;
        std::vector<WriteBack> writes;
        CarriedNumber after;
    } rows[] = {
        {"no word of it", two, true, {other, readCommand}, {false, false, 0x00120034}},
        {"the low word over a known number", two, true, {other, low}, {true, true, 0x00122222}},
        {"both words over a known number, the last value counts", two, true, {high, low, WriteBack{low.kind, 274, 1, 0x5555}}, {true, true, 0x00335555}},
        {"one word over an unknown number", two, false, {low}, {true, false, 0x00122222}},
        {"both words over an unknown number", two, false, {low, high}, {true, true, 0x00332222}},
        {"a one-word place over an unknown number", one, false, {whole}, {true, true, 4444}},
        {"no place", {}, true, {low}, {false, false, 0x00120034}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CarriedNumber after = NumberAfterWords(row.place, row.known, 0x00120034, row.writes);
        EXPECT_EQ(after.anyWord, row.after.anyWord);
        EXPECT_EQ(after.known, row.after.known);
        // Where no word was written, the two flags are the whole answer and the number is not
        // compared.
        if (after.anyWord) {
            EXPECT_EQ(after.number, row.after.number);
        }
    }
}

namespace retry_table {

const WriteBack kHeldA{WriteBack::Kind::RegularU16, 396, 1, 20000};
const WriteBack kHeldB{WriteBack::Kind::RegularU16, 398, 1, 4000};
const WriteBack kStore{WriteBack::Kind::RegularU16, 511, 13, 0};

UnstoredChanges Owing(bool store, bool measuringType = false)
{
    UnstoredChanges debt;
    debt.held = {kHeldA, kHeldB};
    if (store)
        debt.storeAgain = {kStore};
    debt.measuringTypeStored = measuringType;
    return debt;
}

}  // namespace retry_table

// A later put-back (an operation's first request, a store, a start, the closing): a value
// confirmed back is owed no longer, but what a store may have kept stays owed, every value of
// it, until that store, sent after them, is confirmed.
TEST(HeldDebtsDecideRetry, WhatAStoreMayHaveKeptStaysOwedUntilTheStoreIsConfirmed)
{
    using namespace retry_table;
    // RetryFacts gives the values confirmed back, whether all of them are, and whether the store
    // was confirmed. Without a store owed, a value that is back is dropped at once: kHeldA back
    // leaves {398}. With a store owed the same facts leave {396, 398}, since the stored copy may
    // still hold both changes.
    const struct
    {
        const char* name;
        UnstoredChanges debt;
        RetryFacts facts;
        std::vector<unsigned> owed;  // addresses
        bool storeOwed;
    } rows[] = {
        {"plain: all back", Owing(false), {{kHeldA, kHeldB}, true, false}, {}, false},
        {"plain: the first back, the second failed", Owing(false), {{kHeldA}, false, false}, {398}, false},
        {"plain: none back", Owing(false), {{}, false, false}, {396, 398}, false},
        {"a store owed: all back, the store confirmed", Owing(true), {{kHeldA, kHeldB}, true, true}, {}, false},
        {"a store owed: all back, the store unconfirmed", Owing(true), {{kHeldA, kHeldB}, true, false}, {396, 398}, true},
        {"a store owed: one back, the other failed", Owing(true), {{kHeldA}, false, false}, {396, 398}, true},
        {"a measuring type owed: all back, the store confirmed", Owing(true, true), {{kHeldA, kHeldB}, true, true}, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const UnstoredChanges after = DecideRetry(row.debt, row.facts);
        std::vector<unsigned> owed;
        for (const WriteBack& value : after.held)
            owed.push_back(unsigned(value.address));
        EXPECT_EQ(owed, row.owed);
        EXPECT_EQ(after.MayHaveStored(), row.storeOwed);
        // The measuring type is owed no longer than its store: in the one row that sets it, the
        // confirmed store ends both.
        EXPECT_EQ(after.MeasuringTypeOwed(), row.storeOwed && row.debt.measuringTypeStored);
    }
}

// The record's life and what a confirmed write, store or discard leaves owed.
TEST(HeldDebtsDecideRecord, WhatEachEventKeepsOfTheRecordAndTheDebt)
{
    using namespace retry_table;
    using Kind = RecordEvent::Kind;
    // The same place as kHeldA with another value, 19000 against 20000: the record and the debt
    // can hold one place at the same time.
    const WriteBack recordedA{WriteBack::Kind::RegularU16, 396, 1, 19000};
    const WriteBack recordedMode{WriteBack::Kind::RegularU16, 272, 1, 0x0508};
    const WriteBack lowWord{WriteBack::Kind::RegularU16, 274, 1, 0xD687};
    const WriteBack highWord{WriteBack::Kind::RegularU16, 276, 1, 0x0012};
    const auto debt = [&](bool store, std::vector<WriteBack> held) {
        UnstoredChanges d = Owing(store);
        d.held = std::move(held);
        d.record = {recordedA, recordedMode, lowWord, highWord};
        return d;
    };
    const auto event = [](Kind kind) {
        RecordEvent e;
        e.kind = kind;
        return e;
    };
    const auto putBack = [&](std::vector<WriteBack> values, std::vector<WriteBack> before = {}) {
        RecordEvent e = event(Kind::PutBackConfirmed);
        e.putBack = std::move(values);
        e.changedBefore = std::move(before);
        // The place ties 274 and 276 together as words of one number, so putting one back can take
        // the other off the record.
        e.numberPlace = OstraNumberPlace();
        return e;
    };
    const auto written = [&](const WriteBack& place) {
        RecordEvent e = event(Kind::WriteConfirmed);
        e.place = place;
        return e;
    };
    const auto discard = [&](std::vector<WriteBack> replaced) {
        RecordEvent e = event(Kind::DiscardConfirmed);
        e.replaced = std::move(replaced);
        return e;
    };
    RecordEvent keeps = event(Kind::StoreConfirmed);
    keeps.measurementKeeps = true;
    RecordEvent immediate = event(Kind::OperationsEnded);
    // The plain event stands for a line that stores, where the end of an operation changes
    // nothing. With this flag off, the same event clears both the debt and the record.
    immediate.lineStores = false;
    // A newer confirmed write drops its place from the debt but not from the record. A confirmed
    // put-back drops its places from the record, a number word with its partner: 274 takes 276
    // along. A place stays recorded while it is still held or when changedBefore lists it. A
    // confirmed store or discard empties both lists, with two exceptions: a measurement's own
    // store changes nothing, and a discard with a store owed keeps both and adds the replaced
    // values to the debt.
    const struct
    {
        const char* name;
        UnstoredChanges debt;
        RecordEvent event;
        std::vector<unsigned> held, record, replaced;
        bool storeOwed;
    } rows[] = {
        {"a confirmed newer write replaces the held older value", debt(false, {kHeldA, kHeldB}), written(kHeldA),
         {398}, {396, 272, 274, 276}, {}, false},
        {"replaced while a store is owed: kept for a discard", debt(true, {kHeldA, kHeldB}), written(kHeldA),
         {398}, {396, 272, 274, 276}, {396}, true},
        {"a write of a place not held", debt(false, {kHeldB}), written(recordedMode), {398}, {396, 272, 274, 276}, {}, false},
        {"a put-back all confirmed forgets its places", debt(false, {}), putBack({recordedMode}), {}, {396, 274, 276}, {}, false},
        {"a number word takes the other word read with it", debt(false, {}), putBack({lowWord}), {}, {396, 272}, {}, false},
        {"a place an enclosing operation changed before stays", debt(false, {}), putBack({recordedMode, recordedA}, {recordedA}),
         {}, {396, 274, 276}, {}, false},
        {"a held place stays recorded", debt(false, {kHeldA}), putBack({recordedA, recordedMode}), {396}, {396, 274, 276}, {}, false},
        {"a confirmed store ends the record and the debt", debt(false, {}), event(Kind::StoreConfirmed), {}, {}, {}, false},
        {"a measurement's own store releases nothing", debt(false, {}), keeps, {}, {396, 272, 274, 276}, {}, false},
        {"a confirmed discard ends them", debt(false, {kHeldB}), discard({}), {}, {}, {}, false},
        {"a discard with a store owed: what its writes replaced is owed again", debt(true, {kHeldB}), discard({kHeldA}),
         {398, 396}, {396, 272, 274, 276}, {}, true},
        {"a line that stores: the operation's end keeps them", debt(false, {kHeldB}), event(Kind::OperationsEnded),
         {398}, {396, 272, 274, 276}, {}, false},
        {"a line whose writes take effect at once: nothing owed after an operation", debt(false, {kHeldB}), immediate,
         {}, {}, {}, false},
    };
    // Only addresses are compared, and their order counts: after the discard with a store owed,
    // the replaced value comes behind the held one, {398, 396}.
    const auto addresses = [](const std::vector<WriteBack>& values) {
        std::vector<unsigned> a;
        for (const WriteBack& value : values)
            a.push_back(unsigned(value.address));
        return a;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordDecision decided = DecideRecord(row.debt, row.event);
        EXPECT_EQ(addresses(decided.debt.held), row.held);
        EXPECT_EQ(addresses(decided.debt.record), row.record);
        // A held value pushed out by a newer write is handed back only while a store is owed:
        // {396} there, nothing for the same write without a store. A later discard event can bring
        // it in again through its own replaced list.
        EXPECT_EQ(addresses(decided.replaced), row.replaced);
        EXPECT_EQ(decided.debt.MayHaveStored(), row.storeOwed);
    }
}
