#include "platform/Numbers.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

// QApplication sets the process locale from the environment, so the plain C conversions would
// write and expect a comma under a German desktop. Every conversion here uses its own "C" locale.

namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsCSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The text as bytes for the C conversions, one byte per UTF-16 unit so that offsets agree.
// Anything outside ASCII can never be part of a number and becomes a byte that stops them.
std::string AsciiCopy(const QString& text)
{
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bytes[static_cast<std::size_t>(i)] = (c > 0 && c < 0x80) ? static_cast<char>(c) : '\x01';
    }
    return bytes;
}

}  // namespace

long long CParseInteger(const QString& text, int* end)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsCSpace(text.at(i).unicode()))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype firstDigit = i;
    // Accumulate negatively so that LLONG_MIN fits; clamp on overflow like strtoll.
    long long value = 0;
    bool overflow = false;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        if (value < (LLONG_MIN + digit) / 10)
            overflow = true;
        else
            value = value * 10 - digit;
    }
    if (i == firstDigit) {
        if (end)
            *end = 0;
        return 0;
    }
    if (end)
        *end = static_cast<int>(i);
    if (overflow)
        return negative ? LLONG_MIN : LLONG_MAX;
    if (!negative)
        return value == LLONG_MIN ? LLONG_MAX : -value;
    return value;
}

double CParseDouble(const QString& text, int* end)
{
    // Only the plain decimal form reaches strtod: "nan", "inf" and hexadecimal are no numbers
    // a technician or a meter means.
    const std::string bytes = AsciiCopy(text);
    const std::size_t n = bytes.size();
    auto isDigit = [&](std::size_t k) { return k < n && bytes[k] >= '0' && bytes[k] <= '9'; };
    std::size_t i = 0;
    while (i < n && IsCSpace(static_cast<char16_t>(bytes[i])))
        ++i;
    const std::size_t start = i;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (isDigit(i))
        ++i, ++digits;
    if (i < n && bytes[i] == '.') {
        ++i;
        while (isDigit(i))
            ++i, ++digits;
    }
    if (digits == 0) {
        if (end)
            *end = 0;
        return 0.0;
    }
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (bytes[j] == '+' || bytes[j] == '-'))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    const std::string number = bytes.substr(start, i - start);
    const double value = strtod_l(number.c_str(), nullptr, CLocale());
    if (end)
        *end = static_cast<int>(i);
    return value;
}

bool CParseDoubleComplete(const QString& text, double* value)
{
    int used = 0;
    const double parsed = CParseDouble(text, &used);
    if (used == 0 || !std::isfinite(parsed))
        return false;
    for (qsizetype i = used; i < text.size(); ++i) {
        if (!IsCSpace(text.at(i).unicode()))
            return false;
    }
    if (value)
        *value = parsed;
    return true;
}

QString CFormat(const char* format, ...)
{
    const locale_t previous = uselocale(CLocale());
    char small[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    QString result;
    if (length < 0) {
        result = QString();
    } else if (static_cast<std::size_t>(length) < sizeof small) {
        result = QString::fromUtf8(small, length);
    } else {
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        va_start(args, format);
        std::vsnprintf(large.data(), large.size(), format, args);
        va_end(args);
        result = QString::fromUtf8(large.data(), length);
    }
    uselocale(previous);
    return result;
}
