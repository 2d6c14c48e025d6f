// The Dorsalo calibration page against the simulated two-output transmitter: the points and
// values of each input type, the device's own input value, the per-channel output points
// stored by Save's closing sequence (or after a flow's save), the diagnosis switch and the
// read-backs.
#include "framework/DeviceChannel.h"
#include "lines/common/CalibrationPageFixture.h"
#include "lines/common/ReadBackBoxes.h"

#include "devsim/DorsaloDevice.h"
#include "lines/dorsalo/SetDorsaloCalibrateDlg.h"
#include "support/StopWhen.h"

#include <QComboBox>
#include <QLineEdit>

using devsim::DorsaloDevice;
namespace dorsaloReg = devsim::dorsalo;

namespace {

// The tests open the page on a simulated device and compare the log of commands, written as
// command, address and value: "11 113=1" is command 11 at address 113 with value 1. Float and U8
// read the device's live memory, StoredFloat and ReadStored what a store has committed, so a value
// merely written can be told from a stored one.
class DorsaloCalibration : public CalibrationPageTest<SetDorsaloCalibrateDlg>
{
protected:
    void TearDown() override
    {
        // The toggles are static members and outlive the page. Tests click them, so their starting
        // states are put back for the next test.
        SetDorsaloCalibrateDlg::s_SetPointToggle = SelectionToggle{true};
        SetDorsaloCalibrateDlg::s_ValueToggle = SelectionToggle{false};
        CalibrationPageTest::TearDown();
    }
    SimulatedDevice<DorsaloDevice>& Open(const char* model = "Dorsalo-R") { return CalibrationPageTest::Open<DorsaloDevice>(model); }
    SimulatedDevice<DorsaloDevice>& Device() { return Started<DorsaloDevice>(); }
    static std::vector<QString> Closing() { return L({"91 0=0", "91 0=1", "0 0=0"}); }
    static std::vector<QString> Join(std::vector<QString> a, const std::vector<QString>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

}  // namespace

TEST_F(DorsaloCalibration, EachInputTypeOffersItsPointsAndValues)
{
    Open("Dorsalo-R");
    // The last, empty key is the diagnosis switch, which sits in the same list as the points.
    EXPECT_EQ(SetPointKeys(), L({"CaliRtd", "Cali4mA", "Cali20mA", "Cali4mACH2", "Cali20mACH2", ""}));
    EXPECT_EQ(ValueKeys(), L({"GetValueCH1AD", "GetValueCH2AD", "GetValueOut", "GetValueOut", "GetValueAlarm",
                              "GetValueRtd", "GetValuePV"}));
    Open("Dorsalo-T");
    EXPECT_EQ(SetPointKeys(), L({"CaliRtd", "CaliMV", "Cali4mA", "Cali20mA", "Cali4mACH2", "Cali20mACH2", ""}));
    // Both output channels use the key GetValueOut, so a key alone does not identify a read-back.
    EXPECT_EQ(ValueKeys(), L({"GetValueCH1AD", "GetValueCH2AD", "GetValueOut", "GetValueOut", "GetValueMV",
                              "GetValueAlarm", "GetValueRtd", "GetValuePV", "GetValueCJC"}));
    for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_EQ(point->IsChecked(), point != &page.m_DiagnoseSwitch) << point->m_Key.toStdString();
    EXPECT_TRUE(page.m_DiagnoseSwitch.m_pEdit->isEnabled());
    EXPECT_FALSE(page.m_DiagnoseSwitch.m_pSelectBox->isEnabled());

    // The CH2 range renames the CH2 buttons and leaves those of CH1 alone. Index 0 is current and
    // index 1 voltage, with 1 V standing for 4 mA and 5 V for 20 mA.
    EXPECT_EQ(ButtonText(page.m_Cali4mACH2), "CH2: 4mA");
    page.m_pRangeCH2->setCurrentIndex(1);
    EXPECT_EQ(ButtonText(page.m_Cali4mACH2), "1V");
    EXPECT_EQ(ButtonText(page.m_Cali20mACH2), "5V");
    EXPECT_EQ(ButtonText(page.m_Cali4mACH1), "CH1: 4mA");
    page.m_pRangeCH2->setCurrentIndex(0);
    EXPECT_EQ(ButtonText(page.m_Cali20mACH2), "20mA");

    // The toggles never tick the switch.
    page.m_pSetPointToggle->click();
    // The first click unticks the points and the second ticks them again; a switch swept along by
    // the second would now be ticked.
    page.m_pSetPointToggle->click();
    EXPECT_TRUE(page.m_CaliRtd.IsChecked());
    EXPECT_FALSE(page.m_DiagnoseSwitch.IsChecked());
}

TEST_F(DorsaloCalibration, SaveWritesThePointsThenStoresAndExits)
{
    struct Case
    {
        CSetObjProcess* (*point)(SetDorsaloCalibrateDlg&);
        int range;
        const char* typed;
        std::vector<QString> sent;
    };
    // An output point first sends its channel's mode byte, 1 for current and 2 for voltage (CH1 at
    // 113, CH2 at 69), then the value in mA. A voltage is converted at 4 mA per volt, so 5.0 V
    // goes out as 20. An input point sends no mode byte but adds a store of its own, "91 0=1".
    const Case cases[] = {
        {[](SetDorsaloCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliRtd; }, 0, "300.123",
         L({"31 136=300.123", "91 0=1"})},
        {[](SetDorsaloCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMV; }, 0, "99.5", L({"31 140=99.5", "91 0=1"})},
        {[](SetDorsaloCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali4mACH1; }, 0, "4.01", L({"11 113=1", "31 212=4.01"})},
        {[](SetDorsaloCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali20mACH1; }, 1, "5.0", L({"11 113=2", "31 216=20"})},
        {[](SetDorsaloCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali4mACH2; }, 0, "3.95", L({"11 69=1", "31 180=3.95"})},
        {[](SetDorsaloCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali20mACH2; }, 1, "5.000", L({"11 69=2", "31 184=20"})},
    };
    Open("Dorsalo-T");
    for (const Case& c : cases) {
        CSetObjProcess& point = *c.point(page);
        SCOPED_TRACE(point.m_Key.toStdString() + " " + c.typed);
        page.m_pRangeCH1->setCurrentIndex(c.range);
        page.m_pRangeCH2->setCurrentIndex(c.range);
        ResetLog();
        Only({&point});
        point.m_pEdit->setText(QString::fromUtf8(c.typed));
        page.m_pSave->click();
        // The closing sequence follows input points too, so their log holds three stores: their
        // own and the two closing ones.
        EXPECT_TRUE(SentIs(Join(c.sent, Closing()))) << Log();
        EXPECT_EQ(page.m_pStatus->text(), Text(4152));
    }
    // Read after all six saves. The last save of each channel was in voltage, so both stored mode
    // bytes are 2.
    devsim::RegisterMemory& m = Device().Memory();
    EXPECT_EQ(m.StoredFloat(136), 300.123f);
    EXPECT_EQ(m.StoredFloat(212), 4.01f);
    EXPECT_EQ(m.StoredFloat(184), 20.0f);
    EXPECT_EQ(m.ReadStored(69, 1)[0], 2);
    EXPECT_EQ(m.ReadStored(113, 1)[0], 2);
}

TEST_F(DorsaloCalibration, ClosingSequenceRunsAfterARefusalAndAFailedPointPutsItsModeBack)
{
    Open("Dorsalo-R");
    // A refused value: nothing of the points, the closing sequence all the same.
    boxes.Answer(MbAnswer::No);
    Only({&page.m_Cali4mACH1});
    page.m_Cali4mACH1.m_pEdit->setText("4.5");
    page.m_pSave->click();
    EXPECT_TRUE(SentIs(Closing()));
    EXPECT_EQ(page.m_pStatus->text(), Text(4156));

    // CH1 is written, CH2's point fails after its mode byte: the byte goes back first, then
    // everything the Save wrote, so the stores never keep the new mode byte with the old point;
    // the exit goes out.
    ResetLog();
    // The device leaves command 31 at address 184 unanswered, and the log compared below does not
    // list that command.
    Device().SilenceAt(31, 184);
    Only({&page.m_Cali20mACH1, &page.m_Cali20mACH2});
    page.m_pRangeCH2->setCurrentIndex(1);
    page.m_Cali20mACH1.m_pEdit->setText("20.0");
    page.m_Cali20mACH2.m_pEdit->setText("5.0");
    page.m_pSave->click();
    // CH1 sends mode 1 and 20, then CH2 sends mode 2 and its value fails. The undo runs in reverse
    // order: 69 back to 1, 216 back to 20, 113 back to 1. CH1's old values equal the new ones,
    // which is why those entries look like repeats. The two stores and the exit end the Save.
    EXPECT_TRUE(SentIs(L({"11 113=1", "31 216=20", "11 69=2", "11 69=1", "31 216=20", "11 113=1", "91 0=0", "91 0=1",
                         "0 0=0"})))
        << Log();
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    EXPECT_TRUE(CommitsAre(2));
    EXPECT_EQ(Device().Memory().U8(69), 1);
    EXPECT_EQ(Device().Memory().ReadStored(69, 1)[0], 1);  // the factory mode stays stored
    EXPECT_EQ(Device().Memory().StoredFloat(216), 20.0f);

    // An input point failing before any mode byte: the stores still follow.
    ResetLog();
    Device().ClearSilence();
    Device().SilenceAt(31, 136);
    Only({&page.m_CaliRtd});
    page.m_CaliRtd.m_pEdit->setText("300.1");
    page.m_pSave->click();
    // The failed point's own store is missing from the log; the "91 0=1" here belongs to the
    // closing sequence.
    EXPECT_TRUE(SentIs(Closing())) << Log();

    // An output point written, its closing stores unanswered: never marked, the status says so.
    Device().ClearSilence();
    Device().SilenceAt(91, 0);
    const float stored = Device().Memory().StoredFloat(212);
    Only({&page.m_Cali4mACH1});
    page.m_pRangeCH1->setCurrentIndex(0);
    page.m_Cali4mACH1.m_pEdit->setText("4.01");
    bool markedUnderBox = false;
    // Looks at the mark while each box is up and latches the result, since a mark set and then
    // hidden again would escape the check made after the Save.
    boxes.OnShow([&](const RecordedBox&) {
        markedUnderBox = markedUnderBox || !page.m_Cali4mACH1.m_pWrittenMark->isHidden();
    });
    page.m_pSave->click();
    // The callback refers to a local variable and must not outlive this test body.
    boxes.OnShow(nullptr);
    EXPECT_FALSE(markedUnderBox);
    EXPECT_TRUE(page.m_Cali4mACH1.m_pWrittenMark->isHidden());
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    EXPECT_EQ(Device().Memory().StoredFloat(212), stored);
}

// A Save that first settles the store a failed Save left owed stops, when asked after that
// store, before a store of its own: the new point goes back before the closing stores.
TEST_F(DorsaloCalibration, AStopAfterThePutBacksStoreStopsBeforeTheSavesOwnStore)
{
    Open("Dorsalo-R");
    Only({&page.m_Cali4mACH1});
    page.m_pRangeCH1->setCurrentIndex(0);
    const float stored = Device().Memory().StoredFloat(212);
    Device().SilenceAt(91, 0);
    page.m_Cali4mACH1.m_pEdit->setText("4.01");
    page.m_pSave->click();
    // Preconditions of the scenario: the first Save failed at its stores, and a store is still
    // owed to the device. Without them the second Save would have nothing to settle first.
    ASSERT_TRUE(DeviceHeldValues().Holds());
    ASSERT_FALSE(DeviceHeldValues().Unstored().storeAgain.empty());
    Device().ClearSilence();
    boxes.Clear();
    ResetLog();

    const auto stores = [this] {
        const std::vector<QString> sent = Sent();
        return std::count_if(sent.begin(), sent.end(), [](const QString& s) { return s.startsWith(QLatin1String("91 ")); });
    };
    page.m_Cali4mACH1.m_pEdit->setText("4.02");
    {
        // The stop is asked for once a store shows up in the log. The log was cleared just before,
        // so that store is the owed one, sent ahead of any that the second Save makes for itself.
        const StopWhen stop([&] { return stores() >= 1; });
        page.m_pSave->click();
        ASSERT_TRUE(stop.Asked());
    }
    EXPECT_EQ(page.m_pStatus->text(), Text(9772)) << Log();
    EXPECT_FALSE(DeviceHeldValues().Holds());
    // Neither 4.01 nor 4.02 may remain: the live and the stored value must both be the one read
    // before the first Save.
    EXPECT_EQ(Device().Memory().Float(212), stored) << Log();
    EXPECT_EQ(Device().Memory().StoredFloat(212), stored) << Log();
    EXPECT_EQ(Device().Memory().ReadStored(113, 1)[0], Device().Memory().U8(113));
}

TEST_F(DorsaloCalibration, AFlowSaveOfAnOutputPointStoresIt)
{
    Open("Dorsalo-R");
    // As the flow's save step does it: only this point ticked, then CheckAndSave.
    Only({&Point("Cali4mA")});
    page.m_Cali4mACH1.m_pEdit->setText("4.002");
    EXPECT_TRUE(page.CheckAndSave());
    // Both stores go out but no exit, unlike a Save from the button.
    EXPECT_TRUE(SentIs(L({"11 113=1", "31 212=4.002", "91 0=0", "91 0=1"})));
    EXPECT_EQ(Device().Memory().StoredFloat(212), 4.002f);
    EXPECT_EQ(&Point("Cali4mA"), &page.m_Cali4mACH1);

    // An input point stores itself.
    ResetLog();
    Only({&page.m_CaliRtd});
    page.m_CaliRtd.m_pEdit->setText("300.0");
    EXPECT_TRUE(page.CheckAndSave());
    EXPECT_TRUE(SentIs(L({"31 136=300", "91 0=1"})));
}

TEST_F(DorsaloCalibration, MeasuresAndPreparesThroughTheDevice)
{
    Open("Dorsalo-T");
    // One address serves both input points: the mV and the Rtd button each fetch the value the
    // device measures at 256.
    Device().Memory().SetFloat(256, 99.875f);
    Click(page.m_CaliMV);
    EXPECT_EQ(page.m_CaliMV.m_pEdit->text(), "99.875");
    Click(page.m_CaliRtd);
    EXPECT_EQ(page.m_CaliRtd.m_pEdit->text(), "99.875");
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{256, 256})));
    page.m_Cali20mACH2.m_pEdit->setText("20.1");
    Click(page.m_Cali20mACH2);
    EXPECT_TRUE(page.m_Cali20mACH2.m_pEdit->text().isEmpty());
    EXPECT_TRUE(SentIs(L({"56 0=0"})));
    page.m_pExit->click();
    EXPECT_FALSE(Device().Output());
}

