/*
 * Checks the reading of text pages into TextItem and PictureItem lists, and the saving and loading
 * of parameter files as ordered key and value pairs. A text page has two top-level elements in a
 * row, the texts and then an optional SplashBitmap, and an item takes what it does not state from
 * the item before it. Both readers replace macros such as @To@ with the characters they stand for.
 * The tests write small files into the fixture's folder, read them back, and also check what the
 * lists hold after a failure.
 */
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"

class TextPageTest : public ConfigFileTest
{
};

TEST_F(TextPageTest, ReadsTextsAndPicturesWithInheritance)
{
    const QString path = WriteGbk("SplashXml.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<Texts>
  <T1>
    <Position staticTop="10" staticBottom="20" staticLeft="5" staticRight="95" offsetX="1"
              offsetY="-2" other="7"/>
    <Position staticTop="99"/>
    <txtColor txtR="255" txtG="128" txtB="0"/>
    <bakgrndColor bgR="1" bgG="2" bgB="3"/>
    <Text>范围 0@To@100@ohm@</Text>
    <TypeSize>12pt</TypeSize>
    <Typeface>微软雅黑</Typeface>
  </T1>
  <T2>
    <Position staticTop="30"/>
    <txtColor/>
    <bakgrndColor bgB="9"/>
    <Text>Second</Text>
  </T2>
</Texts>
<SplashBitmap>
  <P><Position staticLeft="50"/><FilePath>logo.png</FilePath></P>
  <P><Position staticTop="3"/></P>
</SplashBitmap>
)");
    std::vector<TextItem> texts(1);  // appended to
    std::vector<PictureItem> pictures;
    ASSERT_TRUE(CConfigXml::ReadTextPage(path, texts, pictures));
    // One placeholder plus the two texts of the file makes 3. The placeholder keeps index 0, so T1
    // lands at 1 and T2 at 2.
    ASSERT_EQ(texts.size(), 3u);
    const TextItem& first = texts[1];
    // The macros are replaced while reading: "0@To@100@ohm@" becomes "0～100Ω", and the space after
    // the Chinese word stays.
    EXPECT_EQ(first.Text, U("范围 0～100Ω"));
    // The unit is dropped from "12pt" and the number is kept.
    EXPECT_EQ(first.TypeSize, 12);
    EXPECT_EQ(first.Typeface, U("微软雅黑"));
    EXPECT_EQ(first.staticTop, 10);  // the first "Position" only
    EXPECT_EQ(first.staticRight, 95);
    EXPECT_EQ(first.offsetY, -2);
    EXPECT_EQ(first.txtG, 128);
    EXPECT_EQ(first.bgB, 3);
    const TextItem& second = texts[2];
    EXPECT_EQ(second.Text, QString("Second"));
    EXPECT_EQ(second.Typeface, U("微软雅黑"));  // inherited font
    EXPECT_EQ(second.TypeSize, 12);
    EXPECT_EQ(second.staticTop, 30);
    // Inheritance works attribute by attribute: T2's Position gives staticTop alone, so 30
    // replaces 10 while staticLeft keeps the 5 from T1.
    EXPECT_EQ(second.staticLeft, 5);
    EXPECT_EQ(second.txtR, 255);
    EXPECT_EQ(second.bgB, 9);

    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].staticLeft, 50);
    EXPECT_EQ(pictures[0].FilePath, QString("logo.png"));
    // The second picture has no FilePath, so it keeps logo.png, just as staticLeft 50 survives
    // beside its own staticTop 3.
    EXPECT_EQ(pictures[1].FilePath, QString("logo.png"));
    EXPECT_EQ(pictures[1].staticTop, 3);
    EXPECT_EQ(pictures[1].staticLeft, 50);
}

