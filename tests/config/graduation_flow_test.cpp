/*
 * Checks how sensor graduation files and automatic setting flows are read into lists of records.
 * Both formats are read in document order, and a value that is left out is taken from the last
 * entry that gave one, even across classes, groups or flows; the position of an attribute can
 * decide whether it is read at all. The two readers differ on odd content: the graduation reader
 * fails on unknown groups and missing parts but keeps the classes finished before them, while the
 * flow reader accepts unexpected element names and empties its list before loading.
 */
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"

class GraduationXmlTest : public ConfigFileTest
{
protected:
    // The order of the lists decides which group fills which: SOstraQarv, SBrennik, JaskZindel,
    // then SWend.
    bool ReadGraduation(const QString& path)
    {
        return CConfigXml::ReadGraduationXml(path, ostra, brennik, jask, wend);
    }
    // Several reads within one test share these lists, so a test that counts entries clears them
    // first. Each test gets a new fixture and starts with empty ones.
    std::vector<GraduationGroup> ostra, brennik, jask, wend;
};

TEST_F(GraduationXmlTest, ReadsGroupsClassesAndEntriesWithInheritance)
{
    const QString path = WriteGbk("GraduationXml.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<SOstraQarv>
  <C proType="RTD" proTypeCode="1" extra="x">
    <T type="Pt100" inputTypeCode="3" strDisplay="Pt100 -200@To@850@degree@" max="850"
       min="-200.5" rangeMin="10" absoluteError="0.1" relativeError="0.05" cJCError="0"
       interCoef="1e-3">
      <table><v>100</v><v>12.7</v><v>-5</v><v></v></table>
      <invTable/>
      <cjcTable><x>7</x></cjcTable>
    </T>
    <T type="Cu50" unit="@ohm@" inputTypeCode="4x">
      <table/><invTable/><cjcTable/>
    </T>
  </C>
  <C proTypeCode="9"><T type="Pt1000"><table/><invTable/><cjcTable/></T></C>
  <C other="1" proType="TC"><T><table/><invTable/><cjcTable/></T></C>
</SOstraQarv>
<SBrennik><C proType="TC" proTypeCode="2"/></SBrennik>
<JaskZindel><C proType="mA"/></JaskZindel>
<SWend><C proType="V" proTypeCode="7"/></SWend>
<SBrennik><C proType="mV" proTypeCode="3"/></SBrennik>
)");
    ASSERT_TRUE(ReadGraduation(path));
    ASSERT_EQ(ostra.size(), 3u);
    const GraduationGroup& rtd = ostra[0];
    EXPECT_EQ(rtd.proType, QString("RTD"));
    EXPECT_EQ(rtd.proTypeCode, 1);
    ASSERT_EQ(rtd.entries.size(), 2u);
    const GraduationEntry& pt = rtd.entries[0];
    EXPECT_EQ(pt.type, QString("Pt100"));
    EXPECT_EQ(pt.unit, QString(" "));  // the first entry without "unit"
    EXPECT_EQ(pt.inputTypeCode, 3);
    // Placeholders between @ signs become symbols: "@To@" turns into "～" and "@degree@" into "℃".
    EXPECT_EQ(pt.strDisplay, U("Pt100 -200～850℃"));
    EXPECT_EQ(pt.max, 850.0f);
    EXPECT_EQ(pt.min, -200.5f);
    EXPECT_EQ(pt.rangeMin, 10.0f);
    EXPECT_DOUBLE_EQ(pt.absoluteError, 0.1);
    EXPECT_DOUBLE_EQ(pt.interCoef, 1e-3);
    // Numbers are cut to whole ones, not rounded, so 12.7 gives 12, and an empty element gives 0
    // instead of being skipped.
    EXPECT_EQ(pt.table, (std::vector<int>{100, 12, -5, 0}));
    EXPECT_TRUE(pt.invTable.empty());
    // The child elements of a table are read whatever their name, here x instead of v.
    EXPECT_EQ(pt.cjcTable, (std::vector<int>{7}));

    const GraduationEntry& cu = rtd.entries[1];
    EXPECT_EQ(cu.unit, U("Ω"));
    // "4x" gives 4, from its leading digits.
    EXPECT_EQ(cu.inputTypeCode, 4);
    EXPECT_EQ(cu.strDisplay, pt.strDisplay);  // inherited
    EXPECT_EQ(cu.max, 850.0f);
    EXPECT_TRUE(cu.table.empty());  // tables never carry over

    // Only the first attribute may be proType and only the second proTypeCode.
    EXPECT_EQ(ostra[1].proType, QString("RTD"));
    // The 9 stands in the first attribute, where no code is looked for, so the code of the first
    // class stays.
    EXPECT_EQ(ostra[1].proTypeCode, 1);
    EXPECT_EQ(ostra[1].entries.size(), 1u);
    EXPECT_EQ(ostra[1].entries[0].unit, U("Ω"));  // across classes
    // Here proType is the second attribute, so "TC" is not taken.
    EXPECT_EQ(ostra[2].proType, QString("RTD"));
    EXPECT_EQ(ostra[2].entries[0].type, QString("Pt1000"));  // inherited again

    ASSERT_EQ(brennik.size(), 2u);  // two "SBrennik" elements add to one list
    EXPECT_EQ(brennik[0].proType, QString("TC"));
    EXPECT_EQ(brennik[1].proType, QString("mV"));
    EXPECT_TRUE(brennik[0].entries.empty());
    ASSERT_EQ(jask.size(), 1u);
    EXPECT_EQ(jask[0].proType, QString("mA"));
    // The 2 comes from the SBrennik class just before it in the file, so inheritance crosses from
    // one group to the next. The second SBrennik element, with code 3, comes later and has no
    // effect here.
    EXPECT_EQ(jask[0].proTypeCode, 2);  // no second attribute: inherited
    ASSERT_EQ(wend.size(), 1u);
    EXPECT_EQ(wend[0].proTypeCode, 7);
}