TEST_F(DorsaloCalibration, DiagnosisSwitchOpensAndCloses)
{
    Open("Dorsalo-R");
    page.m_pOpenDiagnosis->click();
    // The switch is stored with "91 0=0", where an input point uses "91 0=1".
    EXPECT_TRUE(SentIs(L({"58 310=1", "91 0=0"})));
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), "Diagnosis open");
    ResetLog();
    page.m_pCloseDiagnosis->click();
    EXPECT_TRUE(SentIs(L({"58 310=0", "91 0=0"})));
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), "Diagnosis closed");
    Device().SilenceAt(58, 310);
    page.m_pCloseDiagnosis->click();
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), "Close diagnosis failure");
}

TEST_F(DorsaloCalibration, ReadBacksDecodeCountsAndTheTwoChannelAlarms)
{
    Open("Dorsalo-T");
    devsim::RegisterMemory& m = Device().Memory();
    // The top bit is not part of the count: 0x80000005 must show 5. CH2 gets the largest 31-bit
    // count, which must show in full.
    m.SetI32(248, std::int32_t(0x80000005u));
    m.SetI32(252, 0x7FFFFFFF);
    m.SetU16(308, 0x1100);
    m.SetFloat(300, 12.5f);
    m.SetFloat(304, 4.25f);
    m.SetFloat(272, 15.5f);
    page.m_pValueToggle->click();
    page.PollTick();
    // The reads follow the order of the value list. Nine values need ten reads because the process
    // value takes two, its unit at 22 and the value at 260.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{248, 252, 300, 304, 268, 308, 272, 22, 260, 276})));
    EXPECT_EQ(page.m_GetValueCH1AD.m_pEdit->text(), "5");
    EXPECT_EQ(page.m_GetValueCH2AD.m_pEdit->text(), "2147483647");
    EXPECT_EQ(page.m_GetValueAlarm.m_pEdit->text(), "Upper CH1CH2");
    EXPECT_EQ(page.m_GetValueOutCH1.m_pEdit->text(), "12.500");
    EXPECT_EQ(page.m_GetValueOutCH2.m_pEdit->text(), "4.250");
    EXPECT_EQ(page.m_GetValueRtd.m_pEdit->text(), "15.500");
    for (unsigned code : {5u, 6u, 0x0300u}) {
        m.SetU16(308, std::uint16_t(code));
        page.PollTick();
        EXPECT_EQ(page.m_GetValueAlarm.m_pEdit->text(), "Unknown");
    }
    // The language is looked up at each poll, so a page already open changes over without being
    // opened again.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    page.PollTick();
    EXPECT_EQ(page.m_GetValueAlarm.m_pEdit->text(), QString::fromUtf8("未知"));
}

