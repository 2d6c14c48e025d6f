/*
 * Converts between configuration files and program values: numbers, flags, macros, code-page text,
 * whole XML documents and element names. The number parsers report no errors; they read the
 * longest usable prefix and give 0 when there is none. Loading passes the caller's limits to
 * xmltext and translates a refusal into a FileRefusal, while RefuseRecords and RefuseLongText
 * apply the limits on record counts and text length. EncodeElementName writes parameter keys as
 * XML element names, and DecodeElementName reads its escapes back.
 */
#include "config/ConfigXml.h"
#include "config/XmlFields.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/XmlText.h"
#include <QFile>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <tinyxml.h>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

locale_t CLocale()
{
    // Created once and kept for the life of the process. Plain strtod follows the current locale,
    // and where that uses a decimal comma "1.5" would be read as 1.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

}  // namespace

// --- Numbers and flags ---------------------------------------------------------------------

int CConfigXml::ParseInteger(std::string_view text)
{
    // Reading stops at the first character that does not fit, so "12abc" gives 12, and "abc" or an
    // empty text gives 0.
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at every digit keeps the long long from overflowing on long input. The cap is
        // one above INT_MAX so that "-2147483648" survives; the positive case is brought down to
        // INT_MAX below.
        if (value > 2147483648LL)
            value = 2147483648LL;  // saturates like a 32-bit strtol
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

double CConfigXml::ParseDouble(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" and "."
    // give 0.
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is taken only if at least one digit follows, so "2e+" reads as 2.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // Only the plain decimal form reaches strtod: no hexadecimal, no "inf" or "nan".
    const std::string number(text.substr(start, i - start));
    return strtod_l(number.c_str(), nullptr, CLocale());
}

float CConfigXml::ParseFloat(std::string_view text)
{
    // Converting a double beyond float's range is undefined behaviour, so such values are turned
    // into infinities explicitly: "1e39" gives positive infinity.
    const double value = ParseDouble(text);
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

std::uint8_t CConfigXml::ParseByte(std::string_view text)
{
    // Keeps the low eight bits instead of clamping: "300" gives 44 and "-1" gives 255.
    return static_cast<std::uint8_t>(static_cast<unsigned>(ParseInteger(text)) & 0xFFu);
}

bool CConfigXml::ParseYesNo(const QString& text)
{
    // Only this exact spelling is true; "yes", "YES" and an empty text are false.
    return text == QLatin1String("Yes");
}

// --- Text macros ---------------------------------------------------------------------------

QString CConfigXml::ReplaceTextMacros(const QString& text)
{
    // Every macro begins with this sign, so text without it needs no pass over the table.
    if (!text.contains(QLatin1Char('@')))
        return text;
    static const struct
    {
        const char* macro;
        const char16_t* replacement;
    } macros[] = {
        {"@To@", u"\uFF5E"},  {"@degree@", u"\u2103"}, {"@Fdegree@", u"\u2109"},
        {"@ohm@", u"\u03A9"}, {"@:@", u": "},          {"@u@", u"\u00FC"},
        {"@beta@", u"\u03B2"}, {"@and@", u"&&"},       {"@RTD@", u"RTD"},
        {"@TC@", u"TC"},      {"@R@", u"R"},           {"@mV@", u"mV"},
        {"@UniV@", u"UniV"},
    };
    QString result = text;
    // Each macro is replaced in the whole text before the next is tried, so table order decides
    // when two share a sign: in "@R@u@" the "@u@" entry comes first and leaves "@R" followed by
    // the replacement.
    for (const auto& m : macros)
        result.replace(QLatin1String(m.macro), QString::fromUtf16(m.replacement),
                       Qt::CaseSensitive);
    return result;
}

// --- Text conversion -----------------------------------------------------------------------

QString CConfigXml::FromFileText(const char* bytes)
{
    if (!bytes || !*bytes)
        return QString();
    const char* p = bytes;
    // Pure ASCII is converted directly; a single byte of 0x80 or above sends the whole text
    // through the code-page conversion.
    while (*p && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (!*p)
        return QString::fromLatin1(bytes, static_cast<qsizetype>(p - bytes));
    return FromAnsi(std::string_view(bytes));
}

std::string CConfigXml::ToFileText(const QString& text)
{
    return ToAnsi(text);
}

// --- Documents -----------------------------------------------------------------------------

bool CConfigXml::ParseDocument(std::string_view bytes, TiXmlDocument& document)
{
    return xmltext::Parse(std::string(bytes), document, {}) == xmltext::Refusal::None;
}

bool CConfigXml::LoadDocument(const QString& path, TiXmlDocument& document, long long maxNodes,
                              xmltext::Refusal* refusal)
{
    // Only the node limit comes from the caller; the other bounds keep their FileBounds defaults.
    FileBounds bounds;
    bounds.maxNodes = maxNodes;
    FileRefusal why;
    const bool loaded = LoadDocument(path, document, bounds, &why);
    if (refusal)
        *refusal = why.refusal;
    return loaded;
}

bool CConfigXml::LoadDocument(const QString& path, TiXmlDocument& document,
                              const FileBounds& bounds, FileRefusal* refusal)
{
    xmltext::ParseOptions options;
    options.maxNodes = bounds.maxNodes;
    options.maxBytes = bounds.maxBytes;
    const xmltext::Refusal result = xmltext::Load(path, document, options);
    // Stays 0 for refusals that have no limit to report, such as a missing file.
    long long limit = 0;
    if (result == xmltext::Refusal::TooLarge)
        limit = bounds.maxBytes;
    else if (result == xmltext::Refusal::TooDeep)
        limit = MaxDepth;
    else if (result == xmltext::Refusal::TooManyAttributes)
        limit = MaxAttributes;
    else if (result == xmltext::Refusal::TooManyNodes)
        limit = bounds.maxNodes;
    // Success also writes a default FileRefusal, so the caller's object does not keep an earlier
    // reason.
    if (refusal)
        *refusal = result == xmltext::Refusal::None ? FileRefusal() : FileRefusal::Text(result, limit);
    // A missing file is no news (the first run has no last choices); any other refusal is.
    if (result == xmltext::Refusal::TooManyNodes || result == xmltext::Refusal::TooLarge)
        std::fprintf(stderr, "%s not read: more than %lld %s\n", qPrintable(path), limit,
                     result == xmltext::Refusal::TooLarge ? "bytes" : "XML nodes");
    else if (result != xmltext::Refusal::None && result != xmltext::Refusal::Missing)
        std::fprintf(stderr, "%s not read: %s\n", qPrintable(path), xmltext::Describe(result));
    return result == xmltext::Refusal::None;
}

bool CConfigXml::RefuseRecords(RecordKind kind, long long count, const FileBounds& bounds,
                               FileRefusal* refusal)
{
    // A limit of 0 or less means unbounded, and a count equal to the limit still passes: with 100,
    // the 101st record is refused. True means refused, the opposite sense to LoadDocument.
    const long long limit = bounds.Of(kind);
    if (limit <= 0 || count <= limit)
        return false;
    if (refusal)
        *refusal = FileRefusal::Records(kind, limit);
    return true;
}

bool CConfigXml::RefuseLongText(std::initializer_list<const QString*> texts,
                                const FileBounds& bounds, FileRefusal* refusal)
{
    for (const QString* text : texts) {
        // The length is in UTF-16 units, so a character outside the basic plane counts as two.
        if (bounds.valueChars > 0 && text->size() > bounds.valueChars) {
            if (refusal)
                *refusal = FileRefusal::Value(bounds.valueChars);
            return true;
        }
    }
    return false;
}

bool CConfigXml::SaveDocument(const QString& path, const TiXmlDocument& document,
                              SaveRefusal* refusal)
{
    // Set in advance so that a failed print below still leaves the caller a reason.
    if (refusal)
        *refusal = SaveRefusal{SaveRefusal::Failed, EINVAL};
    // The document is printed to memory first, so a failure here leaves the file on disk
    // untouched.
    TiXmlPrinter printer;
    if (!document.Accept(&printer))
        return false;
    const std::string& text = printer.Str();
    return SaveFileWhole(path, text.data(), text.size(), refusal);
}

// --- Element names of parameter keys -------------------------------------------------------

namespace {

bool IsNameStart(QChar c)
{
    // ASCII letters and the underscore only, narrower than XML allows; EncodeElementName escapes
    // accented letters and colons.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// "_xHHHH_" at position i: the code unit it stands for, or -1.
int EscapeAt(const QString& name, qsizetype i)
{
    // An escape takes seven units, i to i + 6, so a shorter remainder cannot hold one.
    if (i + 7 > name.size() || name[i] != QLatin1Char('_') || name[i + 1] != QLatin1Char('x') ||
        name[i + 6] != QLatin1Char('_'))
        return -1;
    // Four hex digits give 0 to 65535, so no value can be mistaken for the -1 of a failed match:
    // "_x0041_" gives 65, the letter A.
    int value = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int digit = HexValue(name[k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

QString CConfigXml::EncodeElementName(const QString& key)
{
    if (key == QLatin1String("_x_"))
        return QStringLiteral("_x005F_x_");  // "_x_" itself stands for the empty key
    bool plain = !key.isEmpty() && IsNameStart(key[0]);
    // A key made of valid characters still needs encoding if part of it looks like an escape,
    // since decoding would change it.
    for (qsizetype i = 0; plain && i < key.size(); ++i)
        plain = IsNameChar(key[i]) && EscapeAt(key, i) < 0;
    if (plain)
        return key;
    QString name;
    name.reserve(key.size() + 16);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        // Digits, "-" and "." are valid except in first place: "a1" stays as it is, but "1a"
        // becomes "_x0031_a".
        const bool valid = i == 0 ? IsNameStart(c) : IsNameChar(c);
        // In the key "_x0041_" only the first underscore is escaped, giving "_x005F_x0041_".
        // Decoding restores that underscore and copies the rest literally.
        if (valid && EscapeAt(key, i) < 0)
            name += c;
        else
            name += QString::asprintf("_x%04X_", static_cast<unsigned>(c.unicode()));
    }
    if (name.isEmpty())
        name = QStringLiteral("_x_");  // an empty key; never produced by an escape
    return name;
}

QString CConfigXml::DecodeElementName(const QString& name)
{
    // Escapes and the empty-key name all contain this pair, so any other name is already the key.
    if (!name.contains(QLatin1String("_x")))
        return name;
    if (name == QLatin1String("_x_"))
        return QString();
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const int value = EscapeAt(name, i);
        // A match skips all seven units, so the escape's closing underscore cannot begin another
        // one. Anything malformed, such as "_x12_", is copied unchanged.
        if (value >= 0) {
            key += QChar(static_cast<char16_t>(value));
            i += 7;
        } else {
            key += name[i++];
        }
    }
    return key;
}
