// The Ostra monitoring page against the simulated Ostra transmitter.
#include "lines/common/MonitorPagesFixture.h"

#include "lines/common/LineStrings.h"
#include "lines/common/RegularItems.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "lines/ostra/OstraRegisters.h"
#include "platform/Numbers.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"
#include "support/StopWhen.h"

#include <QTimer>
#include <set>

using devsim::OstraDevice;

namespace {

// Each test opens a simulated transmitter of one model, builds the page on it and calls page
// methods directly, so polls and saves happen when the test asks. Results are judged from the
// page's boxes, the requests the device logged and the device's memory.
class OstraMonitor : public MonitorPagesTest
{
protected:
    // The page goes before the base class tears down what it talks to. The select-all flag is
    // static and survives the page, so without the reset the first press of the next test would
    // untick rather than tick.
    void TearDown() override
    {
        page.DestroyPage();
        MonitOstraValueDlg::s_SelectAll = false;
        MonitorPagesTest::TearDown();
    }
    // The model has to be chosen before the page is built, because the rows, units and button
    // texts follow from it. The poll timer that building leaves running is stopped, otherwise a
    // timed poll could slip requests into the log a test compares.
    void Open(const char* model)
    {
        UseModel(QString::fromUtf8(model));
        device = &Start<OstraDevice>("COMforRegular", 9600);
        Build(page);
        page.KillTimer(TIMER_PAGE_POLL);
    }
    // The sensor of the catalogue's first class of the model's input type with this code.
    static GraduationEntry Sensor(int code)
    {
        // The entry is returned by value, so a test can change its code, limits or minimum span
        // without touching the catalogue. With no match the caller gets a value-initialised entry,
        // not an error.
        for (const GraduationGroup& group : g_GradOstraQarv)
            for (const GraduationEntry& entry : group.entries)
                if (entry.inputTypeCode == code)
                    return entry;
        return {};
    }
    // Register addresses of the reads (command 2) since the log was last cleared, in the order the
    // device saw them.
    std::vector<unsigned> Reads() const { return device->Live().ReadAddresses(2); }
    // The log is cleared first, so Reads() afterwards shows the requests of this one poll.
    // PollTick is called directly, past the timer that Open stopped.
    void Poll()
    {
        ClearLive(device->Live());
        page.PollTick();
    }

    MonitOstraValueDlg page;
    SimulatedDevice<OstraDevice>* device = nullptr;
};

}  // namespace