// The process value is labelled with the unit the device holds it in, read with it at every
// poll (a code outside the table: "Unknown", never a unit it is not); the cold junction stays ℃.
TEST_F(DorsaloCalibration, ProcessValueInTheDevicesUnitColdJunctionInCelsius)
{
    Open("Dorsalo-T");
    Tick(page.m_GetValuePV, true);
    Tick(page.m_GetValueCJC, true);
    EXPECT_EQ(page.m_GetValuePV.UnitText(), QString::fromUtf8(" ℃"));
    // 32 comes after other units, so ℃ has to be set again and is not just the starting label. 200
    // comes last, straight after a valid unit that must not linger.
    const std::pair<std::uint8_t, const char*> units[] = {{33, " ℉"}, {35, " K"}, {34, " R"}, {32, " ℃"}, {200, " Unknown"}};
    for (const auto& [code, unit] : units) {
        SCOPED_TRACE(unit);
        Device().Memory().SetU8(dorsaloReg::PvUnit, code);
        page.PollTick();
        EXPECT_EQ(page.m_GetValuePV.UnitText(), QString::fromUtf8(unit));
        EXPECT_EQ(page.m_GetValueCJC.UnitText(), QString::fromUtf8(" ℃"));
    }
}

TEST_F(DorsaloCalibration, ReadBackBoxesEnableTheirEdits)
{
    // This type has every read-back of Dorsalo-R plus the mV and cold junction ones.
    Open("Dorsalo-T");
    ExpectReadBackBoxesEnableTheirEdits(page);
}
