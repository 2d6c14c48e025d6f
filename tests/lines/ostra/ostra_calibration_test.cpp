// The Ostra calibration page against the simulated transmitter: which points and values each
// variant offers, the measurements from the device's counts, what Save stores, the read-backs
// and the fixed output.
#include "../common/RegularPagesFixture.h"

#include "framework/PageOperation.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

using devsim::OstraDevice;
using devsim::RegularAccess;

// Tests set the variant in the global selection, start the device, build the page and then click
// as a user would. The results are checked in the fields, in the device's working and stored
// registers and in the ordered list of writes.
class OstraCalibration : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        // Takes the waiting time out of the page's sleeps. The scale is global, so TearDown must
        // set it back to 1 for later tests.
        SetSleepScale(0);
        UseModel(QStringLiteral("Ostra-R "));
    }
    void TearDown() override
    {
        // The page goes before the base fixture is torn down, while what it was built on still
        // exists.
        page.DestroyPage();
        SetSleepScale(1);
        RegularPagesTest::TearDown();
    }
    // A reference into the global selection, so a change made here is what the page reads. In a
    // loop the settings of one case remain until the next overwrites them.
    AnalogFeatureRecord& Feature() { return g_Selection.version.SOstraQarv; }
    SimulatedDevice<OstraDevice>& Device() { return Started<OstraDevice>(); }
    // Must run before Build, because the type and the layout decide which points and values the
    // page creates. The chip decides the register order and some formulas.
    void Variant(const char* inputType, const char* layout, const char* chip = "C8051F350")
    {
        Feature().inputType = QString::fromUtf8(inputType);
        Feature().numOfCH = QString::fromUtf8(layout);
        Feature().solutionMCU = QString::fromUtf8(chip);
    }
    void Build()
    {
        ASSERT_TRUE(page.Create(nullptr));
        page.show();
    }
    static std::vector<QString> SetPointKeys(const CMySettingDlgVP& p)
    {
        std::vector<QString> keys;
        for (const CSetObjProcess* point : p.m_SetPoints.m_Items)
            keys.push_back(point->m_Key);
        return keys;
    }
    static std::vector<QString> ValueKeys(const CMySettingDlgVP& p)
    {
        std::vector<QString> keys;
        for (const CConfigObjProcess* value : p.m_Values.m_Items)
            keys.push_back(value->m_Key);
        return keys;
    }
    // A point without a button gives an empty text, so a comparison fails instead of following a
    // null pointer.
    static QString Button(const CSetObjProcess& point)
    {
        auto* button = qobject_cast<QPushButton*>(point.m_pButton);
        return button ? button->text() : QString();
    }
    // Needs a built page, as the button is used without a check.
    static void Click(const CSetObjProcess& point) { qobject_cast<QPushButton*>(point.m_pButton)->click(); }
    // Ticks only these points, clicking their boxes as the technician does.
    void Only(std::initializer_list<CSetObjProcess*> points)
    {
        // A click toggles, so only boxes in the wrong state are clicked. The asserts also hold the
        // page to its rule that an edit field is enabled just while its point is ticked.
        for (CSetObjProcess* point : page.m_SetPoints.m_Items) {
            const bool on = std::find(points.begin(), points.end(), point) != points.end();
            ASSERT_NE(point->m_pSelectBox, nullptr);
            if (point->m_pSelectBox->isChecked() != on)
                point->m_pSelectBox->click();
            ASSERT_EQ(point->IsChecked(), on) << point->m_Key.toStdString();
            ASSERT_EQ(point->m_pEdit->isEnabled(), on) << point->m_Key.toStdString();
        }
    }
    // The end commands among the device's writes since the last ResetLog.
    int EndCommands() const
    {
        // Counts from the list without the channel's repeats, so a resent command does not look
        // like a second store.
        int n = 0;
        for (const auto& [command, address, value] : AskedWrites())
            n += command == 13 && address == 511;
        return n;
    }
    // The device's writes after the page was built, as (command, address, value).
    using Write = std::tuple<int, unsigned, int>;
    using W = std::vector<Write>;
    // Commands 12 and 2 are not steps the tests list and give nothing. The value is built high
    // byte first: 0x05 and 0x40 make 0x0540.
    static std::optional<Write> WriteOf(const RegularAccess& a)
    {
        if (a.command == 12 || a.command == 2)
            return std::nullopt;
        return Write{a.command, a.address, a.data0 * 256 + a.data1};
    }
    // Holds what the device took, in order. A write it was told to ignore does not appear, which
    // is why the failure tests below list fewer steps than the page tried.
    W Writes() const
    {
        W writes;
        for (const RegularAccess& a : m_Device->Writes())
            if (const std::optional<Write> w = WriteOf(a))
                writes.push_back(*w);
        return writes;
    }
    // Writes() as a test expects them; a step repeats only where the channel repeated it.
    testing::AssertionResult WritesAre(const W& expected) const { return SameSteps(Writes(), expected, RepeatedWrites()); }
    // Writes() with the copies the channel's repeats added taken out.
    W AskedWrites() const { return WithoutRepeats(Writes(), RepeatedWrites()); }
    // Sends the repeated accesses through the same filter as Writes(), so that the copies can be
    // matched with the listed steps.
    std::vector<RepeatedStep<Write>> RepeatedWrites() const
    {
        std::vector<RepeatedStep<Write>> repeated;
        for (const RepeatedStep<RegularAccess>& r : RepeatedAccesses())
            if (const std::optional<Write> w = WriteOf(r.step))
                repeated.push_back({*w, r.extra});
        return repeated;
    }

    // One object for the whole test, built and destroyed several times in some of them. State kept
    // in its members survives DestroyPage.
    SettingOstraCalibrateDlg page;
};

