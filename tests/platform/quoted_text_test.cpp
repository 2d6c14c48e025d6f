/*
 * Checks the two ways of making text fit one line: QuotedText also cuts it to 80 code points,
 * OneLineText keeps its full length. In both, a line break, control or direction character becomes
 * a space.
 */
#include "platform/QuotedText.h"

#include <gtest/gtest.h>

namespace {

const QChar kEllipsis(0x2026);
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two units

struct QuoteCase
{
    const char* name;
    QString text;
    QString quoted;
};

// The limit counts code points, not UTF-16 units: 79 letters and the emoji are 81 units but 80
// points, so they stay whole. The ellipsis comes on top of the 80. Each replaced character gives
// its own space, so "\r\n" becomes two, and half a surrogate pair becomes U+FFFD.
TEST(QuotedText, OneShortLineAtMostEightyCodePoints)
{
    const QString a79(79, QLatin1Char('a'));
    const QString a80(80, QLatin1Char('a'));
    const QuoteCase cases[] = {
        {"empty", QString(), QString()},
        {"short", QStringLiteral("Pt100(-200~850)"), QStringLiteral("Pt100(-200~850)")},
        {"chinese", QString::fromUtf8("热电阻"), QString::fromUtf8("热电阻")},
        {"exactly 80", a80, a80},
        {"81 is cut", a80 + QLatin1Char('b'), a80 + kEllipsis},
        {"a megabyte", QString(1 << 20, QLatin1Char('x')), QString(80, QLatin1Char('x')) + kEllipsis},
        {"pair as the 80th point", a79 + kEmoji, a79 + kEmoji},
        {"pair as the 81st point", a80 + kEmoji, a80 + kEllipsis},
        {"pair across the cut", a79 + kEmoji + QLatin1Char('c'), a79 + kEmoji + kEllipsis},
        {"line breaks and tabs", QStringLiteral("a\r\nb\tc\x0b" "d"), QStringLiteral("a  b c d")},
        {"unicode line and paragraph", QString::fromUtf8("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c"),
         QStringLiteral("a b c")},
        {"nul and delete", QString(QChar(0)) + QChar(0x7F) + QChar(0x85), QStringLiteral("   ")},
        {"right-to-left override", QString::fromUtf8("a\xE2\x80\xAE" "cba\xE2\x81\xA9"), QStringLiteral("a cba ")},
        {"lone surrogates", QString(QChar(0xD800)) + QLatin1Char('a') + QChar(0xDC00),
         QString(QChar(0xFFFD)) + QLatin1Char('a') + QChar(0xFFFD)},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuotedText(c.text), c.quoted);
    }
}

TEST(QuotedText, OneLineKeepsTheWholeText)
{
    const QString long1000 = QString(1000, QLatin1Char('n'));
    EXPECT_EQ(OneLineText(long1000), long1000);
    // The newline gives one space, the bell and the override one each, hence two after "b"; all
    // 1006 code points remain, with no ellipsis.
    EXPECT_EQ(OneLineText(QString::fromUtf8("a\nb\x07\xE2\x80\xAE") + long1000 + kEmoji),
              QStringLiteral("a b  ") + long1000 + kEmoji);
    EXPECT_EQ(OneLineText(QString()), QString());
}

}  // namespace
