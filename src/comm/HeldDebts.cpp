#include "comm/HeldDebts.h"

#include <algorithm>

std::vector<std::int32_t> UnitIdentity::Numbers() const
{
    if (!NumberKnown())
        return {};
    std::vector<std::uint32_t> lows{place.Word(number, false)}, highs{place.Word(number, true)};
    lows.insert(lows.end(), lowInDoubt.begin(), lowInDoubt.end());
    highs.insert(highs.end(), highInDoubt.begin(), highInDoubt.end());
    std::vector<std::int32_t> numbers;
    for (const std::uint32_t high : highs)
        for (const std::uint32_t low : lows)
            numbers.push_back(place.Compose(low, high));
    for (const std::int32_t n : numbersWritten)
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end())
            numbers.push_back(n);
    return numbers;
}

bool UnitIdentity::Carries(std::int32_t read) const
{
    const std::vector<std::int32_t> numbers = Numbers();
    return std::find(numbers.begin(), numbers.end(), read) != numbers.end();
}

CarriedNumber NumberAfterWords(const UnitNumberPlace& place, bool known, std::int32_t number,
                               const std::vector<WriteBack>& writes)
{
    CarriedNumber after;
    after.number = number;
    bool lowWritten = false, highWritten = false;
    for (const WriteBack& value : writes) {
        bool high = false;
        std::uint32_t word = 0;
        if (!place.WordAt(value, &high, &word))
            continue;
        after.number = place.WithWord(after.number, high, word);
        (high ? highWritten : lowWritten) = true;
    }
    after.anyWord = lowWritten || highWritten;
    // One word of an unknown number says nothing of the other.
    after.known = after.anyWord && (known || !place.TwoWords() || (lowWritten && highWritten));
    return after;
}

bool MayBeOn(const UnstoredChanges& unit, int port, const WhoIsWhere& who)
{
    if (who.read && who.port == port && unit.identity.place.SamePlace(who.place) && unit.RuledOutBy(who.number))
        return false;
    return std::none_of(who.answers.begin(), who.answers.end(), [&](const WhoIsWhere::Answer& a) {
        if (a.id == unit.id)
            return a.here ? a.port != port : a.port == port;
        return a.here && a.port == port;
    });
}

std::vector<UnstoredChanges> DecideStoreOnPort(std::vector<UnstoredChanges> debts, const WhoIsWhere& who, int port,
                                               const std::vector<WriteBack>& store)
{
    for (UnstoredChanges& unit : debts) {
        const bool calledAnother = std::any_of(who.answers.begin(), who.answers.end(), [&](const WhoIsWhere::Answer& a) {
            return a.id == unit.id && a.port == port && !a.here;
        });
        const bool ruledOut = who.read && who.port == port && unit.identity.place.SamePlace(who.place) &&
                              unit.RuledOutBy(who.number);
        if (calledAnother && !ruledOut && unit.identity.line == who.line && !unit.MayHaveStored())
            unit.storeAgain = store;
    }
    return debts;
}

StartDecision DecideStart(const std::vector<UnstoredChanges>& debts, const StartFacts& facts)
{
    StartDecision decision;
    WhoIsWhere who;
    who.place = facts.place;
    who.read = facts.read == StartFacts::Read::Number;
    who.number = facts.number;
    for (const UnstoredChanges& unit : debts) {
        const bool sameLine = unit.identity.line == facts.line;
        // A unit of the line none of whose numbers was read is not the one answering.
        const bool open = sameLine ? MayBeOn(unit, who.port, who)
                                   : facts.otherLinePasses && facts.otherLinePasses(unit);
        (open ? decision.ask : decision.leave).push_back(unit.id);
    }
    return decision;
}

namespace {

bool Has(const std::vector<WriteBack>& list, const WriteBack& place)
{
    return std::any_of(list.begin(), list.end(), [&](const WriteBack& w) { return w.SamePlace(place); });
}

void AddOnce(std::vector<std::uint32_t>& values, std::uint32_t value)
{
    if (std::find(values.begin(), values.end(), value) == values.end())
        values.push_back(value);
}

// Files the owing unit's number as a failed operation may have left it: the number it was
// known by, and the written words in doubt (their put-back not confirmed, or a store sent after
// them that may have kept them). Put back confirmed and not stored since, a word is the unit's
// own again: no doubt.
void FileNumber(UnitIdentity& u, const PutBackFacts& facts)
{
    if (!facts.device.numberKnown)
        u.numberKnown = false;
    if (!u.numberKnown)
        return;
    const UnitNumberPlace& place = u.place;
    std::vector<WriteBack> sent;
    bool doubt = false;
    for (const NumberWordWritten& w : facts.numberWords) {
        sent.push_back(w.sent);
        if (!Has(facts.notBack, w.sent) && !(facts.storeMayHaveGoneIn && w.storeAfter))
            continue;
        // The word as sent, in the unit's place (a one-word place: the whole number).
        const std::uint32_t value = place.Word(static_cast<std::int32_t>(w.sent.value), false);
        if (value != place.Word(u.number, w.high)) {
            AddOnce(w.high ? u.highInDoubt : u.lowInDoubt, value);
            doubt = true;
        }
    }
    const std::int32_t after = NumberAfterWords(place, true, u.number, sent).number;
    // In doubt, the unit may also carry all that the operation wrote.
    if (doubt && after != u.number && std::find(u.numbersWritten.begin(), u.numbersWritten.end(), after) == u.numbersWritten.end())
        u.numbersWritten.push_back(after);
}

}  // namespace

