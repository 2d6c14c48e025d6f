// The Wend calibration page against the simulated Wend: the points each variant offers, the
// averaged input measurements in their modes (a reading in any other mode shows a missed
// switch), the held second mean, the output factors and limits, the read-backs by mode, the fixed
// output and the Save that in Factory and Test also sends the codes and both commits.
#include "lines/common/RegisterCalibrationFixture.h"

#include "app/HeldValuesQuestion.h"
#include "config/ConfigGlobals.h"
#include "devsim/WendDevice.h"
#include "lines/wend/SetWendCalibrateDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using devsim::WendDevice;
namespace wendReg = devsim::wend;

namespace {

// Drives the calibration page through its own widgets and compares what it shows and sends with a
// simulated device. Typically a test starts a device with Open, builds the page, clicks or types,
// and then checks the request log, where "11 40=0" is function 11 writing 0 to address 40 and "91
// 0=0" is a commit. The variant record and the release name are globals: a change to the record
// shows on the page after the next Build, and a test that changes the release sets it back to
// Factory. The device keeps a live and a stored image, and a written mode byte reaches the stored
// one through a commit, so the tests look at both.
class WendCalibration : public RegisterCalibrationTest<SetWendCalibrateDlg>
{
protected:
    WendFeatureRecord& Feature() { return g_Selection.version.SWend; }
    // Fills the global variant record before it starts the device. The page is not built here, so
    // a test can still script readings or alter the record before it calls Build. Each call starts
    // a device anew, which is why the tests that loop over variants take the returned reference
    // again in each round.
    SimulatedDevice<WendDevice>& Open(const char* sensortype = "RTD", int inputs = 1, int outputs = 1)
    {
        UseModel(QStringLiteral("Wend-U "));
        WendFeatureRecord& f = Feature();
        f.sensortype = QString::fromUtf8(sensortype);
        f.inputcount = inputs;
        f.outputcount = outputs;
        // The limits are tight around the nominal value of each point, so a typed value has to be
        // close to it to be saved without a question: 300.1 passes between 295 and 305, while
        // 1.000 at a 4 mA point fails between 3.9 and 4.1.
        f.CaliLimitRtdMax = 305;
        f.CaliLimitRtdMin = 295;
        f.CaliLimitMVMax = 105;
        f.CaliLimitMVMin = 95;
        f.CaliLimitVMax = 5.1;
        f.CaliLimitVMin = 4.9;
        f.CaliLimitmAMax = 15.1;
        f.CaliLimitmAMin = 14.9;
        f.CaliLimitRMax = 3010;
        f.CaliLimitRMin = 2990;
        f.CaliLimit4mAMax = 4.1;
        f.CaliLimit4mAMin = 3.9;
        f.CaliLimit20mAMax = 20.1;
        f.CaliLimit20mAMin = 19.9;
        f.CaliLimit1VMax = 1.05;
        f.CaliLimit1VMin = 0.95;
        f.CaliLimit5VMax = 5.1;
        f.CaliLimit5VMin = 4.9;
        f.CaliLimit2VMax = 2.1;
        f.CaliLimit2VMin = 1.9;
        f.CaliLimit10VMax = 10.1;
        f.CaliLimit10VMin = 9.9;
        // These two values are the codes a Factory or Test Save is expected to send, each of them
        // to two addresses.
        f.PasswordAA = 182;
        f.Password55 = 107;
        auto& device = Start<WendDevice>();
        // Modes the page must switch away from; a reading in them is -1.
        device.Memory().SetU8(wendReg::SensorHigh1, 2);
        // The starting bytes 2, 7 and 3 differ from the ones the measurements switch to, so a
        // put-back shows in the log as a write of exactly these numbers, such as "11 41=7".
        device.Memory().SetU8(wendReg::SensorLow1, 7);
        device.Memory().SetU8(wendReg::SensorHigh2, 3);
        device.Memory().SetFloat(wendReg::Reading, -1.0f);
        return device;
    }
    // Reads the byte in the stored image, unlike U8(), which gives the live one. A switch that was
    // put back but not committed would pass a check of the live byte and fail this one.
    static std::uint8_t Stored(WendDevice& device, unsigned address) { return device.Memory().ReadStored(address, 1)[0]; }
};

}  // namespace