using KeyList = std::vector<QString>;
// Turns the literals into the string type of the page's keys, so that lists compare directly,
// order included.
KeyList K(std::initializer_list<const char*> names)
{
    KeyList keys;
    for (const char* name : names)
        keys.push_back(QString::fromUtf8(name));
    return keys;
}

}  // namespace

TEST_F(OstraCalibration, EachVariantOffersItsPointsAndValues)
{
    struct Case
    {
        const char* type;
        const char* layout;
        KeyList points;
        KeyList values;
    };
    // With one input and two outputs there is a single input point, yet the readings of the second
    // channel are offered too. Thermocouple inputs get resistance, millivolt and CJC entries
    // together.
    const Case cases[] = {
        {"RTD", "1In1Out", K({"CaliRtdCH1", "Cali4mACH1", "Cali20mACH1"}),
         K({"GetValueRtdCH1", "GetValueOutCH1", "GetAD1CH1", "GetAD2CH1"})},
        {"mV", "1In2Out", K({"CaliMVCH1", "Cali4mACH1", "Cali20mACH1", "Cali4mACH2", "Cali20mACH2"}),
         K({"GetValueMVCH1", "GetValueMVCH2", "GetValueOutCH1", "GetValueOutCH2", "GetAD1CH1", "GetAD2CH1",
            "GetAD1CH2", "GetAD2CH2"})},
        {"TC", "2In2Out",
         K({"CaliRtdCH1", "CaliRtdCH2", "CaliMVCH1", "CaliMVCH2", "Cali4mACH1", "Cali20mACH1", "Cali4mACH2",
            "Cali20mACH2"}),
         K({"GetValueRtdCH1", "GetValueRtdCH2", "GetValueMVCH1", "GetValueMVCH2", "GetValueCJCCH1", "GetValueCJCCH2",
            "GetValueOutCH1", "GetValueOutCH2", "GetAD1CH1", "GetAD2CH1", "GetAD1CH2", "GetAD2CH2"})},
        {"R", "1In1Out", K({"CaliRtdCH1", "Cali4mACH1", "Cali20mACH1"}),
         K({"GetValueRtdCH1", "GetValueOutCH1", "GetAD1CH1", "GetAD2CH1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Variant(c.type, c.layout);
        Build();
        EXPECT_EQ(SetPointKeys(page), c.points);
        EXPECT_EQ(ValueKeys(page), c.values);
        // Calibration points start ticked and editable, measured values start unticked and locked.
        for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
            EXPECT_TRUE(point->IsChecked() && point->m_pEdit->isEnabled()) << point->m_Key.toStdString();
        for (const CConfigObjProcess* value : page.m_Values.m_Items)
            EXPECT_FALSE(value->IsChecked() || value->m_pEdit->isEnabled()) << value->m_Key.toStdString();
        // Visibility is asked relative to the page, so it does not depend on whether the page
        // itself is on screen. The channel box is needed only when there is more than one channel.
        EXPECT_EQ(page.m_pChannel->isVisibleTo(&page), QLatin1String(c.layout) != QLatin1String("1In1Out"));
        page.DestroyPage();
    }
    Variant("R", "1In1Out");
    Build();
    EXPECT_EQ(Button(page.m_CaliRtdCH1), QString::fromUtf8("CH1:10kΩ"));
    EXPECT_EQ(page.m_GetValueRtdCH1.m_pUnit->property("text").toString(), QString::fromUtf8("kΩ"));
}

TEST_F(OstraCalibration, RangeCombosCaptionTheirChannelsButtons)
{
    Variant("RTD", "2In2Out");
    Build();
    // The current captions have a full-width colon and the voltage captions a plain one; the texts
    // are compared exactly.
    EXPECT_EQ(Button(page.m_Cali4mACH1), QString::fromUtf8("CH1：4mA"));
    page.m_pRangeCH1->setCurrentIndex(1);
    EXPECT_EQ(Button(page.m_Cali4mACH1), QStringLiteral("CH1:1V"));
    EXPECT_EQ(Button(page.m_Cali20mACH1), QStringLiteral("CH1:5V"));
    // The combo of channel 1 must leave the buttons of channel 2 as they were.
    EXPECT_EQ(Button(page.m_Cali4mACH2), QString::fromUtf8("CH2：4mA"));
    page.m_pRangeCH2->setCurrentIndex(2);
    EXPECT_EQ(Button(page.m_Cali4mACH2), QStringLiteral("CH2:2V"));
    EXPECT_EQ(Button(page.m_Cali20mACH2), QStringLiteral("CH2:10V"));
    // Unticking one point leaves the channel's range combo alone.
    page.m_Cali4mACH1.m_pSelectBox->click();
    EXPECT_TRUE(page.m_pRangeCH1->isEnabled());
    EXPECT_FALSE(page.m_Cali4mACH1.m_pEdit->isEnabled());
}

TEST_F(OstraCalibration, RtdMeasurementComputesFromTheCountsInRtdModeAndRestoresTheInputType)
{
    Variant("RTD", "1In1Out");
    Feature().rtdCoef = 1.0;
    auto& device = Start<OstraDevice>();
    // Counts in RTD mode (64) and, to catch a missed switch, other counts in the sensor's mode.
    device.SetCount(10, 358, 64, 30000);
    device.SetCount(10, 360, 64, 60000);
    device.SetCount(10, 358, 8, 1000);
    device.SetCount(10, 360, 8, 2000);
    // The low byte is the input type, here 8, and the high byte must survive the switch: 0x0508
    // becomes 0x0540 for the measurement and then goes back.
    device.Memory().SetU16(272, 0x0508);
    Build();
    ResetLog();
    Click(page.m_CaliRtdCH1);
    // 524280 is 8 x 65535 and 90000 is 2 x 60000 - 30000. The ratio 5.492 times 30010 is
    // 164814.92, cut to 164814 hundredths and shown as 1648.14. The counts planted for mode 8
    // would give another result.
    const double expected = std::trunc((524280.0 - 30000) / 90000.0 * 30010);
    EXPECT_EQ(page.m_CaliRtdCH1.m_pEdit->text(), CFormat("%.2f", expected / 100));
    // The old code must be back before the end command, because that command stores the working
    // registers. In the other order the device would keep the RTD code after a restart.
    EXPECT_TRUE(WritesAre(W{{1, 272, 0x0540}, {1, 272, 0x0508}, {13, 511, 0}}));
    EXPECT_EQ(device.Memory().U16(272), 0x0508);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0508);
    EXPECT_TRUE((boxes.Count() == 0));
}

TEST_F(OstraCalibration, RtdMeasurementExamples)
{
    struct Case
    {
        const char* type;
        const char* chip;
        int code;
        double gain;
        int ad1, ad2;
        const char* shown;  // null: refused with the divisor message
    };
    // The result is (B - AD1) / (2 x AD2 - AD1) times the reference, with B = gain x 65535 on the
    // C8051F350. With gain 2 and AD2 = 65535 both parts are equal. On the Aducm361 row 65535 /
    // 65536 of 10000 is 9999.847, cut to 9999.84.
    const Case cases[] = {
        // Code 67 with gain 2 and AD2 = 65535: the ratio is 1 whatever AD1.
        {"R", "C8051F350", 67, 2, 1234, 65535, "10000.00"},
        {"R", "C8051F350", 67, 2, 50000, 65535, "10000.00"},
        // On the Aducm361 chip B is 65535 without the gain.
        {"R", "Aducm361", 67, 2, 0, 32768, "9999.84"},
        // AD2 = AD1 / 2: no divisor.
        {"RTD", "C8051F350", 8, 1, 40000, 20000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ad1);
        Variant(c.type, "1In1Out", c.chip);
        Feature().rtdCoef = 1.0;
        Feature().CaliRtdGain = c.gain;
        auto& device = Start<OstraDevice>();
        // A plain resistance input is measured in its own code, an RTD input in mode 64, so the
        // counts must be planted for the mode in which they will be read.
        const std::uint8_t mode = QLatin1String(c.type) == QLatin1String("R") ? std::uint8_t(c.code) : 64;
        device.Memory().SetU16(272, std::uint16_t(c.code));
        device.SetCount(10, 358, mode, std::uint16_t(c.ad1));
        device.SetCount(10, 360, mode, std::uint16_t(c.ad2));
        Build();
        boxes.Clear();
        Click(page.m_CaliRtdCH1);
        if (c.shown) {
            EXPECT_EQ(page.m_CaliRtdCH1.m_pEdit->text(), QString::fromUtf8(c.shown));
            EXPECT_TRUE((boxes.Count() == 0));
        } else {
            // A refused measurement leaves the field empty rather than showing an old or partial
            // number.
            EXPECT_TRUE(page.m_CaliRtdCH1.m_pEdit->text().isEmpty());
            ASSERT_FALSE((boxes.Count() == 0));
            EXPECT_EQ(LastBox(), std::make_pair(QString::fromUtf8("标定除数为0，请检查接线！"), QStringLiteral("error")));
        }
        // A plain resistance input never leaves its sensor code.
        if (QLatin1String(c.type) == QLatin1String("R")) {
            EXPECT_EQ(device.WrittenAddresses(1).count(272), 0u);
        }
        EXPECT_EQ(device.Memory().U16(272), c.code);
        page.DestroyPage();
    }
}

TEST_F(OstraCalibration, ASilencedCountLeavesTheInputTypeRestoredInBothImages)
{
    Variant("TC", "2In2Out");
    auto& device = Start<OstraDevice>();
    device.Memory().SetU16(272, 0x0010);  // K
    Build();
    // One of the counts of channel 2. The failure therefore comes after the switch to RTD mode,
    // when the device already holds the temporary code.
    device.Live().Silence(266);
    ResetLog();
    Click(page.m_CaliRtdCH2);
    EXPECT_TRUE(page.m_CaliRtdCH2.m_pEdit->text().isEmpty());
    EXPECT_FALSE((boxes.Count() == 0));  // the channel's message
    EXPECT_EQ(device.Memory().U16(272), 0x0010);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0010);
    // The unanswered read may be repeated, so only the ends of the list are checked: the switch
    // first, the old code and the end command last.
    const auto writes = AskedWrites();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.front(), std::make_tuple(1, 272u, 0x0040));
    EXPECT_EQ(writes[writes.size() - 2], std::make_tuple(1, 272u, 0x0010));
    EXPECT_EQ(writes.back(), std::make_tuple(13, 511u, 0));
}

