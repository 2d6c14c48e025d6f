/*
 * Writes small XML catalogues to disk, reads them back with CConfigXml::ReadModelXml and compares
 * the resulting series, models and versions with what the text implies. One large catalogue,
 * kCatalogue, feeds the structure, field conversion and copy tests, while malformed, empty and
 * oversized files are built inside the tests that need them. The expectations are positional: they
 * index the list in the order of the XML elements, with an ASSERT on the sizes ahead of the deeper
 * indexing. Some tests hand in a list that already holds entries, because the reader has to drop
 * them even when the file cannot be parsed.
 */
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"

namespace {

// Three tests depend on this text. Its irregular values are inputs in their own right: yes, Yes
// and YES, true and True, 12abc, an empty element, garbage, a repeated CaliLimitMVMax, a second
// SWend and a password above 255. Tidying one of them changes what an assertion below proves.
const char* const kCatalogue = R"(<?xml version="1.0" encoding="GB2312"?>
<Catalogue>
  <Series SeriesName="温度变送器" SeriesBitmap="series1.png">
    <Model modelName="型号甲" modelBitmap="a.png" modelNameEng="Model A" modelBitmapEng="a_en.png">
      <V version="1.0" typeDlgDevInfo="DevInfo_OstraQarv" typeDlgInput="InputInfo_OstraQarv"
         typeDlgOutput="OutputInfo_OstraQarv" typeDlgModbus="" typeDlgRelay=""
         typeDlgSetCalibrate="SetCalibrate_OstraQarv" typeDlgDebugGetPara="DebugGetPara_OstraQarv"
         typeDlgDebugCalculator="Calculator" typeDlgMonitorOutput="Monitor_OstraQarv"
         typeFeature="Feature_OstraQarv" seiralPortType="COMforRegular" autoSetFlow="FlowA"
         unknown="ignored">
        <SOstraQarv inputType="RTD" solutionMCU="C8051F350" numOfCH="1In1Out" TableGroup="G1"
                    isLoopPower="Looppower" IsHaveRelay="Yes" IsHaveModbus="yes" IsHaveOut="Yes"
                    IsVolOut="YES" Add20mAOffset="12abc" IsIOConst="true" IsQarvWispen="yes">
          <mVOffset>-3</mVOffset>
          <rtdOffset></rtdOffset>
          <mVCoef>1.25</mVCoef>
          <rtdCoef>garbage</rtdCoef>
          <constLow>4</constLow>
          <constHigh>20</constHigh>
          <CaliLimitMVMax>1.5</CaliLimitMVMax>
          <CaliLimitMVMax>9.9</CaliLimitMVMax>
          <CaliLimitMVMin>-1.5</CaliLimitMVMin>
          <CaliLimit10VMin>0.125</CaliLimit10VMin>
          <CaliRtdGain>8.9</CaliRtdGain>
          <CaliLimit5VMax>5.1</CaliLimit5VMax>
          <CaliLimit1VMin>0.95</CaliLimit1VMin>
        </SOstraQarv>
        <SWend ishavemodbus="Yes" ishaverelay="No" islooppower="yes" sensortype="RTDTC"
               inputcount="2" outputcount="1">
          <PasswordAA>170</PasswordAA>
          <Password55>300</Password55>
          <CaliLimit5VMin>4.5</CaliLimit5VMin>
        </SWend>
        <SWend sensortype="second one is ignored"/>
        <SModbusJask><Type>Vorlant</Type><NeedPopWindow>yes</NeedPopWindow></SModbusJask>
        <SPelko numofRelay="2"><CaliLimit20mAInMin>7</CaliLimit20mAInMin>
          <CaliLimitOutput20mAMin>19.5</CaliLimitOutput20mAMin></SPelko>
        <SYelvan IsYelvan="yes" IsQarvWispen="yes" IsIOConst="True">
          <PassWordAA>85</PassWordAA><PasswordAA>1</PasswordAA><CaliRtdGain>2</CaliRtdGain>
        </SYelvan>
        <SLumbo numOfCH="1In4Out"><CaliLimitInput20mAMax>20.9</CaliLimitInput20mAMax>
          <CaliLimitOutput20mAMax>20.9</CaliLimitOutput20mAMax></SLumbo>
        <SBrennik inputType="TC" CJC="OUT" IsHaveMV="Yes" numOfCH="2">
          <CaliLimitVcc3VMax>3.3</CaliLimitVcc3VMax><Password55>85</Password55></SBrennik>
        <SHesk inputType="PV" outputType="VI"><CaliLimit10VOutMin>9.5</CaliLimit10VOutMin></SHesk>
        <SRundel inputType="TC"/>
      </V>
      <V version="2.0"/>
    </Model>
    <Model modelName="型号乙" modelNameEng="Model B">
      <V version="only"><NotAFeature/></V>
    </Model>
  </Series>
  <Series SeriesName="Second"/>
  <Series SeriesBitmap="third.png"/>
</Catalogue>
)";

}  // namespace