// One device serves the whole table; what changes is the global record, and Build makes the page
// anew from it. The expected lists are ordered, so a point that moves fails as well as one that is
// absent.
TEST_F(WendCalibration, EachVariantOffersItsPointsAndValues)
{
    struct Case
    {
        const char* type;
        int inputs, outputs;
        std::vector<QString> points;
        // Null where the variant has no signal point; the label check is then skipped.
        const char* signalButton;
        std::size_t values;
    };
    const Case cases[] = {
        {"RTD", 1, 1, L({"CaliRtdCH1", "Cali4mACH1", "Cali20mACH1"}), nullptr, 4},
        {"R", 1, 1, L({"CaliRtdCH1", "CaliRCH1", "Cali4mACH1", "Cali20mACH1"}), nullptr, 4},
        {"RTDTC", 1, 1, L({"CaliRtdCH1", "CaliMVCH1", "Cali4mACH1", "Cali20mACH1"}), "CH1：100mV", 6},
        {"mA", 1, 1, L({"CaliMVCH1", "Cali4mACH1", "Cali20mACH1"}), "CH1：15mA", 4},
        {"V", 1, 2, L({"CaliMVCH1", "Cali4mACH1", "Cali20mACH1", "Cali4mACH2", "Cali20mACH2"}), "CH1：5V", 4},
        {"mV", 1, 1, L({"CaliMVCH1", "Cali4mACH1", "Cali20mACH1"}), "CH1：100mV", 5},
        {"RTD", 2, 1, L({"CaliRtdCH1", "Cali4mACH1", "Cali20mACH1", "CaliRtdCH2"}), nullptr, 8},
        {"TC", 2, 2,
         L({"CaliRtdCH1", "CaliMVCH1", "Cali4mACH1", "Cali20mACH1", "CaliRtdCH2", "CaliMVCH2", "Cali4mACH2",
            "Cali20mACH2"}),
         "CH1：100mV", 12},
        {"PT", 1, 1, L({"Cali4mACH1", "Cali20mACH1"}), nullptr, 4},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.inputs) + "/" + std::to_string(c.outputs));
        Feature().sensortype = QString::fromUtf8(c.type);
        Feature().inputcount = c.inputs;
        Feature().outputcount = c.outputs;
        Build();
        EXPECT_EQ(SetPointKeys(), c.points);
        EXPECT_EQ(ValueKeys().size(), c.values);
        if (c.signalButton) {
            // The same point serves millivolts, volts and milliamps, and its label alone tells
            // them apart. The colon expected here is the full-width one, whereas the output
            // buttons carry an ASCII colon as in "CH1:1V".
            EXPECT_EQ(ButtonText(page.m_CaliMVCH1), QString::fromUtf8(c.signalButton));
        }
        // A freshly built page has every offered point ticked with its edit field in view, and
        // every read-back unticked, so nothing is polled until the user asks for it.
        for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
            EXPECT_TRUE(point->IsChecked() && point->m_pEdit->isVisibleTo(&page)) << point->m_Key.toStdString();
        for (const CConfigObjProcess* value : page.m_Values.m_Items)
            EXPECT_FALSE(value->IsChecked()) << value->m_Key.toStdString();
    }
    // The output count is still 1 from the last row of the table, yet the output value of channel
    // 2 is expected below. The list of values follows the number of inputs: the V row with one
    // input and two outputs likewise has only 4 values.
    Feature().sensortype = QStringLiteral("TC");
    Feature().inputcount = 2;
    Build();
    EXPECT_EQ(ValueKeys(), L({"GetValueRTDCH1", "GetValueCH1AD1", "GetValueCH1AD2", "GetValueOutCH1", "GetValueMVCH1",
                              "GetValueCJCCH1", "GetValueRTDCH2", "AD1CH2", "GetValueCH2AD2", "GetValueOutCH2",
                              "GetValueMVCH2", "GetValueCJCCH2"}));
    EXPECT_EQ(page.m_GetValueOutCH2.m_pSelectBox->text(), Text(4241));
}

