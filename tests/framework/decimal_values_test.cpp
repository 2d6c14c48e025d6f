// The one conversion from a shown decimal to a raw device value: exact on the digits, truncated
// or rounded, with offsets and rational scales.
#include "framework/DecimalValues.h"

#include <QString>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// "-12.345" from -12345 thousandths, by integer arithmetic only.
QString ThousandthsText(std::int64_t thousandths)
{
    // Works for the small values used here; INT64_MIN has no positive counterpart to negate to.
    const std::int64_t magnitude = thousandths < 0 ? -thousandths : thousandths;
    // The sign is written apart because -5 / 1000 is 0 and would lose it: -5 has to become
    // "-0.005", with the remainder padded to three digits.
    return QStringLiteral("%1%2.%3")
        .arg(thousandths < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 1000)
        .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace

TEST(DecimalValues, ExactOnTheDigitsWithOffsetsAndRationalScales)
{
    using R = DecimalRounding;
    struct Case
    {
        const char* text;
        // Read by position as multiplier, offset, divisor and rounding: raw = (value x multiplier
        // + offset) / divisor. Left out, they mean offset 0, divisor 1 and truncation toward zero.
        DecimalScale scale;
        bool ok;
        std::int64_t raw;
    };
    // Rounding comes once, after offset and divisor: "-0.5" with {1, 300} is 299.5 and gives 299,
    // whereas truncating before the offset would give 300. In the interpolation rows the offset is
    // already multiplied by the divisor: "3.5" is (3.5 x 8000 + 0) / 16 = 1750. The last rows pin
    // the refusals: a result beyond 64 bits, a multiplier of 2 to the 41st and a divisor of zero
    // return false.
    const Case cases[] = {
        {"1.001", {1000}, true, 1001},                      // a double gives 1000
        {"16.380", {1000}, true, 16380},                    // a double gives 16379
        {"-5.001", {2500}, true, -12502},                   // -12502.5 toward zero
        {"0.0004", {2500}, true, 1},
        {"0.29", {100, 15000}, true, 15029},                // (v + 150) x 100
        {"-150", {100, 15000}, true, 0},
        {"-150.001", {100, 15000}, true, 0},                // -0.1 toward zero
        {"-0.5", {1, 300}, true, 299},                      // v + 300
        {"-10", {256, 2560}, true, 0},                      // (v + 10) x 256
        {"0.01", {256, 2560}, true, 2562},                  // 2562.56
        {"6000000", {10000, 0, 60}, true, 1000000000},      // r/min to Hz x 10000
        {"1000.001", {10000, 0, 60}, true, 166666},         // 166666.83...
        {"0.006", {10000, 0, 60}, true, 1},
        {"0.005", {10000, 0, 60}, true, 0},                // 0.83...
        {"12.345", {100, 0, 1, R::Nearest}, true, 1235},    // a double gives 1234
        {"12.344999", {100, 0, 1, R::Nearest}, true, 1234},
        {"-12.345", {100, 0, 1, R::Nearest}, true, -1235},  // halves away from zero
        {"-12.3449", {100, 0, 1, R::Nearest}, true, -1234},
        {"1.0005", {1000, 0, 1, R::Nearest}, true, 1001},   // a double gives 1000
        {"0.25", {10, 0, 1, R::Nearest}, true, 3},
        {"-0.04", {10, 0, 1, R::Nearest}, true, 0},
        {"2.5", {1, 0, 2, R::Nearest}, true, 1},            // 1.25
        {"3", {1, 0, 2, R::Nearest}, true, 2},              // 1.5
        {"-3", {1, 0, 2, R::Nearest}, true, -2},
        // Interpolation 2000 + 8000 x (v - 4) / 16.
        {"12", {8000, 16 * 2000 - 4 * 8000, 16}, true, 6000},
        {"3.5", {8000, 16 * 2000 - 4 * 8000, 16}, true, 1750},
        {"4.003", {7999, 16 * 2001 - 4 * 7999, 16}, true, 2002},  // 2002.49...
        {"0", {7999, 16 * 2001 - 4 * 7999, 16}, true, 1},         // 1.25
        // Many digits are all taken: just below a whole number stays below it.
        {"0.99999999999999999999999999999999999999", {1000}, true, 999},
        {"1.00000000000000000000000000000000000001", {1000}, true, 1000},
        {"-0.99999999999999999999999999999999999999", {1000}, true, -999},
        {"0.33333333333333333333333333333333333334", {3}, true, 1},
        {"0.33333333333333333333333333333333333333", {3}, true, 0},
        {"1e-999999999", {1000}, true, 0},
        {"-1e-999999999", {1, 5}, true, 4},
        {"4.9999999999999999999999999e0", {1, 0, 1, R::Nearest}, true, 5},
        {"2.5e-1", {100}, true, 25},
        {"   7.5  ", {2}, true, 15},
        {"12.5 V", {1000}, false, 0},
        {"", {1000}, false, 0},
        {".", {1000}, false, 0},
        {"1,5", {1000}, false, 0},
        {"1e400", {1}, false, 0},
        {"9223372036854775807", {1}, true, INT64_MAX},
        {"-9223372036854775808", {1}, true, INT64_MIN},
        {"9223372036854775808", {1}, false, 0},
        {"1", {std::int64_t(1) << 41}, false, 0},
        {"1", {1, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        // No row expects -7, so a call that reports success without writing its result is caught.
        std::int64_t raw = -7;
        EXPECT_EQ(DecimalToRaw(QString::fromUtf8(c.text), c.scale, &raw), c.ok) << c.text;
        // After a refusal the content of raw is left open; the table's 0 in those rows is only a
        // filler.
        if (c.ok) {
            EXPECT_EQ(raw, c.raw) << c.text;
        }
    }
}

TEST(DecimalValues, LeadingFormTakesTheNumberATextStartsWith)
{
    // The leading form stops where the number can no longer go on: "3e" has no exponent digits and
    // counts as 3, "4.2.1" as 4.2. Text with no number at its start still fails, even if one
    // follows later as in "mA 12".
    const struct
    {
        const char* text;
        bool ok;
        std::int64_t raw;
    } cases[] = {
        {"12.5 V", true, 12500}, {" -1.0009mA", true, -1000}, {"3e", true, 3000}, {"4.2.1", true, 4200},
        {"mA 12", false, 0},     {"", false, 0},              {"-", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t raw = -7;
        EXPECT_EQ(DecimalToRaw(QString::fromUtf8(c.text), {1000}, &raw, DecimalText::Leading), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(raw, c.raw) << c.text;
        }
    }
}

TEST(DecimalValues, EveryThreeDecimalTextOfARangeGivesItsExactProduct)
{
    // Each text "a.bcd" from -20 to 20: times 1000 it is its own thousandths; times 2500 (a
    // display dropping digits) the exact truncation; halved and rounded likewise.
    for (std::int64_t t = -20000; t <= 20000; ++t) {
        const QString text = ThousandthsText(t);
        std::int64_t raw = 0;
        ASSERT_TRUE(DecimalToRaw(text, {1000}, &raw));
        ASSERT_EQ(raw, t) << text.toStdString();
        ASSERT_TRUE(DecimalToRaw(text, {2500}, &raw));
        // 2500 x t / 1000 is t x 5 / 2, and C++ division drops the fraction toward zero just as
        // the default rounding does: t = -3 gives -15 / 2 = -7.
        ASSERT_EQ(raw, t * 5 / 2) << text.toStdString();
        ASSERT_TRUE(DecimalToRaw(text, {1, 0, 2, DecimalRounding::Nearest}, &raw));
        // Half of t thousandths is t / 2000, and adding 1000 before dividing rounds to nearest.
        // Negative values are mirrored so that halves go away from zero: t = 1000 gives 1 and t =
        // -1000 gives -1.
        const std::int64_t twice = t >= 0 ? (t + 1000) / 2000 : -((-t + 1000) / 2000);
        ASSERT_EQ(raw, twice) << text.toStdString();
    }
}

TEST(DecimalValues, ARegisterFloatIsTheNearestToTheDecimalRoundedOnce)
{
    // Just above the midpoint between 1 and the next float: through a double it lands on the
    // midpoint and then rounds to even, down to 1.
    float value = 0;
    ASSERT_TRUE(DecimalToFloat(QStringLiteral("1.00000005960464477550"), &value));
    // The expected value is the very next float above 1, so an error of one last bit fails.
    EXPECT_EQ(value, std::nextafter(1.0f, 2.0f));
    ASSERT_TRUE(DecimalToFloat(QStringLiteral("20.0137 mA"), &value, DecimalText::Leading));
    EXPECT_EQ(value, 20.0137f);
    // Without the leading form a unit after the number makes the whole text invalid.
    EXPECT_FALSE(DecimalToFloat(QStringLiteral("20.0137 mA"), &value));
    // Beyond the largest float, about 3.4e38: refused rather than turned into infinity.
    EXPECT_FALSE(DecimalToFloat(QStringLiteral("1e39"), &value));
    EXPECT_FALSE(DecimalToFloat(QStringLiteral("mA"), &value, DecimalText::Leading));
}

TEST(DecimalValues, ARawIsShownAsItsExactDecimalWithHalvesAwayFromZero)
{
    struct Case
    {
        std::int64_t raw;
        // Read by position as multiplier, addend, divisor and decimals: the shown value is (raw x
        // multiplier + addend) / divisor. Raw 3456 with {1, -3000, 10, 0} is 456 / 10 = 45.6,
        // shown as "46".
        RawDisplay display;
        const char* shown;
    };
    const Case cases[] = {
        {1, {1, 0, 2500, 3}, "0.000"},            // 0.0004
        {3, {1, 0, 2500, 3}, "0.001"},            // 0.0012
        {-1, {1, 0, 2500, 3}, "0.000"},           // no sign on a zero
        {-3, {1, 0, 2500, 3}, "-0.001"},
        {25000, {1, 0, 2500, 3}, "10.000"},
        {5, {1, 0, 2000, 3}, "0.003"},            // 0.0025: the half goes up
        {-5, {1, 0, 2000, 3}, "-0.003"},          // and away from zero below it
        {75, {1, 0, 500, 1}, "0.2"},              // 0.15: a double gives 0.1
        {645, {1, 0, 500, 1}, "1.3"},             // 1.29
        {13, {1, 0, 100, 2}, "0.13"},
        {2561, {1, -2560, 256, 2}, "0.00"},       // (2561 - 2560) / 256 = 0.0039
        {2562, {1, -2560, 256, 2}, "0.01"},       // 0.0078
        {0, {1, -2560, 256, 2}, "-10.00"},
        {3456, {1, -3000, 10, 0}, "46"},          // 45.6, not its whole part
        {2995, {1, -3000, 10, 0}, "-1"},          // -0.5
        {1234, {1, 0, 1000, 1}, "1.2"},
        {68719476735LL, {1, 0, 1000, 3}, "68719476.735"},
        {400, {1, -300, 1, 0}, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RawToDecimal(c.raw, c.display).toStdString(), c.shown) << c.raw;

    // Every 16-bit raw over each scale the pages show, against the integer oracle.
    for (const RawDisplay& d : {RawDisplay{1, 0, 2500, 3}, RawDisplay{1, 0, 2000, 3}, RawDisplay{1, 0, 1000, 1},
                                RawDisplay{1, -2560, 256, 2}, RawDisplay{1, -3000, 10, 0}, RawDisplay{1, 0, 500, 1},
                                RawDisplay{1, 0, 256, 0}, RawDisplay{1, -15000, 100, 2}}) {
        std::int64_t power = 1;
        for (int k = 0; k < d.decimals; ++k)
            power *= 10;
        // Covers 16-bit raws read as signed as well as unsigned.
        for (std::int64_t raw = -32768; raw <= 65535; ++raw) {
            // Scaled by the power of ten, the quotient counts units of the last shown decimal, so
            // the oracle needs no floating point.
            const __int128 numerator = (__int128(raw) * d.multiplier + d.addend) * power;
            const __int128 half = numerator >= 0 ? d.divisor : -d.divisor;
            // Adding half a divisor with the numerator's sign, then truncating, rounds halves away
            // from zero. Raw 5 over 2000 with three decimals: the numerator is 5000, (10000 +
            // 2000) / 4000 = 3, shown as "0.003".
            const auto units = static_cast<std::int64_t>((2 * numerator + half) / (2 * __int128(d.divisor)));
            const std::int64_t m = units < 0 ? -units : units;
            QString expected = QString::number(m / power);
            if (d.decimals > 0)
                expected += QLatin1Char('.') + QStringLiteral("%1").arg(m % power, d.decimals, 10, QLatin1Char('0'));
            // The sign follows the rounded units, not the raw: -1 over 2500 rounds to 0 units and
            // gets no minus.
            if (units < 0)
                expected.prepend(QLatin1Char('-'));
            ASSERT_EQ(RawToDecimal(raw, d), expected) << raw << " / " << d.divisor;
        }
    }
}

TEST(DecimalValues, AFloatIsShownFromItsExactBinaryValue)
{
    struct Case
    {
        float value;
        int decimals;
        const char* shown;
    };
    const Case cases[] = {
        {0.125f, 2, "0.13"},        // a tie: printf rounds it to even
        {-0.125f, 2, "-0.13"},
        {2.5f, 0, "3"},
        {0.1f, 1, "0.1"},
        {9.995f, 2, "9.99"},        // the float is below the tie
        {9.9951f, 2, "10.00"},
        {-0.001f, 2, "0.00"},
        {1e30f, 1, "1000000015047466219876688855040.0"},
        {1.0e-30f, 3, "0.000"},
        {20.0137f, 3, "20.014"},
    };
    for (const Case& c : cases) {
        QString text;
        ASSERT_TRUE(FloatToDecimal(c.value, c.decimals, &text));
        EXPECT_EQ(text.toStdString(), c.shown) << c.value;
    }
    QString text;
    // Infinity and NaN have no decimal digits, so the call returns false.
    EXPECT_FALSE(FloatToDecimal(std::numeric_limits<float>::infinity(), 2, &text));
    EXPECT_FALSE(FloatToDecimal(std::nanf(""), 2, &text));

    // Away from ties printf's digits are the exact ones too.
    for (std::uint32_t bits = 0x3A000000u; bits < 0x46000000u; bits += 9973) {
        float v = 0;
        // Copies the bit pattern into the float. The loop's patterns run from 2 to the power -11
        // up to just below 8192, and the step of 9973 samples that range.
        std::memcpy(&v, &bits, sizeof v);
        for (int decimals : {1, 2, 3}) {
            char wide[128];
            // Forty decimals hold these floats in full: the last bit of the smallest is worth 2 to
            // the power -34, which ends after 34 decimals. Widening to double changes nothing.
            std::snprintf(wide, sizeof wide, "%.40f", static_cast<double>(v));
            const std::string all(wide);
            const std::string after = all.substr(all.find('.') + 1 + static_cast<std::size_t>(decimals));
            // A tie has a 5 as its first dropped digit and zeros after it. There printf rounds to
            // even and FloatToDecimal away from zero, as with 0.125 above, so the two cannot be
            // compared.
            if (after.find_first_not_of('0', 1) == std::string::npos && after[0] == '5')
                continue;  // a tie
            char shown[128];
            std::snprintf(shown, sizeof shown, "%.*f", decimals, static_cast<double>(v));
            ASSERT_TRUE(FloatToDecimal(v, decimals, &text));
            ASSERT_EQ(text.toStdString(), shown) << bits;
        }
    }

    // Starting at -1 shows that both results are written: a format without a width has to report
    // 0.
    int decimals = -1, width = -1;
    EXPECT_TRUE(DecimalFormat("%.3f", &decimals, &width));
    EXPECT_EQ(decimals, 3);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(DecimalFormat("%4.2f", &decimals, &width));
    EXPECT_EQ(decimals, 2);
    EXPECT_EQ(width, 4);
    EXPECT_FALSE(DecimalFormat("%d", &decimals, &width));
    // The format must be the number alone; text after the conversion is refused.
    EXPECT_FALSE(DecimalFormat("%.3f V", &decimals, &width));
}