TEST_F(OstraMonitor, RowsAndUnitsOfTheVariants)
{
    // Value rows follow the inputs and set points follow the outputs: Ostra-U1 has one PV but two
    // output rows and four set points, and takes button text 3621 like Ostra-U2. The key lists are
    // compared in order, so a reordered row fails as well as a missing one.
    const struct
    {
        const char* model;
        QStringList values;
        QStringList points;
        const char* outUnit;
        const char* rtdUnit;
        const char* rangeUnit;
        int upperButton;
    } rows[] = {
        {"Ostra-R ", {"MonUploadVI", "GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1"}, "mA", "Ω", "℃", 3606},
        {"Ostra-T ", {"MonUploadVI", "GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1", "GetValueMVCH1", "GetValueCJCCH1"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1"}, "mA", "Ω", "℃", 3606},
        {"Ostra-U2 ", {"MonUploadVI", "GetValuePVCH1", "GetValuePVCH2", "GetValueOutCH1", "GetValueOutCH2",
                       "GetValueRTDCH1", "GetValueRTDCH2", "GetValueMVCH1", "GetValueMVCH2", "GetValueCJCCH1",
                       "GetValueCJCCH2"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1", "CaliTemUpperCH2", "CaliTemLowerCH2"}, "mA", "Ω", "℃", 3621},
        {"Ostra-U1 ", {"MonUploadVI", "GetValuePVCH1", "GetValueOutCH1", "GetValueOutCH2", "GetValueRTDCH1",
                       "GetValueMVCH1", "GetValueCJCCH1"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1", "CaliTemUpperCH2", "CaliTemLowerCH2"}, "mA", "Ω", "℃", 3621},
        {"Ostra-P ", {"MonUploadVI", "GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1", "GetValueMVCH1", "GetValueCJCCH1"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1"}, "mA", "kΩ", "kΩ", 3606},
        {"Ostra-M ", {"MonUploadVI", "GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1", "GetValueMVCH1", "GetValueCJCCH1"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1"}, "mA", "Ω", "mV", 3606},
        {"Ostra-RV ", {"MonUploadVI", "GetValuePVCH1", "GetValueOutCH1", "GetValueRTDCH1"},
         {"CaliTemUpperCH1", "CaliTemLowerCH1"}, "V", "Ω", "℃", 3606},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        // The page of the previous row has to go before Open builds the next model's. In the first
        // round no page exists yet, so DestroyPage must accept that too.
        page.DestroyPage();
        Open(row.model);
        EXPECT_EQ(Keys(page.m_Values), row.values);
        EXPECT_EQ(Keys(page.m_SetPoints), row.points);
        EXPECT_EQ(page.m_OutCH1.UnitText(), QString::fromUtf8(row.outUnit));
        EXPECT_EQ(page.m_RTDCH1.UnitText(), QString::fromUtf8(row.rtdUnit));
        EXPECT_EQ(Unit(page.m_UpperCH1), QString::fromUtf8(row.rangeUnit));
        EXPECT_EQ(qobject_cast<QPushButton*>(page.m_UpperCH1.m_pButton)->text(), Text(row.upperButton));
        // The output row's caption depends on the unit: text 4230 for a voltage output (Ostra-RV),
        // 4213 for the current outputs.
        EXPECT_EQ(page.m_OutCH1.m_pSelectBox->text(), Text(page.m_OutCH1.UnitText() == "V" ? 4230 : 4213));
        // Values start unticked, set points ticked.
        for (CConfigObjProcess* value : page.m_Values.m_Items)
            EXPECT_FALSE(value->IsChecked());
        for (CSetObjProcess* point : page.m_SetPoints.m_Items)
            EXPECT_TRUE(point->IsChecked());
    }
}

TEST_F(OstraMonitor, AllTickedPollOfTheTwoChannelDevice)
{
    Open("Ostra-U2 ");  // UniV, Aducm361: the words of PV and CJC swap roles
    devsim::RegisterMemory& m = device->Memory();
    m.SetU16(272, 16);  // K
    // 362 is the low word on this model: 1 * 65536 + 24064 = 89600, and 89600 / 256 - 300 gives
    // the 50.00 expected below. Were the high word 0x0101 taken whole, the result would be far
    // off.
    m.SetU16(362, 24064);
    m.SetU16(364, 0x0101);  // the high word keeps its low byte only
    // The cold junction uses the same form, low word first: 65536 + 17664 = 83200, and 83200 / 256
    // - 300 = 25.00.
    m.SetU16(366, 17664);
    m.SetU16(368, 1);
    m.SetU16(258, 16000);
    m.SetU16(376, 10055);
    m.SetU16(380, 14900);
    // One poll reads 386 twice, first for the output state and then for the output value, so the
    // script holds two equal readings per poll. 378 is read once per poll and needs one each.
    device->Live().ScriptU16(386, {12000, 12000, 12500, 12500});
    device->Live().ScriptU16(378, {11940, 12000});
    TickAll(page);
    Poll();
    EXPECT_EQ(Shown(page.m_PVCH1), "50.00");
    // The second channel has no process value register of its own in the read list below. It is
    // worked out from the output at 258 and the range ends at 262 and 260: (16 - 4) / 16 * 100 =
    // 75.
    EXPECT_EQ(Shown(page.m_PVCH2), "75.00");  // 0..100 over 4..20 mA at 16 mA
    EXPECT_EQ(Shown(page.m_OutCH1), "12.000");
    EXPECT_EQ(Shown(page.m_OutCH2), "16.000");
    EXPECT_EQ(Shown(page.m_RTDCH1), "119.400");
    EXPECT_EQ(Shown(page.m_RTDCH2), "100.550");
    EXPECT_EQ(Shown(page.m_MVCH1), "1.500");
    // 14900 lies 100 below the 15000 offset, and -100 / 100 gives -1.00.
    EXPECT_EQ(Shown(page.m_MVCH2), "-1.00");
    EXPECT_EQ(Shown(page.m_CJCCH1), "25.00");
    EXPECT_EQ(Shown(page.m_CJCCH2), Text(4225));
    // The exact order matters: the output state comes first because it decides whether values are
    // shown at all, and the sensor at 272 is read again before the rows that depend on it.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{272, 386, 258, 302, 294, 326, 350,  // output state
                                              272, 362, 364,                       // PV CH1
                                              272, 258, 272, 262, 260,             // PV CH2
                                              386, 258, 378, 376, 382, 380,
                                              272, 366, 368,  // CJC CH1
                                              272}), 2));         // CJC CH2: the sensor only
    for (CConfigObjProcess* value : page.m_Values.m_Items) {
        // A value without a select box has nothing to colour, so it is passed over.
        if (value->m_pSelectBox) {
            EXPECT_EQ(value->m_pSelectBox->BackColor(), kHighlightColor) << value->m_Key.toStdString();
        }
    }
    // The poll itself identifies the sensor from register 272 and leaves it in the shared
    // OstraSensor(), which range checks and unit labels use later.
    EXPECT_EQ(OstraSensor().inputTypeCode, 16);

    // The third and fourth entries for 386 and the second for 378 are now due, giving 12.500 and
    // 120.000. This shows that each poll reads the device afresh.
    Poll();  // the next readings of the script
    EXPECT_EQ(Shown(page.m_OutCH1), "12.500");
    EXPECT_EQ(Shown(page.m_RTDCH1), "120.000");
}

// With a single output, 258 must not be read, and the second channel's state stays 0. On this
// model the high word of the PV comes first, at 362, the reverse of Ostra-U2.
TEST_F(OstraMonitor, OneInputOneOutputReadsNoSecondChannel)
{
    Open("Ostra-R ");
    // The low byte of 0x0201 is 1, so the high word counts as 1 and the PV still comes out as
    // 50.00.
    device->Memory().SetU16(362, 0x0201);  // the PV's high word: only its low byte counts
    TickAll(page);
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{386, 302, 294, 326, 350, 272, 362, 364, 386, 378}), 2));
    EXPECT_EQ(Shown(page.m_PVCH1), "50.00");
    EXPECT_EQ(page.m_UploadVI.m_StateCH2, 0);
}

TEST_F(OstraMonitor, OutputStatesReplaceTheValues)
{
    Open("Ostra-T ");
    device->Memory().SetU16(272, 16);
    // With 2 instead of 1 in the high word the temperature rises by 65536 / 256 = 256, from the
    // 25.00 of the two-channel test to 281.00. Masking would not show here, as 2 fits in the low
    // byte.
    device->Memory().SetU16(366, 2);  // the cold junction's high word counts whole
    // The output current is compared with the limits the device holds, and the order of the
    // comparisons shows where two apply. At 22000 both break and short match and break wins; at
    // 21500 the short limit alone is met. 21000 and 3800 lie on either side of the normal 12000
    // and have texts of their own.
    const struct
    {
        int out;
        int shortCurrent;
        int text;  // 0: the value
    } rows[] = {
        {22000, 22000, 4226},  // equal to break and short: break
        {21500, 21500, 4227},
        {21000, 21500, 4228},
        {3800, 21500, 4229},
        {12000, 21500, 0},
    };
    TickAll(page);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.out);
        device->Memory().SetU16(386, std::uint16_t(row.out));
        device->Memory().SetU16(350, std::uint16_t(row.shortCurrent));
        Poll();
        EXPECT_EQ(Shown(page.m_RTDCH1), Text(4225));  // no resistance on a thermocouple
        // A state text replaces the measured values, but the output row keeps its number, since
        // that current is what the state was judged by: 21500 still reads 21.500.
        if (row.text) {
            for (auto* item : {&page.m_PVCH1, &page.m_MVCH1, &page.m_CJCCH1})
                EXPECT_EQ(Shown(*item), Text(row.text)) << item->m_Key.toStdString();
        } else {
            EXPECT_EQ(Shown(page.m_PVCH1), "50.00");
            EXPECT_EQ(Shown(page.m_MVCH1), "1.500");
            EXPECT_EQ(Shown(page.m_CJCCH1), "281.00");
        }
        EXPECT_EQ(Shown(page.m_OutCH1), CFormat("%.3f", row.out / 1000.0));
    }
}

TEST_F(OstraMonitor, UniversalInputClassesDecideWhatApplies)
{
    Open("Ostra-U1 ");
    TickAll(page);
    // The top two bits of the sensor code give the input class: 0x41 >> 6 is 1 and 0x85 >> 6 is 2.
    // Class 1 has a resistance but no millivolts or cold junction; class 2 has millivolts but no
    // resistance.
    device->Memory().SetU16(272, 0x41);
    Poll();
    EXPECT_EQ(page.m_UploadVI.m_InputClass, 1);
    EXPECT_EQ(Shown(page.m_MVCH1), Text(4225));
    EXPECT_EQ(Shown(page.m_CJCCH1), Text(4225));
    EXPECT_EQ(Shown(page.m_RTDCH1), "119.400");
    device->Memory().SetU16(272, 0x85);
    Poll();
    EXPECT_EQ(page.m_UploadVI.m_InputClass, 2);
    EXPECT_EQ(Shown(page.m_RTDCH1), Text(4225));
    EXPECT_EQ(Shown(page.m_MVCH1), "1.500");
    // Not in the class's list: the sensor stays the one identified before.
    EXPECT_EQ(OstraSensor().strDisplay, QStringLiteral(" "));
}

// A failed read unticks every value, so a silent device is not asked again on each tick. Polling
// resumes when the user ticks something.
TEST_F(OstraMonitor, FailingReadsStopThePoll)
{
    Open("Ostra-R ");
    TickAll(page);
    // The output state has no box, but its failure ends the poll as a value's does.
    device->Live().Silence(326);
    Poll();
    for (CConfigObjProcess* value : page.m_Values.m_Items) {
        EXPECT_FALSE(value->IsChecked());
        if (value->m_pSelectBox) {
            EXPECT_EQ(value->m_pSelectBox->BackColor(), 0u);
        }
    }
    EXPECT_FALSE(boxes.Boxes().empty());  // the channel's own message
    // The count is kept so that the next poll can be shown to add no message of its own.
    const std::size_t messages = boxes.Count();
    Poll();  // nothing ticked: no traffic at all
    EXPECT_TRUE(device->Live().Accesses().empty());
    EXPECT_EQ(boxes.Count(), messages);

    device->Live().Silence(326, false);
    // The failure cleared the ticks, so one has to be set again; answering at 326 is not enough to
    // restart the readings.
    Tick(page.m_PVCH1, true);
    Poll();
    EXPECT_EQ(Shown(page.m_PVCH1), "50.00");
}

TEST_F(OstraMonitor, SelectAllTogglesAndLabelsTheUnits)
{
    // Captions run opposite to the state: 3053 is shown while all are ticked, 3054 while none are.
    // The press also identifies the sensor, as no poll has run before the units are checked.
    Open("Ostra-U2 ");
    device->Memory().SetU16(272, 32);  // millivolt sensor
    page.OnSelectAll();
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3053));
    for (CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_EQ(value->IsChecked(), value->m_pSelectBox != nullptr);
    EXPECT_EQ(OstraSensor().inputTypeCode, 32);
    for (CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_EQ(Unit(*point), "mV");
    EXPECT_EQ(page.m_PVCH2.UnitText(), "mV");
    EXPECT_EQ(page.m_CJCCH1.UnitText(), QString::fromUtf8("℃"));  // UniV on two inputs: not the CJC

    // The flag outlives the page's window: the first press after a rebuild unticks.
    page.DestroyPage();
    Build(page);
    page.KillTimer(TIMER_PAGE_POLL);
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3054));
    page.OnSelectAll();
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3054));
    EXPECT_FALSE(page.m_PVCH1.IsChecked());
    page.OnSelectAll();
    EXPECT_TRUE(page.m_PVCH1.IsChecked());
}

