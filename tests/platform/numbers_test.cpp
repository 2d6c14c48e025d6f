/*
 * Checks that text-to-number parsing and printf-style formatting give the same results whatever
 * locale is active. The parse tests run tables of input, expected value and expected end, the
 * count of characters consumed, so a partial parse is told apart from a full one. The last test
 * repeats some of the checks under a fixture that switches both the C library and Qt to German,
 * where the decimal separator is a comma, and puts both back afterwards.
 */
#include "platform/Numbers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(Numbers, ParsesIntegersLikeTheCRuntime)
{
    struct Case
    {
        QString text;
        long long value;
        int end;
    };
    // The end counts leading blanks and the sign: " \t-7 " stops at 4, after two blanks, the minus
    // and the digit. Without a digit it is 0, even if a sign was read. On overflow the value is
    // clamped to the nearest limit, yet the end still passes all the digits.
    const std::vector<Case> cases = {
        {"12abc", 12, 2},     {"3.9", 3, 1},       {"abc", 0, 0},
        {"", 0, 0},           {" \t-7 ", -7, 4},   {"+15", 15, 3},
        {"+", 0, 0},          {"- 5", 0, 0},       {"0x1A", 0, 1},
        {"300", 300, 3},      {"\xd9\xa1", 0, 0},  // ARABIC-INDIC DIGIT ONE is no digit
        {"-9223372036854775808", std::numeric_limits<long long>::min(), 20},
        {"99999999999999999999", std::numeric_limits<long long>::max(), 20},
        {"-99999999999999999999", std::numeric_limits<long long>::min(), 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Starts at -1, which no case expects, so a parser that leaves it unwritten fails.
        int end = -1;
        EXPECT_EQ(CParseInteger(c.text, &end), c.value);
        EXPECT_EQ(end, c.end);
    }
}

TEST(Numbers, ParsesDoublesWithAPointOnly)
{
    struct Case
    {
        QString text;
        double value;
        int end;
    };
    // An exponent counts only when digits follow: "1e" ends at 1, while "-.5e-1z" ends at 6, just
    // before the z.
    const std::vector<Case> cases = {
        {"1.5", 1.5, 3},        {"1,5", 1.0, 1},       {" -2.5e3x", -2500.0, 7},
        {"", 0.0, 0},           {"x1", 0.0, 0},        {".25", 0.25, 3},
        {"5.", 5.0, 2},         {"1e", 1.0, 1},        {"+0.125 mA", 0.125, 6},
        {"1.5°C", 1.5, 3},      {"\xef\xbc\x91", 0.0, 0},  // a full-width digit
        // Decimal only: no "nan", "inf" or hexadecimal, whatever the C runtime takes.
        {"nan", 0.0, 0},        {"+nan0000000", 0.0, 0}, {"-infxxxxxxx", 0.0, 0},
        {"INFINITY", 0.0, 0},   {"0x1A", 0.0, 1},      {"0x1p3", 0.0, 1},
        {"-.5e-1z", -0.05, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int end = -1;
        EXPECT_DOUBLE_EQ(CParseDouble(c.text, &end), c.value);
        EXPECT_EQ(end, c.end);
    }
}

TEST(Numbers, CompleteParseTakesOnlyOneWholeNumber)
{
    double value = -1;
    EXPECT_TRUE(CParseDoubleComplete(" 1.5\t", &value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_TRUE(CParseDoubleComplete("-3e-2", &value));
    EXPECT_DOUBLE_EQ(value, -0.03);

    value = 7;
    for (const char* bad :
         {"", "  ", "1.5x", "1,5", "1.5 2", "-", "nan", "inf", "1e999", "0x10", "-0X1p3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CParseDoubleComplete(bad, &value));
        EXPECT_EQ(value, 7);  // untouched on failure
    }
}

TEST(Numbers, FormatsLikePrintf)
{
    EXPECT_EQ(CFormat("%.3f", 1.5), "1.500");
    // 2.25 is exact in binary, so the tie rounds to the even digit, 2.2, padded to five
    // characters.
    EXPECT_EQ(CFormat("%d|%5.1f|%s|%02X", -4, 2.25, "mA", 10), "-4|  2.2|mA|0A");
    const std::string longText(1000, 'x');
    EXPECT_EQ(CFormat("<%s>", longText.c_str()), QString::fromStdString("<" + longText + ">"));
    EXPECT_EQ(CFormat("%s", "温度"), QStringLiteral("温度"));
}

// The program runs with the user's locale (QApplication sets it from the environment).
class GermanLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null locale only queries the current name. It is copied into a string because later
        // setlocale calls may overwrite the returned buffer.
        m_previous = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_german = true;
                break;
            }
        }
        m_previousQt = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        // Both locales are process-wide, so leaving them German would affect later tests.
        std::setlocale(LC_ALL, m_previous.c_str());
        QLocale::setDefault(m_previousQt);
    }

    bool m_german = false;

private:
    std::string m_previous;
    QLocale m_previousQt;
};

TEST_F(GermanLocale, NumbersKeepThePoint)
{
    EXPECT_EQ(CFormat("%.3f", 1.5), "1.500");
    EXPECT_EQ(CFormat("%g", 0.25), "0.25");
    EXPECT_DOUBLE_EQ(CParseDouble("1.5"), 1.5);
    int end = -1;
    EXPECT_DOUBLE_EQ(CParseDouble("1,5", &end), 1.0);
    EXPECT_EQ(end, 1);
    double value = 0;
    EXPECT_TRUE(CParseDoubleComplete("2.75", &value));
    EXPECT_DOUBLE_EQ(value, 2.75);
    // The skip comes after the checks above, so those still run under Qt's German default.
    if (!m_german)
        GTEST_SKIP() << "the de_DE locale is not installed; only Qt's default locale was German";
    // Proof that the C library itself now writes a comma.
    char plain[32];
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    EXPECT_STREQ(plain, "1,5");
}

}  // namespace
