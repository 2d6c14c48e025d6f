// Each kind of configuration file has its own byte cap, node bound and record bounds: a file
// at a record bound is read, one record more is refused and the refusal names the bound.
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"
#include "platform/LanguageModule.h"

#include <functional>

namespace {

using Reader = std::function<bool(const QString&, FileRefusal*)>;

// Adapts the model reader to the Reader signature. The records go into a local list and are
// dropped, because the cases judge a read only by its result and the refusal it fills in.
bool ReadCatalogue(const QString& path, FileRefusal* why)
{
    std::vector<SeriesRecord> series;
    return CConfigXml::ReadModelXml(path, series, why);
}

// The port profiles go to a local list because, when none is given, ReadFrameXml appends them to
// the global profile list, which would then keep growing from case to case.
bool ReadFrame(const QString& path, FileRefusal* why)
{
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports;
    return CConfigXml::ReadFrameXml(path, frame, ports, why);
}

bool ReadSensors(const QString& path, FileRefusal* why)
{
    std::vector<GraduationGroup> a, b, c, d;
    return CConfigXml::ReadGraduationXml(path, a, b, c, d, why);
}

bool ReadFlows(const QString& path, FileRefusal* why)
{
    std::vector<FlowRecord> flows;
    return CConfigXml::ReadAutoSetFlowXml(path, flows, why);
}

bool ReadPage(const QString& path, FileRefusal* why)
{
    std::vector<TextItem> texts;
    std::vector<PictureItem> pictures;
    return CConfigXml::ReadTextPage(path, texts, pictures, why);
}

bool ReadParams(const QString& path, FileRefusal* why)
{
    ParamFileRecord record;
    return CConfigXml::LoadParamFile(path, record, why);
}

// Builds the repeated part of a test file: Times("<b/>", 3) gives "<b/><b/><b/>", and n = 0 gives
// an empty string. n must not be negative, since the cast in reserve would turn it into a huge
// size.
std::string Times(const std::string& piece, long long n)
{
    std::string text;
    text.reserve(piece.size() * std::size_t(n));
    for (long long i = 0; i < n; ++i)
        text += piece;
    return text;
}

// One record bound to test. The file is head, then record repeated, then tail, so head and tail
// must supply whatever else the reader demands; otherwise the file at the bound would fail for
// another reason.
struct RecordCase
{
    const char* name;
    RecordKind kind;
    // Serves both as the number of records written and as the limit the refusal must report.
    long long bound;
    Reader read;
    std::string head;
    std::string record;
    std::string tail;
    bool readAtBound = true;  // false where the records at the bound are too costly for a test
};

// Text lookup handed to FileRefusalReason. It takes the built-in English texts, so the expected
// sentences do not depend on a loaded language module.
QString English(int id)
{
    return BuiltInRefusalText(id, true);
}

}  // namespace

class FileBoundsTest : public ConfigFileTest
{
};

