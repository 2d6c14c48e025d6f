#pragma once
// Values typed or shown on a page, taken as the decimals they are.
//
// "4.020 mA x 1000" must give 4020 and "1.001 mA x 1000" 1001; through a double they give 4019
// and 1000. Every conversion from a shown decimal to a raw device value goes through
// DecimalToRaw, which works on the digits of the text, never on a binary number.
#include <QString>
#include <cstdint>

enum class DecimalRounding
{
    Truncate,  // toward zero
    Nearest,   // halves away from zero
};

// raw = (v x multiplier + addend) / divisor for the decimal v of a text, computed exactly, then
// truncated or rounded. An offset o before a scale s is {s, o x s}; "x / 60 x 10000" is
// {10000, 0, 60}. |multiplier| and divisor (> 0) are at most 2^40.
struct DecimalScale
{
    std::int64_t multiplier = 1;
    std::int64_t addend = 0;
    std::int64_t divisor = 1;
    DecimalRounding rounding = DecimalRounding::Truncate;
};

enum class DecimalText
{
    Whole,    // the text is one number, blanks around allowed
    Leading,  // the number the text starts with, as the C conversion takes it ("12.5 V" is 12.5)
};

// The number is an optional sign, digits with at most one point and an optional exponent
// ("1e3"). False when there is none (or, Whole, when anything else follows it) and when the
// result leaves 64 bits; any number of digits is taken exactly.
bool DecimalToRaw(const QString& text, const DecimalScale& scale, std::int64_t* raw,
                  DecimalText form = DecimalText::Whole);

// The single-precision number nearest to the decimal of a text (a register float); false when
// there is none or it is beyond single precision.
bool DecimalToFloat(const QString& text, float* value, DecimalText form = DecimalText::Whole);

// The integer part (truncated toward zero) of the whole decimal text times factor.
bool TruncatedProduct(const QString& text, std::int64_t factor, std::int64_t* out);

// The same with a result that must fit [minimum, maximum]; false outside it.
bool TruncatedProductIn(const QString& text, std::int64_t factor, std::int64_t minimum,
                        std::int64_t maximum, std::int64_t* out);

// The other way: how a page shows a raw device value. value = (raw x multiplier + addend) /
// divisor, written with `decimals` places (0 to 9), halves away from zero, exactly: "%.3f" of
// 1 / 2500 is "0.000" and of 5 / 2000 "0.003", never a binary product's digits. A value that
// rounds to zero has no sign. |multiplier|, |addend| and divisor (> 0) are at most 2^40.
struct RawDisplay
{
    std::int64_t multiplier = 1;
    std::int64_t addend = 0;
    std::int64_t divisor = 1;
    int decimals = 3;
};

QString RawToDecimal(std::int64_t raw, const RawDisplay& display);

// How many places a raw's text has: those the page shows, or every one the value has (at most
// 9), which is what a check of exactly that raw must read.
enum class Places
{
    Shown,
    Every,
};
QString RawToDecimal(std::int64_t raw, RawDisplay display, Places places);

// A single-precision value with `decimals` places, from its exact binary value, halves away
// from zero ("%.2f" of 0.125f is "0.13"); false for infinities and NaN.
bool FloatToDecimal(float value, int decimals, QString* text);

// The places and the field width of a printf format "%W.Pf" ("%.3f" gives 3 and 0); false for
// any other format.
bool DecimalFormat(const char* format, int* decimals, int* width);