// A range button measures the input and puts the result into its edit. It reads the process value
// first even where the resistance is what it shows, and it restarts the poll timer whether or not
// the reading worked.
TEST_F(OstraMonitor, RangeButtonsMeasureTheLiveInput)
{
    Open("Ostra-P ");  // resistance input: the resistance is the range value
    // Hundredths give the range value here: 51234 / 100 = 512.34, shown with three decimals as
    // 512.340.
    device->Memory().SetU16(378, 51234);
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnRangeButton(page.m_UpperCH1));
    EXPECT_EQ(Shown(page.m_UpperCH1), "512.340");
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{362, 364, 378}), 2));
    EXPECT_TRUE(page.IsTimerRunning(TIMER_PAGE_POLL));
    // The process value is read first: when it fails the button fails, the edit kept.
    device->Live().Silence(362);
    // A different resistance is set so that a kept edit can be told from a new reading: 40000
    // would show as 400.000.
    device->Memory().SetU16(378, 40000);
    EXPECT_FALSE(page.OnRangeButton(page.m_UpperCH1));
    EXPECT_EQ(Shown(page.m_UpperCH1), "512.340");
    device->Live().Silence(362, false);

    page.DestroyPage();
    Open("Ostra-U2 ");
    device->Memory().SetU16(362, 24064);  // Aducm361: the low word first
    device->Memory().SetU16(364, 1);
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnRangeButton(page.m_UpperCH1));
    EXPECT_EQ(Shown(page.m_UpperCH1), "50.00");
    // The second channel has no input to measure, so the button shows text 4225, counts as a
    // success and sends nothing. The read list below still holds just the two reads of the first
    // press.
    EXPECT_TRUE(page.OnRangeButton(page.m_LowerCH2));
    EXPECT_EQ(Shown(page.m_LowerCH2), Text(4225));
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{362, 364}), 2));

    // A failing read keeps the edit; the poll restarts all the same.
    device->Live().Silence(364);
    // The earlier presses left the timer running. It is stopped here so that finding it running
    // afterwards proves the failed press restarted it.
    page.KillTimer(TIMER_PAGE_POLL);
    EXPECT_FALSE(page.OnRangeButton(page.m_LowerCH1));
    EXPECT_EQ(Shown(page.m_LowerCH1), "");
    EXPECT_TRUE(page.IsTimerRunning(TIMER_PAGE_POLL));

    // Hidden, the page does not poll behind another tab.
    device->Live().Silence(364, false);
    page.hide();
    EXPECT_TRUE(page.OnRangeButton(page.m_LowerCH1));
    EXPECT_FALSE(page.IsTimerRunning(TIMER_PAGE_POLL));
}

