// The Wend configuration pages against the simulated Wend device: what an upload shows, what a
// download writes (asserted in the device's working and stored images and its write log), the
// checks with their messages, the commit of both output pages in every release, the second
// relay page that sends nothing, and a parameter file carried to a second device.
#include "support/TestTexts.h"
#include "lines/common/RegisterPagesFixture.h"

#include "config/ParamFileRecord.h"
#include "devsim/WendDevice.h"
#include "lines/wend/ConfigWendDevInfoDlg.h"
#include "lines/wend/ConfigWendInputInfoDlg.h"
#include "lines/wend/ConfigWendModbusInfoDlg.h"
#include "lines/wend/ConfigWendOutputInfoDlg.h"
#include "lines/wend/ConfigWendRelayDlg.h"
#include "platform/LanguageModule.h"
#include "tabs/ConfigDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>

using devsim::RegisterAccess;
using devsim::WendDevice;
namespace wendReg = devsim::wend;

namespace {

// Built from the code point U+2109, so the text compared with the pages' unit lists does not
// depend on how this source file is encoded.
const QString kFahrenheit = QString(QChar(0x2109));

// Parses the sensor catalogue when the function's static list is empty and hands out that list
// afterwards. A test process therefore reads the XML once, however many tests run, as long as the
// first parse yields entries.
void LoadWendSensors()
{
    static std::vector<GraduationGroup> wend;
    if (wend.empty()) {
        const QString folder = TempInstallation::SourceDir() + QStringLiteral("/data/ConfigFile/ConfigXML/");
        // The reader fills all its lists in one call. Only the last one matters to these pages, so
        // the other three are locals and are dropped on return.
        std::vector<GraduationGroup> ostra, brennik, zindel;
        CConfigXml::ReadGraduationXml(folder + QStringLiteral("GraduationXml.xml"), ostra, brennik, zindel, wend);
    }
    // The global gets a copy on each call, so a test that changes g_GradWend cannot spoil the list
    // the next test starts from.
    g_GradWend = wend;
}

// The pages of a Wend model in the tab's order.
struct WendPageSet
{
    // Every page is a member and is constructed for any model, while Shown() decides which of them
    // take part. A test may reach a page the model does not show, but BuildAll will not have built
    // it.
    ConfigWendDevInfoDlg info;
    ConfigWendModbusInfoDlg modbus;
    ConfigWendInputInfoDlg input;
    ConfigWendInputInfoDlg2 input2;
    ConfigWendRelayDlg relay;
    ConfigWendRelayDlg2 relay2;
    ConfigWendOutputInfoDlg output;
    ConfigWendOutputInfoDlg2 output2;
    // The pages a model shows.
    std::vector<CMyDlgVP*> Shown()
    {
        // Both records alias the global selection, so the result follows the model opened last.
        // Call Open() before Shown(), and do not expect a page set to remember the model it was
        // made for.
        const WendFeatureRecord& f = g_Selection.version.SWend;
        const ModelVersionRecord& v = g_Selection.version;
        std::vector<CMyDlgVP*> pages{&info};
        if (v.typeDlgModbus == QLatin1String("Wend_Modbus"))
            pages.push_back(&modbus);
        pages.push_back(&input);
        if (f.inputcount == 2)
            pages.push_back(&input2);
        // The second relay page hangs on the number of inputs, not on a relay count, and only
        // inside this branch: a model with two inputs but another relay type gets neither relay
        // page.
        if (v.typeDlgRelay == QLatin1String("Wend_Relay")) {
            pages.push_back(&relay);
            if (f.inputcount == 2)
                pages.push_back(&relay2);
        }
        // The output pages stay last because writing them commits. What the earlier pages sent is
        // then already in the working memory when the device stores it.
        pages.push_back(&output);
        if (f.outputcount == 2)
            pages.push_back(&output2);
        return pages;
    }
};

class WendPages : public RegisterPagesTest
{
protected:
    void SetUp() override
    {
        RegisterPagesTest::SetUp();
        LoadWendSensors();
        // With an empty catalogue Entry() would return its blank entry for every code, and
        // comparisons of two blank names would pass. Stopping here keeps the tests from succeeding
        // on nothing.
        ASSERT_FALSE(g_GradWend.empty());
    }
    // Sets the release and the model before the device starts, since pages built afterwards take
    // their rows, lists and commit behaviour from those globals. Model names keep their trailing
    // space. The default release is Factory, which decides how many questions a download asks.
    SimulatedDevice<WendDevice>& Open(const char* model = "Wend-U ", const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        return Start<WendDevice>();
    }
    // Finds the first entry with this code across all groups. The reference points into
    // g_GradWend, so it holds only until that list is assigned again. A code the catalogue lacks
    // gives one shared blank entry, not a failure.
    static const GraduationEntry& Entry(int code)
    {
        for (const GraduationGroup& g : g_GradWend)
            for (const GraduationEntry& e : g.entries)
                if (e.inputTypeCode == code)
                    return e;
        static GraduationEntry none;
        return none;
    }
    // Builds, and unless told otherwise reads, each shown page before going on to the next. Input
    // 2 is thus read after input 1 and leaves its sensor in the shared slot. ASSERT_TRUE returns
    // from this helper only: the test is marked failed, but the caller continues with the
    // remaining pages unbuilt.
    void BuildAll(WendPageSet& pages, bool read = true)
    {
        for (CMyDlgVP* page : pages.Shown()) {
            Build(*page);
            if (read) {
                ASSERT_TRUE(page->ReadAll()) << Log();
            }
        }
    }
    // Checks and writes one page at a time, so when a later page refuses, the pages before it have
    // already been sent. It returns a bool instead of asserting, which lets the caller attach the
    // last box and the log to the failure.
    static bool Download(WendPageSet& pages)
    {
        for (CMyDlgVP* page : pages.Shown())
            if (!page->ValidateAll() || !page->WriteAll())
                return false;
        return true;
    }
};

// ---- Device information ----

TEST_F(WendPages, DeviceTypeAndFirmwareAreOnlyRead)
{
    // The codes have a gap at 6, and the text numbers do not follow them in order: code 2 gives
    // text 3163 and code 3 gives 3162. The mapping therefore has to be a table, not an offset.
    const std::pair<std::uint8_t, int> types[] = {{0, 3159}, {1, 3160}, {2, 3163}, {3, 3162},
                                                  {4, 3167}, {5, 3168}, {7, 3164}};
    auto& device = Open("Wend-R ");
    ConfigWendDevInfoDlg page;
    Build(page);
    EXPECT_EQ(Keys(page), (std::vector<QString>{"DevType", "DevHardVer"}));
    for (const auto& [code, text] : types) {
        // The device type is read from the same register that input 1 writes as the high half of
        // its sensor code.
        device.Memory().SetU8(wendReg::SensorHigh1, code);
        ASSERT_TRUE(page.ReadAll());
        EXPECT_EQ(Shown(page.m_DevType), Text(text)) << int(code);
    }
    // The raw number counts hundredths. 105 shows as 1.05, 5 keeps its leading zero as 0.05, and
    // 65535 gives 655.35, which would be negative if the register were taken as signed.
    for (const auto& [raw, shown] : {std::pair<std::uint16_t, const char*>{105, "1.05"}, {5, "0.05"}, {65535, "655.35"}}) {
        device.Memory().SetU16(wendReg::HardVersion, raw);
        ASSERT_TRUE(page.ReadAll());
        EXPECT_EQ(Shown(page.m_DevHardVer), shown);
    }
    // Drops the reads made above, so the empty access list below proves that checking and writing
    // this page cause no traffic at all, neither writes nor reads.
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
    EXPECT_TRUE(device.Accesses().empty());
    // The rows are marked as written although nothing was sent. The second relay page behaves the
    // other way and leaves its marks hidden.
    EXPECT_FALSE(page.m_DevType.m_pWrittenMark->isHidden());
    // With the rows unticked even ReadAll stays off the device. The log was not reset in between,
    // so the last check still covers the earlier calls too.
    page.SelectAll(false);
    ASSERT_TRUE(page.ReadAll() && page.WriteAll());
    EXPECT_TRUE(device.Accesses().empty());
}

// ---- Modbus ----

TEST_F(WendPages, ModbusCodesListsAndSlaveAddress)
{
    auto& device = Open("Wend-A ");
    // The parity codes run 0 for Even, 1 for Odd and 2 for None. This test sees all three: Odd by
    // reading, None and Even by writing.
    device.Memory().SetU16(wendReg::CheckBit, 1);
    device.Memory().SetU16(wendReg::SlaveAddress, 17);
    ConfigWendModbusInfoDlg page;
    Build(page);
    EXPECT_EQ(Keys(page), (std::vector<QString>{"BaudRate", "CheckBit", "DataBit", "StopBit", "Slave Address"}));
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_BaudRate), "9600");
    EXPECT_EQ(Shown(page.m_CheckBit), "Odd");
    EXPECT_EQ(Shown(page.m_DataBit), "8");
    EXPECT_EQ(Shown(page.m_StopBit), "1");
    EXPECT_EQ(Shown(page.m_SlaveAddress), "17");

    Choose(page.m_BaudRate, "115200");
    Choose(page.m_CheckBit, "None");
    Choose(page.m_StopBit, "2");
    Type(page.m_SlaveAddress, "255");
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll()) << Log();
    // DataBit is on the list although nobody changed it: a download sends each ticked row, not
    // just the edited ones.
    EXPECT_TRUE(WrittenAre(std::vector<unsigned>{wendReg::BaudRate, wendReg::CheckBit, wendReg::DataBit, wendReg::StopBit,
                                                       wendReg::SlaveAddress})) << Log();
    EXPECT_EQ(device.Memory().I32(wendReg::BaudRate), 115200);
    EXPECT_EQ(device.Memory().U16(wendReg::CheckBit), 2);
    EXPECT_EQ(device.Memory().U16(wendReg::StopBit), 2);
    EXPECT_EQ(device.Memory().U16(wendReg::SlaveAddress), 255);
    Choose(page.m_CheckBit, "Even");
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
    EXPECT_EQ(device.Memory().U16(wendReg::CheckBit), 0);

    // The address is checked as typed, before the 16-bit cut.
    for (const char* bad : {"0", "256", "65537"}) {
        // 65537 is the telling value. Cut to 16 bits it becomes 1, which lies inside 1~255, so
        // only a check on the typed number can refuse it.
        boxes.Clear();
        Type(page.m_SlaveAddress, QString::fromLatin1(bad));
        EXPECT_FALSE(page.ValidateAll()) << bad;
        EXPECT_EQ(LastBox(), std::make_pair(Text(3255) + "1~255", QStringLiteral("error")));
    }
    // Text that is not a number gets its own message, separate from the range message above.
    Type(page.m_SlaveAddress, "x1");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3182));

    // Values the device holds outside the lists: "Unknown", refused, nothing written.
    device.Memory().SetI32(wendReg::BaudRate, 1200);
    device.Memory().SetU16(wendReg::CheckBit, 3);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_CheckBit.m_Value, kUnknownValue);
    EXPECT_EQ(Shown(page.m_BaudRate), kUnknownValue);
    ResetLog();
    // A valid address is typed so that the refusal can only come from the two lists holding
    // "Unknown".
    Type(page.m_SlaveAddress, "5");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
    EXPECT_TRUE(device.Writes().empty());
}

