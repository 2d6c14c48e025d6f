// The Wend monitoring page against the simulated Wend device.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/WendDevice.h"
#include "lines/wend/MonitorWendDlg.h"

namespace {

// Opens the monitoring page for a model against a simulated device and checks the rows, units and
// texts it shows after a poll, and the range points it writes on Save. The tests set device memory
// or script a series of answers, let the page poll or click, and then compare the shown text and
// the addresses used. Scripted answers are consumed in order, so the number and order of polls and
// clicks matter. Saving also needs a chosen sensor, which ChooseWendSensor puts in place first.
class WendMonitor : public RegisterMonitorTest<MonitWendValueDlg, devsim::WendDevice>
{
protected:
    // Copies the fixture's sensor into slot 4 of the global selection and returns that slot, not
    // the fixture's own entry, so a change through the reference reaches the selection.
    GraduationEntry& ChooseWendSensor()
    {
        GraduationEntry& sensor = g_Selection.version.selectedSensor[4];
        sensor = ChooseSensor();
        return sensor;
    }
};

}  // namespace

// The model name alone decides the rows. The two-channel model comes last because the page it
// opens is still in use after the loop, where its four range points are checked by key and order.
TEST_F(WendMonitor, RowsAndUnitsOfTheSensorTypes)
{
    const struct
    {
        const char* model;
        QStringList values;
        int points;
        const char* pvUnit;
        const char* rangeUnit;
        QString pvText;
    } rows[] = {
        {"Wend-R ", {"GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1"}, 2, "℃", "℃", Text(3602)},
        {"Wend-T ", {"GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1", "GetValueMVCH1", "GetValueCJCCH1"}, 2, "℃", "℃", Text(3602)},
        {"Wend-A ", {"GetValuePVCH1", "GetValueOutCH1"}, 2, "mA", "mA", "CH1 Current"},
        {"Wend-V ", {"GetValuePVCH1", "GetValueOutCH1"}, 2, "V", "V", "CH1 V"},
        {"Wend-O ", {"GetValuePVCH1", "GetValueOutCH1"}, 2, "Ω", "Ω", "CH1 R"},
        {"Wend-M ", {"GetValuePVCH1", "GetValueOutCH1"}, 2, "mV", "mV", Text(4242)},
        {"Wend-U ", {"GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1", "GetValueMVCH1", "GetValueCJCCH1",
                     "GetValuePVCH2", "GetValueOutCH2", "GetValueRTDCH2", "GetValueMVCH2", "GetValueCJCCH2"},
         4, "℃", "℃", Text(3602)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        Open(row.model);
        EXPECT_EQ(Keys(page.m_Values), row.values);
        EXPECT_EQ(int(page.m_SetPoints.m_Items.size()), row.points);
        EXPECT_EQ(page.m_PVCH1.UnitText(), QString::fromUtf8(row.pvUnit));
        EXPECT_EQ(page.m_PVCH1.m_pSelectBox->text(), row.pvText);
        EXPECT_EQ(Unit(page.m_UpperCH1), QString::fromUtf8(row.rangeUnit));
    }
    EXPECT_EQ(Keys(page.m_SetPoints), (QStringList{"CaliTemUpperCH1", "CaliTemLowerCH1", "CaliTemUpperCH2", "CaliTemLower"}));
}

TEST_F(WendMonitor, AllTickedPollOfTwoChannels)
{
    Open("Wend-U ");
    devsim::RegisterMemory& m = device->Memory();
    // Channel 1 has the unit byte at 42 set to 35, so its cold junction is converted: 25.0 +
    // 273.15 = 298.150. The main value is shown as sent, 100.250, with K beside it. The cold
    // junction of channel 2 stays 24.500.
    m.SetFloat(620, 100.25f);
    m.SetFloat(692, -20.5f);
    m.SetU8(42, 35);  // K
    m.SetU8(40, 1);
    m.SetFloat(632, 138.5f);
    m.SetFloat(628, 4.096f);
    m.SetFloat(636, 25.0f);
    m.SetFloat(748, 12.0f);
    m.SetFloat(752, 16.0f);
    m.SetU8(64, 0);
    m.SetFloat(696, 100.391f);
    m.SetFloat(700, 1.0f);
    m.SetFloat(708, 24.5f);
    // One alarm code is used per poll. The 0 of the first poll lets the number show; 2, 8 and 255
    // then replace it with a text in the three polls of the loop below.
    device->Live().ScriptU8(660, {0, 2, 8, 255});
    page.OnSelectAll();  // reads the unit of channel 1
    EXPECT_EQ(Unit(page.m_UpperCH1), "K");
    EXPECT_EQ(page.m_PVCH1.UnitText(), "K");
    Poll();
    // The order of the reads is fixed, and the byte at 41 is read four times in one poll, so the
    // page does not keep it from one row to the next. The unit at 42 follows the cold junction
    // value it converts.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{620, 660, 41, 748, 41, 40, 632, 41, 628, 41, 636, 42,
                                              692, 732, 65, 752, 64, 696, 700, 708})));
    EXPECT_EQ(Shown(page.m_PVCH1), "100.250");
    EXPECT_EQ(Shown(page.m_RTDCH1), "138.500");
    EXPECT_EQ(Shown(page.m_MVCH1), "4.096");
    EXPECT_EQ(Shown(page.m_CJCCH1), "298.150");
    EXPECT_EQ(Shown(page.m_OutCH1), "12.000");
    EXPECT_EQ(Shown(page.m_PVCH2), "-20.500");
    EXPECT_EQ(Shown(page.m_OutCH2), "16.000");
    EXPECT_EQ(Shown(page.m_RTDCH2), "100.39");
    EXPECT_EQ(Shown(page.m_MVCH2), "1.000");
    EXPECT_EQ(Shown(page.m_CJCCH2), "24.500");
    const char* alarms[] = {"InputBreak", "OverflowPt100", "Unknown"};
    for (const char* alarm : alarms) {
        Poll();
        EXPECT_EQ(Shown(page.m_PVCH1), alarm);
    }
    // Millivolt input on channel 1; an RTD mode the page does not know shows 0.
    m.SetU8(41, 8);
    m.SetU8(64, 2);
    Poll();
    EXPECT_EQ(page.m_PVCH1.UnitText(), "mV");
    EXPECT_EQ(page.m_PVCH1.m_pSelectBox->text(), Text(4242));
    // The resistance and millivolt rows share one text, while the cold junction has another, so
    // the two must not be merged.
    EXPECT_EQ(Shown(page.m_RTDCH1), Text(4225));
    EXPECT_EQ(Shown(page.m_MVCH1), Text(4225));
    EXPECT_EQ(Shown(page.m_CJCCH1), Text(3830));
    EXPECT_EQ(Shown(page.m_RTDCH2), "0.00");
}