// Writes two files per bound, one exactly full and one with a single record more, and checks that
// only the second is refused.
TEST_F(FileBoundsTest, ARecordMoreThanItsBoundIsRefusedWithTheBound)
{
    // Leaves both S and M open; the tail of the "versions" case closes them.
    const std::string model = "<ModelXml><S SeriesName=\"s\"><M modelName=\"m\">";
    // The frame cases carry a tab entry for "User" because a frame without tabs for its own
    // release is refused. Buttons and tab flags share one limit but are counted apart: the button
    // file at the bound also holds a tab entry and must still be read. A sensor needs its three
    // table elements, even empty ones.
    const RecordCase cases[] = {
        {"series", RecordKind::Series, filebounds::Catalogue.series, ReadCatalogue, "<ModelXml>",
         "<S SeriesName=\"s\"/>", "</ModelXml>"},
        {"models", RecordKind::Models, filebounds::Catalogue.models, ReadCatalogue,
         "<ModelXml><S SeriesName=\"s\">", "<M modelName=\"m\"/>", "</S></ModelXml>"},
        {"versions", RecordKind::Versions, filebounds::Catalogue.versions, ReadCatalogue, model,
         "<V version=\"1\"/>", "</M></S></ModelXml>", false},
        {"buttons", RecordKind::Entries, filebounds::Frame.entries, ReadFrame,
         "<FrameXml Release=\"User\"><Tab><T releaseName=\"User\" ConfigDlg=\"true\"/></Tab>"
         "<FrmBtn>",
         "<b/>", "</FrmBtn></FrameXml>"},
        {"tab flags", RecordKind::Entries, filebounds::Frame.entries, ReadFrame,
         "<FrameXml Release=\"User\"><Tab>", "<T releaseName=\"User\" ConfigDlg=\"true\"/>",
         "</Tab></FrameXml>"},
        {"sensors", RecordKind::Sensors, filebounds::Sensors.sensors, ReadSensors,
         "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\">",
         "<Sensor><table/><invTable/><cjcTable/></Sensor>", "</Class></SOstraQarv>"},
        {"flows", RecordKind::Flows, filebounds::Flows.flows, ReadFlows, "", "<Flow name=\"f\"/>",
         ""},
        {"steps", RecordKind::Steps, filebounds::Flows.steps, ReadFlows, "<Flow name=\"f\">",
         "<Step/>", "</Flow>"},
        {"texts", RecordKind::Texts, filebounds::TextPage.texts, ReadPage, "<Page>",
         "<T><Position/><txtColor/><bakgrndColor/></T>", "</Page>"},
        {"pictures", RecordKind::Pictures, filebounds::TextPage.pictures, ReadPage,
         "<Page/><SplashBitmap>", "<P><Position/><FilePath>a.bmp</FilePath></P>",
         "</SplashBitmap>"},
        {"parameters", RecordKind::Parameters, filebounds::ParamFile.parameters, ReadParams,
         "<Model Model=\"m\">", "<a>1</a>", "</Model>"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With a bound of zero the full file would hold no record and prove nothing, and a
        // negative one would break Times.
        ASSERT_GT(c.bound, 0);
        if (c.readAtBound) {
            FileRefusal why;
            // Both the result and the refusal are checked, so a reader that succeeds but still
            // leaves a reason behind fails here.
            EXPECT_TRUE(c.read(Write("at.xml", c.head + Times(c.record, c.bound) + c.tail), &why));
            EXPECT_FALSE(why.IsSet());
        }
        // A new refusal, so that nothing set by the read at the bound can satisfy the checks
        // below.
        FileRefusal why;
        EXPECT_FALSE(c.read(Write("over.xml", c.head + Times(c.record, c.bound + 1) + c.tail), &why));
        EXPECT_TRUE(why.IsBound());
        EXPECT_EQ(why.what, FileRefusal::What::Records);
        EXPECT_EQ(why.kind, c.kind);
        // The limit reported is the bound itself, not the number of records in the file, which is
        // one higher.
        EXPECT_EQ(why.limit, c.bound);
    }
}

// Drives each reader past its byte cap and then past its node bound, and checks that the refusal
// names the limit that was broken.
TEST_F(FileBoundsTest, AFileOverItsByteCapOrNodeBoundIsRefusedWithThatBound)
{
    struct Case
    {
        const char* name;
        // Must stay a reference: the loop recognises the catalogue by comparing addresses, and a
        // copy would never match.
        const FileBounds& bounds;
        Reader read;
    };
    const Case cases[] = {
        {"catalogue", filebounds::Catalogue, ReadCatalogue},
        {"frame", filebounds::Frame, ReadFrame},
        {"sensors", filebounds::Sensors, ReadSensors},
        {"flows", filebounds::Flows, ReadFlows},
        {"text page", filebounds::TextPage, ReadPage},
        {"parameter file", filebounds::ParamFile, ReadParams},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString big = Write("big.xml", "<a/>");
        // The file grows to one byte over the cap, the rest reading as zero bytes. That padding is
        // not XML either, so expecting TooLarge also checks that size is reported ahead of
        // malformed content.
        ASSERT_TRUE(QFile::resize(big, c.bounds.maxBytes + 1));  // sparse
        FileRefusal why;
        EXPECT_FALSE(c.read(big, &why));
        EXPECT_EQ(why.refusal, xmltext::Refusal::TooLarge);
        EXPECT_EQ(why.limit, c.bounds.maxBytes);
        EXPECT_EQ(FileRefusalReason(why, English).toStdString(),
                  QStringLiteral("It is larger than %1 bytes.").arg(c.bounds.maxBytes).toStdString());

        // The catalogue's node bound is exercised with the catalogue's own tests.
        if (&c.bounds == &filebounds::Catalogue)
            continue;
        // Cleared so that the TooLarge result of the first read cannot leak into the node checks.
        why = FileRefusal();
        // Empty comments are the cheapest nodes, seven bytes each, and they are not records, so no
        // record bound comes into play. The case relies on 7 * (maxNodes + 1) bytes staying within
        // the byte cap.
        EXPECT_FALSE(c.read(Write("nodes.xml", Times("<!---->", c.bounds.maxNodes + 1)), &why));
        EXPECT_EQ(why.refusal, xmltext::Refusal::TooManyNodes);
        EXPECT_EQ(why.limit, c.bounds.maxNodes);
    }
}

// A name the model lists show, or a text of the splash and About pages, is one line the window
// lays out whole: its length has a bound of its own.
TEST_F(FileBoundsTest, AShownTextOverItsBoundIsRefused)
{
    const long long names = filebounds::Catalogue.valueChars;
    const long long texts = filebounds::TextPage.valueChars;
    // Places one string as the series name and the other as the English model name. They are
    // inserted unescaped, so they must not contain markup or quotes.
    auto catalogue = [](const std::string& series, const std::string& model) {
        return "<ModelXml><S SeriesName=\"" + series + "\"><M modelName=\"m\" modelNameEng=\"" +
               model + "\"><V version=\"1\"/></M></S></ModelXml>";
    };
    // The same for a page: one string becomes the shown text, the other the picture's file path.
    // Both fall under the text page's single length bound.
    auto page = [](const std::string& text, const std::string& path) {
        return "<Page><T><Position/><txtColor/><bakgrndColor/><Text>" + text +
               "</Text></T></Page><SplashBitmap><P><Position/><FilePath>" + path +
               "</FilePath></P></SplashBitmap>";
    };
    // Exactly at the bound, so appending one character below gives the shortest text that must be
    // refused.
    const std::string name(std::size_t(names), 'n');
    const std::string text(std::size_t(texts), 't');
    struct Case
    {
        const char* name;
        Reader read;
        std::string text;
        long long limit;  // 0: read
    } cases[] = {
        {"names at the bound", ReadCatalogue, catalogue(name, name), 0},
        {"series name", ReadCatalogue, catalogue(name + "n", "m"), names},
        {"English model name", ReadCatalogue, catalogue("s", name + "n"), names},
        {"texts at the bound", ReadPage, page(text, text), 0},
        {"text", ReadPage, page(text + "t", "a.bmp"), texts},
        {"picture path", ReadPage, page("t", text + "t"), texts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRefusal why;
        // One check covers both outcomes: a limit of 0 expects the read to succeed, any other
        // limit expects it to fail.
        EXPECT_EQ(c.read(Write("file.xml", c.text), &why), c.limit == 0);
        if (c.limit == 0)
            continue;
        // Value tells a text that is too long from too many records, though both count as bounds.
        EXPECT_EQ(why.what, FileRefusal::What::Value);
        EXPECT_TRUE(why.IsBound());
        EXPECT_EQ(FileRefusalReason(why, English),
                  QStringLiteral("A text in it is longer than %1 characters.").arg(c.limit));
    }
}

TEST_F(FileBoundsTest, EachReasonSaysWhichBoundInBothLanguages)
{
    // The number is passed in by hand, which shows that the sentence prints the limit carried by
    // the refusal rather than looking it up in a table.
    const FileRefusal versions = FileRefusal::Records(RecordKind::Versions, 16000);
    EXPECT_EQ(FileRefusalReason(versions, English).toStdString(),
              "It holds more than 16000 versions.");
    EXPECT_EQ(FileRefusalReason(versions, [](int id) { return BuiltInRefusalText(id, false); }),
              U("文件中的版本多于 16000 个。"));
    // Malformed text breaks no limit, so 0 is passed and the sentence has no number.
    EXPECT_EQ(FileRefusalReason(FileRefusal::Text(xmltext::Refusal::Malformed, 0), English)
                  .toStdString(),
              "It is not well-formed XML.");
    // A missing file, or one refused for its content, has nothing to add.
    EXPECT_TRUE(FileRefusalReason(FileRefusal(), English).isEmpty());
    EXPECT_TRUE(
        FileRefusalReason(FileRefusal::Text(xmltext::Refusal::Missing, 0), English).isEmpty());
}

// The start-up says why a file was refused also without a language module: its own texts are
// the tables' texts.
TEST_F(FileBoundsTest, TheBuiltInReasonsAreTheLanguageTablesTexts)
{
    // One module per language, so each id can be compared in both within the same pass.
    LanguageModule english;
    LanguageModule chinese;
    ASSERT_TRUE(english.Load(QStringLiteral("English")));
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese")));
    // The ids are listed by hand and have gaps, such as 9578. A text whose id is not added here is
    // not compared.
    for (int id : {9561, 9562, 9563, 9564, 9565, 9566, 9567, 9568, 9569, 9570, 9571, 9572, 9573,
                   9574, 9575, 9576, 9577, 9579, 9600}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(BuiltInRefusalText(id, true), english.String(id));
        EXPECT_EQ(BuiltInRefusalText(id, false), chinese.String(id));
        // Without this, an id that is empty in both the built-in texts and the tables would pass
        // as equal.
        EXPECT_FALSE(english.String(id).isEmpty());
    }
}