TEST_F(OstraMonitor, RangeValuesTakeTheSensorsRegisterForm)
{
    Open("Ostra-U2 ");
    // Code 136 stores value * 100 + 15000, code 67 value * 1000, code 8 value + 300. Extra
    // decimals are cut: 25.509 gives 17550. Yet 0.29 * 100 falls just under 29 in binary floating
    // point, so a bare cut would give 15028 where 15029 is expected.
    const struct
    {
        int code;
        const char* value;
        int raw;
    } rows[] = {
        {136, "25.5", 17550}, {136, "25.509", 17550}, {136, "0.29", 15029},
        {67, "4.5", 4500},    {8, "100", 400},        {8, "-300", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // A real catalogue entry serves as the base and only its code and limits are replaced. The
        // wide limits keep the out-of-range question away, and a span of 0 lets -300 pass against
        // a lower limit that is itself -300.
        GraduationEntry sensor = Sensor(8);
        sensor.inputTypeCode = row.code;
        sensor.max = 10000;
        sensor.min = -10000;
        sensor.rangeMin = 0;
        OstraSensor() = sensor;
        Tick(page.m_LowerCH1, false);
        Tick(page.m_UpperCH2, false);
        Tick(page.m_LowerCH2, false);
        Type(page.m_UpperCH1, QString::fromLatin1(row.value));
        // The lower limit the device keeps: the least of each form.
        device->Memory().SetU16(284, 0);
        const int commits = device->Memory().CommitCount();
        // One ticked point must lead to exactly one commit, and the value is looked up in the
        // stored image, not in the working registers.
        EXPECT_TRUE(page.OnSave());
        EXPECT_EQ(device->Memory().StoredU16(286), row.raw);
        EXPECT_TRUE(CommitsAre(device->Memory().CommitCount() - commits, 1));
        EXPECT_EQ(Status(page), "Save Calibration Data Complete!");
    }
}

// All points are written first, upper before lower and channel 1 before channel 2. One store
// command (13 at 511) follows, so the device keeps the complete set or none of it. In the
// registers, 80 becomes 380 and 20 becomes 320.
TEST_F(OstraMonitor, SaveStoresOnceAfterTheLastPoint)
{
    Open("Ostra-U2 ");
    GraduationEntry sensor = Sensor(8);
    sensor.rangeMin = 0;
    OstraSensor() = sensor;
    Type(page.m_UpperCH1, "100");
    Type(page.m_LowerCH1, "0");
    Type(page.m_UpperCH2, "80");
    Type(page.m_LowerCH2, "20");
    ResetLog();
    EXPECT_TRUE(page.OnSave());
    const auto writes = SentRegularWrites(*device, repeats);
    ASSERT_EQ(writes.size(), 5u);
    const unsigned order[] = {286, 284, 262, 260, 511};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(writes[i].address, order[i]);
    EXPECT_EQ(writes[4].command, 13);
    EXPECT_EQ(device->Memory().StoredU16(262), 380);
    EXPECT_EQ(device->Memory().StoredU16(260), 320);
    for (CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_TRUE(point->m_pWrittenMark->isVisibleTo(&page));
}

// A save that first settles the store a failed save left owed stops, when asked after that
// store, before a store of its own: the put-back's store is not the save's.
TEST_F(OstraMonitor, AStopAfterThePutBacksStoreStopsBeforeTheSavesOwnStore)
{
    Open("Ostra-U2 ");
    GraduationEntry sensor = Sensor(8);
    sensor.rangeMin = 0;
    OstraSensor() = sensor;
    Type(page.m_UpperCH1, "100");
    Type(page.m_LowerCH1, "0");
    Type(page.m_UpperCH2, "80");
    Type(page.m_LowerCH2, "20");
    // The store goes unanswered, also when the failed save sends it again: it stays owed.
    device->InjectFaultAt(13, 511, devsim::Fault::Silence, -1);
    EXPECT_FALSE(page.OnSave());
    // The rest of the test depends on the failed save leaving a store owed, so these are
    // assertions: without that state the next save would have nothing to settle.
    ASSERT_TRUE(DeviceHeldValues().Holds());
    ASSERT_FALSE(DeviceHeldValues().Unstored().storeAgain.empty());
    device->ClearFaults();
    boxes.Clear();
    // The image is taken after the failed save and before the next one. Both the working and the
    // stored memory have to match it at the end.
    const std::vector<std::uint8_t> working = device->Memory().Read(0, 0x400);
    const int commits = device->Memory().CommitCount();
    ResetLog();

    // Counts store commands since the last ResetLog. The lambda reads the log anew at each call,
    // so it can serve as the stop condition while the save runs.
    const auto stores = [this] {
        const auto writes = SentRegularWrites(*device, repeats);
        return std::count_if(writes.begin(), writes.end(), [](const devsim::RegularAccess& w) { return w.command == 13; });
    };
    {
        // The watcher has to exist while OnSave runs, hence the inner block. It asks for the stop
        // as soon as the first store is seen, which is the owed one.
        const StopWhen stop([&] { return stores() >= 1; });
        EXPECT_FALSE(page.OnSave());
        ASSERT_TRUE(stop.Asked());
    }
    EXPECT_EQ(stores(), 1) << "the put-back's store only";
    EXPECT_TRUE(CommitsAre(device->Memory().CommitCount() - commits, 1));
    EXPECT_EQ(Status(page), Text(9772));
    EXPECT_FALSE(DeviceHeldValues().Holds());
    EXPECT_TRUE(device->Memory().Read(0, 0x400) == working) << "what the save wrote went back";
    EXPECT_TRUE(device->Memory().ReadStored(0, 0x400) == working);
}

// Checks run from the missing sensor through unreadable text and the sensor's limits to order and
// span. Each refusal shows its own message, and none may reach the device with a write.
TEST_F(OstraMonitor, SaveChecksBeforeAnyTraffic)
{
    Open("Ostra-U2 ");
    ResetLog();
    // No sensor identified yet.
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3702), QStringLiteral("Info")));

    GraduationEntry sensor = Sensor(136);  // -150 .. 500, span at least 10
    OstraSensor() = sensor;
    // 506 lies above the sensor's 500, so the page asks. After Yes it still fails: 506 * 100 +
    // 15000 = 65600, more than a 16-bit register holds. 25 over 20 has a span of 5, below 10.
    // Equal limits count as a short span, not as inverted ones.
    const struct
    {
        const char *upper, *lower, *upper2, *lower2;
        std::vector<MbAnswer> answers;
        QString text;
        const char* caption;
    } rows[] = {
        {"abc", "0", "80", "20", {}, Text(3182), "Error"},
        {"", "0", "80", "20", {}, Text(3182), "Error"},
        {"506", "0", "80", "20", {MbAnswer::No}, Text(3183) + "-150.00-500.00" + Text(3184), "Info"},
        {"506", "0", "80", "20", {MbAnswer::Yes}, Text(3616) + Text(kMsgRawDoesNotFit), "Error"},
        {"10", "20", "80", "20", {}, Text(3419), "error"},
        {"25", "20", "80", "20", {}, sensor.strDisplay + Text(3420) + "10.000" + sensor.unit, "error"},
        {"25", "25", "80", "20", {}, sensor.strDisplay + Text(3420) + "10.000" + sensor.unit, "error"},
        {"100", "0", "20", "80", {}, Text(3419), "error"},  // channel 2, both ticked
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        Type(page.m_UpperCH1, QString::fromUtf8(row.upper));
        Type(page.m_LowerCH1, QString::fromUtf8(row.lower));
        Type(page.m_UpperCH2, QString::fromUtf8(row.upper2));
        Type(page.m_LowerCH2, QString::fromUtf8(row.lower2));
        // The answer is queued before the save, because the question box appears inside OnSave.
        for (MbAnswer answer : row.answers)
            boxes.Answer(answer);
        EXPECT_FALSE(page.OnSave());
        EXPECT_EQ(LastBox(), std::make_pair(row.text, QString::fromLatin1(row.caption)));
    }
    EXPECT_TRUE(device->Writes().empty());

    // Equal limits pass at a minimum span of 0.
    sensor.rangeMin = 0;
    OstraSensor() = sensor;
    Type(page.m_UpperCH1, "25");
    Type(page.m_LowerCH1, "25");
    // The last row left channel 2 inverted at 20 over 80. Unticking both points takes them out of
    // the check, so the result depends on channel 1.
    Tick(page.m_UpperCH2, false);
    Tick(page.m_LowerCH2, false);
    EXPECT_TRUE(page.OnSave());
}

