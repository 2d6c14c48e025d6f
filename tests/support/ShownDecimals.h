#pragma once
// Shown decimal texts and the raw values they must become, by integer arithmetic only: the
// oracle for every page conversion from a shown text to a raw device value.
#include <QString>

#include <cstdint>

// The text of units x 10^-decimals as a page shows it with "%.<decimals>f": "-12.345".
inline QString ShownDecimal(std::int64_t units, int decimals)
{
    std::int64_t power = 1;
    for (int k = 0; k < decimals; ++k)
        power *= 10;
    const std::int64_t magnitude = units < 0 ? -units : units;
    QString text = QString::number(magnitude / power);
    if (decimals > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % power, decimals, 10, QLatin1Char('0'));
    return units < 0 ? QLatin1Char('-') + text : text;
}

// (v x multiplier + addend) / divisor for v = units x 10^-decimals, truncated toward zero, or
// with halves away from zero when nearest.
inline std::int64_t ExactScaled(std::int64_t units, int decimals, std::int64_t multiplier, std::int64_t addend = 0,
                                std::int64_t divisor = 1, bool nearest = false)
{
    std::int64_t power = 1;
    for (int k = 0; k < decimals; ++k)
        power *= 10;
    const __int128 numerator = __int128(units) * multiplier + __int128(addend) * power;
    const __int128 denominator = __int128(divisor) * power;
    if (!nearest)
        return static_cast<std::int64_t>(numerator / denominator);  // C++ division truncates
    const __int128 half = numerator >= 0 ? denominator : -denominator;
    return static_cast<std::int64_t>((2 * numerator + half) / (2 * denominator));
}

// Every unit from low to high, and in any case both ends, with the text shown for it.
template <class Check>
void ForEachShownDecimal(std::int64_t lowUnits, std::int64_t highUnits, int decimals, std::int64_t step, Check check)
{
    for (std::int64_t u = lowUnits; u < highUnits; u += step)
        check(ShownDecimal(u, decimals), u);
    check(ShownDecimal(highUnits, decimals), highUnits);
}
