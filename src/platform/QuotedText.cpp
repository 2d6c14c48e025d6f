#include "platform/QuotedText.h"

#include <algorithm>

namespace {

bool ShownAsSpace(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // Embeddings, overrides and isolates could reorder the message around the quote.
        return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    }
}

// At most limit code points (< 0: all), then "…" when it was cut.
QString ShownOnOneLine(const QString& text, int limit)
{
    QString quoted;
    quoted.reserve(limit < 0 ? text.size() : std::min<qsizetype>(text.size(), 2 * limit + 1));
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++points) {
        if (points == limit)
            return quoted + QChar(0x2026);
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            quoted += c;
            quoted += text[i + 1];
            i += 2;
            continue;
        }
        // A surrogate without its partner is no character of its own.
        if (c.isSurrogate())
            quoted += QChar(QChar::ReplacementCharacter);
        else
            quoted += ShownAsSpace(c.unicode()) ? QChar(QLatin1Char(' ')) : c;
        ++i;
    }
    return quoted;
}

}  // namespace

QString QuotedText(const QString& text) { return ShownOnOneLine(text, kQuotedLength); }

QString OneLineText(const QString& text) { return ShownOnOneLine(text, -1); }