// A point saved alone meets the input page's rule with the limit the device keeps, read from
// it, on each channel: never with the partner's edit. Judged by the stored image.
TEST_F(OstraMonitor, ALonePointMeetsTheLimitTheDeviceHolds)
{
    Open("Ostra-U2 ");
    struct Channel
    {
        MonitOstraValueDlg::CObjRange *upper, *lower, *otherUpper, *otherLower;
        unsigned upperRegister, lowerRegister;
    };
    const Channel channels[] = {{&page.m_UpperCH1, &page.m_LowerCH1, &page.m_UpperCH2, &page.m_LowerCH2, 286, 284},
                                {&page.m_UpperCH2, &page.m_LowerCH2, &page.m_UpperCH1, &page.m_LowerCH1, 262, 260}};
    // Code 8 keeps value + 300; the device holds 50..150.
    constexpr int kUpperRaw = 450, kLowerRaw = 350;
    // Puts one channel into a known state and clears boxes and logs. The device's limits are set
    // back each time because a row that saves changes them, and the other channel is unticked so
    // that it cannot affect the outcome.
    const auto fill = [this](const Channel& c, bool upperTicked, bool lowerTicked, const char* upper, const char* lower) {
        device->Memory().SetU16(c.upperRegister, kUpperRaw);
        device->Memory().SetU16(c.lowerRegister, kLowerRaw);
        Tick(*c.otherUpper, false);
        Tick(*c.otherLower, false);
        Tick(*c.upper, upperTicked);
        Tick(*c.lower, lowerTicked);
        Type(*c.upper, QString::fromUtf8(upper));
        Type(*c.lower, QString::fromUtf8(lower));
        // The text goes into the object's own value as well as the edit, so an unticked partner
        // carries misleading input in both places.
        c.upper->m_Value = QString::fromUtf8(upper);
        c.lower->m_Value = QString::fromUtf8(lower);
        boxes.Clear();
        ResetLog();
        device->Live().ClearAccesses();
    };

    // Right after a start, no sensor identified: refused, nothing sent.
    fill(channels[0], true, false, "60", "");
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3702), QStringLiteral("Info")));
    EXPECT_TRUE(device->Live().Accesses().empty());

    // The limits are wide enough for every ticked value in the table, so no range question gets in
    // the way, and the span of 10 separates the rows that save from those that are too short.
    GraduationEntry sensor = Sensor(8);
    sensor.min = -200;
    sensor.max = 850;
    sensor.rangeMin = 10;
    OstraSensor() = sensor;
    enum Outcome { Saved, Inverted, BelowSpan };
    // The device holds 50..150. Upper 45 is under the held 50 and refused, though the edit's -100
    // would have let it pass; 59.99 leaves a span of 9.99, and 60 just fits. With both ticked they
    // are judged against each other: 45 over 20 saves although both lie below 50.
    const struct
    {
        const char* name;
        bool upperTicked, lowerTicked;
        const char *upper, *lower;
        Outcome outcome;
        int upperAfter, lowerAfter;
    } rows[] = {
        {"upper alone under the held lower", true, false, "45", "-100", Inverted, kUpperRaw, kLowerRaw},
        {"upper alone, the partner's edit empty", true, false, "45", "", Inverted, kUpperRaw, kLowerRaw},
        {"upper alone short of the span", true, false, "55", "-100", BelowSpan, kUpperRaw, kLowerRaw},
        {"upper alone just short of the span", true, false, "59.99", "", BelowSpan, kUpperRaw, kLowerRaw},
        {"upper alone at the span", true, false, "60", "", Saved, 360, kLowerRaw},
        {"lower alone over the held upper", false, true, "1000", "155", Inverted, kUpperRaw, kLowerRaw},
        {"lower alone short of the span", false, true, "", "145", BelowSpan, kUpperRaw, kLowerRaw},
        {"lower alone at the span", false, true, "0", "140", Saved, kUpperRaw, 440},
        {"both below the held lower", true, true, "45", "20", Saved, 345, 320},
        {"both inverted", true, true, "20", "45", Inverted, kUpperRaw, kLowerRaw},
        {"both short of the span", true, true, "29", "20", BelowSpan, kUpperRaw, kLowerRaw},
        {"both at the span", true, true, "-30", "-40", Saved, 270, 260},
    };
    const auto inverted = std::make_pair(Text(3419), QStringLiteral("error"));
    const auto span = std::make_pair(sensor.strDisplay + Text(3420) + "10.000" + sensor.unit, QStringLiteral("error"));
    for (const Channel& c : channels) {
        SCOPED_TRACE(c.upperRegister);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            fill(c, row.upperTicked, row.lowerTicked, row.upper, row.lower);
            EXPECT_EQ(page.OnSave(), row.outcome == Saved);
            EXPECT_EQ(device->Memory().StoredU16(c.upperRegister), row.upperAfter);
            EXPECT_EQ(device->Memory().StoredU16(c.lowerRegister), row.lowerAfter);
            if (row.outcome == Saved) {
                EXPECT_TRUE(boxes.Boxes().empty());
                // A saved row must write the ticked registers and nothing else; the untouched
                // partner is read but not written back.
                std::set<unsigned> written;
                if (row.upperTicked)
                    written.insert(c.upperRegister);
                if (row.lowerTicked)
                    written.insert(c.lowerRegister);
                EXPECT_EQ(device->WrittenAddresses(), written);
                EXPECT_EQ(device->WrittenAddresses(13), (std::set<unsigned>{511}));
            } else {
                EXPECT_TRUE(device->Writes().empty());
                EXPECT_EQ(LastBox(), row.outcome == Inverted ? inverted : span);
            }
        }
    }

    // The partner cannot be read: refused with the reason, in both languages; nothing written.
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        UseLanguage(inEnglish);
        fill(channels[0], true, false, "60", "");
        // The fault hits reads (command 2) of the lower limit, which a lone upper point needs for
        // its check. Without that value the rule cannot be judged, so the save is refused before
        // any write.
        device->InjectFaultAt(2, 284, devsim::Fault::Silence, -1);
        EXPECT_FALSE(page.OnSave());
        device->ClearFaults();
        EXPECT_EQ(LastBox(), std::make_pair(Text(kMsgRangePartnerUnread), QStringLiteral("Error")));
        EXPECT_TRUE(device->Writes().empty());
        EXPECT_EQ(device->Memory().StoredU16(286), kUpperRaw);
    }
}