TEST_F(TextPageTest, MissingRequiredChildrenFailKeepingEarlierItems)
{
    // A complete text item at its smallest: the three children must be present, but they may be
    // empty.
    const char* item = "<T><Position/><txtColor/><bakgrndColor/></T>";
    // The two counts are the items expected in the lists after the failure. In "no background" the
    // first item is complete and the second lacks bakgrndColor, so the call returns false with 1
    // text kept.
    const struct
    {
        const char* name;
        std::string xml;
        std::size_t texts;
        std::size_t pictures;
    } cases[] = {
        {"no background", std::string("<R>") + item + "<T><Position/><txtColor/></T></R>", 1, 0},
        {"no position", std::string("<R><T><txtColor/><bakgrndColor/></T></R>"), 0, 0},
        {"bitmap inside texts", std::string("<R>") + item + "<SplashBitmap/></R>", 1, 0},
        {"picture without position",
         std::string("<R>") + item + "</R><SplashBitmap><P><Position/></P><P/></SplashBitmap>",
         1, 1},
    };
    for (const auto& c : cases) {
        std::vector<TextItem> texts;
        std::vector<PictureItem> pictures;
        EXPECT_FALSE(CConfigXml::ReadTextPage(Write("t.xml", c.xml), texts, pictures)) << c.name;
        // Items read before the bad one stay in the caller's list, so a false result does not mean
        // that the lists are empty.
        EXPECT_EQ(texts.size(), c.texts) << c.name;
        EXPECT_EQ(pictures.size(), c.pictures) << c.name;
    }
}

TEST_F(TextPageTest, PositionsAndColoursOutsideTheirMeaningFail)
{
    // Puts one pair of attributes into an otherwise valid page, so a refusal can only come from
    // the value under test.
    auto text = [](const char* position, const char* colour) {
        return std::string("<R><T><Position ") + position + "/><txtColor " + colour +
               "/><bakgrndColor/></T></R>";
    };
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"huge offset", text(R"(offsetX="4000000")", "")},
        {"huge negative edge", text(R"(staticTop="-4000000")", "")},
        {"saturated edge", text(R"(staticRight="99999999999")", "")},
        {"colour above 255", text("", R"(txtG="256")")},
        {"negative colour", text("", R"(txtB="-1")")},
        {"huge picture offset",
         std::string("<R/><SplashBitmap><P><Position offsetY=\"4000000\"/></P></SplashBitmap>")},
    };
    for (const auto& c : cases) {
        std::vector<TextItem> texts;
        std::vector<PictureItem> pictures;
        EXPECT_FALSE(CConfigXml::ReadTextPage(Write("t.xml", c.xml), texts, pictures)) << c.name;
    }
    std::vector<TextItem> texts;
    std::vector<PictureItem> pictures;
    // The counterpart to the refusals: edges of -1000 and 1000 and the top colour value 255 are
    // still accepted, so the range checks must not be drawn tighter than this.
    EXPECT_TRUE(CConfigXml::ReadTextPage(
        Write("t.xml", text(R"(staticLeft="-1000" staticRight="1000")", R"(txtR="255")")), texts,
        pictures));
}

TEST_F(TextPageTest, TextsWithoutPicturesAndBadFiles)
{
    std::vector<TextItem> texts;
    std::vector<PictureItem> pictures;
    // A second top-level element other than SplashBitmap is no error; the page simply has no
    // pictures.
    ASSERT_TRUE(CConfigXml::ReadTextPage(
        Write("t.xml", "<R><T><Position/><txtColor/><bakgrndColor/></T></R><Other/>"), texts,
        pictures));
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_TRUE(pictures.empty());
    EXPECT_FALSE(CConfigXml::ReadTextPage(PathOf("missing.xml"), texts, pictures));
    // Here the root is never closed, and that fails the whole page.
    EXPECT_FALSE(CConfigXml::ReadTextPage(Write("t.xml", "<R><T>"), texts, pictures));
}

class ParamFileTest : public ConfigFileTest
{
};

