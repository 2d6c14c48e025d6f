/*
 * Checks how configuration text turns into values and back: numbers, flags, text macros, element
 * names and whole files. The conversions are tables of input and expected result that need no
 * file, while the loading tests write small files into a temporary folder and pass them to
 * LoadDocument or SaveDocument. The last test reads globals shared by the whole process, so it
 * holds only if nothing run before it has filled them.
 */
#include "ConfigTestFiles.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include <climits>
#include <cmath>
#include <tinyxml.h>

TEST(ConfigNumbers, IntegerFollowsTheCRuntimeRule)
{
    // Reading skips white space, takes one sign and stops at the first character that is not a
    // digit: 3.9 is cut to 3, 0x1F ends at the x and gives 0, and "- 5" has no digit after its
    // sign. Values out of range are held at INT_MAX or INT_MIN instead of wrapping.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12},   {"3.9", 3},     {"abc", 0},      {"", 0},
        {"  -7", -7},    {"+5", 5},      {"\t\n42", 42},  {"- 5", 0},
        {"COM3", 0},     {"0x1F", 0},    {"007", 7},      {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CConfigXml::ParseInteger(c.text), c.value) << c.text;
}

TEST(ConfigNumbers, DoubleFollowsTheCRuntimeRuleInTheCLocale)
{
    // An exponent without digits is ignored, so 1e+ is 1, and a comma ends the number, so 1,5 is
    // 1. The forms inf, nan and 0x10, which strtod in C would take, give 0.
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},     {"  -2.5e3x", -2500}, {"1e", 1},        {"1e+", 1},
        {".5", 0.5},      {"5.", 5},            {"abc", 0},       {"", 0},
        {"inf", 0},       {"nan", 0},           {"0x10", 0},      {"1,5", 1},
        {"+0.25", 0.25},  {".", 0},             {"-", 0},         {"12.7mV", 12.7},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CConfigXml::ParseDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(CConfigXml::ParseDouble("1e400")));
    EXPECT_EQ(CConfigXml::ParseFloat("0.1"), 0.1f);
    // 1e100 fits a double but not a float, so it becomes infinity with its sign kept, not the
    // largest float.
    EXPECT_TRUE(std::isinf(CConfigXml::ParseFloat("1e100")));
    EXPECT_TRUE(std::isinf(CConfigXml::ParseFloat("-1e100")));
}

TEST(ConfigNumbers, ByteKeepsTheLowEightBits)
{
    // 300 is 256 + 44, so 44 is left; a number out of range wraps and is not held at 255.
    EXPECT_EQ(CConfigXml::ParseByte("300"), 44);
    EXPECT_EQ(CConfigXml::ParseByte("-1"), 255);
    EXPECT_EQ(CConfigXml::ParseByte("170"), 0xAA);
    EXPECT_EQ(CConfigXml::ParseByte("85.9"), 0x55);
    EXPECT_EQ(CConfigXml::ParseByte("zz"), 0);
}

TEST(ConfigFlags, OnlyCapitalYesIsYes)
{
    EXPECT_TRUE(CConfigXml::ParseYesNo("Yes"));
    for (const char* text : {"yes", "YES", "Yes ", " Yes", "No", "true", ""})
        EXPECT_FALSE(CConfigXml::ParseYesNo(text)) << text;
}

TEST(ConfigMacros, ExpandInOrderAndCaseSensitively)
{
    // A macro needs both its @ signs and the exact case, so @TO@ and @degree stay as typed. In
    // @@To@ the first @ belongs to no macro and is kept.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"0@To@100@degree@C", "0～100℃C"},
        {"@TO@", "@TO@"},
        {"@@To@", "@～"},
        {"@Fdegree@ @ohm@ @u@ @beta@", "℉ Ω ü β"},
        {"Range@:@4@and@20", "Range: 4&&20"},
        {"@RTD@/@TC@/@R@/@mV@/@UniV@", "RTD/TC/R/mV/UniV"},
        {"no macros", "no macros"},
        {"", ""},
        {"@degree", "@degree"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CConfigXml::ReplaceTextMacros(U(c.in)), U(c.out)) << c.in;
}