TEST_F(OstraCalibration, MillivoltMeasurementRefusesTinyCountsAndChannelTwoTruncates)
{
    Variant("TC", "2In2Out");
    Feature().mVCoef = 1.0;
    auto& device = Start<OstraDevice>();
    device.Memory().SetU16(272, 0x0010);
    // Both channels get the same count, so the difference between the two results comes from the
    // rounding alone.
    device.SetCount(11, 360, 0x10, 7000);
    device.SetCount(11, 266, 0x10, 7000);
    Build();
    Click(page.m_CaliMVCH1);
    Click(page.m_CaliMVCH2);
    // The value is 6553500000 / count: 7000 gives 936214.29, shown as .3 on channel 1, while
    // channel 2 drops the fraction and shows .0.
    EXPECT_EQ(page.m_CaliMVCH1.m_pEdit->text(), QStringLiteral("936214.3"));
    EXPECT_EQ(page.m_CaliMVCH2.m_pEdit->text(), QStringLiteral("936214.0"));
    EXPECT_TRUE((boxes.Count() == 0));

    // Ten is the smallest count accepted and gives 655350000.0; with 9 the field is cleared and
    // the overflow message appears.
    device.SetCount(11, 360, 0x10, 10);
    Click(page.m_CaliMVCH1);
    EXPECT_EQ(page.m_CaliMVCH1.m_pEdit->text(), QStringLiteral("655350000.0"));
    device.SetCount(11, 360, 0x10, 9);
    Click(page.m_CaliMVCH1);
    EXPECT_TRUE(page.m_CaliMVCH1.m_pEdit->text().isEmpty());
    EXPECT_EQ(LastBox(), std::make_pair(QString::fromUtf8("标定值溢出，请检查mV输入信号！"), QStringLiteral("error")));
}

