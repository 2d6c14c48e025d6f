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
