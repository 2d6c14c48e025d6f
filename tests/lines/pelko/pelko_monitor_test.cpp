// The Nabbit-Pelko monitoring page against the simulated frequency converter.
#include "lines/common/MonitorPagesFixture.h"

#include "devsim/PelkoDevice.h"
#include "framework/CustomControls.h"
#include "lines/pelko/MonitorPelkoDlg.h"
#include "lines/pelko/PelkoState.h"

#include <QTimer>

#include <algorithm>

using devsim::PelkoDevice;

namespace {

// The colour of a high or low alarm's box while it shows Alarm; the fault colour below goes with
// any error text other than Normal.
constexpr COLORREF kAlarmColour = RGB(255, 173, 122);
constexpr COLORREF kFaultColour = RGB(255, 0, 0);

// Runs the monitoring page one poll at a time: a test sets registers in the simulated converter,
// calls Poll, then checks which addresses were read and what the boxes show. Open must come first,
// since it sets the device pointer and stops the page's own timer. The select-all state and the
// fault flags live outside the page and carry over from one page to the next.
class PelkoMonitor : public MonitorPagesTest
{
protected:
    void TearDown() override
    {
        page.DestroyPage();
        // This static and the flags below outlive the page; left set, they would make the next
        // test start with ticked values or a remembered fault.
        MonitNabbitDlg::s_SelectAll = false;
        g_PelkoFlags = {};
        MonitorPagesTest::TearDown();
    }
    void Open()
    {
        // A test may call Open a second time to rebuild the page, so the earlier one is taken down
        // first.
        page.DestroyPage();
        UseModel(QStringLiteral("NabbitPelko-EX"));
        device = &Start<PelkoDevice>("COMforRegular", 9600);
        Build(page);
        // With the timer stopped, polls happen just where a test calls Poll, and the list of reads
        // stays exact.
        page.KillTimer(TIMER_PAGE_POLL);
    }
    // The alarm bits (411), the fault bits (537) and the input mode (652) in the device.
    void SetStates(std::uint8_t stateFirst, std::uint8_t stateSecond, std::uint8_t faultBits, std::uint8_t mode)
    {
        devsim::RegisterMemory& m = device->Memory();
        // The first byte is the high one: 0x02 and 0x10 are stored as 0x0210. The fault bits go
        // into a low byte and the mode into a high byte, so mode 1 is stored as 0x0100.
        m.SetU16(PelkoDevice::kAlarmState, std::uint16_t(stateFirst << 8 | stateSecond));
        m.SetU16(PelkoDevice::kFaultState, faultBits);
        m.SetU16(PelkoDevice::kInputSelect, std::uint16_t(mode << 8));
    }
    std::vector<unsigned> Reads() const { return device->Live().ReadAddresses(2); }
    void Poll()
    {
        // Cleared before the tick, so Reads gives the addresses of this poll alone.
        ClearLive(device->Live());
        page.PollTick();
    }
    static QString UnitOf(const CConfigObjProcess& item)
    {
        // A unit widget that is missing or not a label gives an empty text.
        auto* label = qobject_cast<QLabel*>(item.m_pUnit);
        return label ? label->text() : QString();
    }

    MonitNabbitDlg page;
    SimulatedDevice<PelkoDevice>* device = nullptr;
};

}  // namespace

TEST_F(PelkoMonitor, RowsStartUntickedWithRelayTwoHidden)
{
    Open();
    EXPECT_EQ(Keys(page.m_Values),
              (QStringList{"InputFrequence", "GetValueHigh", "GetValueLow", "Error info", "Relay1State", "Relay2State"}));
    EXPECT_EQ(page.m_InputFreq.m_pSelectBox->text(), Text(3625));
    EXPECT_EQ(page.m_Error.m_pSelectBox->text(), Text(3480));
    EXPECT_EQ(page.m_Relay1.m_pSelectBox->text(), Text(4465));
    EXPECT_TRUE(page.m_SetPoints.m_Items.empty());
    EXPECT_TRUE(page.m_Relay2.m_pSelectBox->isHidden());
    EXPECT_TRUE(page.m_Relay2.m_pEdit->isHidden());
    EXPECT_FALSE(page.m_Relay1.m_pSelectBox->isHidden());
    // The hidden second relay is in this list too and must start unticked like the rest.
    for (CConfigObjProcess* item : page.m_Values.m_Items) {
        EXPECT_FALSE(item->IsChecked()) << item->m_Key.toStdString();
        EXPECT_FALSE(item->m_pEdit->isEnabled()) << item->m_Key.toStdString();
    }
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3061));
    EXPECT_EQ(page.SaveButton(), nullptr);
}