// ---- Inputs ----

TEST_F(WendPages, SensorUnitAndRowsOfEachSensorType)
{
    struct Case
    {
        const char* model;
        // The switch row appears on the Wend-T and Wend-U pages only, and Wend-O has ResisOffset
        // where the others have TemOffset. The order counts, because the whole list is compared.
        QStringList keys;
        QStringList units;
        // Entries in the sensor list, which come from the catalogue file: a sensor added there for
        // one of these models changes the number here. Wend-U's 12 equals the 4 of Wend-R plus the
        // 8 of Wend-T.
        int sensors;
    };
    const Case cases[] = {
        {"Wend-R ", {"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower"}, {kCelsius, kFahrenheit, "R", "K"}, 4},
        {"Wend-T ", {"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower", "SwitchCJC"},
         {kCelsius, kFahrenheit, "R", "K"}, 8},
        {"Wend-O ", {"Graduation", "pvUnit", "ResisOffset", "TemUpper", "TemLower"}, {kOhm}, 2},
        {"Wend-A ", {"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower"}, {"mA"}, 2},
        {"Wend-V ", {"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower"}, {"V"}, 3},
        {"Wend-M ", {"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower"}, {"mV"}, 2},
        {"Wend-U ", {"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower", "SwitchCJC"},
         {kCelsius, kFahrenheit, "R", "K"}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The model is opened anew before each page is built, because Build lays out the rows and
        // fills the lists for the selected model.
        Open(c.model);
        ConfigWendInputInfoDlg page;
        Build(page);
        QStringList keys;
        for (const QString& k : Keys(page))
            keys << k;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(ComboTexts(page.m_PvUnit), c.units);
        EXPECT_EQ(ComboTexts(page.m_Graduation).size(), c.sensors);
    }
    // The second page: every unit, no resistance offset, the switch in the group but out of sight.
    Open("Wend-U ");
    ConfigWendInputInfoDlg2 second;
    Build(second);
    EXPECT_EQ(Keys(second), (std::vector<QString>{"Graduation", "pvUnit", "TemOffset", "TemUpper", "TemLower",
                                                  "SwitchCJC"}));
    EXPECT_EQ(ComboTexts(second.m_PvUnit).size(), 11);
    // Hidden but still ticked means the switch stays part of the checks and the download. The user
    // cannot see it, yet its value is validated and written like any visible row.
    EXPECT_TRUE(second.m_SwitchCJC.m_pCombo->isHidden());
    EXPECT_TRUE(second.m_SwitchCJC.IsChecked());
    EXPECT_EQ(second.m_Group.m_NameEn, "Input2");
}

// The sensor a read shows is the one the checks and the relay pages use, after a choice too; a
// code of no listed sensor leaves none.
TEST_F(WendPages, AReadSetsTheSensorItShows)
{
    auto& device = Open("Wend-A ");
    device.Memory().SetU8(wendReg::SensorHigh1, 0);
    device.Memory().SetU8(wendReg::SensorLow1, 64);  // 4~20mA
    WendPageSet pages;
    BuildAll(pages);
    ASSERT_EQ(WendSensorSlot().strDisplay, Entry(64).strDisplay);
    for (int code : {64, 1}) {
        SCOPED_TRACE(code);
        // Moves the slot to another sensor first. Without this step the slot would already hold
        // code 64 from the read in BuildAll, and a read that forgot to update it would go
        // unnoticed.
        Choose(pages.input.m_Graduation, Entry(65).strDisplay);
        ASSERT_EQ(WendSensorSlot().strDisplay, Entry(65).strDisplay);
        device.Memory().SetU8(wendReg::SensorLow1, static_cast<std::uint8_t>(code));
        ASSERT_TRUE(pages.input.ReadAll()) << Log();
        // Code 1 does exist in the catalogue, but not in this model's list. The expected name is
        // therefore that of a blank entry and not Entry(1), which would name a sensor the page
        // cannot offer.
        const QString named = code == 1 ? GraduationEntry{}.strDisplay : Entry(code).strDisplay;
        EXPECT_EQ(pages.input.m_Graduation.m_Value, code == 1 ? kUnknownValue : named);
        EXPECT_EQ(WendSensorSlot().strDisplay, named);
        EXPECT_EQ(pages.input.m_Sensor.strDisplay, named);
    }
}

// Gives the two inputs different sensors, units and limits, so that a page using the other
// channel's registers shows or writes a visibly wrong value. First the read, then a change on both
// pages and one download of each.
TEST_F(WendPages, BothInputsOnTheirOwnRegisters)
{
    auto& device = Open("Wend-U ");
    device.Memory().SetU8(wendReg::SensorLow1, 16);   // K
    device.Memory().SetU8(wendReg::PvUnit1, 33);      // ℉
    device.Memory().SetU8(wendReg::SwitchCJC1, 1);
    device.Memory().SetFloat(wendReg::TemUpper1, 500);
    device.Memory().SetU8(wendReg::SensorLow2, 2);    // Pt1000
    device.Memory().SetU8(wendReg::PvUnit2, 161);     // Ω
    // 200.125 is exact in a float, so its three decimals appear without any rounding. The offset
    // next to it shows two decimals, which tells the two formats of this page apart.
    device.Memory().SetFloat(wendReg::TemUpper2, 200.125f);
    device.Memory().SetFloat(wendReg::TemOffset2, -1.5f);
    ConfigWendInputInfoDlg first;
    ConfigWendInputInfoDlg2 second;
    Build(first);
    Build(second);
    ASSERT_TRUE(first.ReadAll() && second.ReadAll()) << Log();
    EXPECT_EQ(Shown(first.m_Graduation), Entry(16).strDisplay);
    EXPECT_EQ(Shown(first.m_PvUnit), kFahrenheit);
    EXPECT_EQ(first.m_TemUpper.UnitText(), kFahrenheit);
    EXPECT_EQ(Shown(first.m_SwitchCJC), Text(3059));
    EXPECT_EQ(Shown(first.m_TemUpper), "500.00");
    EXPECT_EQ(Shown(second.m_Graduation), Entry(2).strDisplay);
    EXPECT_EQ(Shown(second.m_PvUnit), kOhm);
    EXPECT_EQ(Shown(second.m_TemUpper), "200.125");
    EXPECT_EQ(Shown(second.m_TemOffset), "-1.50");
    EXPECT_EQ(Shown(second.m_SwitchCJC), Text(3058));
    // The last read wins the slot; each page keeps its own sensor.
    EXPECT_EQ(g_Selection.version.selectedSensor[4].inputTypeCode, 2);
    EXPECT_EQ(first.m_Sensor.inputTypeCode, 16);

    Choose(first.m_Graduation, Entry(17).strDisplay);  // J
    // Input 2 was read last and owned the slot. A choice on the first page takes it back, so the
    // slot follows the latest action and not a fixed channel.
    EXPECT_EQ(g_Selection.version.selectedSensor[4].inputTypeCode, 17);
    Choose(first.m_PvUnit, "K");
    EXPECT_EQ(first.m_TemOffset.UnitText(), "K");
    Type(first.m_TemUpper, "800");
    // The limits count in the unit just chosen: 300 and 800 K are about 27 and 527 ℃.
    Type(first.m_TemLower, "300");
    Choose(second.m_Graduation, Entry(4).strDisplay);  // Cu100
    Choose(second.m_SwitchCJC, Text(3059));
    Type(second.m_TemUpper, "100");
    ResetLog();
    ASSERT_TRUE(first.ValidateAll() && first.WriteAll() && second.ValidateAll() && second.WriteAll())
        << LastBox().first.toStdString() << Log();
    // Seven registers for each input. A single sensor choice takes two of them, the high and the
    // low half of its code.
    EXPECT_TRUE(WrittenAre(std::vector<unsigned>{wendReg::SensorHigh1, wendReg::SensorLow1, wendReg::PvUnit1, wendReg::TemOffset1, wendReg::TemUpper1,
                                     wendReg::TemLower1, wendReg::SwitchCJC1, wendReg::SensorHigh2, wendReg::SensorLow2, wendReg::PvUnit2,
                                     wendReg::TemOffset2, wendReg::TemUpper2, wendReg::TemLower2, wendReg::SwitchCJC2})) << Log();
    EXPECT_EQ(device.Memory().U8(wendReg::SensorLow1), 17);
    // Units travel as codes: 33 was shown as ℉ above, K is written as 35 and Ω as 161.
    EXPECT_EQ(device.Memory().U8(wendReg::PvUnit1), 35);
    EXPECT_FLOAT_EQ(device.Memory().Float(wendReg::TemUpper1), 800.0f);
    EXPECT_EQ(device.Memory().U8(wendReg::SwitchCJC1), 1);
    EXPECT_EQ(device.Memory().U8(wendReg::SensorLow2), 4);
    EXPECT_EQ(device.Memory().U8(wendReg::PvUnit2), 161);
    EXPECT_EQ(device.Memory().U8(wendReg::SwitchCJC2), 1);
    EXPECT_EQ(device.Commits(), 0);  // the output pages commit
}

// Walks the range, order and span checks of the first page through several units. The sensor's
// limits are kept in ℃ and converted, while the messages quote them in the unit on the page.
TEST_F(WendPages, FirstInputRangeInTheChosenUnit)
{
    Open("Wend-R ");
    ConfigWendInputInfoDlg page;
    Build(page);
    Choose(page.m_Graduation, Entry(1).strDisplay);  // Pt100 -200 ~ 850, span 10
    // This offset stays in place through the whole table, so each row that must pass also shows
    // that 20 is accepted in its unit.
    Type(page.m_TemOffset, "20");
    struct Case
    {
        QString unit;
        const char* upper;
        const char* lower;
        // Empty where the check must pass, so one field gives both the expected result and the
        // expected box.
        QString message;
    };
    // The limits -200 and 850 ℃ become -200 × 1.8 + 32 = -328 and 850 × 1.8 + 32 = 1562 in ℉, and
    // 73.15 and 1123.15 in K. The span of 10 is a difference and scales without the 32: 18 ℉, so
    // 117 to 100 with its 17 is too narrow. Limits in the wrong order are reported before the
    // span.
    const QString range = Text(3301) + Text(3422) + "Pt100(";
    const Case cases[] = {
        {kCelsius, "850", "-200", {}},
        {kFahrenheit, "1562", "-328", {}},
        {kFahrenheit, "1562.1", "0", range + "-328.000~1562.000)" + kFahrenheit},
        {"K", "1123.15", "73.15", {}},
        {"K", "1123.15", "73.1", range + "73.150~1123.150)K"},
        {"R", "1000", "600", {}},
        {kCelsius, "100", "200", Text(3553)},
        {kCelsius, "110", "100", {}},  // span exactly 10
        {kCelsius, "109.99", "100", Entry(1).strDisplay + Text(3254) + "10.00" + kCelsius},
        {kFahrenheit, "117", "100", Entry(1).strDisplay + Text(3254) + "18.00" + kFahrenheit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString() + " " + c.upper + " " + c.lower);
        boxes.Clear();
        Choose(page.m_PvUnit, c.unit);
        Type(page.m_TemUpper, QString::fromLatin1(c.upper));
        Type(page.m_TemLower, QString::fromLatin1(c.lower));
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
        }
    }
    // Offsets: 20 passes here (-20 ~ +20), 20.01 does not.
    Choose(page.m_PvUnit, kCelsius);
    Type(page.m_TemUpper, "100");
    Type(page.m_TemLower, "0");
    Type(page.m_TemOffset, "20.01");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3403) + "-20~+20" + kCelsius, QStringLiteral("error")));
    Type(page.m_TemOffset, "0");

    // Sensor or unit unticked: every download and save is refused.
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&page.m_PvUnit),
                                    static_cast<CConfigObjProcess*>(&page.m_Graduation)}) {
        // Ticks everything again, so the row unticked in the previous round does not add to this
        // one and each round tests a single missing tick.
        page.SelectAll(true);
        item->m_pSelectBox->setChecked(false);
        EXPECT_FALSE(page.ValidateAll());
        EXPECT_EQ(LastBox(), std::make_pair(Text(3554), QStringLiteral("error")));
    }
    EXPECT_TRUE(m_Device->Writes().empty());
}