TEST_F(WendCalibration, RtdMeasurementAveragesBothSeriesAndSaveStoresTheHeldMean)
{
    auto& device = Open();
    // A device that resets the input type whenever the mode is written.
    device.ResetOnWrite(wendReg::SensorHigh1, wendReg::SensorLow1, 0);
    // Two series are measured alternately, type 1 then 4, twice over. Type 1 gives (100.0 + 100.5)
    // / 2 = 100.25, which is shown; type 4 gives (50.0 + 51.0) / 2 = 50.5, which is only held
    // until the Save. Because a write of the mode resets the type, the page has to write the type
    // after the mode, both when it switches and when it puts them back.
    device.ScriptByMode(wendReg::Reading, {wendReg::SensorHigh1, wendReg::SensorLow1}, {0, 1}, {100.0f, 100.5f});
    device.ScriptByMode(wendReg::Reading, {wendReg::SensorHigh1, wendReg::SensorLow1}, {0, 4}, {50.0f, 51.0f});
    Build();
    // Without a measurement in this page window there is no second mean: refused, nothing sent.
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.1"));
    Only({&page.m_CaliRtdCH1});
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(BoxShown(Text(9220)));
    EXPECT_EQ(page.m_pStatus->text(), Text(4156));

    ResetLog();
    // The click replaces the typed text with the measured mean. In the expected log each type
    // change is committed before its reading at 616, and the last three requests put mode 2 and
    // type 7 back and commit them.
    Click(page.m_CaliRtdCH1);
    EXPECT_EQ(page.m_CaliRtdCH1.m_pEdit->text(), QStringLiteral("100.250"));
    // Mode and type are both read before the mode is switched.
    EXPECT_TRUE(RequestsAre(L({"12 40", "12 41", "11 40=0", "11 41=1", "91 0=0", "32 616", "11 41=4", "91 0=0", "32 616",
                               "11 41=1", "91 0=0", "32 616", "11 41=4", "91 0=0", "32 616", "11 40=2", "11 41=7",
                               "91 0=0"})))
        << Log();
    EXPECT_EQ(device.Memory().U8(wendReg::SensorLow1), 7);
    EXPECT_EQ(Stored(device, wendReg::SensorHigh1), 2);
    EXPECT_EQ(Stored(device, wendReg::SensorLow1), 7);

    // The typed text is the reference value and goes to address 384. The held mean 50.5 is not
    // shown anywhere on the page; it goes along to address 408 in the same Save.
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.1"));
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(WritesAre(L({"31 384=300.1", "31 408=50.5", "91 0=1", "11 381=182", "11 382=107", "11 1=182",
                             "11 2=107", "91 0=0", "91 0=1"})));
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(408), 50.5f);

    // A new page window forgets the mean.
    Build();
    // The point is filled and ticked just as for the Save that succeeded, so the only thing that
    // can stop this one is the mean lost with the old page.
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.1"));
    Only({&page.m_CaliRtdCH1});
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(Writes().empty());
}