PutBackDecision DecidePutBack(UnstoredChanges debt, const PutBackFacts& facts)
{
    const bool valuesBack = !facts.stopped && facts.notBack.empty();
    const bool stored = facts.storeAgain.empty() || facts.storeConfirmed;
    if (valuesBack && stored)
        return {PutBackOutcome::AllBack, std::move(debt)};
    // Everything a store may have kept stays owed, whatever its put-back did.
    std::vector<WriteBack> owed = facts.notBack;
    if (!stored) {
        for (const WriteBack& value : facts.measuringType ? facts.values : facts.beforeStore)
            if (!Has(owed, value))
                owed.push_back(value);
    }
    if (facts.lineStores) {
        for (const WriteBack& value : owed)
            if (!Has(debt.held, value))
                debt.held.push_back(value);
        // The store owed is the one fact every text about this unit follows; the measuring
        // input type is said stored only with the store that goes back over it.
        if (!stored && !owed.empty()) {
            debt.storeAgain = facts.storeAgain;
            debt.measuringTypeStored = debt.measuringTypeStored || facts.measuringType;
        }
        // Whose they are: the unit as the start knew it, and as this operation may have left it.
        if (debt.identity.line.isEmpty()) {
            debt.identity = facts.device;
            debt.identity.numberKnown = facts.device.numberKnown && facts.device.place.Known();
        }
        debt.port = facts.port;
        FileNumber(debt.identity, facts);
    }
    // With none to go back, a confirmed store had kept them before. Otherwise the text is the
    // debt's, as the refusal, the start and the closing read it.
    const PutBackOutcome outcome = !facts.lineStores                                          ? PutBackOutcome::Mixed
                                   : facts.storeMayHaveGoneIn && facts.values.empty()         ? PutBackOutcome::StoredBeforeStoreAgain
                                   : debt.MeasuringTypeOwed()                                 ? PutBackOutcome::MeasuringTypeStored
                                   : debt.MayHaveStored() || facts.storeMayHaveGoneIn         ? PutBackOutcome::StoreMayHaveKept
                                                                                              : PutBackOutcome::NotBack;
    return {outcome, std::move(debt)};
}

UnstoredChanges DecideRetry(UnstoredChanges debt, const RetryFacts& facts)
{
    if (debt.MayHaveStored()) {
        if (facts.all && facts.storeConfirmed) {
            debt.held.clear();
            debt.storeAgain.clear();
        }
    } else {
        std::erase_if(debt.held, [&](const WriteBack& w) { return Has(facts.back, w); });
    }
    if (debt.held.empty())
        debt.measuringTypeStored = false;
    return debt;
}

RecordDecision DecideRecord(UnstoredChanges debt, const RecordEvent& event)
{
    RecordDecision decided;
    switch (event.kind) {
    case RecordEvent::Kind::WriteConfirmed: {
        // A confirmed newer value: the held older one must never land on it.
        const auto h = std::find_if(debt.held.begin(), debt.held.end(), [&](const WriteBack& w) { return w.SamePlace(event.place); });
        if (h != debt.held.end()) {
            if (debt.MayHaveStored())
                decided.replaced.push_back(*h);
            debt.held.erase(h);
        }
        break;
    }
    case RecordEvent::Kind::PutBackConfirmed: {
        // The device holds again what the record said there: kept, the record would go stale
        // when the device changes, and the next write there reads it afresh. A number word
        // takes the other word the record read with it.
        std::vector<WriteBack> forget;
        for (const WriteBack& value : event.putBack) {
            forget.push_back(value);
            WriteBack other;
            if (event.numberPlace.OtherWord(value, &other))
                forget.push_back(other);
        }
        std::erase_if(debt.record, [&](const WriteBack& w) {
            return Has(forget, w) && !Has(event.changedBefore, w) && !Has(debt.held, w);
        });
        break;
    }
    case RecordEvent::Kind::StoreConfirmed:
        // A measurement still owes the put-back of its switched mode: nothing is released yet.
        if (!event.measurementKeeps)
            debt = UnstoredChanges{};
        break;
    case RecordEvent::Kind::DiscardConfirmed:
        // The working registers are the stored ones now, unless a store that may have gone in
        // is owed: the stored ones may be what it kept, and the debt owes that store as it was,
        // with what the operation's writes had replaced.
        if (debt.MayHaveStored()) {
            for (const WriteBack& value : event.replaced)
                if (!Has(debt.held, value))
                    debt.held.push_back(value);
        } else {
            debt = UnstoredChanges{};
        }
        break;
    case RecordEvent::Kind::OperationsEnded:
        // Writes that take effect at once: after an operation nothing is owed to the next one.
        if (!event.lineStores)
            debt = UnstoredChanges{};
        break;
    }
    decided.debt = std::move(debt);
    return decided;
}