TEST_F(PelkoMonitor, FrequencyInHertzOrRevolutionsPerMinute)
{
    Open();
    struct Case
    {
        std::uint16_t high, low;
        bool perMinute;
        const char* shown;
        const char* unit;
    };
    // Revolutions per minute are the Hz value times 60: 13.1075 x 60 = 786.450. Near 429490 a
    // single-precision number moves in steps of 1/32, so the last case ends in .1875, shown as
    // .188.
    const Case cases[] = {
        {2, 5, false, "13.108", "Hz"},  // the single-precision quotient lies above 13.1075
        {2, 5, true, "786.450", "r/min"},
        {0, 0, false, "0.000", "Hz"},
        {65535, 65535, false, "429490.188", "Hz"},  // past 2^31: no wrap to a negative count
    };
    Tick(page.m_InputFreq, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        devsim::RegisterMemory& m = device->Memory();
        // The high byte of this word selects the unit: 0 for Hz, 1 for r/min.
        m.SetU16(PelkoDevice::kInputFlags, c.perMinute ? 0x0100 : 0x0000);
        m.SetU16(PelkoDevice::kFrequencyHigh, c.high);
        m.SetU16(PelkoDevice::kFrequencyLow, c.low);
        Poll();
        // The unit flag is read first, then the high and the low word of the frequency.
        EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{653, 378, 380}), 2));
        EXPECT_EQ(Shown(page.m_InputFreq), c.shown);
        EXPECT_EQ(UnitOf(page.m_InputFreq), c.unit);
        EXPECT_EQ(page.m_InputFreq.m_pSelectBox->BackColor(), 0u);  // never coloured
    }
}