TEST_F(OstraCalibration, SaveStoresEachPointWithItsOwnEndCommand)
{
    Variant("TC", "2In2Out", "Aducm361");
    // Limits wide enough that the typed values raise no question; this test is about the writes
    // alone.
    Feature().CaliLimitRtdMax = 20000;
    Feature().CaliLimitRtdMin = 0;
    Feature().CaliLimitMVMax = 1e9;
    Feature().CaliLimitMVMin = 0;
    Feature().Add20mAOffset = 15;
    Feature().CaliLimit10VMax = 10.2;
    Feature().CaliLimit10VMin = 4.8;
    auto& device = Start<OstraDevice>();
    Build();
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.10"));
    // Resistances are stored in hundredths, so this is 1000000 and needs both registers of the
    // pair. The 300.10 above is 30010, and its high half is 0.
    page.m_CaliRtdCH2.m_pEdit->setText(QStringLiteral("10000.00"));
    page.m_CaliMVCH2.m_pEdit->setText(QStringLiteral("936214.0"));
    // Selects the 2V/10V range, so the typed 10.000 is a voltage and is doubled after the offset
    // of 15 is added.
    page.m_pRangeCH1->setCurrentIndex(2);
    page.m_Cali20mACH1.m_pEdit->setText(QStringLiteral("10.000"));
    Only({&page.m_CaliRtdCH1, &page.m_CaliRtdCH2, &page.m_CaliMVCH2, &page.m_Cali20mACH1});
    ResetLog();
    page.m_pSave->click();
    // Aducm361 swaps the halves' registers; 10000.00 = 15 x 65535 + 16975; 936214 = 14 x
    // 65535 + 18724; (10000 + 15) x 2 = 20030.
    EXPECT_TRUE(WritesAre(W{{1, 298, 0}, {1, 296, 30010}, {13, 511, 0},
                            {1, 306, 15}, {1, 304, 16975}, {13, 511, 0},
                            {1, 318, 14}, {1, 316, 18724}, {13, 511, 0},
                            {1, 322, 20030}, {13, 511, 0}}));
    for (const auto& [address, value] : std::vector<std::pair<unsigned, int>>{
             {298, 0}, {296, 30010}, {306, 15}, {304, 16975}, {318, 14}, {316, 18724}, {322, 20030}})
        EXPECT_EQ(device.Memory().StoredU16(address), value) << address;
    // Success is reported once, after the last ticked point.
    EXPECT_EQ(page.m_pStatus->text(), Text(4152));
}

TEST_F(OstraCalibration, AFailingSecondInputPointLeavesTheFirstStoredAndTheSaveFailed)
{
    Variant("RTD", "2In2Out", "Aducm361");
    Feature().CaliLimitRtdMax = 20000;
    Feature().CaliLimitRtdMin = 0;
    auto& device = Start<OstraDevice>();
    Build();
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("300.10"));
    page.m_CaliRtdCH2.m_pEdit->setText(QStringLiteral("10000.00"));
    Only({&page.m_CaliRtdCH1, &page.m_CaliRtdCH2});
    // Channel 1 is written first and completely, so the failure falls in the middle of the second
    // point.
    device.Live().SilenceWrites(304);  // CH2's second half
    ResetLog();
    page.m_pSave->click();
    // A point that already had its end command stays stored; the failure does not undo it.
    EXPECT_EQ(device.Memory().StoredU16(296), 30010);
    EXPECT_EQ(device.Memory().StoredU16(298), 0);
    // CH2's first half went in and came back out: never stored half-written, nor later.
    EXPECT_EQ(device.Memory().U16(306), 30010);
    // No end command follows the broken point. It would have stored a high half of 15 beside the
    // old low half.
    EXPECT_TRUE(WritesAre(W{{1, 298, 0}, {1, 296, 30010}, {13, 511, 0}, {1, 306, 15}, {1, 306, 30010}}));
    // The points stored before the failure are named after it.
    EXPECT_TRUE(page.m_pStatus->text().startsWith(Text(4153)));
    // The text has a place for the point names, so only the part before it is compared.
    EXPECT_TRUE(page.m_pStatus->text().contains(Text(9586).section(QStringLiteral("%1"), 0, 0)));
}