// The first class sets RTD and 1; each later class changes the order or names of the attributes to
// show which of them replace these values.
TEST_F(GraduationXmlTest, TheSecondAttributeGivesTheCodeWhateverTheFirstIsNamed)
{
    ASSERT_TRUE(ReadGraduation(Write("g.xml", R"(<SWend>
  <C proType="RTD" proTypeCode="1"/>
  <C name="TC" proTypeCode="5"/>
  <C proTypeCode="9"/>
  <C name="mV" proTypeCode="6" proType="x"/>
</SWend>)")));
    ASSERT_EQ(wend.size(), 4u);
    EXPECT_EQ(wend[1].proType, QString("RTD"));  // first attribute not "proType": kept
    EXPECT_EQ(wend[1].proTypeCode, 5);
    EXPECT_EQ(wend[2].proTypeCode, 5);  // the code as the only attribute is not read
    // A proType in third place is ignored, and the first attribute has another name, so RTD still
    // stands.
    EXPECT_EQ(wend[3].proType, QString("RTD"));
    EXPECT_EQ(wend[3].proTypeCode, 6);
}

TEST_F(GraduationXmlTest, FailsOnUnknownGroupsAndMissingPartsKeepingWhatCameBefore)
{
    const struct
    {
        const char* name;
        const char* xml;
        // Number of classes completed before the failure. A class with a faulty entry is not added
        // itself, so the missing table cases keep 0, while a fault after the first class keeps 1.
        std::size_t ostraKept;
    } cases[] = {
        {"unknown group", "<SOstraQarv><C proType='RTD'/></SOstraQarv><Other/>", 1},
        {"other capitals", "<SOstraQarv><C proType='RTD'/></SOstraQarv><sbrennik/>", 1},
        {"class without attribute", "<SOstraQarv><C proType='RTD'/><C/></SOstraQarv>", 1},
        {"missing table",
         "<SOstraQarv><C proType='RTD'><T><invTable/><cjcTable/></T></C></SOstraQarv>", 0},
        {"missing cjcTable",
         "<SOstraQarv><C proType='RTD'><T><table/><invTable/></T></C></SOstraQarv>", 0},
    };
    for (const auto& c : cases) {
        // Removes what the case before left behind; otherwise the counts would add up.
        ostra.clear();
        EXPECT_FALSE(ReadGraduation(Write("g.xml", c.xml))) << c.name;
        EXPECT_EQ(ostra.size(), c.ostraKept) << c.name;
    }
    // An unclosed group is not well-formed, and this file and a missing one both fail.
    ostra.clear();
    EXPECT_FALSE(ReadGraduation(Write("g.xml", "<SOstraQarv>")));
    EXPECT_FALSE(ReadGraduation(PathOf("missing.xml")));
    // Without a root element nothing is read, and that is no failure.
    EXPECT_TRUE(ReadGraduation(Write("g.xml", "<?xml version='1.0'?><!-- nothing -->")));
    EXPECT_TRUE(ostra.empty());
}

class FlowXmlTest : public ConfigFileTest
{
};

TEST_F(FlowXmlTest, ReadsFlowsAndStepsWithInheritance)
{
    const QString path = WriteGbk("AutoSetFlowXml.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<Flow name="FlowA">
  <Step><CommandStr>写入参数</CommandStr><region>Config</region><actionCommand>Download</actionCommand>
        <timeStamp>100</timeStamp><statusCode>ignored</statusCode></Step>
  <Step><CommandStr>Wait</CommandStr><region>Null</region></Step>
</Flow>
<Flow id="2" name="NotFirst"><Step><valueSend>5</valueSend></Step></Flow>
<Flow name="Empty"/>
<Flow name="FlowA"><Step><CommandStr>dup</CommandStr><CommandStr>second</CommandStr></Step></Flow>
)");
    // Starts with three blank flows, which must be gone afterwards: the file gives four, not
    // seven.
    std::vector<FlowRecord> flows(3);
    ASSERT_TRUE(CConfigXml::ReadAutoSetFlowXml(path, flows));
    ASSERT_EQ(flows.size(), 4u);
    EXPECT_EQ(flows[0].name, QString("FlowA"));
    ASSERT_EQ(flows[0].steps.size(), 2u);
    EXPECT_EQ(flows[0].steps[0].CommandStr, U("写入参数"));
    // The file does have a statusCode element in this step, but its text is not taken over.
    EXPECT_TRUE(flows[0].steps[0].statusCode.isEmpty());
    EXPECT_EQ(flows[0].steps[1].CommandStr, QString("Wait"));
    EXPECT_EQ(flows[0].steps[1].actionCommand, QString("Download"));  // inherited
    EXPECT_EQ(flows[0].steps[1].timeStamp, QString("100"));

    EXPECT_EQ(flows[1].name, QString("FlowA"));  // "name" not first: kept
    ASSERT_EQ(flows[1].steps.size(), 1u);
    EXPECT_EQ(flows[1].steps[0].CommandStr, QString("Wait"));  // across flows
    // This step gives only valueSend; its other texts come from the last step of the flow before.
    EXPECT_EQ(flows[1].steps[0].valueSend, QString("5"));

    EXPECT_EQ(flows[2].name, QString("Empty"));
    EXPECT_TRUE(flows[2].steps.empty());
    // Flows with the same name stay separate entries, and of two CommandStr elements the first one
    // counts.
    EXPECT_EQ(flows[3].steps[0].CommandStr, QString("dup"));
}

// After a failed load the caller is left with an empty list, not with the flows it held before.
TEST_F(FlowXmlTest, OnlyAnUnloadableFileFailsAndTheListIsEmptiedFirst)
{
    std::vector<FlowRecord> flows(2);
    EXPECT_FALSE(CConfigXml::ReadAutoSetFlowXml(PathOf("missing.xml"), flows));
    EXPECT_TRUE(flows.empty());
    // Filled again so that the malformed file, too, has something to empty.
    flows.resize(2);
    EXPECT_FALSE(CConfigXml::ReadAutoSetFlowXml(Write("f.xml", "<Flow name='x'><Step>"), flows));
    EXPECT_TRUE(flows.empty());
    // Children count as steps whatever their name, and a flow without attributes is kept with an
    // empty name as there is no earlier flow to inherit from.
    ASSERT_TRUE(CConfigXml::ReadAutoSetFlowXml(Write("f.xml", "<Flow><S/><S/></Flow>"), flows));
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_TRUE(flows[0].name.isEmpty());
    EXPECT_EQ(flows[0].steps.size(), 2u);
}