TEST_F(OstraMonitor, FailureMidwayKeepsThePointsStoredSoFar)
{
    Open("Ostra-U2 ");
    GraduationEntry sensor = Sensor(8);
    sensor.rangeMin = 0;
    OstraSensor() = sensor;
    Type(page.m_UpperCH1, "100");
    Type(page.m_LowerCH1, "0");
    Tick(page.m_UpperCH2, false);
    Tick(page.m_LowerCH2, false);
    // The lower end comes second, so the upper end at 286 is already written when the save fails.
    // The store command must then not go out, or the device would keep half of a new range.
    device->Live().Silence(284);
    ResetLog();
    EXPECT_FALSE(page.OnSave());
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{286}));
    EXPECT_TRUE(device->WrittenAddresses(13).empty());
    EXPECT_EQ(device->Memory().U16(286), 400);
    EXPECT_EQ(Status(page), Text(9530));
}

TEST_F(OstraMonitor, ARangeEndWrittenWithoutItsStoreGoesBack)
{
    Open("Ostra-U2 ");
    GraduationEntry sensor = Sensor(8);
    sensor.rangeMin = 0;
    OstraSensor() = sensor;
    // The old value differs from the 400 the save writes, so the put-back can be seen in the write
    // list as a second write to 286.
    device->Memory().SetU16(286, 450);  // 150 ℃
    Type(page.m_UpperCH1, "100");
    Type(page.m_LowerCH1, "0");
    Tick(page.m_UpperCH2, false);
    Tick(page.m_LowerCH2, false);
    // Writes alone go unanswered here; the save can still read what 284 holds before it tries to
    // replace it.
    device->Live().SilenceWrites(284);
    ResetLog();
    page.SaveButton()->click();
    std::vector<std::pair<unsigned, int>> writes;
    // The two data bytes are joined high byte first: 400 is 1 * 256 + 144.
    for (const devsim::RegularAccess& a : SentRegularWrites(*device, repeats))
        writes.emplace_back(a.address, a.data0 * 256 + a.data1);
    // The upper end went in, the lower did not: the upper goes back, nothing is stored.
    EXPECT_EQ(writes, (std::vector<std::pair<unsigned, int>>{{286, 400}, {286, 450}}));
    EXPECT_EQ(device->Memory().U16(286), 450);
    // With the upper end restored, no value is left waiting to be put back.
    EXPECT_FALSE(DeviceHeldValues().Holds());
}