// Adds nothing to its base; it gives these tests a suite name of their own.
class ModelXmlTest : public ConfigFileTest
{
};

TEST_F(ModelXmlTest, ReadsSeriesModelsVersionsAndInheritsOnlyAboveVersions)
{
    std::vector<SeriesRecord> list(2);  // emptied first
    ASSERT_TRUE(CConfigXml::ReadModelXml(WriteGbk("ModelXml.xml", kCatalogue), list));
    // Three Series elements give three records, although the second has no children and the third
    // has no SeriesName.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].SeriesName, U("温度变送器"));
    ASSERT_EQ(list[0].models.size(), 2u);
    EXPECT_EQ(list[0].models[0].modelName, U("型号甲"));
    EXPECT_EQ(list[0].models[0].modelNameEng, QString("Model A"));
    // The second model omits its pictures: it keeps the first model's.
    EXPECT_EQ(list[0].models[1].modelBitmapEng, QString("a_en.png"));
    EXPECT_EQ(list[0].models[1].modelNameEng, QString("Model B"));
    // A series without children has no models; an omitted attribute is inherited.
    EXPECT_TRUE(list[1].models.empty());
    EXPECT_EQ(list[1].SeriesBitmap, QString("series1.png"));
    // The third series has no name of its own and takes the one directly before it, not that of
    // the first series: inheritance passes from record to record.
    EXPECT_EQ(list[2].SeriesName, QString("Second"));
    EXPECT_EQ(list[2].SeriesBitmap, QString("third.png"));

    const auto& versions = list[0].models[0].versions;
    ASSERT_EQ(versions.size(), 2u);
    const ModelVersionRecord& v = versions[0];
    EXPECT_EQ(v.version, QString("1.0"));
    EXPECT_EQ(v.typeDlgDevInfo, QString("DevInfo_OstraQarv"));
    EXPECT_EQ(v.typeDlgDebugCalculator, QString("Calculator"));
    EXPECT_EQ(v.typeFeature, QString("Feature_OstraQarv"));
    EXPECT_EQ(v.seiralPortType, QString("COMforRegular"));
    EXPECT_EQ(v.autoSetFlow, QString("FlowA"));
    // The attribute is present but empty in the file, and it stays an empty string.
    EXPECT_TRUE(v.typeDlgModbus.isEmpty());

    // A version never inherits: the second is empty but for its name.
    const ModelVersionRecord& bare = versions[1];
    EXPECT_EQ(bare.version, QString("2.0"));
    EXPECT_TRUE(bare.typeDlgDevInfo.isEmpty());
    EXPECT_TRUE(bare.seiralPortType.isEmpty());
    EXPECT_FALSE(bare.SWend.present);
    EXPECT_FALSE(bare.SOstraQarv.present);
    EXPECT_FALSE(bare.SHesk.present);
    // A feature element that is absent leaves its numbers at zero, so present is what tells a
    // missing record from one filled with zeros.
    EXPECT_EQ(bare.SHesk.CaliLimit10VOutMin, 0.0);
    // The one child of this version is NotAFeature. An unknown element neither makes the read fail
    // nor removes the version, just as the unknown attribute above is ignored.
    EXPECT_EQ(list[0].models[1].versions.size(), 1u);
}

