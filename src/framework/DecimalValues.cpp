#include "framework/DecimalValues.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

using Wide = __int128;

constexpr std::int64_t kFactorCap = std::int64_t(1) << 40;
// An integer part beyond this gives no 64-bit result with any allowed scale.
constexpr Wide kIntegerCap = Wide(1000000000000000000LL) * 1000;

struct Digits
{
    bool negative = false;
    std::string digits;    // every digit of the number, the point left out
    long long point = 0;   // how many of them stand before the point, the exponent applied
    qsizetype begin = 0;   // where the number stands in the text
    qsizetype end = 0;
};

bool IsDigitAt(const QString& t, qsizetype i)
{
    return i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9';
}

bool Scan(const QString& t, DecimalText form, Digits* d)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n && t[i].isSpace())
        ++i;
    d->begin = i;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        d->negative = t[i++] == u'-';
    for (; IsDigitAt(t, i); ++i)
        d->digits += static_cast<char>(t[i].unicode());
    d->point = static_cast<long long>(d->digits.size());
    if (i < n && t[i] == u'.')
        for (++i; IsDigitAt(t, i); ++i)
            d->digits += static_cast<char>(t[i].unicode());
    if (d->digits.empty())
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        bool negative = false;
        if (j < n && (t[j] == u'+' || t[j] == u'-'))
            negative = t[j++] == u'-';
        if (IsDigitAt(t, j)) {
            long long exponent = 0;
            for (; IsDigitAt(t, j); ++j)
                exponent = std::min(exponent * 10 + (t[j].unicode() - u'0'), 1000000000LL);
            d->point += negative ? -exponent : exponent;
            i = j;
        }
    }
    d->end = i;
    if (form == DecimalText::Whole) {
        while (i < n && t[i].isSpace())
            ++i;
        return i == n;
    }
    return true;
}

Wide FloorDiv(Wide a, Wide b)  // b > 0
{
    Wide q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

Wide CeilDiv(Wide a, Wide b)  // b > 0
{
    return -FloorDiv(-a, b);
}

std::int64_t FloorDiv10(std::int64_t a)
{
    return a >= 0 ? a / 10 : -((-a + 9) / 10);
}

// floor(m x F) for the fraction F = 0.(zeros)(digits), by long multiplication from the last
// digit; exact tells whether m x F is a whole number.
std::int64_t FloorTimesFraction(std::int64_t m, const std::string& digits, std::size_t from, long long zeros,
                                bool* exact)
{
    std::int64_t carry = 0;
    auto step = [&](int digit) {
        const std::int64_t t = digit * m + carry;
        carry = FloorDiv10(t);
        if (t != carry * 10)
            *exact = false;
    };
    for (std::size_t k = digits.size(); k-- > from;)
        step(digits[k] - '0');
    // Further leading zeros leave a carry of 0 as it is, and one of -1 too (writing nines).
    for (; zeros > 0 && carry != 0 && carry != -1; --zeros)
        step(0);
    if (zeros > 0 && carry == -1)
        *exact = false;
    return carry;
}

}  // namespace

bool DecimalToRaw(const QString& text, const DecimalScale& scale, std::int64_t* raw, DecimalText form)
{
    if (scale.divisor <= 0 || scale.divisor > kFactorCap || scale.multiplier > kFactorCap
        || scale.multiplier < -kFactorCap)
        return false;
    Digits d;
    if (!Scan(text, form, &d))
        return false;

    // v = integer + F, F the digits after the point.
    const auto size = static_cast<long long>(d.digits.size());
    const long long intDigits = std::clamp(d.point, 0LL, size);
    Wide integer = 0;
    for (long long k = 0; k < intDigits; ++k) {
        integer = integer * 10 + (d.digits[static_cast<std::size_t>(k)] - '0');
        if (integer > kIntegerCap)
            return false;
    }
    for (long long k = size; k < d.point && integer != 0; ++k) {
        integer *= 10;
        if (integer > kIntegerCap)
            return false;
    }

    // With rounding: (2 v m + 2 a) / 2 d, half a step (d) added away from zero.
    const bool nearest = scale.rounding == DecimalRounding::Nearest;
    const int k = nearest ? 2 : 1;
    const std::int64_t m = (d.negative ? -scale.multiplier : scale.multiplier) * k;
    const Wide divisor = Wide(scale.divisor) * k;
    bool exact = true;
    const Wide x = Wide(m) * integer + Wide(scale.addend) * k
                   + FloorTimesFraction(m, d.digits, static_cast<std::size_t>(intDigits),
                                        d.point < 0 ? -d.point : 0, &exact);
    // The value is (x + f) / divisor with 0 <= f < 1, f = 0 when exact: its floor is x's.
    Wide result = 0;
    if (!nearest)
        result = x >= 0 ? FloorDiv(x, divisor) : exact ? CeilDiv(x, divisor) : FloorDiv(x, divisor) + 1;
    else if (x >= 0)
        result = FloorDiv(x + scale.divisor, divisor);
    else
        result = exact ? CeilDiv(x - scale.divisor, divisor) : FloorDiv(x - scale.divisor, divisor) + 1;
    if (result > std::numeric_limits<std::int64_t>::max() || result < std::numeric_limits<std::int64_t>::min())
        return false;
    *raw = static_cast<std::int64_t>(result);
    return true;
}