TEST_F(ParamFileTest, SavesAndOpensEveryPairInOrder)
{
    ParamFileRecord record;
    // The name contains the literal characters &#x42;. Written without escaping the ampersand, it
    // would load as the letter B.
    record.modelName = U("温度变送器 A &#x42;");
    // The keys include ones that XML does not allow as element names, such as "Slave Address" with
    // its space and "485Baud" with its leading digit, so saving must encode them and loading must
    // undo it. "Weird_x0041_" already looks like an encoded A and must still come back letter for
    // letter.
    record.params = {
        {"TemUpper", "100.000"},
        {"Unit", U("℃")},
        {"Note", "a < b & c > \"d\" 'e'"},
        {"Entity", "&#x41; &amp; &#65; &#x"},
        {"Controls", "tab\tend"},
        {"Empty", ""},
        {"Slave Address", "1"},
        {"485Baud", "9600"},
        {"OutHigh", "20.000"},
        {"OutHigh", "21.000"},  // pages of one line may share keys
        {"Weird_x0041_", "x"},
        {U("温度"), "1"},
    };
    const QString path = PathOf("params.xml");
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
    const QByteArray bytes = Read(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\" ?>"));
    // The unit has to reach the file as the encoded ℃ itself; @degree@ is understood on loading
    // but is not what saving writes.
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(ToAnsi(U("℃")))));  // not the macro
    EXPECT_TRUE(bytes.contains("<TemUpper>100.000</TemUpper>"));  // ordinary keys unchanged

    ParamFileRecord back;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, back));
    EXPECT_EQ(back.modelName, record.modelName);
    ASSERT_EQ(back.params.size(), record.params.size());
    // Compares by position, not by key, because OutHigh occurs twice and a lookup would hide a
    // lost or swapped value.
    for (std::size_t i = 0; i < record.params.size(); ++i) {
        EXPECT_EQ(back.params[i].key, record.params[i].key) << i;
        EXPECT_EQ(back.params[i].value, record.params[i].value) << i;
    }
}

TEST_F(ParamFileTest, OpensFilesAsTheyAreFound)
{
    const QString path = WriteGbk("p.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<Model Name="型号甲" Model="ignored">
  <TemUpper>100</TemUpper>
  <Range>0@To@100@degree@</Range>
  <Empty/>
  <Unknown>x</Unknown>
</Model>)");
    ParamFileRecord record;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, record));
    EXPECT_EQ(record.modelName, U("型号甲"));  // the first attribute, whatever its name
    ASSERT_EQ(record.params.size(), 4u);
    EXPECT_EQ(record.params[1].value, U("0～100℃"));
    // An empty element still makes a pair, with an empty value, so it counts among the four.
    EXPECT_TRUE(record.params[2].value.isEmpty());
    EXPECT_EQ(record.params[3].key, QString("Unknown"));
}

TEST_F(ParamFileTest, RefusesFilesThatAreNotParameterFiles)
{
    // In turn: a root in the wrong case, a root of another name, a root without the model
    // attribute, a root that is never closed, and an empty file.
    const char* files[] = {
        "<model Model='a'><X>1</X></model>",
        "<LocalEntry Model='a'/>",
        "<Model><X>1</X></Model>",
        "<Model Model='a'><X>1</X>",
        "",
    };
    for (const char* bytes : files) {
        ParamFileRecord record;
        EXPECT_FALSE(CConfigXml::LoadParamFile(Write("p.xml", bytes), record)) << bytes;
        // The unclosed file holds a complete X element before the error, yet no pair may reach the
        // record.
        EXPECT_TRUE(record.params.empty());
    }
    ParamFileRecord record;
    EXPECT_FALSE(CConfigXml::LoadParamFile(PathOf("missing.xml"), record));
}

TEST_F(ParamFileTest, EmptyListAndFailedSaves)
{
    ParamFileRecord record;
    record.modelName = "M";
    const QString path = PathOf("empty.xml");
    // A record without parameters is valid: the root and its model name are written, and they load
    // again as an empty list.
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
    ParamFileRecord back;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, back));
    EXPECT_EQ(back.modelName, QString("M"));
    EXPECT_TRUE(back.params.empty());

    // Saving does not create missing folders; the path has to exist already.
    EXPECT_FALSE(CConfigXml::SaveParamFile(PathOf("no/folder/p.xml"), record));
    EXPECT_FALSE(CConfigXml::SaveParamFile(m_dir.path(), record));  // a folder
}