TEST_F(ModelXmlTest, FillsFeatureRecordsFromTheirTables)
{
    std::vector<SeriesRecord> list;
    ASSERT_TRUE(CConfigXml::ReadModelXml(WriteGbk("ModelXml.xml", kCatalogue), list));
    // ASSERT ends the test here if the catalogue came back short; the lines below index straight
    // into these vectors and would otherwise read past their end.
    ASSERT_TRUE(!list.empty() && !list[0].models.empty() && list[0].models[0].versions.size() >= 2u) << "the first model and its two versions";
    const ModelVersionRecord& v = list[0].models[0].versions[0];

    const AnalogFeatureRecord& a = v.SOstraQarv;
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.inputType, QString("RTD"));
    EXPECT_EQ(a.solutionMCU, QString("C8051F350"));
    EXPECT_EQ(a.numOfCH, QString("1In1Out"));
    EXPECT_EQ(a.TableGroup, QString("G1"));
    EXPECT_EQ(a.isLoopPower, QString("Looppower"));
    EXPECT_TRUE(a.IsHaveRelay);
    EXPECT_FALSE(a.IsHaveModbus);  // "yes" under the capital-Yes rule
    EXPECT_TRUE(a.IsHaveOut);
    EXPECT_FALSE(a.IsVolOut);  // "YES"
    // The file says 12abc: the leading digits count and the rest is dropped.
    EXPECT_EQ(a.Add20mAOffset, 12);
    // Accepted spellings differ by field. Lower-case true sets this flag and lower-case yes sets
    // IsQarvWispen, while IsHaveModbus needs Yes.
    EXPECT_TRUE(a.IsIOConst);
    EXPECT_TRUE(a.IsQarvWispen);
    EXPECT_EQ(a.mVOffset, -3);
    // An empty element reads as zero, as does the word garbage in rtdCoef below. Neither makes the
    // file fail.
    EXPECT_EQ(a.rtdOffset, 0);
    EXPECT_DOUBLE_EQ(a.mVCoef, 1.25);
    EXPECT_EQ(a.rtdCoef, 0.0);
    EXPECT_EQ(a.constLow, 4);
    EXPECT_EQ(a.constHigh, 20);
    EXPECT_DOUBLE_EQ(a.CaliLimitMVMax, 1.5);  // the first of two wins
    EXPECT_DOUBLE_EQ(a.CaliLimitMVMin, -1.5);
    EXPECT_DOUBLE_EQ(a.CaliLimit10VMin, 0.125);
    // The file holds 8.9. The fraction is cut off, not rounded, even though the field compares as
    // a floating-point number.
    EXPECT_EQ(a.CaliRtdGain, 8.0);
    EXPECT_DOUBLE_EQ(a.CaliLimit5VMax, 5.1);
    EXPECT_DOUBLE_EQ(a.CaliLimit1VMin, 0.95);
    EXPECT_EQ(a.CaliLimit1VMax, 0.0);  // absent

    const WendFeatureRecord& w = v.SWend;
    EXPECT_TRUE(w.present);
    EXPECT_TRUE(w.ishavemodbus);
    EXPECT_FALSE(w.ishaverelay);
    // The file has lower-case yes here, which does not count for this flag, while Yes sets
    // ishavemodbus.
    EXPECT_FALSE(w.islooppower);
    EXPECT_EQ(w.sensortype, QString("RTDTC"));  // the first SWend
    EXPECT_EQ(w.inputcount, 2);
    EXPECT_EQ(w.outputcount, 1);
    // The file gives passwords in decimal: 170 is 0xAA.
    EXPECT_EQ(w.PasswordAA, 0xAA);
    // The file holds 300, which does not fit a byte; the low eight bits remain, 300 - 256 = 44.
    EXPECT_EQ(w.Password55, 44);
    EXPECT_DOUBLE_EQ(w.CaliLimit5VMin, 4.5);

    EXPECT_TRUE(v.SModbusJask.present);
    EXPECT_EQ(v.SModbusJask.Type, QString("Vorlant"));
    // Lower-case yes is enough for this flag.
    EXPECT_TRUE(v.SModbusJask.NeedPopWindow);

    // The 20 mA input lower limit comes only from the key the files use.
    EXPECT_EQ(v.SPelko.numofRelay, QString("2"));
    // SPelko also contains CaliLimit20mAInMin with 7. That key does not reach this field, which
    // takes the 19.5 of CaliLimitOutput20mAMin.
    EXPECT_DOUBLE_EQ(v.SPelko.CaliLimitOutput20mAMin, 19.5);

    const YelvanFeatureRecord& y = v.SYelvan;
    EXPECT_TRUE(y.IsYelvan);
    EXPECT_FALSE(y.IsIOConst);  // "True"
    EXPECT_EQ(y.PassWordAA, 85);  // the file's spelling; "PasswordAA" is not a Yelvan key
    EXPECT_EQ(y.CaliRtdGain, 2.0);

    EXPECT_EQ(v.SLumbo.numOfCH, QString("1In4Out"));
    EXPECT_EQ(v.SLumbo.CaliLimitInput20mAMax, 20);  // an integer limit
    EXPECT_DOUBLE_EQ(v.SLumbo.CaliLimitOutput20mAMax, 20.9);

    EXPECT_EQ(v.SBrennik.inputType, QString("TC"));
    EXPECT_EQ(v.SBrennik.CJC, QString("OUT"));
    EXPECT_EQ(v.SBrennik.IsHaveMV, QString("Yes"));
    EXPECT_DOUBLE_EQ(v.SBrennik.CaliLimitVcc3VMax, 3.3);
    EXPECT_EQ(v.SBrennik.Password55, 85);

    EXPECT_EQ(v.SHesk.inputType, QString("PV"));
    EXPECT_EQ(v.SHesk.outputType, QString("VI"));
    EXPECT_DOUBLE_EQ(v.SHesk.CaliLimit10VOutMin, 9.5);

    EXPECT_TRUE(v.SRundel.present);
    EXPECT_EQ(v.SRundel.inputType, QString("TC"));
    // SRundel has one attribute and no child elements, so its limits stay zero although the record
    // is present.
    EXPECT_EQ(v.SRundel.CaliLimitMVMax, 0.0);

    // NeedPopWindow changes only its own version.
    EXPECT_FALSE(list[0].models[0].versions[1].SModbusJask.NeedPopWindow);
}