bool DecimalToFloat(const QString& text, float* value, DecimalText form)
{
    Digits d;
    if (!Scan(text, form, &d))
        return false;
    // The C conversion rounds the decimal once, to single precision; through a double it would
    // be rounded twice.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string number = text.mid(d.begin, d.end - d.begin).toStdString();
    const float parsed = strtof_l(number.c_str(), nullptr, cLocale);
    if (!std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

bool TruncatedProduct(const QString& text, std::int64_t factor, std::int64_t* out)
{
    return DecimalToRaw(text, {factor}, out);
}

bool TruncatedProductIn(const QString& text, std::int64_t factor, std::int64_t minimum,
                        std::int64_t maximum, std::int64_t* out)
{
    std::int64_t value = 0;
    if (!TruncatedProduct(text, factor, &value) || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

namespace {

// Digits of a magnitude with `decimals` of them after the point.
QString PlacedDigits(const std::string& digits, int decimals, bool negative)
{
    std::string padded = digits;
    if (padded.size() < static_cast<std::size_t>(decimals) + 1)
        padded.insert(0, static_cast<std::size_t>(decimals) + 1 - padded.size(), '0');
    if (decimals > 0)
        padded.insert(padded.size() - static_cast<std::size_t>(decimals), 1, '.');
    const bool zero = padded.find_first_not_of("0.") == std::string::npos;
    return QString::fromLatin1((negative && !zero ? "-" : "") + padded);
}

std::string WideDigits(Wide value)  // value >= 0
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value > 0);
    return digits;
}

}  // namespace

QString RawToDecimal(std::int64_t raw, const RawDisplay& display)
{
    const int decimals = std::clamp(display.decimals, 0, 9);
    Wide power = 1;
    for (int k = 0; k < decimals; ++k)
        power *= 10;
    const Wide divisor = display.divisor > 0 ? display.divisor : 1;
    const Wide numerator = (Wide(raw) * display.multiplier + display.addend) * power;
    const bool negative = numerator < 0;
    const Wide magnitude = negative ? -numerator : numerator;
    // Halves away from zero on the magnitude.
    const Wide units = (2 * magnitude + divisor) / (2 * divisor);
    return PlacedDigits(WideDigits(units), decimals, negative);
}

QString RawToDecimal(std::int64_t raw, RawDisplay display, Places places)
{
    if (places == Places::Every) {
        const Wide divisor = display.divisor > 0 ? display.divisor : 1;
        Wide numerator = Wide(raw) * display.multiplier + display.addend;
        display.decimals = 0;
        while (display.decimals < 9 && numerator % divisor != 0) {
            numerator *= 10;
            ++display.decimals;
        }
    }
    return RawToDecimal(raw, display);
}

bool FloatToDecimal(float value, int decimals, QString* text)
{
    if (!std::isfinite(value))
        return false;
    decimals = std::clamp(decimals, 0, 9);
    // Every float is a binary fraction of at most 149 places: these digits are all of it.
    char exact[256];
    std::snprintf(exact, sizeof exact, "%.160f", std::fabs(static_cast<double>(value)));
    std::string all(exact);
    const std::size_t point = all.find('.');
    std::string digits = all.substr(0, point) + all.substr(point + 1, static_cast<std::size_t>(decimals));
    const bool up = all[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    if (up) {
        std::size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[k - 1];
    }
    *text = PlacedDigits(digits, decimals, std::signbit(value));
    return true;
}

bool DecimalFormat(const char* format, int* decimals, int* width)
{
    if (!format || format[0] != '%')
        return false;
    const char* p = format + 1;
    int w = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        w = w * 10 + (*p - '0');
    int d = 6;
    if (*p == '.') {
        d = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p)
            d = d * 10 + (*p - '0');
    }
    if (p[0] != 'f' || p[1] != '\0' || d > 9)
        return false;
    *decimals = d;
    *width = w;
    return true;
}