// Each row switches a single byte, measures, puts the byte back and then saves a typed reference.
// The reading is scripted for that one mode, so a shown mean proves that the switch came before
// the reading.
TEST_F(WendCalibration, SignalResistanceAndChannelTwoInputsMeasureInTheirModes)
{
    struct Case
    {
        const char* type;
        int inputs;
        // A function and not a pointer, because the point belongs to a page that is built only
        // later, inside the loop.
        CSetObjProcess* (*point)(SetWendCalibrateDlg&);
        std::vector<unsigned> modeBytes;
        std::vector<std::uint8_t> mode;
        std::vector<float> readings;
        const char* shown;
        std::vector<QString> writes;
        const char* typed;
        std::vector<QString> saved;
    };
    const Case cases[] = {
        {"V", 1, [](SetWendCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMVCH1; }, {wendReg::SensorHigh1}, {5},
         {5.0f, 5.5f}, "5.2500", L({"11 40=5", "91 0=0", "11 40=2", "91 0=0"}), "5.0", L({"31 404=5", "91 0=1"})},
        {"mA", 1, [](SetWendCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMVCH1; }, {wendReg::SensorHigh1}, {4},
         {100.0f, 100.5f}, "100.2500", L({"11 40=4", "91 0=0", "11 40=2", "91 0=0"}), "15", L({"31 400=15", "91 0=1"})},
        {"TC", 1, [](SetWendCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMVCH1; }, {wendReg::SensorHigh1}, {1},
         {100.0f, 100.5f}, "100.250", L({"11 40=1", "91 0=0", "11 40=2", "91 0=0"}), "100", L({"31 388=100", "91 0=1"})},
        {"R", 1, [](SetWendCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliRCH1; }, {wendReg::SensorLow1}, {0},
         {2999.0f, 3000.0f}, "2999.500", L({"11 41=0", "91 0=0", "11 41=7", "91 0=0"}), "2999", L({"31 392=2999", "91 0=1"})},
        {"TC", 2, [](SetWendCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMVCH2; }, {wendReg::SensorHigh2}, {1},
         {99.75f}, "99.750", L({"11 64=1", "91 0=0", "11 64=3", "91 0=0"}), "100", L({"31 428=100", "91 0=0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.inputs));
        auto& device = Open(c.type, c.inputs);
        // With two readings the field shows their mean, for V (5.0 + 5.5) / 2 = 5.25, with four
        // decimals for V and mA and three for the others. The channel 2 row scripts one value, so
        // its mean is that value.
        device.ScriptByMode(wendReg::Reading, c.modeBytes, c.mode, c.readings);
        Build();
        CSetObjProcess& point = *c.point(page);
        ResetLog();
        Click(point);
        EXPECT_EQ(point.m_pEdit->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(WritesAre(c.writes)) << Log();
        EXPECT_EQ(Stored(device, wendReg::SensorHigh1), 2);
        EXPECT_EQ(Stored(device, wendReg::SensorLow1), 7);
        EXPECT_EQ(Stored(device, wendReg::SensorHigh2), 3);
        // The measured text is not what gets saved here: the mA row shows 100.2500, far outside
        // 14.9 to 15.1, and the typed 15 is what passes the limits.
        point.m_pEdit->setText(QString::fromUtf8(c.typed));
        Only({&point});
        ResetLog();
        // As User the Save sends just the point and its commit, which keeps the expected lists
        // short. The release is a global, so it goes back to Factory before the checks and before
        // the next row.
        g_FrameInfo.Release = QStringLiteral("User");
        page.m_pSave->click();
        g_FrameInfo.Release = QStringLiteral("Factory");
        EXPECT_TRUE(WritesAre(c.saved));
    }
}

// This point does not read the shared register at 616, which still holds -1, but address 424. Mode
// byte 64 is still read first, switched to 0, and put back to 3, with a commit after each switch.
TEST_F(WendCalibration, ChannelTwoRtdReadsItsOwnRegister)
{
    auto& device = Open("RTD", 2);
    device.Memory().SetFloat(424, 300.125f);
    Build();
    ResetLog();
    Click(page.m_CaliRtdCH2);
    EXPECT_EQ(page.m_CaliRtdCH2.m_pEdit->text(), QStringLiteral("300.125"));
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{wendReg::SensorHigh2, 424})));
    EXPECT_TRUE(WritesAre(L({"11 64=0", "91 0=0", "11 64=3", "91 0=0"})));
}

TEST_F(WendCalibration, ASilencedReadingLeavesTheModeBytesRestoredInBothImages)
{
    auto& device = Open();
    Build();
    // The first reading goes unanswered, so the second type is never tried: the log below has "11
    // 41=1" but no "11 41=4". The put-back and its commit must follow all the same, or the device
    // would stay in the measuring mode.
    device.SilenceAt(32, wendReg::Reading);
    ResetLog();
    Click(page.m_CaliRtdCH1);
    EXPECT_GT(boxes.Count(), 0u);
    // The field holds a single space and not the -1 of a wrong mode or an old value, so a failed
    // measurement cannot be mistaken for a reading.
    EXPECT_EQ(page.m_CaliRtdCH1.m_pEdit->text(), QStringLiteral(" "));
    EXPECT_TRUE(WritesAre(L({"11 40=0", "11 41=1", "91 0=0", "11 40=2", "11 41=7", "91 0=0"})));
    EXPECT_EQ(device.Memory().U8(wendReg::SensorHigh1), 2);
    EXPECT_EQ(Stored(device, wendReg::SensorHigh1), 2);
    EXPECT_EQ(Stored(device, wendReg::SensorLow1), 7);
    // The failed measurement holds no mean.
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300"));
    Only({&page.m_CaliRtdCH1});
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(Writes().empty());
}

TEST_F(WendCalibration, OutputPointsScaleByTheRangeAndCheckTheReading)
{
    auto& device = Open("RTD", 1, 2);
    Build();
    // Commands 55 and 56 drive the 4 mA and 20 mA points, and the first value byte is the channel
    // counted from zero: 1 for channel 2, 0 for channel 1.
    Click(page.m_Cali4mACH2);
    ASSERT_TRUE(device.Output());
    EXPECT_EQ(device.Output()->command, 55);
    EXPECT_EQ(device.Output()->value[0], 1);
    Click(page.m_Cali20mACH1);
    EXPECT_EQ(device.Output()->command, 56);
    EXPECT_EQ(device.Output()->value[0], 0);

    struct Case
    {
        int rangeCH1, rangeCH2;
        const char *ch1, *ch2;
        std::vector<QString> writes;
        const char *button1, *button2;
    };
    // The reading is multiplied by a factor that depends on range and channel. In range 1 channel
    // 1 takes 4 (1.000 becomes 4) and channel 2 takes 2 (4.000 becomes 8); in range 2 they take 2
    // and 1; in range 0 both take 1. The channels are committed separately, channel 1 with "91
    // 0=1" and channel 2 with "91 0=0".
    const Case cases[] = {
        {1, 1, "1.000", "4.000", L({"31 472=4", "91 0=1", "31 504=8", "91 0=0"}), "CH1:1V", "CH2:1V"},
        {2, 2, "2.000", "4.000", L({"31 472=4", "91 0=1", "31 504=4", "91 0=0"}), "CH1:2V", "CH2:2V"},
        {0, 0, "4.000", "4.000", L({"31 472=4", "91 0=1", "31 504=4", "91 0=0"}), "CH1:4mA", "CH2:4mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeCH1);
        page.m_pRangeCH1->setCurrentIndex(c.rangeCH1);
        page.m_pRangeCH2->setCurrentIndex(c.rangeCH2);
        EXPECT_EQ(ButtonText(page.m_Cali4mACH1), QString::fromUtf8(c.button1));
        EXPECT_EQ(ButtonText(page.m_Cali4mACH2), QString::fromUtf8(c.button2));
        page.m_Cali4mACH1.m_pEdit->setText(QString::fromUtf8(c.ch1));
        page.m_Cali4mACH2.m_pEdit->setText(QString::fromUtf8(c.ch2));
        Only({&page.m_Cali4mACH1, &page.m_Cali4mACH2});
        boxes.Clear();
        ResetLog();
        g_FrameInfo.Release = QStringLiteral("User");
        page.m_pSave->click();
        g_FrameInfo.Release = QStringLiteral("Factory");
        EXPECT_TRUE(WritesAre(c.writes)) << Log();
        // A question about the limits would raise the count, so zero boxes shows that channel 1 is
        // checked against the limits of its range: 1.000 fits 0.95 to 1.05 and 2.000 fits 1.9 to
        // 2.1.
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
    }
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(504), 4.0f);
    // CH2 checks the 4 mA limits whatever its range: 1.000 V in range 1 is out of them.
    page.m_pRangeCH2->setCurrentIndex(1);
    page.m_Cali4mACH2.m_pEdit->setText(QStringLiteral("1.000"));
    Only({&page.m_Cali4mACH2});
    // The limit check asks and does not simply refuse. No leaves the device untouched; Yes lets
    // the same value through, scaled by channel 2's factor for range 1, so 1.000 is sent as 2.
    boxes.Answer(MbAnswer::No);
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(BoxShown(Text(3183)));
    EXPECT_TRUE(Writes().empty());
    boxes.Answer(MbAnswer::Yes);
    g_FrameInfo.Release = QStringLiteral("User");
    page.m_pSave->click();
    g_FrameInfo.Release = QStringLiteral("Factory");
    EXPECT_TRUE(WritesAre(L({"31 504=2", "91 0=0"})));
    // A product no float holds is refused even after Yes.
    page.m_pRangeCH1->setCurrentIndex(1);
    // The factor of channel 1 in range 1 is 4, and 4e38 is above the largest float, about 3.4e38.
    // The typed number alone would still fit, so the check has to look at the product.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("1e38"));
    Only({&page.m_Cali4mACH1});
    boxes.Clear();
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(BoxShown(Text(9103)));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(WendCalibration, SaveSendsTheCodesAndCommitsOnlyInFactoryAndTestAfterASuccessfulSave)
{
    auto& device = Open();
    Build();
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.01"));
    Only({&page.m_Cali4mACH1});
    const std::vector<QString> codes =
        L({"31 472=4.01", "91 0=1", "11 381=182", "11 382=107", "11 1=182", "11 2=107", "91 0=0", "91 0=1"});
    struct Case
    {
        const char* release;
        const char* typed;
        std::vector<QString> writes;
    };
    // Factory and Test send the same sequence after the point's own commit: the codes, then both
    // commits. An empty field ends the Save early even in Factory, so the codes never go out
    // alone.
    const Case cases[] = {
        {"Factory", "4.01", codes},
        {"Test", "4.01", codes},
        {"User", "4.01", L({"31 472=4.01", "91 0=1"})},
        {"Factory", "", {}},  // the check refused: no codes, no commits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " '" + c.typed + "'");
        g_FrameInfo.Release = QString::fromUtf8(c.release);
        page.m_Cali4mACH1.m_pEdit->setText(QString::fromUtf8(c.typed));
        ResetLog();
        page.m_pSave->click();
        EXPECT_TRUE(WritesAre(c.writes)) << Log();
    }
    // A failed point write ends the Save before the codes.
    g_FrameInfo.Release = QStringLiteral("Factory");
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.01"));
    // Here the input is valid and the device fails instead. The write to 472 goes unanswered, and
    // neither a commit nor a code may follow it.
    device.SilenceAt(31, 472);
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
}

TEST_F(WendCalibration, ReadBacksFollowTheModeBytes)
{
    auto& device = Open("TC", 2, 2);
    devsim::RegisterMemory& m = device.Memory();
    m.SetU8(wendReg::SensorHigh1, 1);
    m.SetU8(wendReg::SensorHigh2, 2);
    m.SetFloat(632, 110.5f);
    m.SetFloat(628, 12.25f);
    m.SetFloat(636, 21.5f);
    m.SetFloat(716, 33.0f);
    // Address 604 holds the magnitude and the byte at 612 its sign: 1 makes 1234 read as -1234.
    // The second value has 0 at 613 and stays positive.
    m.SetI32(604, 1234);
    m.SetU8(612, 1);
    m.SetI32(608, 1234);
    m.SetU8(613, 0);
    Build();
    // The toggle ticks the values, which start unticked, and PollTick runs one round by hand, so
    // the test needs no timer.
    page.m_pValueToggle->click();
    page.PollTick();
    EXPECT_EQ(page.m_GetValueRTDCH1.m_pEdit->text(), QStringLiteral("110.500"));
    EXPECT_EQ(page.m_GetValueMVCH1.m_pEdit->text(), QStringLiteral("12.250"));
    EXPECT_EQ(page.m_GetValueCJCCH1.m_pEdit->text(), QStringLiteral("21.500"));
    EXPECT_EQ(page.m_GetValueCH1AD1.m_pEdit->text(), QStringLiteral("-1234"));
    EXPECT_EQ(page.m_GetValueCH1AD2.m_pEdit->text(), QStringLiteral("1234"));
    // Mode 2 on channel 2 has no resistance to show, so a text stands in its place while the
    // millivolt row carries on with the float at 716.
    EXPECT_EQ(page.m_GetValueRTDCH2.m_pEdit->text(), Text(3830));
    EXPECT_EQ(page.m_GetValueMVCH2.m_pEdit->text(), QStringLiteral("33.000"));
    EXPECT_EQ(page.m_GetValueOutCH1.m_pEdit->text(), QStringLiteral("12.000"));

    // The modes change while the page stays open. The next round must follow them without a Build:
    // channel 1 loses its resistance and cold junction rows, and channel 2 in mode 3 reads address
    // 720, with unit code 163 shown as MΩ.
    m.SetU8(wendReg::SensorHigh1, 2);
    m.SetU8(wendReg::SensorHigh2, 3);
    m.SetU8(wendReg::PvUnit2, 163);
    m.SetFloat(720, 1.5f);
    page.PollTick();
    EXPECT_EQ(page.m_GetValueRTDCH1.m_pEdit->text(), QString::fromUtf8("禁用"));
    EXPECT_EQ(page.m_GetValueCJCCH1.m_pEdit->text(), Text(3830));
    EXPECT_EQ(page.m_GetValueRTDCH2.m_pEdit->text(), QStringLiteral("1.500"));
    EXPECT_EQ(qobject_cast<QLabel*>(page.m_GetValueRTDCH2.m_pUnit)->text(), QString::fromUtf8("MΩ"));
    m.SetU8(wendReg::SensorHigh1, 0);
    page.PollTick();
    EXPECT_EQ(page.m_GetValueMVCH1.m_pEdit->text(), QString::fromUtf8("禁用"));
    // A row that shows the disabled text keeps its tick, so it can return by itself once the mode
    // allows it.
    EXPECT_TRUE(page.m_GetValueRTDCH1.IsChecked());
}

TEST_F(WendCalibration, FixedOutputFromZeroToTwentyThreeMilliampsAndTheToggles)
{
    auto& device = Open();
    Build();
    struct Case
    {
        const char* typed;
        bool driven;
        int box;
    };
    // Both ends of the range are included and 0.01 above the top is already refused. An empty
    // field gets a message of its own, apart from the one for the range; box 0 stands for no
    // message.
    const Case cases[] = {{"23.0", true, 0}, {"0.0", true, 0}, {"23.01", false, 4150}, {"-0.1", false, 4150},
                          {"", false, 3182}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Ends the output of the row before, so an output seen after the next click can only come
        // from that click.
        page.m_pExit->click();
        EXPECT_FALSE(device.Output());
        boxes.Clear();
        page.m_pCurrent->setText(QString::fromUtf8(c.typed));
        page.m_pOutput->click();
        EXPECT_EQ(device.Output().has_value(), c.driven);
        if (c.driven) {
            EXPECT_EQ(device.Output()->command, 57);
            EXPECT_FLOAT_EQ(device.Output()->Float(), QString::fromUtf8(c.typed).toFloat());
        }
        EXPECT_EQ(boxes.Count(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_TRUE(BoxShown(Text(c.box)));
        }
        EXPECT_EQ(page.m_pCurrent->text(), QString::fromUtf8(c.typed));
    }
    // The first click of the set-point toggle after start-up unticks every point.
    page.m_pSetPointToggle->click();
    for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_FALSE(point->IsChecked()) << point->m_Key.toStdString();
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));
}

// A measuring type that could not be put back spoils any later calibration, so the page tries the
// put-back first at each Save and refuses if it fails. The point saved here is an output on
// channel 2, which shows that the refusal is not confined to the measured input.
TEST_F(WendCalibration, AnInputTypeThatDoesNotGoBackRefusesEveryStoreWithTheDownloadNote)
{
    auto& device = Open("RTD", 1, 2);
    Build();
    // The switch and its store go in; the reading and both write-backs go unanswered.
    device.InjectFaultAt(32, wendReg::Reading, devsim::Fault::Silence, -1);
    for (unsigned mode : {unsigned(wendReg::SensorHigh1), unsigned(wendReg::SensorLow1)}) {
        // Faults on one address are used in the order given: the first entry lets the switch
        // through, and the second, with count -1, silences all writes after it, which are the
        // put-backs.
        device.InjectFaultAt(11, mode, devsim::Fault::None);
        device.InjectFaultAt(11, mode, devsim::Fault::Silence, -1);
    }
    Click(page.m_CaliRtdCH1);
    device.ClearFaults();
    // The mode byte stays silent after the other faults are gone, so the put-back that the Save
    // tries first fails as well.
    device.SilenceAt(11, wendReg::SensorHigh1);
    EXPECT_EQ(Stored(device, wendReg::SensorHigh1), 0);  // the measuring type, stored

    // An output point's Save: refused before it writes anything; the message says the stored
    // measuring type stays owed with the store that kept it (switching off and on does not
    // undo it).
    page.m_Cali4mACH2.m_pEdit->setText(QStringLiteral("4.000"));
    Only({&page.m_Cali4mACH2});
    const float before = device.Memory().Float(504);
    boxes.Clear();
    ResetLog();
    page.m_pSave->click();
    EXPECT_TRUE(BoxShown(Text(9702)));
    EXPECT_TRUE(WritesAre(std::vector<QString>{})) << Log();
    EXPECT_FLOAT_EQ(device.Memory().Float(504), before);
}

// The rows differ in the stored byte they leave behind, 0 for the measuring type or 7 for the old
// one. The page cannot tell these cases apart from the replies it got, so the debt has to be the
// same in all of them.
TEST_F(WendCalibration, AMeasurementsStoreThatMayHaveGoneInIsOwedAndEveryTextSaysSo)
{
    // How the store of the measuring type ends, and then the type's put-back or the store sent
    // after it. Whether the device took the store or not, the debt owes it: the failure, the
    // refusal, the closing and the start's box all say so, and its put-back stores the old
    // type again.
    struct Case
    {
        const char* name;
        devsim::Fault measuringStore;  // None: confirmed
        devsim::Fault putBack;         // on the type's put-back
        devsim::Fault storeBack;       // on the store after it
        std::uint8_t storedAfter;
    };
    using devsim::Fault;
    const Case cases[] = {
        {"stored, the put-back unanswered", Fault::None, Fault::Silence, Fault::None, 0},
        {"taken with its reply lost, the put-back unanswered", Fault::ReplyLost, Fault::Silence, Fault::None, 0},
        {"never answered, the put-back unanswered", Fault::Silence, Fault::Silence, Fault::None, 7},
        {"stored, the store after the put-back never answered", Fault::None, Fault::None, Fault::Silence, 0},
        {"stored, the store after the put-back taken with its reply lost", Fault::None, Fault::None, Fault::ReplyLost, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& device = Open("R", 1, 2);
        Build();
        // Two faults are queued on the commit. A None entry lasts for one request, so the store
        // after the put-back meets the second; any other entry has count -1 and lasts, so the
        // second is not reached. For example, None then ReplyLost stores 0, then takes the old
        // type, which leaves 7.
        device.InjectFaultAt(91, 0, c.measuringStore, c.measuringStore == Fault::None ? 1 : -1);
        device.InjectFaultAt(91, 0, c.storeBack, -1);
        device.InjectFaultAt(11, wendReg::SensorLow1, Fault::None);
        device.InjectFaultAt(11, wendReg::SensorLow1, c.putBack, -1);
        boxes.Clear();
        Click(page.m_CaliRCH1);
        EXPECT_TRUE(BoxShown(Text(9702)));
        EXPECT_EQ(Stored(device, wendReg::SensorLow1), c.storedAfter);
        // The debt lives outside the page and the device, and the reference is used through the
        // rest of the round, across the refused Save and the final put-back.
        CHeldValues& held = DeviceHeldValues();
        ASSERT_TRUE(held.Holds());
        EXPECT_EQ(DebtText(held.AllDebts().at(0), DebtSaid::RefusedStart), Text(9703));
        ASSERT_EQ(held.AllDebts().size(), 1u);
        EXPECT_TRUE(held.AllDebts()[0].MayHaveStored());

        // Refused while its store does not go in.
        device.ClearFaults();
        // The type itself can now be written back but the commit stays silent. That is not enough
        // to clear the debt, because the device could still start up with the measuring type.
        device.InjectFaultAt(91, 0, Fault::Silence, -1);
        page.m_Cali4mACH2.m_pEdit->setText(QStringLiteral("4.000"));
        Only({&page.m_Cali4mACH2});
        boxes.Clear();
        page.m_pSave->click();
        EXPECT_TRUE(BoxShown(Text(9702)));
        EXPECT_FALSE(BoxShown(Text(9410)));
        EXPECT_TRUE(held.Holds());

        // The closing's put-back: the old type, then the store it owes.
        device.ClearFaults();
        ResetLog();
        // Both writes are needed and in this order: the commit stores whatever is live, so the old
        // type must be there first.
        EXPECT_TRUE(held.Retry());
        EXPECT_TRUE(WritesAre(L({"11 41=7", "91 0=0"}))) << Log();
        EXPECT_EQ(Stored(device, wendReg::SensorLow1), 7);
        EXPECT_FALSE(held.HoldsAny());
        // The held values are shared by all rows, so they are emptied before the next one begins.
        held.TakeAll();
    }
}
