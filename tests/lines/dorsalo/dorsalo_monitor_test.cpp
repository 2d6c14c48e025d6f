// The Dorsalo monitoring page against the simulated Dorsalo device.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/DorsaloDevice.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"

namespace {

using DorsaloMonitor = RegisterMonitorTest<MonitDorsaloValueDlg, devsim::DorsaloDevice>;

}  // namespace

// Opens the page for both models in turn and compares the row keys, then the register addresses a
// poll reads. The R page has six rows. The T page adds CJC and MV, and its RTD row reads register
// 272 where the R page reads 264.
TEST_F(DorsaloMonitor, RowsAndRegistersOfTheInputTypes)
{
    Open("Dorsalo-R ");
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValueDiagnosis", "GetValueOut", "GetValueOut", "GetValuePV",
                                                "GetValueAlarm", "GetValueRtd"}));
    TickAll(page);
    Poll();
    // The first poll after the page is shown reads the PV unit (22) first.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{22, 310, 300, 304, 260, 308, 264})));

    Open("Dorsalo-T ");
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValueDiagnosis", "GetValueOut", "GetValueOut", "GetValuePV",
                                                "GetValueAlarm", "GetValueRtd", "GetValueCJC", "GetValueMV"}));
    EXPECT_EQ(page.m_OutCH2.m_pSelectBox->text(), Text(4241));
    devsim::RegisterMemory& m = device->Memory();
    m.SetFloat(300, 4.0f);
    m.SetFloat(304, 20.0f);
    m.SetFloat(260, -12.5f);
    m.SetFloat(272, 3.5f);
    m.SetFloat(276, 24.0f);
    m.SetFloat(268, 0.125f);
    // Each poll takes the next scripted value, so the two lists run in step over four polls. The
    // pair 0 and 4608 is checked right after the first poll, and the loop below takes the other
    // three.
    device->Live().ScriptU16(310, {0, 96, 97, 1});
    device->Live().ScriptU16(308, {4608, 5, 4352, 8704});
    page.OnSelectAll();
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{22, 310, 300, 304, 260, 308, 272, 276, 268})));
    EXPECT_EQ(Shown(page.m_Diagnosis), Text(3705));
    EXPECT_EQ(Shown(page.m_OutCH1), "4.000");
    EXPECT_EQ(Shown(page.m_OutCH2), "20.000");
    EXPECT_EQ(Shown(page.m_PV), "-12.500");
    EXPECT_EQ(Shown(page.m_Alarm), "UpperCH1LowerCH2");
    EXPECT_EQ(Shown(page.m_RTD), "3.500");
    EXPECT_EQ(Shown(page.m_CJC), "24.000");
    EXPECT_EQ(Shown(page.m_MV), "0.125");
    const char* alarms[] = {"Unknown", "Upper CH1CH2", "Lower CH1CH2"};
    // A 0 here selects the literal "Unknown" instead of a text number: code 96 has its own text,
    // while 97 and 1 have none.
    const int diagnoses[] = {3779, 0, 0};
    for (int i = 0; i < 3; ++i) {
        Poll();
        EXPECT_EQ(Shown(page.m_Alarm), alarms[i]);
        EXPECT_EQ(Shown(page.m_Diagnosis), diagnoses[i] ? Text(diagnoses[i]) : QStringLiteral("Unknown"));
    }
}

TEST_F(DorsaloMonitor, ResistanceOfAnotherInputTypeReadsNothing)
{
    Open("Dorsalo-T ");
    // The input type changes after the page is open, so the row has to look at it when polled. It
    // then shows a text and leaves 272 unread.
    g_Selection.version.SBrennik.inputType = QStringLiteral("mV");
    Tick(page.m_RTD, true);
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), std::vector<unsigned>{22}));  // the PV unit only
    EXPECT_EQ(Shown(page.m_RTD), Text(3830));
}

TEST_F(DorsaloMonitor, RangeRecalibration)
{
    Open("Dorsalo-R ");
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3702), QStringLiteral("Info")));
    GraduationEntry& sensor = ChooseSensor();
    // Each range button takes one reading of the PV register, so the order of the clicks decides
    // which limit gets 150 and which gets -50.
    device->Live().ScriptFloat(260, {150.0f, -50.0f});
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemUpper));
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemLower));
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnSave());
    // Each limit write is followed by a write at address 0, and the stored copies hold both limits
    // afterwards.
    EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(), (std::vector<unsigned>{28, 0, 32, 0})));
    EXPECT_EQ(device->Memory().StoredFloat(28), 150.0f);
    EXPECT_EQ(device->Memory().StoredFloat(32), -50.0f);

    Type(page.m_CaliTemUpper, "10");
    Type(page.m_CaliTemLower, "20");
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(QStringLiteral("Input upper limit of range shall not be less than input lower limit of range!"),
                                        QStringLiteral("error")));
    // Equal limits pass the order check and reach the next one, the sensor's minimum range.
    Type(page.m_CaliTemLower, "10");
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(MinRangeText(sensor, "10.000"), QStringLiteral("error")));
    // The entry is held by reference, so this changes the limit the page checks: a span of 0 now
    // passes.
    sensor.rangeMin = 0;
    EXPECT_TRUE(page.OnSave());
}
