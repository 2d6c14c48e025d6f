/*
 * Checks the conversion between QString and the bytes of the current ANSI code page, in both
 * directions. The tests expect GBK to be in force and cover exact pairs, characters and bytes that
 * have no counterpart, long texts and use from several threads. The code page is state shared by
 * the whole process: only the last test changes it, and it ends by selecting CP936 again so that
 * whatever runs later still finds GBK.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Case
{
    const char* name;
    QString text;
    std::string ansi;
};

TEST(CodePage, ConvertsBothWaysInGbk)
{
    // The embedded nul needs its length of 3 given, or the string would end at "a". The literal
    // before "C" is split because C is a hex digit and would join the escape.
    const std::vector<Case> cases = {
        {"empty", QString(), std::string()},
        {"ascii", QStringLiteral("Pt100 -200..850 \"C\" <>&"), "Pt100 -200..850 \"C\" <>&"},
        {"chinese", QStringLiteral("中文 温度变送器"),
         "\xD6\xD0\xCE\xC4 \xCE\xC2\xB6\xC8\xB1\xE4\xCB\xCD\xC6\xF7"},
        {"degree and euro", QStringLiteral("°C €"), "\xA1\xE3" "C \x80"},
        {"embedded nul", QString(QChar(u'a')) + QChar(u'\0') + QChar(u'b'),
         std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToAnsi(c.text), c.ansi);
        EXPECT_EQ(FromAnsi(c.ansi), c.text);
    }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks)
{
    // One "?" per character, whatever its UTF-8 length, and the rest is kept.
    EXPECT_EQ(ToAnsi(QStringLiteral("a\U0001F600b")), "a?b");
    EXPECT_EQ(ToAnsi(QStringLiteral("ßŁ中")), "??\xD6\xD0");
    // An unpaired surrogate is not a character of any code page.
    QString lone = QStringLiteral("x");
    lone += QChar(0xD800);
    lone += QChar(u'y');
    EXPECT_EQ(ToAnsi(lone), "x?y");
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters)
{
    const QChar bad(0xFFFD);
    EXPECT_EQ(FromAnsi("\xFF"), QString(bad));
    // A lead byte without a valid trail byte: the trail byte is read on its own.
    EXPECT_EQ(FromAnsi("A\x81 B"), QStringLiteral("A") + bad + QStringLiteral(" B"));
    // A truncated double-byte character at the end.
    EXPECT_EQ(FromAnsi("ok\xD6"), QStringLiteral("ok") + bad);
}

TEST(CodePage, LongTextsPassThroughWhole)
{
    QString text;
    std::string ansi;
    for (int i = 0; i < 5000; ++i) {
        text += QStringLiteral("中a");
        ansi += "\xD6\xD0" "a";
    }
    // The shift binds first: 0x7D | 0xD800 is 0xD87D, a high surrogate with no partner.
    text += QChar(0x1F600 >> 10 | 0xD800);  // a lone high surrogate at the very end
    ansi += '?';
    EXPECT_EQ(ToAnsi(text), ansi);
    // Only the sizes are compared, as the last character comes back as "?".
    EXPECT_EQ(FromAnsi(ansi).size(), text.size());
}

TEST(CodePage, ConvertsFromManyThreadsAtOnce)
{
    const QString text = QStringLiteral("温度 Temperature 变送器 \U0001F600");
    const std::string ansi = ToAnsi(text);
    std::vector<std::thread> threads;
    // One counter per thread, so no lock is needed; they are read after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (ToAnsi(text) != ansi)
                    ++failures[t];
                if (FromAnsi(ansi) != QStringLiteral("温度 Temperature 变送器 ?"))
                    ++failures[t];
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(CodePage, SwitchesOnlyToKnownCodePages)
{
    EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODE-PAGE"));
    EXPECT_FALSE(SetAnsiCodePage(""));
    // A refused name must leave the code page in force as it was.
    EXPECT_EQ(ToAnsi(QStringLiteral("中")), "\xD6\xD0");  // unchanged

    ASSERT_TRUE(SetAnsiCodePage("ISO-8859-1"));
    EXPECT_EQ(ToAnsi(QStringLiteral("é中")), "\xE9?");
    EXPECT_EQ(FromAnsi("\xE9"), QStringLiteral("é"));

    ASSERT_TRUE(SetAnsiCodePage("CP936"));
    EXPECT_EQ(ToAnsi(QStringLiteral("中")), "\xD6\xD0");
}

}  // namespace