TEST_F(ModelXmlTest, ElementsWithoutAttributesFailKeepingEarlierSeries)
{
    // Each case holds one element without attributes, at a different depth; kept is the number of
    // series expected in the list after the failed read. In the version case series a is complete
    // and stays, while series b is lost as a whole because of its bare V, which leaves 1. In the
    // model case the bare M sits in the first series, which leaves 0.
    const struct
    {
        const char* name;
        const char* xml;
        std::size_t kept;
    } cases[] = {
        {"version", R"(<r><S SeriesName="a"><M modelName="m"><V version="1"/></M></S>
                       <S SeriesName="b"><M modelName="n"><V/></M></S></r>)", 1},
        {"model", R"(<r><S SeriesName="a"><M/></S></r>)", 0},
        {"series", R"(<r><S SeriesName="a"/><S/></r>)", 1},
    };
    for (const auto& c : cases) {
        std::vector<SeriesRecord> list;
        EXPECT_FALSE(CConfigXml::ReadModelXml(Write(c.name, c.xml), list)) << c.name;
        EXPECT_EQ(list.size(), c.kept) << c.name;
    }
}

TEST_F(ModelXmlTest, EmptyRootIsAnEmptyCatalogueAndBadFilesFail)
{
    // The list starts with one entry, so finding it empty afterwards shows that the reader cleared
    // it.
    std::vector<SeriesRecord> list(1);
    EXPECT_TRUE(CConfigXml::ReadModelXml(Write("empty-root.xml", "<Catalogue/>"), list));
    EXPECT_TRUE(list.empty());

    // In turn: an empty file, a root that is not closed, text without markup, and tags closed in
    // the wrong order.
    for (const char* bytes : {"", "<Catalogue>", "nonsense", "<a><b></a>"}) {
        // Put an entry back before each read; after the first round the list is empty and the
        // check below would prove nothing.
        list.resize(1);
        EXPECT_FALSE(CConfigXml::ReadModelXml(Write("bad.xml", bytes), list)) << bytes;
        EXPECT_TRUE(list.empty());
    }
    EXPECT_FALSE(CConfigXml::ReadModelXml(PathOf("missing.xml"), list));
}

