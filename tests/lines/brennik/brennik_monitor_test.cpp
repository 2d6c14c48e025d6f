// The Brennik monitoring page against the simulated Brennik device.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/BrennikDevice.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <algorithm>

namespace {

using BrennikMonitor = RegisterMonitorTest<MonitBrennikValueDlg, devsim::BrennikDevice>;

}  // namespace

// The model decides which rows exist. A thermocouple page puts GetValueMV and GetValueCJC in front
// of GetValueOut, an RTD page has neither, and the key order checked here is the order in which
// the polls below read their registers.
TEST_F(BrennikMonitor, RowsOfTheInputTypes)
{
    Open("Brennik-R ");
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValueDiagnosis", "GetValueAlarm", "GetValuePV", "GetValueRtd", "GetValueOut"}));
    EXPECT_EQ(Keys(page.m_SetPoints), (QStringList{"CaliTemUpper", "CaliTemLower"}));
    Open("Brennik-T ");
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValueDiagnosis", "GetValueAlarm", "GetValuePV", "GetValueRtd",
                                                "GetValueMV", "GetValueCJC", "GetValueOut"}));
    EXPECT_EQ(page.m_Out.UnitText(), "mA");
    EXPECT_EQ(page.m_Alarm.m_pSelectBox->text(), Text(4086));
    // Value rows start unticked with their edits disabled, so a poll test must tick what it wants
    // read. The set points start ticked, which is why the recalibration test can save both limits
    // without ticking anything.
    for (CConfigObjProcess* value : page.m_Values.m_Items) {
        EXPECT_FALSE(value->IsChecked());
        EXPECT_FALSE(value->m_pEdit->isEnabled());
    }
    for (CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_TRUE(point->IsChecked());
}

TEST_F(BrennikMonitor, AllTickedPollOfAThermocouple)
{
    Open("Brennik-T ");
    devsim::RegisterMemory& m = device->Memory();
    m.SetU16(180, 5);
    m.SetFloat(148, 25.5f);
    m.SetFloat(144, 109.73f);
    m.SetFloat(164, 1.234f);
    m.SetFloat(160, 23.25f);
    m.SetFloat(168, 8.0f);
    // One full poll reads 178 five times: once for the alarm row and once after each of PV, RTD,
    // MV and CJC. The five zeros serve the first poll, and the 3 is what the second poll meets. A
    // change in the number of alarm reads per poll would shift the code into the wrong poll.
    device->Live().ScriptU16(178, {0, 0, 0, 0, 0, 3});
    page.OnSelectAll();
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3053));
    // The first poll after the page is shown reads the PV unit (107) first.
    Poll();
    // Each measured register is followed by its own look at 178, while 168 for the output has none
    // after it. That is why an alarm can blank the four measured rows and leave the output as a
    // number.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{107, 180, 178, 148, 178, 144, 178, 164, 178, 160, 178, 168})));
    EXPECT_EQ(Shown(page.m_Diagnosis), Text(4092));
    EXPECT_EQ(Shown(page.m_Alarm), "NORMAL");
    EXPECT_EQ(Shown(page.m_PV), "25.500");
    EXPECT_EQ(Shown(page.m_RTD), "109.730");
    EXPECT_EQ(Shown(page.m_MV), "1.234");
    EXPECT_EQ(Shown(page.m_CJC), "23.250");
    EXPECT_EQ(Shown(page.m_Out), "8.000");

    // Alarm code 3: the measured values blank, the output stays a number.
    UseLanguage(false);
    Poll();
    EXPECT_EQ(Shown(page.m_Alarm), QString::fromUtf8("输入短路"));
    EXPECT_EQ(Shown(page.m_Diagnosis), chinese.String(4092));
    for (auto* item : {&page.m_PV, &page.m_MV, &page.m_CJC})
        EXPECT_EQ(Shown(*item), kAlarmDashes) << item->m_Key.toStdString();
    EXPECT_EQ(Shown(page.m_RTD), kAlarmDashes);
    EXPECT_EQ(Shown(page.m_Out), "8.000");
    // Pins the placeholder itself as two U+2014 characters, since the comparisons above would pass
    // with whatever text the constant held.
    EXPECT_EQ(kAlarmDashes, QString(QChar(0x2014)) + QChar(0x2014));

    // The same handler works as a toggle: the first call ticked the rows and left text 3053 on the
    // button, this one unticks them and leaves 3054, now in Chinese.
    page.OnSelectAll();
    EXPECT_EQ(page.SelectAllButton()->text(), chinese.String(3054));
    EXPECT_FALSE(page.m_PV.IsChecked());
}