TEST_F(OstraMonitor, TicksDuringASaveAreSkippedAndButtonsDuringAPollRefused)
{
    Open("Ostra-U2 ");
    GraduationEntry sensor = Sensor(8);
    sensor.rangeMin = 0;
    OstraSensor() = sensor;
    Type(page.m_UpperCH1, "100");
    Type(page.m_LowerCH1, "0");
    Tick(page.m_UpperCH2, false);
    Tick(page.m_LowerCH2, false);
    Tick(page.m_PVCH1, true);
    // Slow replies keep the save, and later the poll, under way long enough for the 1 ms probe to
    // fire in between.
    device->SetReplyDelay(100);
    // Once the first write of the save is on the line, the poll timer fires.
    bool ticked = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The flag is set before OnTimer is called, so a probe tick that arrives inside that call
        // does not start it again.
        if (!ticked && !device->Writes().empty()) {
            ticked = true;
            page.OnTimer(TIMER_PAGE_POLL);
        }
    });
    probe.start(1);
    ResetLog();
    ClearLive(device->Live());
    EXPECT_TRUE(page.OnSave());
    EXPECT_TRUE(ticked);
    // A failed poll would have cleared this tick. That it stays shows the tick was skipped, not
    // tried and failed.
    EXPECT_TRUE(page.m_PVCH1.IsChecked());
    // Only the save's own reads of what its points replace: no poll.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{OstraReg::kRangeUpperCH1, OstraReg::kRangeLowerCH1}), 2));

    // A range button pressed while a poll reads is refused.
    bool pressed = false, refused = false;
    ticked = true;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // A counted request means the poll is already talking to the device. The counter is reset
        // just before the poll, so requests of the save cannot set this off.
        if (!pressed && device->RequestCount() > 0) {
            pressed = true;
            refused = !page.OnRangeButton(page.m_UpperCH1);
        }
    });
    device->ResetRequests();
    Type(page.m_UpperCH1, "7");
    page.m_UpperCH1.FetchValue();
    page.OnTimer(TIMER_PAGE_POLL);  // the poll holds the page operation
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Shown(page.m_UpperCH1), "7");
    EXPECT_TRUE(page.m_PVCH1.IsChecked());
}