TEST_F(ModelXmlTest, VersionRecordsCopyWhole)
{
    std::vector<SeriesRecord> list;
    ASSERT_TRUE(CConfigXml::ReadModelXml(WriteGbk("ModelXml.xml", kCatalogue), list));
    ASSERT_TRUE(!list.empty() && !list[0].models.empty() && !list[0].models[0].versions.empty()) << "the first model and its version";
    ModelVersionRecord current = list[0].models[0].versions[0];
    // Works on a copy of the list's record, so the edits below must not reach the list.
    current.selectedSensor[2].strDisplay = "Pt100";
    current.selectedSensor[2].table = {1, 2, 3};
    ModelVersionRecord copy = current;
    EXPECT_EQ(copy.selectedSensor[2].table, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy.SWend.PasswordAA, 0xAA);
    // The record in the list still has the single space it had after reading, not Pt100.
    EXPECT_EQ(list[0].models[0].versions[0].selectedSensor[2].strDisplay, QString(" "));
}

TEST_F(ModelXmlTest, TheCatalogueHasANodeBoundOfItsOwn)
{
    // The declaration and the root are two nodes; one series with one model and one version
    // (two nodes each, with their attribute) comes last. Empty comments make up the rest.
    auto catalogue = [this](const char* name, long long nodes) {
        std::string comments;
        // Counting starts at 8, the fixed nodes: two for the declaration and root, and two each
        // for series, model and version. The loop adds nodes - 8 comments, so the file has exactly
        // the requested number.
        for (long long i = 8; i < nodes; ++i)
            comments += "<!---->";
        return Write(name, "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ModelXml>" +
                               comments +
                               "<S SeriesName=\"a\"><M modelName=\"m\"><V version=\"1\"/>"
                               "</M></S></ModelXml>\n");
    };
    std::vector<SeriesRecord> list;
    // A file with exactly maxNodes nodes is still accepted; the limit is inclusive. Because the
    // series stands behind the comments, finding its version shows that the file was read to the
    // end.
    ASSERT_TRUE(CConfigXml::ReadModelXml(catalogue("under.xml", filebounds::Catalogue.maxNodes),
                                         list));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(!list[0].models.empty() && !list[0].models[0].versions.empty()) << "the model and its version";
    EXPECT_EQ(list[0].models[0].versions[0].version, "1");

    // One comment more than the accepted file. It is built before the capture starts, so that the
    // capture spans the read alone.
    const QString over = catalogue("over.xml", filebounds::Catalogue.maxNodes + 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CConfigXml::ReadModelXml(over, list));
    // Fetching the text also ends the capture, so it has to happen before the assertions below
    // report anything.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(list.empty());
    // The message must name the file and the limit, so that whoever reads the log can tell which
    // bound was hit.
    EXPECT_NE(err.find(over.toStdString() + " not read: more than " +
                       std::to_string(filebounds::Catalogue.maxNodes) + " XML nodes"),
              std::string::npos)
        << err;
}
