// The Rundel calibration page against the simulated module: its output points by layout, the
// starting voltage range of channel 1 and what Save stores.
#include "../common/RegularPagesFixture.h"

#include "framework/PageOperation.h"
#include "lines/rundel/SettingRundelCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using devsim::RundelDevice;

// Drives the calibration page through its own widgets and judges it by the registers the simulated
// device holds, the button texts, the status line and the message boxes raised. The tests share
// one global feature record: Feature() returns it, SetUp fills in its current, 2 V and 10 V
// limits, and a test sets layout, chip or offset before Build() creates the page. Only() then
// narrows a save to chosen points, and readings are typed into their edits before Save is clicked
// or CheckLimits() is called.
class RundelCalibration : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        UseModel(QStringLiteral("Rundel-2 "));
        AnalogFeatureRecord& f = g_Selection.version.SRundel;
        f.CaliLimit4mAMax = 4.2;
        f.CaliLimit4mAMin = 3.8;
        f.CaliLimit20mAMax = 20.4;
        f.CaliLimit20mAMin = 19.6;
        f.CaliLimit2VMax = 2.1;
        f.CaliLimit2VMin = 1.9;
        f.CaliLimit10VMax = 10.2;
        f.CaliLimit10VMin = 9.8;
    }
    void TearDown() override
    {
        // The page is a fixture member and outlives this call, so its window is destroyed here,
        // before the base class takes down what it set up.
        page.DestroyPage();
        RegularPagesTest::TearDown();
    }
    AnalogFeatureRecord& Feature() { return g_Selection.version.SRundel; }
    void Build()
    {
        ASSERT_TRUE(page.Create(nullptr));
        page.show();
    }
    static QString Button(const CSetObjProcess& point)
    {
        // A point whose button is missing or of another type gives an empty string, so the
        // comparison fails instead of dereferencing null.
        auto* button = qobject_cast<QPushButton*>(point.m_pButton);
        return button ? button->text() : QString();
    }
    // Clears the selection of every set point first, then ticks the given ones and enables their
    // controls, so that nothing selected earlier joins the next save.
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        page.SelectSetPoints(page.m_pSetPoints, false);
        for (CSetObjProcess* point : points) {
            point->m_pSelectBox->setChecked(true);
            point->EnableItemControls(true);
        }
    }

    SettingRundelCalibrateDlg page;
};

}  // namespace

// The low and high registers are 36 and 38 only for the single-channel layout on Aducm361 without
// the wispen flag. Setting the flag, changing the chip or using two channels gives 32 and 34. Each
// channel has two points, hence 2 or 4.
TEST_F(RundelCalibration, SingleOutputRegistersFollowTheChipAndWispenFlag)
{
    struct Case
    {
        const char* layout;
        const char* chip;
        bool wispen;
        std::size_t points;
        unsigned low, high;
    };
    const Case cases[] = {
        {"1In1Out", "Aducm361", false, 2, 36, 38},
        {"1In1Out", "Aducm361", true, 2, 32, 34},
        {"1In1Out", "C8051F350", false, 2, 32, 34},
        {"2In2Out", "Aducm361", false, 4, 32, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + c.chip + (c.wispen ? " wispen" : ""));
        Feature().numOfCH = QString::fromUtf8(c.layout);
        Feature().solutionMCU = QString::fromUtf8(c.chip);
        Feature().IsQarvWispen = c.wispen;
        Feature().isLoopPower = QStringLiteral("Looppower");
        auto& device = Start<RundelDevice>();
        Build();
        EXPECT_EQ(page.m_SetPoints.m_Items.size(), c.points);
        // Clicking a point's button starts driving its output, which shows the register in use
        // before anything is saved.
        qobject_cast<QPushButton*>(page.m_Cali20mACH1.m_pButton)->click();
        ASSERT_TRUE(device.OutputDrive());
        EXPECT_EQ(device.OutputDrive()->address, c.high);
        EXPECT_EQ(device.OutputDrive()->value, 12560);
        page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.000"));
        Only({&page.m_Cali4mACH1});
        page.m_pSave->click();
        // 2.000 is stored at 2000 counts per volt: 2.000 x 2 x 1000 = 4000.
        EXPECT_EQ(device.Memory().StoredU16(c.low), 4000);
        EXPECT_FALSE(device.OutputDrive());
        // The same page object is created again in the next pass, so its window has to go first.
        page.DestroyPage();
    }
}