TEST_F(OstraCalibration, TheRtdCodeIsNeverStored)
{
    Variant("RTD", "1In1Out");
    auto& device = Start<OstraDevice>();
    device.Memory().SetU16(272, 0x0508);
    Build();

    // The device takes the switch and answers the counts but ignores all three write-backs:
    // no end command may follow, so the stored sensor code stays.
    ResetLog();
    // The faults are used in order: the first write to 272 goes through, the ones after it are
    // ignored without limit. The switch thus succeeds and the way back fails.
    device.InjectFaultAt(1, 272, devsim::Fault::None);
    device.InjectFaultAt(1, 272, devsim::Fault::Silence, -1);
    Click(page.m_CaliRtdCH1);
    device.ClearFaults();
    EXPECT_TRUE(page.m_CaliRtdCH1.m_pEdit->text().isEmpty());
    EXPECT_FALSE((boxes.Count() == 0));
    EXPECT_EQ(device.Memory().U16(272), 0x0540);
    // The working register still has the RTD code. An end command at this point would have stored
    // it over 0x0508.
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0508);
    EXPECT_TRUE(WritesAre(W{{1, 272, 0x0540}}));

    // The next measurement finds the RTD code still in 272 and the device still refusing it
    // back: refused before anything is stored.
    device.Live().SilenceWrites(272);
    boxes.Clear();
    ResetLog();
    Click(page.m_CaliRtdCH1);
    EXPECT_TRUE(page.m_CaliRtdCH1.m_pEdit->text().isEmpty());
    // Found by reading 272 before the measurement: the register already holds the RTD code and
    // cannot be put right, so the page stops with its own message.
    EXPECT_EQ(LastBox(), std::make_pair(Text(9320), QStringLiteral("error")));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0508);
}

