// Hostile configuration text: what once crashed or over-read the loader.
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"
#include "platform/LanguageModule.h"
#include "platform/XmlText.h"
#include <QFileInfo>
#include <cstring>
#include <tinyxml.h>

namespace {

// A UTF-8 lead byte just before the end: TinyXML steps over the terminating NUL.
const std::string kLeadByteAtEnd =
    std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>") + '\xC3';

// Looks at the bytes TinyXML will walk on: the text must be followed by spare NULs. Reading
// them is in bounds only when the loader put them there (the sanitizer says otherwise).
class SpareNulProbe : public TiXmlDocument
{
public:
    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override
    {
        ++calls;
        const std::size_t n = std::strlen(p);
        spare = p[n + 1] == 0 && p[n + 2] == 0 && p[n + 3] == 0 && p[n + 4] == 0;
        return TiXmlDocument::Parse(p, data, encoding);
    }
    int calls = 0;
    bool spare = false;
};

std::string StrayEndTagsThenNesting(int stray, int depth)
{
    std::string text;
    for (int i = 0; i < stray; ++i)
        text += "</>";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

}  // namespace

class BadConfigText : public ConfigFileTest
{
protected:
    // Every reader of files: the model catalogue, parameter files and the string tables.
    void ExpectEveryReaderRefuses(const QString& path, const char* what)
    {
        std::vector<SeriesRecord> series;
        EXPECT_FALSE(CConfigXml::ReadModelXml(path, series)) << what;
        ParamFileRecord params;
        EXPECT_FALSE(CConfigXml::LoadParamFile(path, params)) << what;
        QFile::remove(PathOf("Crafted.xml"));
        ASSERT_TRUE(QFile::copy(path, PathOf("Crafted.xml")));
        LanguageModule module;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(module.Load("Crafted", QFileInfo(path).absolutePath())) << what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not loaded"), std::string::npos) << what << err;
    }
};

TEST_F(BadConfigText, TheParserAlwaysGetsSpareNulsAfterTheText)
{
    SpareNulProbe fromMemory;
    EXPECT_FALSE(CConfigXml::ParseDocument(kLeadByteAtEnd, fromMemory));
    EXPECT_EQ(fromMemory.calls, 1);
    EXPECT_TRUE(fromMemory.spare);

    SpareNulProbe fromFile;
    EXPECT_FALSE(CConfigXml::LoadDocument(Write("lead.xml", kLeadByteAtEnd), fromFile));
    EXPECT_EQ(fromFile.calls, 1);
    EXPECT_TRUE(fromFile.spare);
}

TEST_F(BadConfigText, LeadByteAtTheEndFailsEveryReaderCleanly)
{
    const QString path = Write("lead.xml", kLeadByteAtEnd);
    std::vector<SeriesRecord> series;
    EXPECT_FALSE(CConfigXml::ReadModelXml(path, series));
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports;
    EXPECT_FALSE(CConfigXml::ReadFrameXml(path, frame, ports));
    LocalEntryRecord entry;
    EXPECT_FALSE(CConfigXml::ReadLocalEntry(path, entry));
    std::vector<GraduationGroup> a, b, c, d;
    EXPECT_FALSE(CConfigXml::ReadGraduationXml(path, a, b, c, d));
    std::vector<FlowRecord> flows;
    EXPECT_FALSE(CConfigXml::ReadAutoSetFlowXml(path, flows));
    std::vector<TextItem> texts;
    std::vector<PictureItem> pictures;
    EXPECT_FALSE(CConfigXml::ReadTextPage(path, texts, pictures));
    ParamFileRecord params;
    EXPECT_FALSE(CConfigXml::LoadParamFile(path, params));
    StepRecord step;
    CConfigXml::ParseStepMessage(kLeadByteAtEnd, step);  // the root before the error counts

    QFile::copy(path, PathOf("Lead.xml"));
    LanguageModule module;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(module.Load("Lead", m_dir.path()));
    testing::internal::GetCapturedStderr();
}

TEST_F(BadConfigText, StrayEndTagsBuyNoExtraNesting)
{
    TiXmlDocument document;
    const std::string within = StrayEndTagsThenNesting(0, CConfigXml::MaxDepth);
    EXPECT_TRUE(CConfigXml::ParseDocument(within, document));
    // Every stray end tag once allowed one level more, so enough of them let the recursive
    // parser exhaust the loader thread's stack.
    for (int stray : {1, 5000}) {
        const std::string deep = StrayEndTagsThenNesting(stray, CConfigXml::MaxDepth + 1);
        EXPECT_FALSE(CConfigXml::ParseDocument(deep, document)) << stray;
        EXPECT_FALSE(CConfigXml::LoadDocument(Write("deep.xml", deep), document)) << stray;
        StepRecord step;
        EXPECT_FALSE(CConfigXml::ParseStepMessage(deep, step)) << stray;
    }
}

TEST_F(BadConfigText, LanguageTablesHaveTheSameBounds)
{
    std::string deep = "<StringTable>";
    for (int i = 0; i < 100; ++i)
        deep += "</>";
    for (int i = 0; i < 100000; ++i)
        deep += "<String id=\"1\">";
    Write("Deep.xml", deep);
    const QString big = Write("Big.xml", "<StringTable>");
    ASSERT_TRUE(QFile::resize(big, CConfigXml::MaxFileBytes + 1));  // sparse
    for (const char* name : {"Deep", "Big"}) {
        LanguageModule module;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(module.Load(name, m_dir.path())) << name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not loaded"), std::string::npos) << err;
    }
}

TEST_F(BadConfigText, NodesTinyXmlSkipsDifferentlyBuyNoExtraNesting)
{
    // What TinyXML reads as one node must be one node here too, or the elements behind it go
    // uncounted and the recursive parser exhausts the stack.
    const struct
    {
        const char* what;
        std::string head;
    } cases[] = {
        // Not an element: an unknown node up to its first ">", quotes and all.
        {"digit after <", "<1 \"> "},
        {"colon after <", "<:x \"> "},
        // A character reference runs to the first ";" whatever lies between.
        {"decimal reference", "<r>&#<!--#;"},
        {"hex reference", "<r>&#x<!--x1;"},
        // In UTF-8 a lead byte takes the bytes after it, "<" included.
        {"lead byte", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3<!--"},
        {"lead byte in a value", "\xEF\xBB\xBF<r a=\"\xC3\"<!-- \">"},
        // The declaration's values are quoted.
        {"quoted declaration", "<?xml version=\"> <!-- \"?><r>"},
    };
    for (const auto& c : cases) {
        const std::string text = c.head + Repeated("<a>", 100000);
        TiXmlDocument document;
        EXPECT_FALSE(CConfigXml::ParseDocument(text, document)) << c.what;
        StepRecord step;
        EXPECT_FALSE(CConfigXml::ParseStepMessage(text, step)) << c.what;
        ExpectEveryReaderRefuses(Write("crafted.xml", text), c.what);
    }
    // The same heads before a nesting within the bound change nothing.
    for (const auto& c : cases) {
        TiXmlDocument document;
        const std::string text = c.head + Repeated("<a>", CConfigXml::MaxDepth - 1);
        EXPECT_EQ(xmltext::Parse(text, document, {}), xmltext::Refusal::Malformed) << c.what;
    }
}

TEST_F(BadConfigText, AnElementWithMoreThan256AttributesIsRefused)
{
    auto element = [](int attributes) {
        std::string text = "<Model Model=\"x\"><a";
        for (int i = 1; i < attributes; ++i)
            text += " n" + std::to_string(i) + "=\"v=1\"";
        return text + " last=a=b/></Model>";
    };
    TiXmlDocument document;
    // An unquoted value's "=" counts: the last attribute brings two.
    EXPECT_EQ(xmltext::Parse(element(CConfigXml::MaxAttributes - 1), document, {}),
              xmltext::Refusal::None);
    EXPECT_EQ(xmltext::Parse(element(CConfigXml::MaxAttributes), document, {}),
              xmltext::Refusal::TooManyAttributes);
    // TinyXML compares each attribute with all earlier ones: these took it seconds.
    ExpectEveryReaderRefuses(Write("many.xml", element(80000)), "80000 attributes");
}

TEST_F(BadConfigText, EveryKindOfNodeCountsAgainstTheBound)
{
    // Five nodes before the last one: a declaration, the root, its attribute, a comment and a
    // text; then one more of each kind.
    const std::string head = "<?xml version=\"1.0\"?><r a=\"1\"><!-- c -->text";
    const struct
    {
        const char* what;
        std::string last;
    } cases[] = {
        {"element", "<e/>"},
        {"attribute", "<e b=\"1\"/>"},
        {"text", "<e>x</e>"},
        {"CDATA", "<e><![CDATA[x]]></e>"},
        {"comment", "<e><!-- x --></e>"},
        {"unknown node", "<e><!DOCTYPE x></e>"},
        {"declaration", "<e><?xml version=\"1.0\"?></e>"},
    };
    for (const auto& c : cases) {
        xmltext::ParseOptions options;
        // The element <e> of the last piece is the sixth node, what it holds the seventh.
        options.maxNodes = std::string_view(c.what) == "element" ? 6 : 7;
        TiXmlDocument document;
        EXPECT_EQ(xmltext::Parse(head + c.last + "</r>", document, options),
                  xmltext::Refusal::None)
            << c.what;
        --options.maxNodes;
        EXPECT_EQ(xmltext::Parse(head + c.last + "</r>", document, options),
                  xmltext::Refusal::TooManyNodes)
            << c.what;
    }
}