// Covers device values this model does not list, first a unit and then a sensor code, with the
// one-sided offset range of the resistance input between them.
TEST_F(WendPages, UnitsSensorsAndOffsetsOutsideTheLists)
{
    auto& device = Open("Wend-O ");
    device.Memory().SetU8(wendReg::SensorLow1, 32);  // 0 ~ 400 Ω
    device.Memory().SetU8(wendReg::PvUnit1, 36);
    ConfigWendInputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_PvUnit.m_Value, kUnknownValue);
    // The unit read was not recognised, yet the offset row still carries Ω.
    EXPECT_EQ(page.m_ResisOffset.UnitText(), kOhm);
    Choose(page.m_PvUnit, kOhm);
    Type(page.m_TemUpper, "400");
    Type(page.m_TemLower, "0");
    // Unlike the temperature offset this one has no negative side: 0~+20, so even -0.01 is
    // refused.
    for (const auto& [offset, ok] : {std::pair{"20", true}, {"-0.01", false}, {"20.5", false}}) {
        boxes.Clear();
        Type(page.m_ResisOffset, QString::fromLatin1(offset));
        EXPECT_EQ(page.ValidateAll(), ok) << offset;
        if (!ok) {
            EXPECT_EQ(LastBox(), std::make_pair(Text(3418) + "0~+20" + kOhm, QStringLiteral("error")));
        }
    }
    Type(page.m_ResisOffset, "1.5");
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
    EXPECT_EQ(device.Memory().U8(wendReg::PvUnit1), 161);
    EXPECT_FLOAT_EQ(device.Memory().Float(wendReg::ResisOffset1), 1.5f);
    // On this model the offset goes to ResisOffset1. The temperature offset's register must stay
    // untouched, not be filled with a zero.
    EXPECT_FALSE(device.WrittenAddresses().count(wendReg::TemOffset1));

    // A sensor code the catalogue does not list: "Unknown", no sensor written.
    device.Memory().SetU8(wendReg::SensorHigh1, 1);
    device.Memory().SetU8(wendReg::SensorLow1, 5);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_Graduation.m_Value, kUnknownValue);
    ResetLog();
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
    EXPECT_TRUE(device.Writes().empty());
}