TEST_F(BrennikMonitor, ResistanceRowOfAnotherInputTypeShowsOnlyTheAlarm)
{
    Open("Brennik-T ");
    // The type is changed after Open, so the RTD row is already on the page when the poll finds
    // another input type. It then skips register 144 but still reads 178: without an alarm it
    // shows text 3830, with code 2 the dashes.
    g_Selection.version.SBrennik.inputType = QStringLiteral("mV");
    Tick(page.m_RTD, true);
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{107, 178})));
    EXPECT_EQ(Shown(page.m_RTD), Text(3830));
    device->Memory().SetU16(178, 2);
    Poll();
    EXPECT_EQ(Shown(page.m_RTD), kAlarmDashes);
}

TEST_F(BrennikMonitor, RangeRecalibrationStoresEachPoint)
{
    Open("Brennik-R ");
    // The entry is held by reference because the test later changes rangeMin in place, and the
    // page's next save has to judge by the new value.
    GraduationEntry& sensor = ChooseSensor();
    // Each button press takes the next reading of 148, so the upper limit becomes 100 and the
    // lower one 0.
    device->Live().ScriptFloat(148, {100.0f, 0.0f});
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemUpper));
    EXPECT_TRUE(page.OnRangeButton(page.m_CaliTemLower));
    EXPECT_EQ(Shown(page.m_CaliTemUpper), "100.000");
    EXPECT_EQ(Shown(page.m_CaliTemLower), "0.000");
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnSave());
    // The points are stored one at a time, not as a pair: 58 is written and committed before 62 is
    // touched, giving two commits for one save.
    EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(), (std::vector<unsigned>{58, 0, 62, 0})));
    EXPECT_EQ(device->Memory().StoredFloat(58), 100.0f);
    EXPECT_EQ(device->Memory().StoredFloat(62), 0.0f);
    EXPECT_TRUE(CommitsAre(device->Memory().CommitCount(), 2));

    // Upper 100, lower 0, minimum span 100: passes (the span must exceed the difference).
    sensor.rangeMin = 100;
    EXPECT_TRUE(page.OnSave());
    // Both buttons without a change of input: equal limits.
    device->Live().ScriptFloat(148, {12.5f});
    page.OnRangeButton(page.m_CaliTemUpper);
    page.OnRangeButton(page.m_CaliTemLower);
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(MinRangeText(sensor, "100.000"), QStringLiteral("error")));
    sensor.rangeMin = 0;
    EXPECT_TRUE(page.OnSave());
}

TEST_F(BrennikMonitor, SaveChecksBeforeAnyTraffic)
{
    Open("Brennik-R ");
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3702), QStringLiteral("Info")));
    GraduationEntry& sensor = ChooseSensor(-200, 850, 0.5f);
    const struct
    {
        const char *upper, *lower;
        bool lowerTicked;
        std::vector<MbAnswer> answers;
        QString text;
        // The rows follow the order of the checks. Answering No to the question about 900 ends the
        // save, while Yes lets 1e39 go on to the next check, which refuses it because a float ends
        // near 3.4e38. The last row is 0.3 apart against a minimum span of 0.5.
        const char* caption;
    } rows[] = {
        {"x1", "0", true, {}, Text(3182), "Error"},
        {"", "0", true, {}, Text(3182), "Error"},
        {"900", "0", true, {MbAnswer::No}, Text(3183) + "-200.00-850.00" + Text(3184), "Info"},
        {"1e39", "0", true, {MbAnswer::Yes}, Text(9103), "Error"},
        {"10", "20", true, {}, Text(3553), "error"},
        {"12.9", "12.6", true, {}, MinRangeText(sensor, "0.500"), "error"},
    };
    ClearLive(device->Live());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        Tick(page.m_CaliTemLower, row.lowerTicked);
        Type(page.m_CaliTemUpper, QString::fromUtf8(row.upper));
        Type(page.m_CaliTemLower, QString::fromUtf8(row.lower));
        page.m_CaliTemLower.m_Value = QString::fromUtf8(row.lower);
        for (MbAnswer answer : row.answers)
            boxes.Answer(answer);
        EXPECT_FALSE(page.OnSave());
        EXPECT_EQ(LastBox(), std::make_pair(row.text, QString::fromLatin1(row.caption)));
    }
    // The log was cleared before the loop, so an empty one proves that none of the refusals came
    // after a read or a write.
    EXPECT_TRUE(device->Live().Accesses().empty());
    Tick(page.m_CaliTemLower, true);
    Type(page.m_CaliTemUpper, "12.9");
    Type(page.m_CaliTemLower, "12.1");
    EXPECT_TRUE(page.OnSave());  // 0.8 apart
}