TEST_F(OstraCalibration, OutputPointsDriveTheRawPointAndStoreTheDecimalTyped)
{
    struct Case
    {
        const char* loop;
        int range;
        const char* typed;
        int drive4, stored;
    };
    // The typed value becomes thousandths, times 4 in the 1V/5V range and times 2 in the 2V/10V
    // range, so 1.000 V and 2.000 V both store 4000. The driven raw value depends on the loop
    // type, 2080 or 2530, and not on the range.
    const Case cases[] = {
        {"Independent", 0, "4.020", 2080, 4020},  // a double would give 4019
        {"Independent", 1, "1.000", 2080, 4000},
        {"Looppower", 2, "2.000", 2530, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Variant("RTD", "1In1Out");
        Feature().isLoopPower = QString::fromUtf8(c.loop);
        Feature().CaliLimit4mAMax = Feature().CaliLimit2VMax = 4.2;
        Feature().CaliLimit4mAMin = Feature().CaliLimit2VMin = 0.9;
        auto& device = Start<OstraDevice>();
        Build();
        page.m_pRangeCH1->setCurrentIndex(c.range);
        Click(page.m_Cali4mACH1);
        // Must stop the test here, since the lines below read through the result.
        ASSERT_TRUE(device.OutputDrive());
        EXPECT_EQ(device.OutputDrive()->address, 320u);
        EXPECT_EQ(device.OutputDrive()->value, c.drive4);
        EXPECT_EQ(device.Memory().U16(320), 4000);  // driving is not memory
        page.m_Cali4mACH1.m_pEdit->setText(QString::fromUtf8(c.typed));
        Only({&page.m_Cali4mACH1});
        page.m_pSave->click();
        EXPECT_EQ(device.Memory().StoredU16(320), c.stored);
        // Saving also ends the driven output; the transmitter must not be left at a test value.
        EXPECT_FALSE(device.OutputDrive());
        page.DestroyPage();
    }
}

TEST_F(OstraCalibration, LimitsAskAndUnfitValuesAreRefusedBeforeAnyTraffic)
{
    Variant("RTD", "1In1Out");
    Feature().CaliLimitRtdMax = 305;
    Feature().CaliLimitRtdMin = 295;
    Feature().CaliLimit4mAMax = 4.2;
    Feature().CaliLimit4mAMin = 3.8;
    auto& device = Start<OstraDevice>();
    Build();
    Only({&page.m_CaliRtdCH1});
    struct Case
    {
        const char* typed;
        MbAnswer answer;
        bool stored;
    };
    // Yes helps only a value that is out of limits but can be stored, like 310 against 295 to 305.
    // An empty field and a negative value are refused even after Yes.
    const Case cases[] = {{"", MbAnswer::Yes, false}, {"310", MbAnswer::No, false}, {"-1", MbAnswer::Yes, false},
                          {"310", MbAnswer::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetLog();
        boxes.Clear();
        // The answer is queued anew for each case, since Clear comes just before it.
        boxes.Answer(c.answer);
        page.m_CaliRtdCH1.m_pEdit->setText(QString::fromUtf8(c.typed));
        page.m_pSave->click();
        EXPECT_EQ(Writes().empty(), !c.stored);
        EXPECT_EQ(page.m_pStatus->text(), Text(c.stored ? 4152 : 4156));
        EXPECT_FALSE((boxes.Count() == 0));
    }
    // Comes from the last case: 310 in hundredths, small enough for the low register alone.
    EXPECT_EQ(device.Memory().StoredU16(298), 31000);
    // An output reading whose register form leaves 16 bits is refused even after Yes.
    Only({&page.m_Cali4mACH1});
    page.m_pRangeCH1->setCurrentIndex(1);
    // In the 1V/5V range 17 becomes 17 x 1000 x 4 = 68000, more than the 65535 a register can
    // hold.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("17"));
    ResetLog();
    boxes.Answer(MbAnswer::Yes);
    page.m_pSave->click();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(page.m_pStatus->text(), Text(4156));
}

TEST_F(OstraCalibration, ReadBacksDecodeTheDeviceValues)
{
    struct Case
    {
        const char* type;
        const char* layout;
        const char* chip;
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {"RTD", "1In1Out", "C8051F350", "GetValueRtdCH1", "300.10"},
        {"TC", "1In1Out", "C8051F350", "GetValueRtdCH1", "4225"},
        {"TC", "1In1Out", "C8051F350", "GetValueMVCH1", "100.00"},
        {"TC", "1In1Out", "C8051F350", "GetValueCJCCH1", "0.00"},
        {"TC", "1In1Out", "Aducm361", "GetValueCJCCH1", "2883284.00"},
        {"TC", "2In2Out", "C8051F350", "GetValueMVCH2", "4225"},
        {"TC", "2In2Out", "C8051F350", "GetValueCJCCH2", "4225"},
        {"UniV", "1In2Out", "C8051F350", "GetValueMVCH2", "100.00"},
        {"UniV", "1In2Out", "C8051F350", "GetValueRtdCH2", "300.10"},
        {"UniV", "1In2Out", "C8051F350", "GetAD2CH2", "60000.00"},
        {"UniV", "2In2Out", "C8051F350", "GetAD2CH2", "1234.00"},
        {"RTD", "1In1Out", "C8051F350", "GetValueOutCH1", "12.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.layout + " " + c.key);
        Variant(c.type, c.layout, c.chip);
        auto& device = Start<OstraDevice>();
        devsim::RegisterMemory& m = device.Memory();
        m.SetU16(378, 30010);
        m.SetU16(382, 25000);
        // Together with 368 this is one 32-bit number, and CJC is that number / 256 - 300. Read
        // high word first, 0x00012C00 / 256 is 300, giving 0.00. The Aducm361 row takes the words
        // the other way round, 0x2C000001, giving 2883284.00.
        m.SetU16(366, 0x0001);
        m.SetU16(368, 0x2C00);
        m.SetU16(386, 12000);
        // With one input, channel 2 shows the count of this register, 60000. With two inputs it
        // has its own count in 266, here 1234.
        m.SetU16(360, 60000);
        m.SetU16(266, 1234);
        Build();
        // A poll reads ticked values, so they are ticked first; one tick of the poll is then
        // enough to fill them.
        page.SelectValues(page.m_pValues, true);
        page.PollTick();
        const CConfigObjProcess* found = nullptr;
        for (const CConfigObjProcess* value : page.m_Values.m_Items)
            if (value->m_Key == QLatin1String(c.key))
                found = value;
        // Which keys exist depends on the variant, so a missing one is reported here instead of
        // being followed as a null pointer.
        ASSERT_NE(found, nullptr);
        // "4225" in a row is a marker for the text with that number, shown for a value this
        // variant does not have; it is not a reading.
        const QString expected = QLatin1String(c.shown) == QLatin1String("4225") ? Text(4225) : QString::fromUtf8(c.shown);
        EXPECT_EQ(found->m_pEdit->text(), expected);
        EXPECT_TRUE(found->IsChecked());
        page.DestroyPage();
    }
}

TEST_F(OstraCalibration, FixedOutputInterpolatesBetweenTheStoredPoints)
{
    struct Case
    {
        const char* loop;
        const char* chip;
        const char* layout;
        bool wispen;
        int v4, v20;
        const char* typed;
        int raw;  // -1: refused, nothing driven
        unsigned read;
    };
    // Between the stored points the raw value runs in a straight line. 12 is halfway from 4 to 20
    // and gives 6290, halfway from 2080 to 10500. On loop power 3.8 is 2530 - 0.2 x 626.875 =
    // 2404.6, cut to 2404. Limits of 3.8 and 23 are themselves allowed there. Equal stored points
    // leave no slope and are refused.
    const Case cases[] = {
        {"Independent", "C8051F350", "1In1Out", false, 4000, 20000, "12", 6290, 320},
        {"Looppower", "C8051F350", "1In1Out", false, 4000, 20000, "3.8", 2404, 320},
        {"Looppower", "C8051F350", "1In1Out", false, 4000, 20000, "23", 14440, 320},
        {"Looppower", "C8051F350", "1In1Out", false, 4000, 20000, "3.79", -1, 320},
        {"Looppower", "C8051F350", "1In1Out", false, 4000, 20000, "23.01", -1, 320},
        {"Independent", "C8051F350", "1In1Out", false, 4000, 20000, "-0.1", -1, 320},
        {"Independent", "C8051F350", "1In1Out", false, 9000, 9000, "12", -1, 320},
        {"Independent", "Aducm361", "1In1Out", false, 4000, 20000, "4", 2080, 288},
        {"Independent", "Aducm361", "1In1Out", true, 4000, 20000, "4", 2080, 320},
        {"Independent", "C8051F350", "1In1Out", false, 4000, 20000, "abc", -1, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Variant("RTD", c.layout, c.chip);
        Feature().isLoopPower = QString::fromUtf8(c.loop);
        Feature().IsQarvWispen = c.wispen;
        auto& device = Start<OstraDevice>();
        // The pair is planted where the variant must look for it, at 288 on the Aducm361 without
        // the wispen flag and otherwise at 320. Reading the wrong pair would miss the planted
        // values.
        device.Memory().SetU16(c.read, std::uint16_t(c.v4));
        device.Memory().SetU16(c.read + 2, std::uint16_t(c.v20));
        Build();
        boxes.Clear();
        page.m_pCurrent->setText(QString::fromUtf8(c.typed));
        page.m_pOutput->click();
        if (c.raw < 0) {
            EXPECT_FALSE(device.OutputDrive());
            EXPECT_FALSE((boxes.Count() == 0));
        } else {
            ASSERT_TRUE(device.OutputDrive());
            // A fixed output is driven at 511, not at the register of a calibration point as the
            // point buttons do.
            EXPECT_EQ(device.OutputDrive()->address, 511u);
            EXPECT_EQ(device.OutputDrive()->value, c.raw);
        }
        // Exit ends the output, and it is harmless after a refusal, when nothing was driven.
        page.m_pExit->click();
        EXPECT_FALSE(device.OutputDrive());
        page.DestroyPage();
    }
}

TEST_F(OstraCalibration, TogglesKeepTheirStateOverRebuilds)
{
    Variant("RTD", "1In1Out");
    Build();
    page.m_pSetPointToggle->click();
    EXPECT_FALSE(page.m_CaliRtdCH1.IsChecked());
    // The caption changes with the state, so it shows what the next click will do.
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));
    page.m_pSetPointToggle->click();
    EXPECT_TRUE(page.m_CaliRtdCH1.IsChecked());
    page.m_pValueToggle->click();
    EXPECT_TRUE(page.m_GetValueOutCH1.IsChecked());
    page.DestroyPage();
    Build();
    // The rebuilt boxes start unticked although the toggle remembers "all ticked". The next click
    // therefore goes to "none ticked" and changes nothing visible.
    EXPECT_FALSE(page.m_GetValueOutCH1.IsChecked());
    page.m_pValueToggle->click();  // the state stayed "all ticked"
    EXPECT_FALSE(page.m_GetValueOutCH1.IsChecked());
}

TEST_F(OstraCalibration, AClickInsideAnOperationDoesNothing)
{
    Variant("RTD", "1In1Out");
    auto& device = Start<OstraDevice>();
    Build();
    ResetLog();
    device.Live().ClearAccesses();
    {
        // While this object lives an operation counts as running, and the three clicks must return
        // at once. Its block ends before the check.
        const PageOperation running;
        Click(page.m_Cali4mACH1);
        page.m_pSave->click();
        page.m_pExit->click();
    }
    // Not even a read may go out, as it would fall into the exchange of the running operation.
    EXPECT_TRUE(device.Live().Accesses().empty());
}

TEST_F(OstraCalibration, AfterAnUnreturnedRtdCodeNoStoreRunsUntilTheCodeGoesBack)
{
    Variant("TC", "1In1Out");
    Feature().CaliLimit4mAMax = 4.2;
    Feature().CaliLimit4mAMin = 3.8;
    auto& device = Start<OstraDevice>();
    device.Memory().SetU16(272, 0x0510);  // K
    Build();

    // The device takes the switch and answers the counts, then ignores every write to 272.
    device.InjectFaultAt(1, 272, devsim::Fault::None);
    // After the first write, which is let through above, writes to 272 get no answer. The device
    // is thus left in the RTD code with the old one still owed.
    device.InjectFaultAt(1, 272, devsim::Fault::Silence, -1);
    Click(page.m_CaliRtdCH1);
    device.ClearFaults();
    // Takes over from the faults just cleared, so the code still cannot go back during the three
    // attempts below.
    device.Live().SilenceWrites(272);
    ASSERT_EQ(device.Memory().U16(272), 0x0540);
    // The page's memory of the unreturned code; while it holds, a store must first put the code
    // back.
    EXPECT_TRUE(DeviceHeldValues().Holds());

    // Save of an output point, the millivolt measurement and Exit: no end command goes out and
    // each says why; the Save is refused before it writes anything.
    Only({&page.m_Cali4mACH1});
    // Lies within 3.8 to 4.2, so the refusal is caused by the owed code and not by the value.
    page.m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
    ResetLog();
    boxes.Clear();
    page.m_pSave->click();
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    EXPECT_EQ(LastBox(), std::make_pair(Text(9410), QStringLiteral("error")));
    EXPECT_TRUE(Writes().empty());
    Only({&page.m_CaliMVCH1});
    boxes.Clear();
    Click(page.m_CaliMVCH1);
    EXPECT_TRUE(page.m_CaliMVCH1.m_pEdit->text().isEmpty());
    EXPECT_EQ(LastBox(), std::make_pair(Text(9410), QStringLiteral("error")));
    boxes.Clear();
    page.m_pExit->click();
    EXPECT_EQ(LastBox(), std::make_pair(Text(9410), QStringLiteral("error")));
    // An end command stores all working registers, so one sent for an unrelated point would also
    // have stored the RTD code.
    EXPECT_EQ(EndCommands(), 0);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0510);
    EXPECT_EQ(device.Memory().StoredU16(320), 4000);

    // Once the device takes 272 again, the next store first puts the code back.
    device.Live().SilenceWrites(272, false);
    ResetLog();
    boxes.Clear();
    page.m_pExit->click();
    EXPECT_TRUE((boxes.Count() == 0));
    // The code goes back first and the store follows, within the same Exit; no separate repair
    // step is needed.
    EXPECT_TRUE(WritesAre(W{{1, 272, 0x0510}, {13, 511, 0}}));
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0510);
    EXPECT_FALSE(DeviceHeldValues().Holds());
}