// Shows that each input page checks against the sensor it holds itself, and then goes through the
// second page's own limits and messages, which differ from those of the first.
TEST_F(WendPages, SecondInputChecksItsOwnSensorWithWholeNumbers)
{
    auto& device = Open("Wend-U ");
    device.Memory().SetU8(wendReg::SensorLow1, 16);  // K on input 1: -200 ~ 1372
    device.Memory().SetU8(wendReg::SensorLow2, 3);   // Cu50 on input 2: -50 ~ 150, span 10
    ConfigWendInputInfoDlg first;
    ConfigWendInputInfoDlg2 second;
    Build(first);
    Build(second);
    ASSERT_TRUE(first.ReadAll() && second.ReadAll());
    // Input 1 still checks against K although the slot now holds Cu50.
    Choose(first.m_PvUnit, kCelsius);
    Type(first.m_TemUpper, "1000");
    Type(first.m_TemLower, "0");
    Type(first.m_TemOffset, "0");
    EXPECT_TRUE(first.ValidateAll()) << LastBox().first.toStdString();

    Type(second.m_TemOffset, "0");
    Choose(second.m_PvUnit, kCelsius);
    struct Case
    {
        const char* upper;
        const char* lower;
        const char* offset;
        QString message;
    };
    const QString cu50 = Entry(3).strDisplay;
    // 150.5, -50.5 and 10.5 lie half a unit past a limit and are still refused. 100.9 over 100.1
    // is in the right order but 0.8 apart, so the span of 10 fails. 110.9 over 100.1 is 10.8 apart
    // and passes. 99.9 below 100 gets the order message instead of the span message.
    const Case cases[] = {
        {"150", "-50", "10", {}},
        {"150.5", "0", "0", Text(3606) + Text(3422) + cu50},
        {"100", "-50.5", "0", Text(3607) + Text(3422) + cu50},
        {"100", "0", "10.5", Text(3403) + "-10~+10" + kCelsius},
        {"100.9", "100.1", "0", cu50 + Text(3420) + "10.000" + kCelsius},
        {"99.9", "100", "0", Text(3553)},
        {"110.9", "100.1", "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + " " + c.lower + " " + c.offset);
        boxes.Clear();
        Type(second.m_TemUpper, QString::fromLatin1(c.upper));
        Type(second.m_TemLower, QString::fromLatin1(c.lower));
        Type(second.m_TemOffset, QString::fromLatin1(c.offset));
        EXPECT_EQ(second.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
        }
    }
    // Without an upload the hidden switch has no value: the download stops there.
    ConfigWendInputInfoDlg2 fresh;
    Build(fresh);
    // Each visible row gets a valid value, so the refusal below can only come from the hidden
    // switch.
    Choose(fresh.m_Graduation, Entry(3).strDisplay);
    Choose(fresh.m_PvUnit, kCelsius);
    Type(fresh.m_TemOffset, "0");
    Type(fresh.m_TemUpper, "100");
    Type(fresh.m_TemLower, "0");
    boxes.Clear();
    EXPECT_FALSE(fresh.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
}

// ---- Relays ----

TEST_F(WendPages, RelayPageReadsWritesAndChecks)
{
    auto& device = Open("Wend-U ");
    device.Memory().SetFloat(wendReg::AlarmHigh, 850);
    device.Memory().SetU8(wendReg::Relay1AlarmState, 9);
    // A code outside the list, which must read as "Unknown". A valid entry is chosen before the
    // limit cases, since otherwise this row alone would fail every check that follows.
    device.Memory().SetU8(wendReg::Relay2AlarmState, 5);
    device.Memory().SetU8(wendReg::Relay2WorkState, 1);
    // The register counts milliseconds and the page shows seconds: 2500 is read as 3, and 30 typed
    // below is written as 30000.
    device.Memory().SetI32(wendReg::Relay1Time, 2500);
    ConfigWendInputInfoDlg input;
    ConfigWendRelayDlg page;
    Build(input);
    Build(page);
    EXPECT_EQ(page.m_Group.m_NameEn, "RelayAlarm1");
    EXPECT_EQ(Keys(page), (std::vector<QString>{"AlarmHigh", "AlarmLow", "DeadHigh", "DeadLow", "Relay1AlarmState",
                                                "Relay2AlarmState", "Relay1WorkState", "Relay2WorkState",
                                                "Relay1Time"}));
    // The input page is read first because that read puts the sensor in the slot from which the
    // relay limits are taken.
    ASSERT_TRUE(input.ReadAll() && page.ReadAll());
    EXPECT_EQ(Shown(page.m_AlarmHigh), "850.000");
    EXPECT_EQ(Shown(page.m_Relay1AlarmState), QString::fromUtf8("高报带锁存"));
    EXPECT_EQ(page.m_Relay2AlarmState.m_Value, kUnknownValue);
    EXPECT_EQ(Shown(page.m_Relay2WorkState), QString::fromUtf8("常闭（报警时断开）"));
    EXPECT_EQ(Shown(page.m_Relay1Time), "3");  // 2.5 s to the nearest second

    // Limits from the sensor in slot 4 (Pt100 -200 ~ 850), dead bands 0 ~ 100, delay 0 ~ 1000 s.
    Choose(page.m_Relay2AlarmState, QString::fromUtf8("高低报无锁存"));
    struct Case
    {
        CConfigObjProcess* item;
        const char* text;
        QString message;
    };
    const QString range = "-200.000~850.000" + kCelsius;
    const Case cases[] = {
        {&page.m_AlarmHigh, "850", {}},
        {&page.m_AlarmHigh, "850.5", Text(3412) + range},
        {&page.m_AlarmLow, "-200.5", Text(3413) + range},
        {&page.m_DeadHigh, "100.5", Text(3576) + "0~100" + kCelsius},
        {&page.m_DeadLow, "-1", Text(3577) + "0~100" + kCelsius},
        {&page.m_Relay1Time, "1001", Text(3575) + "0~1000s"},
        {&page.m_Relay1Time, "1000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_Key.toStdString() + " " + c.text);
        boxes.Clear();
        // A refused text is put back to this value after its case. A bad number left in its row
        // would otherwise fail the next case with the wrong message.
        const QString before = c.item->m_pEdit->text();
        Type(*c.item, QString::fromLatin1(c.text));
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            // The title here is "Error" with a capital, while the input and output pages use
            // "error". The comparison is exact, so the two must not be unified in one place only.
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("Error")));
            Type(*c.item, before);
        }
    }
    Type(page.m_AlarmLow, "-20.5");
    Type(page.m_DeadHigh, "2.5");
    Type(page.m_Relay1Time, "30");
    Choose(page.m_Relay1WorkState, QString::fromUtf8("常闭（报警时断开）"));
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll()) << LastBox().first.toStdString();
    EXPECT_TRUE(WrittenAre(std::vector<unsigned>{wendReg::AlarmHigh, wendReg::AlarmLow, wendReg::DeadHigh, wendReg::DeadLow,
                                                       wendReg::Relay1AlarmState, wendReg::Relay2AlarmState,
                                                       wendReg::Relay1WorkState, wendReg::Relay2WorkState, wendReg::Relay1Time})) << Log();
    EXPECT_FLOAT_EQ(device.Memory().Float(wendReg::AlarmLow), -20.5f);
    EXPECT_FLOAT_EQ(device.Memory().Float(wendReg::DeadHigh), 2.5f);
    // The lists show texts, but the device receives codes: the latched high alarm is 9 and the
    // unlatched high and low alarm is 3.
    EXPECT_EQ(device.Memory().U8(wendReg::Relay1AlarmState), 9);
    EXPECT_EQ(device.Memory().U8(wendReg::Relay2AlarmState), 3);
    EXPECT_EQ(device.Memory().U8(wendReg::Relay1WorkState), 1);
    EXPECT_EQ(device.Memory().I32(wendReg::Relay1Time), 30000);

    // A current input's dead band ends at 20.
    Open("Wend-A ");
    ConfigWendRelayDlg current;
    Build(current);
    ASSERT_TRUE(current.ReadAll());
    // 0 is the one alarm value that passes while the slot is empty. It lets the check get as far
    // as the dead band.
    Type(current.m_AlarmHigh, "0");  // no input read: the slot's range is 0 ~ 0
    Type(current.m_DeadHigh, "20.5");
    EXPECT_FALSE(current.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3576) + "0~20" + g_Selection.version.selectedSensor[4].unit);
}

