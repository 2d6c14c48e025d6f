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

StartDecision DecideStart(const std::vector<UnstoredChanges>& debts, const StartFacts& facts)
{
    StartDecision decision;
    const bool read = facts.read == StartFacts::Read::Number;
    for (const UnstoredChanges& unit : debts) {
        const bool sameLine = unit.identity.line == facts.line;
        // A unit of the line none of whose numbers was read is not the one answering.
        const bool open = sameLine ? !(read && unit.RuledOutBy(facts.number))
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
    std::int32_t after = u.number;
    bool doubt = false;
    for (const NumberWordWritten& w : facts.numberWords) {
        // The word as sent, in the unit's place (a one-word place: the whole number).
        const bool high = w.high;
        const std::uint32_t value = place.Word(static_cast<std::int32_t>(w.sent.value), false);
        after = place.WithWord(after, high, value);
        if (!Has(facts.notBack, w.sent) && !(facts.storeMayHaveGoneIn && w.storeAfter))
            continue;
        if (value != place.Word(u.number, high)) {
            AddOnce(high ? u.highInDoubt : u.lowInDoubt, value);
            doubt = true;
        }
    }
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