TEST_F(OstraCalibration, AHalfThatIsNotTakenPutsTheOtherHalfBack)
{
    Variant("RTD", "1In1Out");
    Feature().CaliLimitRtdMax = 2000;
    Feature().CaliLimitRtdMin = 0;
    auto& device = Start<OstraDevice>();
    Build();
    Only({&page.m_CaliRtdCH1});
    // More than 655.35, so the value needs both halves and can be left half written.
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("1000.00"));
    device.Live().SilenceWrites(298);  // the low half
    ResetLog();
    page.m_pSave->click();
    // 100000 = 1 x 65535 + 34465: the high half went in and came back out.
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    EXPECT_TRUE(WritesAre(W{{1, 296, 1}, {1, 296, 0}}));
    // The high half was successfully put back, so nothing is owed to the device, unlike after an
    // unreturned RTD code.
    EXPECT_FALSE(DeviceHeldValues().Holds());

    // Exit stores the working registers: the old point, whole.
    page.m_pExit->click();
    // High 0 and low 30010 are the old 300.10. Had the new high half stayed, this Exit would have
    // stored 65535 + 30010, a resistance nobody measured.
    EXPECT_EQ(device.Memory().StoredU16(296), 0);
    EXPECT_EQ(device.Memory().StoredU16(298), 30010);
}