TEST_F(RundelCalibration, ChannelOneStartsInTheTwoToTenVoltRange)
{
    Feature().numOfCH = QStringLiteral("2In2Out");
    Feature().Add20mAOffset = 15;
    auto& device = Start<RundelDevice>();
    Build();
    EXPECT_EQ(page.m_pRangeCH1->currentIndex(), 2);
    EXPECT_EQ(page.m_pRangeCH2->currentIndex(), 0);
    // The starting captions carry a full-width colon, while those set by a range change below
    // carry an ASCII one; the comparison is exact.
    EXPECT_EQ(Button(page.m_Cali4mACH1), QString::fromUtf8("CH1：2V"));
    EXPECT_EQ(Button(page.m_Cali4mACH2), QString::fromUtf8("CH2：4mA"));

    // 2 V in range 2 against the 2 V limits; (10 + 0.015) x 2 with the offset on channel 1 only.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.000"));
    page.m_Cali20mACH1.m_pEdit->setText(QStringLiteral("10.000"));
    // Channel 2 starts in the current range, where 10.000 would fall outside 19.6 to 20.4 and
    // raise a question, so its range is switched before the save.
    page.m_pRangeCH2->setCurrentIndex(2);
    page.m_Cali20mACH2.m_pEdit->setText(QStringLiteral("10.000"));
    Only({&page.m_Cali4mACH1, &page.m_Cali20mACH1, &page.m_Cali20mACH2});
    page.m_pSave->click();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(device.Memory().StoredU16(32), 4000);
    EXPECT_EQ(device.Memory().StoredU16(34), 20030);
    EXPECT_EQ(device.Memory().StoredU16(38), 20000);

    // Range 0: 4.000 against the 4 mA limits.
    page.m_pRangeCH1->setCurrentIndex(0);
    EXPECT_EQ(Button(page.m_Cali4mACH1), QStringLiteral("CH1:4mA"));
    EXPECT_EQ(Button(page.m_Cali20mACH1), QStringLiteral("CH1:20mA"));
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.000"));
    Only({&page.m_Cali4mACH1});
    page.m_pSave->click();
    EXPECT_EQ(boxes.Count(), 0u);
    // The current range stores 1000 counts per mA: 4.000 x 1000 = 4000.
    EXPECT_EQ(device.Memory().StoredU16(32), 4000);
    // 2.000 in range 0 is outside the 4 mA limits: No stores nothing.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.000"));
    // The answer is queued before the click because the question comes up while Save is running.
    boxes.Answer(MbAnswer::No);
    // The earlier saves wrote to the device, so the log is emptied to let Writes() speak for this
    // save alone.
    ResetLog();
    page.m_pSave->click();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(device.Writes().empty());
    EXPECT_EQ(page.m_pStatus->text(), Text(4156));
}