TEST_F(PelkoMonitor, StatesAndTheirColours)
{
    Open();
    struct Case
    {
        std::uint8_t stateFirst, stateSecond, faultBits, mode;
        const char *high, *low, *fault, *relay1, *relay2;
    };
    // Bit 0 of the second byte raises the low alarm and bit 2 the high one; with both set (0x05)
    // just the low alarm shows. In mode 1 the fault byte 0x07 shows Short, ahead of Open (0x02)
    // and No Input (0x04), and raises the low alarm without an alarm bit. Mode 2 shows Off Line
    // with no fault bit set. The spelling of No Input differs between modes 1 and 0, and the
    // comparison is exact.
    const Case cases[] = {
        {0, 0x00, 0x00, 0, "Normal", "Normal", "Normal", "De-Energized", "Energized"},
        {0, 0x05, 0x00, 0, "Normal", "Alarm", "Normal", "De-Energized", "Energized"},
        {0, 0x04, 0x00, 0, "Alarm", "Normal", "Normal", "De-Energized", "Energized"},
        {0, 0x01, 0x00, 0, "Normal", "Alarm", "Normal", "De-Energized", "Energized"},
        {0, 0x00, 0x07, 1, "Normal", "Alarm", "Short", "De-Energized", "Energized"},
        {0, 0x00, 0x02, 1, "Normal", "Normal", "Open", "De-Energized", "Energized"},
        {0, 0x00, 0x04, 1, "Normal", "Normal", "No Input", "De-Energized", "Energized"},
        {0, 0x00, 0x00, 1, "Normal", "Normal", "Normal", "De-Energized", "Energized"},
        {0, 0x00, 0x00, 2, "Normal", "Normal", "Off Line", "De-Energized", "Energized"},
        {0, 0x00, 0x04, 0, "Normal", "Normal", "No input", "De-Energized", "Energized"},
        {0x02, 0x10, 0x00, 0, "Normal", "Normal", "Normal", "Energized", "De-Energized"},
    };
    page.OnSelectAll();
    ASSERT_TRUE(page.m_Relay2.IsChecked());  // the hidden box is ticked and polled too
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + std::to_string(c.stateSecond));
        // A fault left by the case before would make this poll skip the frequency, and 378 and 380
        // would be missing from the reads below.
        g_PelkoFlags[1] = 0;
        SetStates(c.stateFirst, c.stateSecond, c.faultBits, c.mode);
        Poll();
        // The values share registers but each asks for itself, so 411 and 537 appear more than
        // once in a poll.
        EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{653, 378, 380, 411, 411, 537, 652, 537, 411, 411}), 2));
        EXPECT_EQ(Shown(page.m_High), c.high);
        EXPECT_EQ(Shown(page.m_Low), c.low);
        EXPECT_EQ(Shown(page.m_Error), c.fault);
        EXPECT_EQ(Shown(page.m_Relay1), c.relay1);
        EXPECT_EQ(Shown(page.m_Relay2), c.relay2);
        EXPECT_EQ(page.m_High.m_pSelectBox->BackColor(), Shown(page.m_High) == "Alarm" ? kAlarmColour : 0u);
        EXPECT_EQ(page.m_Low.m_pSelectBox->BackColor(), Shown(page.m_Low) == "Alarm" ? kAlarmColour : 0u);
        EXPECT_EQ(page.m_Error.m_pSelectBox->BackColor(), Shown(page.m_Error) == "Normal" ? 0u : kFaultColour);
        // The first relay has the highlight colour in both of its states.
        EXPECT_EQ(page.m_Relay1.m_pSelectBox->BackColor(), kHighlightColor);
    }
}

TEST_F(PelkoMonitor, AFaultZeroesTheNextFrequencyWithoutReadingIt)
{
    Open();
    page.OnSelectAll();
    // The low word counts ten-thousandths of a hertz: 5000 is shown as 0.500.
    device->Memory().SetU16(PelkoDevice::kFrequencyLow, 5000);
    SetStates(0, 0, 0x02, 1);  // open input
    Poll();
    EXPECT_EQ(Shown(page.m_Error), "Open");
    // The frequency comes before the fault in a poll, so a fault found now takes effect on the
    // frequency in the next one.
    EXPECT_EQ(Shown(page.m_InputFreq), "0.500");  // read before the fault was seen
    Poll();
    EXPECT_EQ(Shown(page.m_InputFreq), "0.000");
    const std::vector<unsigned> reads = Reads();
    // Neither word was asked for, so the 0.000 comes from the remembered fault and not from the
    // device, which still holds 5000.
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 378u), 0);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 380u), 0);
    SetStates(0, 0, 0, 1);
    Poll();  // the fault clears; the frequency follows one poll later
    Poll();
    EXPECT_EQ(Shown(page.m_InputFreq), "0.500");
}

TEST_F(PelkoMonitor, SelectAllBlanksOnDeselectAndLastsForTheRun)
{
    Open();
    page.OnSelectAll();
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3062));
    Poll();
    EXPECT_EQ(Shown(page.m_High), "Normal");
    // The same call selects and deselects in turn; this second one deselects.
    page.OnSelectAll();
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3061));
    for (CConfigObjProcess* item : page.m_Values.m_Items) {
        // A blanked box holds two spaces, not an empty text.
        EXPECT_EQ(item->m_pEdit->text(), "  ") << item->m_Key.toStdString();
        EXPECT_FALSE(item->IsChecked());
        EXPECT_FALSE(item->m_pEdit->isEnabled());
    }
    Poll();
    EXPECT_TRUE(Reads().empty());

    // Selected, then built again (a new start): every value comes up ticked; a hide and show
    // keep it.
    page.OnSelectAll();
    // The rebuilt page takes its ticks from the static select-all state, which survived the old
    // page.
    Open();
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3062));
    for (CConfigObjProcess* item : page.m_Values.m_Items)
        EXPECT_TRUE(item->IsChecked()) << item->m_Key.toStdString();
    page.hide();
    page.show();
    // Stopped again after the show, so that no poll runs by itself.
    page.KillTimer(TIMER_PAGE_POLL);
    EXPECT_TRUE(page.m_Error.IsChecked());
}