TEST_F(OstraCalibration, AnEndCommandThatFailsPutsThePointBack)
{
    Variant("RTD", "1In1Out");
    Feature().CaliLimitRtdMax = 2000;
    Feature().CaliLimitRtdMin = 0;
    auto& device = Start<OstraDevice>();
    Build();
    Only({&page.m_CaliRtdCH1});
    page.m_CaliRtdCH1.m_pEdit->setText(QStringLiteral("1000.00"));
    // Both halves are accepted and only the end command gets no answer, so the failure comes after
    // the point is complete.
    device.Live().Silence(511);
    ResetLog();
    page.m_pSave->click();
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    // The halves are put back in reverse order, the low one first. The end command is not in the
    // list because the device never took it.
    EXPECT_TRUE(WritesAre(W{{1, 296, 1}, {1, 298, 34465}, {1, 298, 30010}, {1, 296, 0}}));
    EXPECT_EQ(device.Memory().U16(296), 0);
    EXPECT_EQ(device.Memory().U16(298), 30010);
    // The store went unanswered twice: what it may have stored is owed until one is confirmed.
    EXPECT_TRUE(DeviceHeldValues().Holds());
}

// The RTD measurement puts back, and stores, the code it read just before its switch, not what an
// earlier operation since the last store recorded there; measured twice, the device's code
// changed in both images before each.
TEST_F(OstraCalibration, TheRtdMeasurementPutsBackTheCodeItRead)
{
    Variant("RTD", "1In1Out");
    Feature().rtdCoef = 1.0;
    auto& device = Start<OstraDevice>();
    device.SetCount(10, 358, 64, 30000);
    device.SetCount(10, 360, 64, 60000);
    // Changes the code in the working registers and then copies the first 0x200 of them, which
    // include 272, into both images, so the two agree before each measurement.
    const auto code = [&](std::uint16_t value) {
        device.Memory().SetU16(272, value);
        device.Memory().Preset(0, device.Memory().Read(0, 0x200));
    };
    code(0x0508);
    Build();
    {
        // An operation that wrote the code and stored nothing: the record holds 0x0508.
        CHeldValues::ChangeRecord earlier(DeviceHeldValues());
        // The record remembers the code found before this write, 0x0508, and closes without a
        // store. That leaves an older value which the measurement could wrongly use.
        ASSERT_TRUE(DeviceChannel()->RegularWriteU16(272, 1, 0x0510));
    }
    // Both codes differ from the recorded 0x0508 and from the 0x0510 just written, so putting back
    // either of those would show in the list of writes.
    for (const std::uint16_t now : {std::uint16_t(0x0503), std::uint16_t(0x0504)}) {
        SCOPED_TRACE(now);
        code(now);
        ResetLog();
        boxes.Clear();
        Click(page.m_CaliRtdCH1);
        EXPECT_FALSE(page.m_CaliRtdCH1.m_pEdit->text().isEmpty());
        EXPECT_TRUE(WritesAre(W{{1, 272, 0x0540}, {1, 272, now}, {13, 511, 0}}));
        EXPECT_EQ(device.Memory().U16(272), now);
        EXPECT_EQ(device.Memory().StoredU16(272), now);
        // The store at the end of each measurement settles the record, so the second round does
        // not start with a debt from the first.
        EXPECT_FALSE(DeviceHeldValues().Holds());
    }
}