TEST(ConfigElementNames, OrdinaryKeysStayAndOthersRoundTrip)
{
    for (const char* key : {"TemUpper", "OutHigh", "DevID", "Cali4mA", "a.b-c_d", "_private"})
        EXPECT_EQ(CConfigXml::EncodeElementName(key), QString::fromLatin1(key)) << key;

    // A character that cannot stand in a name becomes _x, four hexadecimal digits and _; the space
    // is 0x20. A digit is escaped only at the start, so 485Baud changes just its 4. An underscore
    // that would begin an escape is written _x005F_, or the key a_x0020_b would decode with a
    // space in it. The empty key takes the name _x_, so a key spelled that way must be escaped
    // too.
    const struct
    {
        const char* key;
        const char* name;
    } encoded[] = {
        {"Slave Address", "Slave_x0020_Address"},
        {"485Baud", "_x0034_85Baud"},
        {"a_x0020_b", "a_x005F_x0020_b"},
        {"_x_", "_x005F_x_"},
        {"", "_x_"},
        {"温度", "_x6E29__x5EA6_"},
    };
    for (const auto& e : encoded) {
        EXPECT_EQ(CConfigXml::EncodeElementName(U(e.key)), U(e.name)) << e.key;
        EXPECT_EQ(CConfigXml::DecodeElementName(U(e.name)), U(e.key)) << e.name;
    }
    // Files written before the escapes existed keep their meaning.
    EXPECT_EQ(CConfigXml::DecodeElementName("Out_x_High"), QString("Out_x_High"));
    EXPECT_EQ(CConfigXml::DecodeElementName("_xZZZZ_"), QString("_xZZZZ_"));
}

class ConfigLoading : public ConfigFileTest
{
};

TEST_F(ConfigLoading, RefusesWhatIsNotAWellFormedFile)
{
    TiXmlDocument document;
    EXPECT_FALSE(CConfigXml::LoadDocument(PathOf("missing.xml"), document));
    EXPECT_FALSE(CConfigXml::LoadDocument(m_dir.path(), document));  // a folder
    const struct
    {
        const char* name;
        // The length is passed where the bytes hold a NUL: built from the plain literal, nul.xml
        // would end after <root/> and be well formed.
        std::string bytes;
    } bad[] = {
        {"empty.xml", ""},
        {"blank.xml", "  \n\t "},
        {"text.xml", "this is not xml"},
        {"truncated.xml", "<root><a x=\"1\"/><b>"},
        {"cut.xml", "<root attr=\"va"},
        {"mismatch.xml", "<root></other>"},
        {"duplicate-attr.xml", "<root a=\"1\" a=\"2\"/>"},
        {"nul.xml", std::string("<root/>\0<x>", 11)},
        {"binary.xml", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(CConfigXml::LoadDocument(Write(b.name, b.bytes), document)) << b.name;
}

TEST_F(ConfigLoading, RefusesDeepNestingAndOversizedFilesWithoutCrashing)
{
    TiXmlDocument document;
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_FALSE(CConfigXml::LoadDocument(Write("deep.xml", deep), document));

    // Real nesting stays near 50 levels. If <b> in the comment and <c> in the CDATA counted as
    // tags, each round would add three levels instead of one.
    std::string fine;
    for (int i = 0; i < 50; ++i)
        fine += "<a x='>'><!-- <b> --><![CDATA[<c>]]><e/>";
    for (int i = 0; i < 50; ++i)
        fine += "</a>";
    EXPECT_TRUE(CConfigXml::LoadDocument(Write("fine.xml", fine), document));

    const QString big = Write("big.xml", "<root>");
    ASSERT_TRUE(QFile::resize(big, CConfigXml::MaxFileBytes + 1));  // sparse
    EXPECT_FALSE(CConfigXml::LoadDocument(big, document));
}

TEST_F(ConfigLoading, ConvertsTextFromTheAnsiCodePageWhateverTheDeclaration)
{
    // The bytes are GBK although the declaration names ISO-8859-1, so the attribute comes back
    // right only if the declaration is not followed.
    TiXmlDocument document;
    const QString path = WriteGbk("gbk.xml",
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r t=\"温度℃\"/>");
    ASSERT_TRUE(CConfigXml::LoadDocument(path, document));
    EXPECT_EQ(CConfigXml::FromFileText(document.RootElement()->Attribute("t")), U("温度℃"));
    EXPECT_EQ(CConfigXml::FromFileText(nullptr), QString());
}

TEST_F(ConfigLoading, SaveReplacesTheFileOrLeavesItWhole)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", ""));
    document.LinkEndChild(new TiXmlElement("root"));
    const QString path = Write("out.xml", "old");
    ASSERT_TRUE(CConfigXml::SaveDocument(path, document));
    EXPECT_TRUE(Read(path).startsWith("<?xml version=\"1.0\" encoding=\"GB2312\" ?>"));
    EXPECT_FALSE(CConfigXml::SaveDocument(PathOf("no/such/folder/out.xml"), document));
}

TEST(ConfigGlobals, StartEmpty)
{
    EXPECT_FALSE(g_XmlLoaded.load());
    EXPECT_TRUE(g_FrameInfo.Release.isEmpty());
    EXPECT_EQ(g_Selection.seriesIndex, 0);
    EXPECT_FALSE(g_Selection.version.SWend.present);
    for (const GraduationEntry& slot : g_Selection.version.selectedSensor) {
        // An unused slot holds one space, so a check with isEmpty would not recognise it.
        EXPECT_EQ(slot.strDisplay, QString(" "));
        EXPECT_EQ(slot.unit, QString(" "));
        EXPECT_EQ(slot.max, 0.0f);
    }
    EXPECT_TRUE(g_UdpStep.CommandStr.isEmpty());
}