TEST_F(WendMonitor, ColdJunctionInTheDevicesUnit)
{
    Open("Wend-T ");
    device->Memory().SetFloat(636, 25.0f);
    Tick(page.m_CJCCH1, true);
    const struct
    {
        int code;
        // From 25 °C: 25 × 9 / 5 + 32 = 77 for code 33, 77 + 459.67 = 536.67 for code 34, and 25 +
        // 273.15 = 298.15 for code 35. A code the page does not know leaves the value unconverted.
        const char* shown;
    } rows[] = {{32, "25.000"}, {33, "77.000"}, {34, "536.670"}, {35, "298.150"}, {99, "25.000"}};
    for (const auto& row : rows) {
        device->Memory().SetU8(42, std::uint8_t(row.code));
        Poll();
        EXPECT_EQ(Shown(page.m_CJCCH1), row.shown) << row.code;
    }
}

TEST_F(WendMonitor, RangeRecalibrationPerChannel)
{
    Open("Wend-U ");
    // Without a chosen sensor the Save stops with an information box.
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3414), QStringLiteral("Info")));
    ChooseWendSensor();
    device->Memory().SetU8(66, 64);
    // Both buttons of channel 2 read the same address, so the upper one must be clicked first to
    // get 20 and the lower one second to get 4.
    device->Live().ScriptFloat(692, {20.0f, 4.0f});
    EXPECT_TRUE(page.OnRangeButton(page.m_UpperCH2));
    EXPECT_TRUE(page.OnRangeButton(page.m_LowerCH2));
    EXPECT_EQ(Unit(page.m_UpperCH2), "mA");
    EXPECT_EQ(Shown(page.m_LowerCH2), "4.000");
    Type(page.m_UpperCH1, "150");
    Type(page.m_LowerCH1, "-50");
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnSave());
    // Each of the four values is followed by a write to address 0 before the next value is sent,
    // and the values are then found in the stored image.
    EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(), (std::vector<unsigned>{48, 0, 52, 0, 72, 0, 76, 0})));
    EXPECT_EQ(device->Memory().StoredFloat(72), 20.0f);
    EXPECT_EQ(device->Memory().StoredFloat(76), 4.0f);

    // Lower above upper on one channel: refused before any traffic.
    Type(page.m_UpperCH2, "4");
    Type(page.m_LowerCH2, "20");
    ClearLive(device->Live());
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3553), QStringLiteral("error")));
    EXPECT_TRUE(device->Live().Accesses().empty());
}

TEST_F(WendMonitor, AChannelWithNeitherPointTickedIsNotChecked)
{
    Open("Wend-U ");
    ChooseWendSensor();
    Type(page.m_UpperCH1, "150");
    Type(page.m_LowerCH1, "-50");
    Tick(page.m_UpperCH2, false);
    Tick(page.m_LowerCH2, false);
    // Both pairs would be refused if they were checked: "abc" is no number, and 10 to 20 has the
    // lower limit above the upper. They pass because neither point is ticked, and only channel 1
    // is written.
    for (const auto& [upper, lower] : std::vector<std::pair<const char*, const char*>>{{"abc", "4"}, {"10", "20"}}) {
        SCOPED_TRACE(upper);
        Type(page.m_UpperCH2, upper);
        Type(page.m_LowerCH2, lower);
        boxes.Clear();
        ClearLive(device->Live());
        EXPECT_TRUE(page.OnSave());
        EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(), (std::vector<unsigned>{48, 0, 52, 0})));
        EXPECT_EQ(device->Memory().StoredFloat(48), 150.0f);
    }
    // With one of its points ticked the channel is checked, against the upper limit the device
    // keeps.
    device->Memory().SetFloat(72, 4.0f);
    Tick(page.m_LowerCH2, true);
    Type(page.m_UpperCH2, "");
    Type(page.m_LowerCH2, "5");
    ClearLive(device->Live());
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3553), QStringLiteral("error")));
    EXPECT_TRUE(device->Live().WriteAddresses().empty());
}

TEST_F(WendMonitor, SelectAllWithASilentDeviceStillTogglesTheBoxes)
{
    Open("Wend-R ");
    // Selecting all reads the unit byte at 42. When that goes unanswered the user gets a box and
    // the unit stays at ℃, but the ticks are set regardless.
    device->Live().Silence(42);
    page.OnSelectAll();
    EXPECT_TRUE(page.m_PVCH1.IsChecked());
    EXPECT_EQ(Unit(page.m_UpperCH1), QString::fromUtf8("℃"));
    EXPECT_FALSE(boxes.Boxes().empty());
}
