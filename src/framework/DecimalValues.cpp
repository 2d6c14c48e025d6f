#include "framework/DecimalValues.h"

#include <algorithm>

namespace {

using Wide = __int128;

constexpr Wide kLimit = Wide(INT64_MAX);
constexpr Wide kMantissaCap = Wide(1) << 70;
constexpr std::int64_t kFactorCap = std::int64_t(1) << 40;

}  // namespace

bool TruncatedProduct(const QString& text, std::int64_t factor, std::int64_t* out)
{
    if (factor > kFactorCap || factor < -kFactorCap)
        return false;
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    // The digits as one integer (mantissa) and the power of ten that scales it.
    Wide mantissa = 0;
    int scale = 0;  // the value is mantissa x 10^scale
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9')
            break;
        ++digits;
        if (mantissa > kMantissaCap) {
            // Further digits only add precision below the integer part, or make it too big.
            if (!point)
                return false;
            continue;
        }
        mantissa = mantissa * 10 + (c.unicode() - '0');
        if (point)
            --scale;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            expNegative = t[i++] == QLatin1Char('-');
        int exponent = 0;
        int expDigits = 0;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() <= '9'; ++i, ++expDigits)
            exponent = std::min(exponent * 10 + (t[i].unicode() - '0'), 1000);
        if (expDigits == 0)
            return false;
        scale += expNegative ? -exponent : exponent;
    }
    if (i != t.size())
        return false;

    Wide value = mantissa * Wide(factor < 0 ? -factor : factor);
    for (; scale > 0; --scale) {
        if (value > kLimit)
            break;
        value *= 10;
    }
    if (scale > 0 && value != 0)
        return false;
    for (; scale < 0 && value != 0; ++scale)
        value /= 10;
    if (value > kLimit)
        return false;
    if (negative != (factor < 0))
        value = -value;
    *out = std::int64_t(value);
    return true;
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