// Each voltage range checks against its own pair, so that a reading of the other range (or in
// amperes, read as volts) asks; a pair the file does not give (both values 0, as a missing
// element reads) falls back on the 2 V or 10 V pair, each point on its own.
TEST_F(RundelCalibration, EachVoltageRangeHasItsOwnLimits)
{
    Feature().numOfCH = QStringLiteral("2In2Out");
    Start<RundelDevice>();
    Build();
    enum Pairs { Both, Only1V, Only5V, Neither };
    // Example: range 1, low point, "2.004" with Only5V. The 1 V pair is 0/0, so the 2 V pair 1.9
    // to 2.1 applies and nothing is asked, although the 5 V pair is given. "0.004" is 4 mA written
    // in amperes.
    struct Case
    {
        int range;
        bool high;
        const char* reading;
        Pairs pairs;  // the 1 V and 5 V pairs the file gives
        bool asks;
    } const cases[] = {
        {2, false, "2.004", Both, false},   {2, false, "1.002", Both, true},    {2, true, "10.01", Both, false},
        {2, true, "5.003", Both, true},     {2, false, "0.004", Both, true},    {1, false, "1.002", Both, false},
        {1, false, "2.004", Both, true},    {1, true, "5.003", Both, false},    {1, true, "10.01", Both, true},
        {1, false, "1.002", Neither, true}, {1, false, "2.004", Neither, false},
        {1, false, "1.002", Only1V, false}, {1, false, "2.004", Only1V, true},  {1, true, "10.01", Only1V, false},
        {1, true, "5.003", Only1V, true},   {1, false, "2.004", Only5V, false}, {1, false, "1.002", Only5V, true},
        {1, true, "5.003", Only5V, false},  {1, true, "10.01", Only5V, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("range ") + std::to_string(c.range) + " " + c.reading + " pairs " + std::to_string(c.pairs));
        const bool oneVolt = c.pairs == Both || c.pairs == Only1V;
        const bool fiveVolts = c.pairs == Both || c.pairs == Only5V;
        Feature().CaliLimit1VMax = oneVolt ? 1.05 : 0;
        Feature().CaliLimit1VMin = oneVolt ? 0.95 : 0;
        Feature().CaliLimit5VMax = fiveVolts ? 5.1 : 0;
        Feature().CaliLimit5VMin = fiveVolts ? 4.9 : 0;
        // Setting the index it already has emits no change signal in Qt. Successive range 1 rows
        // with different pairs therefore pass only if the limits are read afresh for each check.
        page.m_pRangeCH1->setCurrentIndex(c.range);
        // The cast to the base class gives both branches one type, so the reference binds to the
        // page's own point and not to a copy.
        CSetObjProcess& point = c.high ? static_cast<CSetObjProcess&>(page.m_Cali20mACH1) : page.m_Cali4mACH1;
        point.m_pEdit->setText(QString::fromLatin1(c.reading));
        // CheckLimits() is called directly here, without Save, so the typed text must first be
        // taken into the point.
        point.FetchValue();
        boxes.Clear();
        if (c.asks)
            boxes.Answer(MbAnswer::No);
        // Answering No makes the check fail; a reading within its limits passes without a box.
        EXPECT_EQ(point.CheckLimits(), !c.asks);
        EXPECT_EQ(boxes.Count(), c.asks ? 1u : 0u);
        boxes.Clear();
    }
}

// During a flow the limit question names a point by the text its button shows: the 1 V point
// of CH1 by "CH1:1V", not by its current caption.
TEST_F(RundelCalibration, AFlowsLimitQuestionNamesThePointByItsButton)
{
    Start<RundelDevice>();
    Build();
    page.m_pRangeCH1->setCurrentIndex(1);
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.004"));
    page.m_Cali4mACH1.FetchValue();
    boxes.Clear();
    boxes.Answer(MbAnswer::No);
    {
        // The scope ends with the block, so the flow is active only while the limits are checked.
        const AutomationScope automation;
        EXPECT_FALSE(page.m_Cali4mACH1.CheckLimits());
    }
    ASSERT_EQ(boxes.Count(), 1u);
    const QString question = boxes.Last().text;
    EXPECT_TRUE(question.contains(QStringLiteral("CH1:1V")) && question.contains(QStringLiteral("Cali4mACH1")) &&
                !question.contains(page.m_Cali4mACH1.m_Caption))
        << question.toStdString();
}

TEST_F(RundelCalibration, ASilentDeviceEndsTheSaveWithItsMessagesAndKeepsEarlierPoints)
{
    Feature().numOfCH = QStringLiteral("2In2Out");
    auto& device = Start<RundelDevice>();
    Build();
    page.m_pRangeCH1->setCurrentIndex(0);
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
    page.m_Cali20mACH1.m_pEdit->setText(QStringLiteral("20.010"));
    Only({&page.m_Cali4mACH1, &page.m_Cali20mACH1});
    // Only the register of the high point stops answering; the low point at 32 is saved first and
    // still succeeds.
    device.Live().Silence(34);
    page.m_pSave->click();
    EXPECT_EQ(device.Memory().StoredU16(32), 4010);
    // A successful write would have left 20010 here, from 20.010 x 1000; 20000 is what the
    // register held before.
    EXPECT_EQ(device.Memory().StoredU16(34), 20000);
    EXPECT_GT(boxes.Count(), 0u);
    // The points stored before the failure are named after it.
    EXPECT_TRUE(page.m_pStatus->text().startsWith(Text(4153)));
    // Only the text ahead of the %1 placeholder is compared, since the rest depends on what is
    // filled in.
    EXPECT_TRUE(page.m_pStatus->text().contains(Text(9586).section(QStringLiteral("%1"), 0, 0)));
}