// This page has rows like the first one but no registers behind them. Reading, checking and
// writing must all succeed without touching the device, and the page tells the user so with a
// note.
TEST_F(WendPages, SecondRelayPageSendsAndMarksNothing)
{
    auto& device = Open("Wend-U ");
    ConfigWendRelayDlg2 page;
    Build(page);
    EXPECT_EQ(page.m_Group.m_NameEn, "RelayAlarm2");
    ASSERT_FALSE(Keys(page).empty());
    EXPECT_EQ(Keys(page).back(), "Relay2Time");
    auto* hint = page.findChild<QLabel*>(QStringLiteral("noRegisters"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), Text(9240));
    EXPECT_EQ(page.OffDeviceNote(), Text(9240));
    Type(page.m_Relay2Time, "12");
    ASSERT_TRUE(page.ReadAll());
    // The read succeeds but leaves the typed value alone, as there is no device value that could
    // replace it.
    EXPECT_EQ(Shown(page.m_Relay2Time), "12");
    // Ticked and empty, as an upload leaves them (the lists show nothing): nothing stops a
    // download, nothing is sent, no box is shown.
    page.ShowAllValues();
    ASSERT_EQ(page.m_Relay1AlarmState.m_pCombo->currentText(), QString());
    EXPECT_TRUE(page.ValidateAll());
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(boxes.Count(), 0u);
    // The log has not been reset since the device started, so this covers building, reading,
    // checking and writing together.
    EXPECT_TRUE(device.Accesses().empty());
    EXPECT_TRUE(page.m_AlarmHigh.m_pWrittenMark->isHidden());
    EXPECT_TRUE(ConfigWendRelayDlg().OffDeviceNote().isEmpty());
}

// A value the second page holds is checked as on the first page (the sensor of slot 4 is still
// the empty one: only 0 is a limit), with the second page's own messages.
TEST_F(WendPages, SecondRelayPageChecksEveryValueItHolds)
{
    Open("Wend-U ");
    ConfigWendRelayDlg2 page;
    Build(page);
    const QString unit = WendSensorSlot().unit;
    struct Case
    {
        CConfigObjProcess* item;
        const char* text;
        QString message;  // empty: passes
    };
    const Case cases[] = {
        {&page.m_AlarmHigh, "0", {}},
        {&page.m_AlarmHigh, "1", Text(3578) + "0.000~0.000" + unit},
        {&page.m_AlarmLow, "-1", Text(3579) + "0.000~0.000" + unit},
        {&page.m_AlarmLow, "abc", Text(3182)},
        {&page.m_DeadHigh, "100", {}},
        {&page.m_DeadHigh, "100.5", Text(3580) + "0~100" + unit},
        {&page.m_DeadLow, "-0.5", Text(3581) + "0~100" + unit},
        {&page.m_Relay1Time, "1001", Text(3575) + "0~1000s"},
        {&page.m_Relay2Time, "1000", {}},
        {&page.m_Relay2Time, "1001", Text(3575) + "0~1000s"},
        {&page.m_Relay2WorkState, "5", Text(3187)},
        {&page.m_Relay1AlarmState, "xyz", Text(3187)},
        {&page.m_Relay1AlarmState, "高报带锁存", {}},
    };
    for (const Case& c : cases) {
        for (CConfigObjProcess* item : page.m_Group.m_Items) {
            // Empties every row before each case. Empty rows pass on this page, so the only value
            // left to judge is the one the case puts in.
            if (item->m_pEdit)
                Type(*item, "");
            else if (item->m_pCombo)
                item->m_pCombo->setEditText(QString());
        }
        if (c.item->m_pEdit)
            Type(*c.item, c.text);
        else
            c.item->m_pCombo->setEditText(QString::fromUtf8(c.text));
        boxes.Clear();
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty()) << c.text;
        // A passing case must show no box at all. The count is looked at first so that LastBox is
        // not asked when there is none.
        EXPECT_EQ(boxes.Count() ? LastBox().first : QString(), c.message) << c.text;
    }
}

// ---- Outputs and the commit ----