TEST_F(OstraMonitor, HiddenDuringAPollItStaysQuiet)
{
    Open("Ostra-R ");
    TickAll(page);
    // The timer is started on purpose: Open stopped it, and the final check that it no longer runs
    // would otherwise prove nothing.
    page.SetTimer(TIMER_PAGE_POLL, 1000);
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (device->RequestCount() > 0 && page.isVisible())
            page.hide();
    });
    probe.start(1);
    device->ResetRequests();
    ClearLive(device->Live());
    // OnTimer is used instead of Poll() to take the path of a real timer tick. The page is hidden
    // during the first reads, and the list ends with the five registers of the output state
    // although all values are ticked.
    page.OnTimer(TIMER_PAGE_POLL);
    EXPECT_FALSE(page.isVisible());
    // The output state in flight finishes; no value is read after it, and no poll follows.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{386, 302, 294, 326, 350}), 2));
    EXPECT_FALSE(page.IsTimerRunning(TIMER_PAGE_POLL));
}

TEST_F(OstraMonitor, ThePollTimerTicksWhileShown)
{
    Open("Ostra-R ");
    Tick(page.m_OutCH1, true);
    page.SetTimer(TIMER_PAGE_POLL, 1000);
    // qWaitFor keeps the event loop turning, so the readings come from the page's own timer. The
    // second wait, for the changed current, shows that it goes on ticking after the first poll.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(page.m_OutCH1) == "12.000"; }, 20000));
    device->Live().ScriptU16(386, {4000});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(page.m_OutCH1) == "4.000"; }, 20000));
}

TEST_F(OstraMonitor, TextsFollowTheLanguageBetweenPolls)
{
    Open("Ostra-T ");
    // A state text is needed here, since a plain number would look the same in both languages. The
    // shown text changes with the next poll, which is why Poll() follows the language change.
    device->Memory().SetU16(386, 22000);  // at the break current
    TickAll(page);
    Poll();
    EXPECT_EQ(Shown(page.m_PVCH1), english.String(4226));
    UseLanguage(false);
    Poll();
    EXPECT_EQ(Shown(page.m_PVCH1), chinese.String(4226));
}
