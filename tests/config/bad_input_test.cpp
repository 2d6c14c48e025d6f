// Hostile configuration text: what once crashed or over-read the loader.
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"
#include "platform/LanguageModule.h"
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

}  // namespace

class BadConfigText : public ConfigFileTest
{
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