TEST_F(WendPages, OutputLimitsOfBothPages)
{
    Open("Wend-U ");
    ConfigWendOutputInfoDlg first;
    ConfigWendOutputInfoDlg2 second;
    Build(first);
    Build(second);
    EXPECT_EQ(Keys(first), (std::vector<QString>{"Damp", "OutHigh", "OutLow", "OutMax", "OutMin", "OutBreak",
                                                 "OutShort", "OutputCurse", "OutputGain", "ElectricityCurrentOffset",
                                                 "DownloadPassword", "DownloadConfirm"}));
    EXPECT_EQ(first.m_Group.m_NameEn, "Output1");
    EXPECT_EQ(second.m_Group.m_NameEn, Text(3490));
    EXPECT_EQ(ComboTexts(first.m_OutputCurse), (QStringList{Text(3570), Text(3569)}));
    EXPECT_EQ(ComboTexts(second.m_OutputCurse), (QStringList{Text(9488), Text(9489)}));
    // The language is set before the page is built, as Build fills the list. The pages built above
    // keep their texts, and the reset afterwards keeps English from the pages built later in this
    // test.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    ConfigWendOutputInfoDlg2 english;
    Build(english);
    EXPECT_EQ(ComboTexts(english.m_OutputCurse), (QStringList{"No", "Yes"}));
    g_LocalEntry.typeOfLanguadge.clear();
    struct Case
    {
        bool second;
        const char* damp;
        const char* high;
        const char* low;
        const char* max;
        const char* min;
        const char* gain;
        const char* offset;
        QString message;
    };
    // The rows start from 20/4 within 20/4, and each refused one breaks a single rule. The pages
    // differ on purpose: gain 1~4 against 0.1~4, offset -4~4 against 0~4, and separate message
    // numbers for the same mistake. Gain 0.5 is refused on the first page and passes on the
    // second, and -1 as offset does the reverse.
    const Case cases[] = {
        {false, "10", "20", "4", "20", "4", "1", "-1", {}},
        {false, "10.9", "20", "4", "20", "4", "1", "0", Text(3572) + "0~10"},
        {false, "2", "20.5", "4", "20", "4", "1", "0", Text(3417)},
        {false, "2", "20", "4", "20", "4.5", "1", "0", Text(3574)},
        {false, "2", "10", "12", "20", "4", "1", "0", Text(3416)},
        {false, "2", "20", "4", "20", "4", "0.5", "0", Text(3568) + "1~4"},
        {false, "2", "20", "4", "20", "4", "1", "4.5", Text(3403) + "-4.000~4.000mA"},
        {false, "2", "7.9", "4", "20", "4", "1", "0", Text(3551) + "8.000~23.500mA"},
        {true, "2.5", "20", "4", "20", "4", "0.5", "4", {}},
        {true, "2", "20", "4", "20", "4", "0.05", "0", Text(3568) + "0.1~4mA"},
        {true, "2", "20", "4", "20", "4", "1", "-1", Text(3551) + "0.0~4.0mA"},
        {true, "2", "20.5", "4", "20", "4", "1", "0", Text(3421)},
        {true, "2", "10", "12", "20", "4", "1", "0", Text(3419)},
        {true, "2", "20", "4", "20", "4.5", "1", "0", Text(3423)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.second ? "2: " : "1: ") + c.damp + " " + c.high + " " + c.gain + " " + c.offset);
        // The cast gives both arms the common base type, so one reference can drive either page
        // through the same rows.
        CWendOutputPage& page = c.second ? static_cast<CWendOutputPage&>(second) : first;
        boxes.Clear();
        Type(page.m_Damp, QString::fromLatin1(c.damp));
        Type(page.m_OutHigh, QString::fromLatin1(c.high));
        Type(page.m_OutLow, QString::fromLatin1(c.low));
        Type(page.m_OutMax, QString::fromLatin1(c.max));
        Type(page.m_OutMin, QString::fromLatin1(c.min));
        // These two stay at accepted values throughout, so that neither can be the cause of a
        // refusal in the table.
        Type(page.m_OutBreak, "22");
        Type(page.m_OutShort, "3.6");
        Type(page.m_OutputGain, QString::fromLatin1(c.gain));
        Type(page.m_ElectricityCurrentOffset, QString::fromLatin1(c.offset));
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
        }
    }
    // An unticked OutMax never read: the device's is not known, so the rule asks for an upload.
    ConfigWendOutputInfoDlg fresh;
    Build(fresh);
    fresh.m_OutMax.m_pSelectBox->setChecked(false);
    for (auto* item : {&fresh.m_Damp, &fresh.m_OutLow, &fresh.m_OutMin, &fresh.m_OutBreak, &fresh.m_OutShort,
                       &fresh.m_OutputGain, &fresh.m_ElectricityCurrentOffset})
        Type(*item, "4");
    // 8 is the lowest upper value the page accepts, and the 4 typed into the other rows fits each
    // of their ranges. Only the missing OutMax is left to stop the check.
    Type(fresh.m_OutHigh, "8");
    EXPECT_FALSE(fresh.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(9954).arg(fresh.m_OutMax.m_Caption.trimmed()));
    EXPECT_TRUE(m_Device->Writes().empty());
}

// Loads the same raw values into both output blocks and compares the texts. The first page shows
// damping and gain as whole numbers, the second with decimals, so 2.6 appears as 3 and as 2.6.
TEST_F(WendPages, OutputReadFormatsOfBothPages)
{
    auto& device = Open("Wend-U ");
    for (const auto& block : {wendReg::kOut1, wendReg::kOut2}) {
        device.Memory().SetFloat(block.damp, 2.6f);
        device.Memory().SetFloat(block.outputGain, 1.25f);
        // 0.125 is exact in binary and therefore a true tie at two decimals. Rounding half to even
        // would show 0.12 on the second page.
        device.Memory().SetFloat(block.currentOffset, 0.125f);
        // Neither 0 nor 1. This list shows its first entry for such a code, whereas the parity,
        // unit and sensor lists show "Unknown".
        device.Memory().SetU8(block.outputCurse, 7);
    }
    ConfigWendOutputInfoDlg first;
    ConfigWendOutputInfoDlg2 second;
    Build(first);
    Build(second);
    ASSERT_TRUE(first.ReadAll() && second.ReadAll());
    EXPECT_EQ(Shown(first.m_Damp), "3");
    EXPECT_EQ(Shown(second.m_Damp), "2.6");
    EXPECT_EQ(Shown(first.m_OutputGain), "1");
    EXPECT_EQ(Shown(second.m_OutputGain), "1.25");
    EXPECT_EQ(Shown(first.m_ElectricityCurrentOffset), "0.125");
    EXPECT_EQ(Shown(second.m_ElectricityCurrentOffset), "0.13");  // the half away from zero
    EXPECT_EQ(Shown(first.m_OutputCurse), Text(3570));
    EXPECT_EQ(Shown(second.m_OutputCurse), Text(9488));
    // A reversal text from a file that names neither state is refused, not guessed.
    first.m_OutputCurse.m_Value = QStringLiteral("Sometimes");
    first.m_OutputCurse.ShowValue();
    EXPECT_FALSE(first.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
    ResetLog();
    // Calls the item directly and so passes by ValidateAll: the write itself must also refuse a
    // text it cannot turn into a code.
    EXPECT_FALSE(first.m_OutputCurse.WriteToDevice(nullptr));
    EXPECT_TRUE(device.Writes().empty());
}

// For a resistance input the short-circuit row is out of sight but still ticked, so its value goes
// to the device with the rest and ends up in the stored image.
TEST_F(WendPages, ResistanceInputHidesTheShortCircuitRowButWritesIt)
{
    auto& device = Open("Wend-O ");
    ConfigWendOutputInfoDlg page;
    Build(page);
    EXPECT_TRUE(page.m_OutShort.m_pEdit->isHidden());
    EXPECT_TRUE(page.m_OutShort.IsChecked());
    ASSERT_TRUE(page.ReadAll());
    Type(page.m_OutShort, "3.25");
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll()) << LastBox().first.toStdString();
    // The stored image, not the working one: the value gets there only if the page also committed
    // after writing.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(wendReg::kOut1.outShort), 3.25f);
    EXPECT_EQ(g_Selection.version.SWend.outputcount, 1);
    // With a single output the group is called "Output". The number appears only on models with
    // two.
    EXPECT_EQ(page.m_Group.m_NameEn, "Output");
}

