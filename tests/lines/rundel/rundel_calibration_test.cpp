// The Rundel calibration page against the simulated module: its output points by layout, the
// starting voltage range of channel 1 and what Save stores.
#include "../common/RegularPagesFixture.h"

#include "lines/rundel/SettingRundelCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using devsim::RundelDevice;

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
        auto* button = qobject_cast<QPushButton*>(point.m_pButton);
        return button ? button->text() : QString();
    }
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
        qobject_cast<QPushButton*>(page.m_Cali20mACH1.m_pButton)->click();
        ASSERT_TRUE(device.OutputDrive());
        EXPECT_EQ(device.OutputDrive()->address, c.high);
        EXPECT_EQ(device.OutputDrive()->value, 12560);
        page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.000"));
        Only({&page.m_Cali4mACH1});
        page.m_pSave->click();
        EXPECT_EQ(device.Memory().StoredU16(c.low), 4000);
        EXPECT_FALSE(device.OutputDrive());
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
    EXPECT_EQ(Button(page.m_Cali4mACH1), QString::fromUtf8("CH1：2V"));
    EXPECT_EQ(Button(page.m_Cali4mACH2), QString::fromUtf8("CH2：4mA"));

    // 2 V in range 2 against the 2 V limits; (10 + 0.015) x 2 with the offset on channel 1 only.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.000"));
    page.m_Cali20mACH1.m_pEdit->setText(QStringLiteral("10.000"));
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
    EXPECT_EQ(device.Memory().StoredU16(32), 4000);
    // 2.000 in range 0 is outside the 4 mA limits: No stores nothing.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("2.000"));
    boxes.Answer(MbAnswer::No);
    ResetLog();
    page.m_pSave->click();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(device.Writes().empty());
    EXPECT_EQ(page.m_pStatus->text(), Text(4156));
}

// Each voltage range checks against its own pair, so that a reading of the other range (or in
// amperes, read as volts) asks; a file without the 1 V and 5 V pair checks 0/1-5V with the 2 V
// and 10 V pair.
TEST_F(RundelCalibration, EachVoltageRangeHasItsOwnLimits)
{
    Feature().numOfCH = QStringLiteral("2In2Out");
    Start<RundelDevice>();
    Build();
    struct Case
    {
        int range;
        bool high;
        const char* reading;
        bool ownPair;  // the file has the 1 V and 5 V pair
        bool asks;
    } const cases[] = {
        {2, false, "2.004", true, false},  {2, false, "1.002", true, true},  {2, true, "10.01", true, false},
        {2, true, "5.003", true, true},    {2, false, "0.004", true, true},  {1, false, "1.002", true, false},
        {1, false, "2.004", true, true},   {1, true, "5.003", true, false},  {1, true, "10.01", true, true},
        {1, false, "1.002", false, true},  {1, false, "2.004", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("range ") + std::to_string(c.range) + " " + c.reading + (c.ownPair ? "" : " without the pair"));
        Feature().CaliLimit1VMax = c.ownPair ? 1.05 : 0;
        Feature().CaliLimit1VMin = c.ownPair ? 0.95 : 0;
        Feature().CaliLimit5VMax = c.ownPair ? 5.1 : 0;
        Feature().CaliLimit5VMin = c.ownPair ? 4.9 : 0;
        page.m_pRangeCH1->setCurrentIndex(c.range);
        CSetObjProcess& point = c.high ? static_cast<CSetObjProcess&>(page.m_Cali20mACH1) : page.m_Cali4mACH1;
        point.m_pEdit->setText(QString::fromLatin1(c.reading));
        point.FetchValue();
        boxes.Clear();
        if (c.asks)
            boxes.Answer(MbAnswer::No);
        EXPECT_EQ(point.CheckLimits(), !c.asks);
        EXPECT_EQ(boxes.Count(), c.asks ? 1u : 0u);
        boxes.Clear();
    }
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
    device.Live().Silence(34);
    page.m_pSave->click();
    EXPECT_EQ(device.Memory().StoredU16(32), 4010);
    EXPECT_EQ(device.Memory().StoredU16(34), 20000);
    EXPECT_GT(boxes.Count(), 0u);
    // The points stored before the failure are named after it.
    EXPECT_TRUE(page.m_pStatus->text().startsWith(Text(4153)));
    EXPECT_TRUE(page.m_pStatus->text().contains(Text(9586).section(QStringLiteral("%1"), 0, 0)));
}
