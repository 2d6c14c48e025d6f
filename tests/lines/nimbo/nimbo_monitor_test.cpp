// The Nimbo monitoring page against the simulated Nimbo device.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/NimboDevice.h"
#include "lines/nimbo/MonitorNimboDlg.h"

namespace {

using NimboMonitor = RegisterMonitorTest<MonitNimboValueDlg, devsim::NimboDevice>;

}  // namespace

// The measured registers are planted once and stay put; each row changes only the sensor class in
// register 2 and the unit code in 125, so a changed display comes from the class or the unit.
TEST_F(NimboMonitor, ValuesFollowTheDevicesSensorClass)
{
    Open("Nimbo-T ");
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValueAlarm", "GetValuePV", QString::fromUtf8("RTD上传"),
                                                "GetValueMV", "GetValueCJC", "GetValueOut"}));
    devsim::RegisterMemory& m = device->Memory();
    m.SetU8(125, 32);
    // The planted values differ from each other, so a shown text tells which register was read:
    // class 0 takes its resistance from 164 (116.700), class 1 from 168 (5.000) and class 3 from
    // 176 (1.500).
    m.SetFloat(212, 42.0f);
    m.SetFloat(164, 116.7f);
    m.SetFloat(168, 5.0f);
    m.SetFloat(176, 1.5f);
    m.SetFloat(188, 1.25f);
    m.SetFloat(180, 2.5f);
    m.SetFloat(184, 22.0f);
    m.SetFloat(192, 12.0f);
    page.OnSelectAll();
    // The order of the rows matters because a unit label can carry over: class 2 runs with code 64
    // but keeps the ℉ of the row before it, while class 1 with the same code 64 shows mA.
    const struct
    {
        int sensorClass;
        int unit;
        const char *pv, *rtd, *mv, *cjc;
        const char *pvUnit, *rtdUnit;
    } rows[] = {
        {0, 32, "42.000", "116.700", "", "", "℃", "Ω"},
        {1, 33, "42.000", "5.000", "1.250", "22.000", "℉", "Ω"},
        {2, 64, "", "", "2.500", "", "℉", "Ω"},  // PV: not measured, its unit untouched
        {3, 162, "", "1.500", "", "", "℉", "kΩ"},
        {1, 64, "42.000", "5.000", "1.250", "22.000", "mA", "kΩ"},
        {5, 99, "42.000", "Unknown", "Unknown", "Unknown", "Unknown", "kΩ"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sensorClass);
        m.SetU8(2, std::uint8_t(row.sensorClass));
        m.SetU8(125, std::uint8_t(row.unit));
        Poll();
        // An empty string in a row stands for Text(3830), the text of a value that the class does
        // not measure.
        const auto text = [this](const char* value) { return *value ? QString::fromUtf8(value) : Text(3830); };
        EXPECT_EQ(Shown(page.m_PV), text(row.pv));
        EXPECT_EQ(Shown(page.m_RTD), text(row.rtd));
        EXPECT_EQ(Shown(page.m_MV), text(row.mv));
        EXPECT_EQ(Shown(page.m_CJC), text(row.cjc));
        EXPECT_EQ(page.m_PV.UnitText(), QString::fromUtf8(row.pvUnit));
        EXPECT_EQ(page.m_RTD.UnitText(), QString::fromUtf8(row.rtdUnit));
        EXPECT_EQ(Shown(page.m_Out), "12.000");
        EXPECT_TRUE(page.m_Out.IsChecked());
    }
    // Alarmed values blank.
    m.SetU8(2, 1);
    // Class 1 is set first because it measures both PV and millivolts, so the dashes can only come
    // from the alarm code 10.
    m.SetU16(202, 10);
    Poll();
    EXPECT_EQ(Shown(page.m_Alarm), "OutflowUp");
    EXPECT_EQ(Shown(page.m_PV), kAlarmDashes);
    EXPECT_EQ(Shown(page.m_MV), kAlarmDashes);
}

TEST_F(NimboMonitor, RangeButtonsLabelTheirUnit)
{
    Open("Nimbo-R ");
    GraduationEntry& sensor = ChooseSensor(-200, 850, 0.5f);
    device->Memory().SetU8(125, 32);
    // Two scripted readings, one for each button press: the upper bound takes 12.9 and the lower
    // 12.1.
    device->Live().ScriptFloat(212, {12.9f, 12.1f});
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemUpper));
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemLower));
    EXPECT_EQ(Unit(page.m_CaliTemUpper), QString::fromUtf8("℃"));
    EXPECT_EQ(Shown(page.m_CaliTemLower), "12.100");
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnSave());  // 0.8 apart, at least 0.5
    // The exact order is checked: the upper bound at 76, then the lower at 80, each followed by a
    // write at address 0.
    EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(), (std::vector<unsigned>{76, 0, 80, 0})));
    EXPECT_FLOAT_EQ(device->Memory().StoredFloat(80), 12.1f);

    device->Memory().SetU8(125, 162);
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemUpper));
    EXPECT_EQ(Unit(page.m_CaliTemUpper), QString::fromUtf8("kΩ"));
    // A code the input page's table does not hold (64, mA) is no unit of the range.
    device->Memory().SetU8(125, 64);
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemUpper));
    EXPECT_EQ(Unit(page.m_CaliTemUpper), QStringLiteral("Unknown"));
    // Brings a known unit back into the label, so that the refused save below is down to the order
    // of the two bounds.
    device->Memory().SetU8(125, 162);
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemUpper));

    // Lower above upper: a message, nothing written.
    Type(page.m_CaliTemUpper, "10");
    Type(page.m_CaliTemLower, "20");
    ClearLive(device->Live());
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3553), QStringLiteral("error")));
    EXPECT_TRUE(device->Live().Accesses().empty());
    (void)sensor;
}