TEST_F(BrennikMonitor, FailureMidwayKeepsTheFirstPointStored)
{
    Open("Brennik-R ");
    ChooseSensor();
    Type(page.m_CaliTemUpper, "80");
    Type(page.m_CaliTemLower, "20");
    // Only the lower limit's register goes silent. The upper one has been written and committed by
    // then, and the failure does not undo it: 80 stays stored after one commit.
    device->Live().Silence(62);
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(device->Memory().StoredFloat(58), 80.0f);
    EXPECT_TRUE(CommitsAre(device->Memory().CommitCount(), 1));
    EXPECT_NE(Status(page), "Save Calibration Data Complete!");
}

TEST_F(BrennikMonitor, AFailedStorePutsThePointBack)
{
    Open("Brennik-R ");
    ChooseSensor();
    const float upperBefore = device->Memory().Float(58);
    const float lowerBefore = device->Memory().Float(62);
    Tick(page.m_CaliTemUpper, true);
    Tick(page.m_CaliTemLower, false);
    Type(page.m_CaliTemUpper, "80");
    // Here the write of the limit is answered and only the store fails, unlike the test above,
    // where the write itself got no reply. The page must then restore the working value it has
    // already changed.
    device->SilenceAt(91, 0);
    ClearLive(device->Live());
    page.SaveButton()->click();
    EXPECT_NE(Status(page), "Save Calibration Data Complete!");
    // Written, not stored, and written back: the next store keeps the old limit.
    EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(31), (std::vector<unsigned>{58, 58}), 31));
    EXPECT_EQ(device->Memory().Float(58), upperBefore);
    EXPECT_TRUE(CommitsAre(device->Memory().CommitCount(), 0));
    // The store went unanswered twice: what it may have stored is owed until one is confirmed.
    EXPECT_TRUE(DeviceHeldValues().Holds());

    device->ClearSilence();
    Tick(page.m_CaliTemUpper, false);
    Tick(page.m_CaliTemLower, true);
    Type(page.m_CaliTemLower, QString::number(double(lowerBefore)));
    page.SaveButton()->click();
    // The owed store goes again after the put-back, then the Save's own.
    EXPECT_TRUE(CommitsAre(device->Memory().CommitCount(), 2));
    // Had the put-back been missing, the owed store would have saved the 80 from the failed
    // attempt here.
    EXPECT_EQ(device->Memory().StoredFloat(58), upperBefore);
}

// A read whose reply is lost is sent again by the channel: the device then logs it twice, which
// the comparison allows only because the channel said it repeated that read.
TEST_F(BrennikMonitor, AReadTheChannelSendsAgainIsNoExtraRead)
{
    Open("Brennik-T ");
    g_Selection.version.SBrennik.inputType = QStringLiteral("mV");
    Tick(page.m_RTD, true);
    // Exactly one reply is lost, so the channel's second attempt succeeds and the poll completes.
    device->InjectFaultAt(22, 178, devsim::Fault::ReplyLost, 1);
    Poll();
    const std::vector<unsigned> reads = Reads();
    // Checks that the raw log really holds the repeat; otherwise the comparison below would pass
    // without having been tested.
    EXPECT_GE(std::count(reads.begin(), reads.end(), 178u), 2);
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{107, 178})));
    // With the record of repeats gone, the same log must fail, which shows that the comparison
    // does not simply ignore duplicates.
    repeats.Clear();
    EXPECT_FALSE(ReadsAre(Reads(), (std::vector<unsigned>{107, 178})));
}