// 全部取消 pressed while a poll waits for the frequency: the value read after it is not shown,
// every box stays blank and none is coloured.
TEST_F(PelkoMonitor, DeselectDuringAPollLeavesEveryBoxBlank)
{
    Open();
    page.OnSelectAll();
    device->Memory().SetU16(PelkoDevice::kFrequencyLow, 5000);
    SetStates(0, 0x04, 0x02, 1);  // a high alarm and an open input: coloured boxes
    Poll();
    // The boxes must hold a value and a colour beforehand, or finding them blank at the end would
    // prove nothing.
    ASSERT_EQ(Shown(page.m_InputFreq), "0.500");
    ASSERT_EQ(page.m_Error.m_pSelectBox->BackColor(), kFaultColour);
    SetStates(0, 0, 0, 1);
    // Drops the remembered fault by hand, so the poll below reads the frequency instead of showing
    // 0.000.
    g_PelkoFlags[1] = 0;
    Poll();  // the fault cleared: the frequency is read again from the next poll on
    ASSERT_EQ(Shown(page.m_InputFreq), "0.500");

    // The delayed replies give the probe timer time to fire while the poll is still waiting for
    // one.
    device->SetReplyDelay(100);
    // Once the frequency's first register is asked, the technician deselects everything.
    bool pressed = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The first request is the unit flag (653) and the second the frequency's high word (378).
        // The pressed flag keeps it to one click, since another would select everything again.
        if (!pressed && device->RequestCount() >= 2) {
            pressed = true;
            page.SelectAllButton()->click();
        }
    });
    probe.start(1);
    // The count must start at zero for this poll; requests from earlier ones would trigger the
    // click too soon.
    device->ResetRequests();
    Poll();
    probe.stop();
    EXPECT_TRUE(pressed);
    // The list ends at 380: the values after the frequency were unticked by then and are not read.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{653, 378, 380}), 2));  // the frequency's read ran to its end
    EXPECT_EQ(page.SelectAllButton()->text(), Text(3061));
    for (CConfigObjProcess* item : page.m_Values.m_Items) {
        EXPECT_EQ(item->m_pEdit->text(), "  ") << item->m_Key.toStdString();
        EXPECT_FALSE(item->IsChecked()) << item->m_Key.toStdString();
        EXPECT_EQ(item->m_pSelectBox->BackColor(), 0u) << item->m_Key.toStdString();
    }
}

TEST_F(PelkoMonitor, AFailedReadStopsThePoll)
{
    Open();
    page.OnSelectAll();
    // The fault register is read after the frequency and the high alarm, so the poll fails midway;
    // even the values already read lose their ticks.
    device->Live().Silence(PelkoDevice::kFaultState);
    Poll();
    for (CConfigObjProcess* item : page.m_Values.m_Items) {
        EXPECT_FALSE(item->IsChecked()) << item->m_Key.toStdString();
        EXPECT_EQ(item->m_pSelectBox->BackColor(), 0u);
    }
    EXPECT_FALSE(boxes.Texts().empty());  // the channel's own message
    device->Live().Silence(PelkoDevice::kFaultState, false);
    // The device answers again, but nothing is ticked, so polling does not resume by itself.
    Poll();
    EXPECT_TRUE(Reads().empty());
    // Ticking one value starts it again, with a read of that value's register alone.
    Tick(page.m_High, true);
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{411}), 2));
}