// Downloads all pages of a two-output model under each release and counts questions, commits and
// discards. Each output page ends in a commit or a discard, so the two counts add up to 2 in every
// row.
TEST_F(WendPages, DownloadEndsWithTheCodesAndQuestionsOfEachRelease)
{
    struct Case
    {
        const char* release;
        // Taken one for each box, in the order the boxes appear. Under Factory and Test the first
        // output commits without asking, so one answer is enough. User and Service ask after each
        // output.
        std::vector<MbAnswer> answers;
        bool codes;
        int questions;
        int commits;
        int discards;
    };
    const Case cases[] = {
        {"Factory", {MbAnswer::Yes}, true, 1, 2, 0},
        {"Test", {MbAnswer::No}, true, 1, 1, 1},
        // Every box takes an answer: the report after the first question takes Ok.
        {"User", {MbAnswer::Yes, MbAnswer::Ok, MbAnswer::Yes}, false, 2, 2, 0},
        {"User", {MbAnswer::No, MbAnswer::Ok, MbAnswer::Yes}, false, 2, 1, 1},
        {"Service", {MbAnswer::Yes, MbAnswer::Ok, MbAnswer::No}, false, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        auto& device = Open("Wend-U ", c.release);
        // Only User runs against a locked device. Service sends no codes either, although its
        // device is unlocked, so the codes depend on the release and not on the lock.
        const bool user = QString::fromLatin1(c.release) == "User";
        device.SetUserLocked(user);
        WendPageSet pages;
        BuildAll(pages);
        Type(pages.output.m_OutHigh, "19.5");
        Type(pages.output2.m_OutHigh, "18.5");
        Choose(pages.output2.m_OutputCurse, ComboTexts(pages.output2.m_OutputCurse).at(1));
        pages.relay2.SelectAll(false);
        ResetLog();
        boxes.Clear();
        for (MbAnswer a : c.answers)
            boxes.Answer(a);
        // Answering No is a decision and not a failure: the page discards its changes, still
        // returns true, and the download goes on to the next page.
        ASSERT_TRUE(Download(pages)) << LastBox().first.toStdString() << Log();
        int questions = 0;
        for (const auto& box : boxes.Boxes())
            questions += box.text == Text(3256);
        EXPECT_EQ(questions, c.questions);
        EXPECT_TRUE(CommitsAre(c.commits)) << Log();
        EXPECT_TRUE(DiscardsAre(c.discards));
        EXPECT_EQ(device.WrittenAddresses().count(wendReg::CodeFirst) == 1, c.codes);
        if (c.codes) {
            // The codes follow output 2's last item and come right before its question.
            const auto writes = WrittenOnce();
            ASSERT_GE(writes.size(), 3u);
            EXPECT_EQ(writes[writes.size() - 3], unsigned(wendReg::kOut2.currentOffset));
            EXPECT_EQ(writes[writes.size() - 2], unsigned(wendReg::CodeFirst));
            EXPECT_EQ(writes.back(), unsigned(wendReg::CodeSecond));
        }
        // The last answer in each row belongs to the second output's question, so it alone decides
        // what the stored block of output 2 holds.
        const bool secondStored = c.answers.back() == MbAnswer::Yes;
        // 20.0 is what the device had stored before. After a discard the 18.5 must not survive
        // there, although it had been written to the working memory.
        EXPECT_FLOAT_EQ(device.Memory().StoredFloat(wendReg::kOut2.outHigh), secondStored ? 18.5f : 20.0f);
        EXPECT_EQ(device.Memory().ReadStored(wendReg::kOut2.outputCurse, 1).front(), secondStored ? 1 : 0);
    }
}

// Makes the simulated device leave one command unanswered and checks that the page reports it,
// returns false, and has neither stored nor thrown away anything.
TEST_F(WendPages, CommitFailuresStopWithTheirMessages)
{
    struct Case
    {
        const char* release;
        // The command left unanswered. 92 goes with the answer No, so in that row it is the
        // discard and not the commit that gets no reply, and the message is a different one.
        std::uint8_t silentCommand;
        MbAnswer answer;
        int message;
    };
    const Case cases[] = {
        {"Factory", 91, MbAnswer::Yes, 3257},  // output 1's silent commit
        {"User", 91, MbAnswer::Yes, 3257},
        {"User", 92, MbAnswer::No, 3259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " " + std::to_string(c.silentCommand));
        auto& device = Open("Wend-R ", c.release);
        device.SilenceAt(c.silentCommand, 0);
        ConfigWendOutputInfoDlg page;
        Build(page);
        ASSERT_TRUE(page.ReadAll());
        boxes.Clear();
        // Only User asks a question on the first output page. Under Factory no box comes up before
        // the commit, so no answer is prepared.
        if (QString::fromLatin1(c.release) == "User")
            boxes.Answer(c.answer);
        EXPECT_FALSE(page.ValidateAll() && page.WriteAll());
        EXPECT_EQ(LastBox(), std::make_pair(Text(c.message), QStringLiteral("Info")));
        EXPECT_EQ(device.Commits() + device.Discards(), 0);
    }
    // A failed code write ends before the commit; the stored image is kept.
    auto& device = Open("Wend-U ", "Factory");
    // The first code is accepted and the second is not, which leaves the page halfway through the
    // codes.
    device.SilenceAt(11, wendReg::CodeSecond);
    ConfigWendOutputInfoDlg2 second;
    Build(second);
    ASSERT_TRUE(second.ReadAll());
    Type(second.m_OutHigh, "19");
    boxes.Clear();
    EXPECT_FALSE(second.ValidateAll() && second.WriteAll());
    EXPECT_EQ(device.Commits(), 0);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(wendReg::kOut2.outHigh), 20.0f);
    // The codes come before the question, so once they fail the user must not be asked at all.
    for (const auto& box : boxes.Boxes())
        EXPECT_NE(box.text, Text(3256));
}

// ---- Parameter file ----

TEST_F(WendPages, ParameterFileCarriesBothChannelsToASecondDevice)
{
    auto& first = Open("Wend-U ");
    devsim::RegisterMemory& m = first.Memory();
    m.SetU8(wendReg::SensorLow1, 17);  // J
    m.SetU8(wendReg::PvUnit1, 33);
    m.SetFloat(wendReg::TemUpper1, 600);
    m.SetFloat(wendReg::TemOffset1, 1.25f);
    m.SetU8(wendReg::SensorLow2, 2);   // Pt1000
    m.SetFloat(wendReg::TemUpper2, 300);
    m.SetFloat(wendReg::TemOffset2, -2.5f);
    m.SetU8(wendReg::SwitchCJC2, 1);
    m.SetI32(wendReg::BaudRate, 19200);
    m.SetU16(wendReg::SlaveAddress, 42);
    m.SetFloat(wendReg::kOut1.outHigh, 19.5f);
    m.SetFloat(wendReg::kOut2.outHigh, 18.25f);
    m.SetFloat(wendReg::kOut2.damp, 2.5f);
    m.SetU8(wendReg::kOut2.outputCurse, 1);
    m.SetFloat(wendReg::kOut2.outputGain, 0.5f);
    m.SetFloat(wendReg::kOut2.currentOffset, 1.5f);
    m.SetFloat(wendReg::AlarmHigh, 700);
    m.SetU8(wendReg::Relay1AlarmState, 11);
    m.SetI32(wendReg::Relay1Time, 45000);
    WendPageSet source;
    BuildAll(source);
    // The second relay page has nothing to read: its values come from the technician.
    for (CCodeComboItem* combo : {&source.relay2.m_Relay1AlarmState, &source.relay2.m_Relay2AlarmState,
                                  &source.relay2.m_Relay1WorkState, &source.relay2.m_Relay2WorkState})
        Choose(*combo, ComboTexts(*combo).at(1));
    Type(source.relay2.m_AlarmHigh, "150");
    Type(source.relay2.m_AlarmLow, "-50");
    Type(source.relay2.m_DeadHigh, "2");
    Type(source.relay2.m_DeadLow, "3");
    Type(source.relay2.m_Relay1Time, "4");
    Type(source.relay2.m_Relay2Time, "7");

    ParamFileRecord record;
    record.modelName = g_Selection.modelName;
    for (CMyDlgVP* page : source.Shown()) {
        ASSERT_TRUE(page->ValidateAll()) << page->m_Group.m_NameEn.toStdString() << LastBox().first.toStdString();
        // The same keys occur on both input pages and on both output pages, so the record holds
        // one pair per page under the same name. Only the order tells the channels apart, which is
        // why the pages are always taken in tab order.
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            record.params.push_back({item->m_Key, item->m_Value});
    }
    const QString path = inst.Path(QStringLiteral("WendConfig.xml"));
    ASSERT_TRUE(CConfigXml::SaveParamFile(path, record));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A space is not allowed in an XML element name, so the key "Slave Address" has to be escaped
    // on saving and restored on loading.
    EXPECT_TRUE(file.readAll().contains("<Slave_x0020_Address>42</Slave_x0020_Address>"));

    const unsigned floats[] = {wendReg::TemUpper1, wendReg::TemOffset1, wendReg::TemUpper2, wendReg::TemOffset2, wendReg::kOut1.outHigh,
                               wendReg::kOut2.outHigh, wendReg::kOut2.damp, wendReg::kOut2.outputGain, wendReg::kOut2.currentOffset,
                               wendReg::AlarmHigh};
    const unsigned bytes[] = {wendReg::SensorLow1, wendReg::PvUnit1, wendReg::SensorLow2, wendReg::SwitchCJC2,
                              wendReg::kOut2.outputCurse, wendReg::Relay1AlarmState};
    // The expected values are copied out now because m refers to the first device's memory, and
    // the second device is started before they are compared.
    std::map<unsigned, float> expectedFloats;
    std::map<unsigned, int> expectedBytes;
    for (unsigned a : floats)
        expectedFloats[a] = m.Float(a);
    for (unsigned a : bytes)
        expectedBytes[a] = m.U8(a);

    // Clears the sensor left over from the source pages. The relay limits on the target must come
    // from the sensor in the file, not from what this test did earlier.
    g_Selection.version.selectedSensor[4] = GraduationEntry{};
    auto& second = Start<WendDevice>();
    WendPageSet target;
    // Built without a read, so each value on the target pages has to come from the file. A read
    // would fill the gaps with device values and hide a parameter that was lost.
    BuildAll(target, false);
    ParamFileRecord opened;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, opened));
    ApplyParamValues(target.Shown(), opened);
    // The second relay page writes no registers, so its values can only be checked on the items
    // and not in the device.
    EXPECT_EQ(target.relay2.m_Relay2Time.m_Value, "7");
    EXPECT_EQ(target.relay2.m_AlarmLow.m_Value, "-50");
    // One answer is enough for both outputs: under the default Factory release only the second
    // output asks.
    boxes.Answer(MbAnswer::Yes);
    ASSERT_TRUE(Download(target)) << LastBox().first.toStdString() << Log();
    for (unsigned a : floats)
        EXPECT_FLOAT_EQ(second.Memory().StoredFloat(a), expectedFloats[a]) << a;
    for (unsigned a : bytes)
        EXPECT_EQ(second.Memory().ReadStored(a, 1).front(), expectedBytes[a]) << a;
    EXPECT_EQ(second.Memory().I32(wendReg::BaudRate), 19200);
    EXPECT_EQ(second.Memory().U16(wendReg::SlaveAddress), 42);
    EXPECT_EQ(second.Memory().I32(wendReg::Relay1Time), 45000);
}

// A file saved in Chinese opened in English: each list text takes the English entry at its
// place; a text of neither language's list applies nothing.
TEST_F(WendPages, ListTextsOfAChineseFileTakeTheEnglishEntries)
{
    LanguageModule chinese;
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
    struct Language
    {
        // Runs when the test ends, also after a failed ASSERT. The guard is declared after the
        // Chinese module and is thus destroyed before it, so the global reference is dropped while
        // the module still exists.
        ~Language()
        {
            SetOtherLanguageModule(nullptr);
            g_LocalEntry.typeOfLanguadge.clear();
        }
    } restore;
    // Keeps the two modules opposite to each other: one supplies the texts on the pages, the other
    // is the language a file may have been saved in. The parameter hides the fixture's member of
    // the same name, hence this->english.
    auto use = [&](bool english) {
        SetResourceModule(english ? &this->english : &chinese);
        SetOtherLanguageModule(english ? &chinese : &this->english);
        g_LocalEntry.typeOfLanguadge = english ? QStringLiteral("English") : QStringLiteral("Chinese");
    };
    // The pages with lists that read differently in the two languages.
    auto pages = [](WendPageSet& set) {
        // Source and target use the same selection in the same order. The two output pages share
        // their keys, so a different order would swap their values.
        return std::vector<CMyDlgVP*>{&set.input2, &set.output, &set.output2};
    };
    auto& device = Open("Wend-U ");
    // The language must be switched before the pages are built, as their list texts are fetched
    // then.
    use(false);
    WendPageSet source;
    BuildAll(source);
    CConfigObjProcess* lists[] = {&source.input2.m_SwitchCJC, &source.output.m_OutputCurse,
                                  &source.output2.m_OutputCurse};
    for (CConfigObjProcess* item : lists) {
        ASSERT_NE(item->m_pCombo, nullptr) << item->m_Key.toStdString();
        // The second entry of each list, which is code 1 on the device. The test follows this
        // position through both languages and back to the registers.
        item->m_pCombo->setCurrentIndex(1);
    }
    ParamFileRecord record;
    for (CMyDlgVP* page : pages(source)) {
        ASSERT_TRUE(page->ValidateAll()) << LastBox().first.toStdString();
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            record.params.push_back({item->m_Key, item->m_Value});
    }
    // The file stores the text shown and not its position, so a file from the other language
    // cannot be matched against the current list alone.
    EXPECT_EQ(source.output2.m_OutputCurse.m_Value, QString::fromUtf8("翻转"));

    use(true);
    WendPageSet target;
    BuildAll(target);
    ASSERT_TRUE(ApplyParamValues(pages(target), record));
    EXPECT_EQ(target.input2.m_SwitchCJC.m_Value, english.String(3059));
    EXPECT_EQ(target.output.m_OutputCurse.m_Value, english.String(3569));
    EXPECT_EQ(target.output2.m_OutputCurse.m_Value, QStringLiteral("Yes"));
    EXPECT_EQ(target.output2.m_OutputCurse.m_pCombo->currentIndex(), 1);
    // Sets the three registers to 0, so the 1s found in the stored image at the end must come from
    // this download.
    device.Memory().SetU8(wendReg::SwitchCJC2, 0);
    device.Memory().SetU8(wendReg::kOut1.outputCurse, 0);
    device.Memory().SetU8(wendReg::kOut2.outputCurse, 0);
    boxes.Answer(MbAnswer::Yes);
    for (CMyDlgVP* page : pages(target)) {
        ASSERT_TRUE(page->ValidateAll() && page->WriteAll()) << LastBox().first.toStdString() << Log();
    }
    EXPECT_EQ(device.Memory().ReadStored(wendReg::SwitchCJC2, 1).front(), 1);
    EXPECT_EQ(device.Memory().ReadStored(wendReg::kOut1.outputCurse, 1).front(), 1);
    EXPECT_EQ(device.Memory().ReadStored(wendReg::kOut2.outputCurse, 1).front(), 1);

    // One text of neither list: no item takes anything from the file.
    WendPageSet untouched;
    BuildAll(untouched);
    // The second output's reversal is the last pair of its key.
    for (auto pair = record.params.rbegin(); pair != record.params.rend(); ++pair) {
        // Both outputs use this key. A search from the front would change the first output's pair,
        // and the refusal would name the wrong item.
        if (pair->key == untouched.output2.m_OutputCurse.m_Key) {
            pair->value = QStringLiteral("Reversed");
            break;
        }
    }
    // Puts a marker into every item, including those the file does not name, so that any value
    // applied by mistake shows up below.
    for (CMyDlgVP* page : pages(untouched))
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            item->m_Value = QStringLiteral("as read");
    RefusedListText refused;
    // The bad text belongs to the last of the three pages, with good values recorded before it.
    // That nothing changes shows that all list texts are checked before the first value is
    // applied.
    EXPECT_FALSE(ApplyParamValues(pages(untouched), record, {}, &refused));
    // The caller learns which item refused and the text as it stood in the file, enough to name
    // both in a message.
    EXPECT_EQ(refused.item, &untouched.output2.m_OutputCurse);
    EXPECT_EQ(refused.value, QStringLiteral("Reversed"));
    for (CMyDlgVP* page : pages(untouched))
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            EXPECT_EQ(item->m_Value, QStringLiteral("as read")) << item->m_Key.toStdString();
}

}  // namespace
