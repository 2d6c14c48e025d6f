// The Nimbo calibration page against the simulated Nimbo: the input kinds with their measuring
// modes and registers, the mode bytes restored on every path, the output points, read-backs by
// sensor class and the fixed output.
#include "lines/common/RegisterCalibrationFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/NimboDevice.h"
#include "framework/CustomControls.h"
#include "framework/PageOperation.h"
#include "lines/nimbo/SetNimboCalibrateDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using devsim::NimboDevice;
namespace nimboReg = devsim::nimbo;

namespace {

// The page is built from global settings, so a test calls Open, which fills the feature record and
// starts the device, and only then Build. Requests are compared as texts of command, address and
// value: "11 2=1" writes 1 to byte 2, "12 2" reads that byte and "91 0=0" stores.
class NimboCalibration : public RegisterCalibrationTest<SetNimboCalibrateDlg>
{
protected:
    void SetUp() override
    {
        RegisterCalibrationTest::SetUp();
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    }
    // The language is global and one test changes it to Chinese, so it is cleared here to keep it
    // from reaching later tests.
    void TearDown() override
    {
        RegisterCalibrationTest::TearDown();
        g_LocalEntry.typeOfLanguadge.clear();
    }
    // A thermocouple device (class 1, code 5) unless inputType says otherwise.
    SimulatedDevice<NimboDevice>& Open(const char* inputType = "TC")
    {
        UseModel(QStringLiteral("Nimbo-T "));
        BrennikFeatureRecord& f = g_Selection.version.SBrennik;
        // The input type decides which points, values and input kinds Build creates, so it has to
        // be in place before the page is built.
        f.inputType = QString::fromUtf8(inputType);
        f.CaliLimitRtdMax = 20000;
        f.CaliLimitRtdMin = 0;
        // The millivolt and output values used in the tests lie inside these limits, such as
        // 100.0625 between 95 and 105 and 20.01 between 19.8 and 20.2.
        f.CaliLimitMVMax = 105;
        f.CaliLimitMVMin = 95;
        f.CaliLimit4mAMax = 4.2;
        f.CaliLimit4mAMin = 3.8;
        f.CaliLimit20mAMax = 20.2;
        f.CaliLimit20mAMin = 19.8;
        auto& device = Start<NimboDevice>();
        device.Memory().SetU8(nimboReg::SensorCodeHigh, 1);
        device.Memory().SetU8(nimboReg::SensorCodeLow, 5);
        return device;
    }
    // Reads the stored image and not the working one that U8 returns, so a test can tell a byte
    // that was only switched back from one that was also stored.
    static std::uint8_t Stored(NimboDevice& device, unsigned address) { return device.Memory().ReadStored(address, 1)[0]; }
};

}  // namespace

TEST_F(NimboCalibration, InputTypeDecidesPointsValuesAndInputKinds)
{
    Open("RTD");
    Build();
    EXPECT_EQ(SetPointKeys(), L({"CaliRtd", "Cali4mA", "Cali20mA"}));
    EXPECT_EQ(ValueKeys(), L({"GetValueCH1AD", "GetValueCH2AD", "GetValueAlarm", "GetValuePV", "GetValueRtd", "GetValueOut"}));
    ASSERT_EQ(page.m_pInputKind->count(), 3);
    EXPECT_EQ(page.m_pInputKind->itemText(0), QStringLiteral("RTC/TC"));
    EXPECT_EQ(page.m_pInputKind->itemText(2), QStringLiteral("Potentiometer(0-1k)"));
    EXPECT_EQ(page.m_GetValueAlarm.m_pSelectBox->text(), Text(4086));

    // The same page is built again after the globals change. The single entry left in the list of
    // kinds shows that the old entries were replaced and not added to.
    g_Selection.version.SBrennik.inputType = QStringLiteral("TC");
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    Build();
    EXPECT_EQ(SetPointKeys(), L({"CaliRtd", "CaliMV", "Cali4mA", "Cali20mA"}));
    EXPECT_EQ(ValueKeys(), L({"GetValueCH1AD", "GetValueCH2AD", "GetValueAlarm", "GetValuePV", "GetValueRtd",
                              "GetValueMV", "GetValueCJC", "GetValueOut"}));
    ASSERT_EQ(page.m_pInputKind->count(), 1);
    EXPECT_EQ(page.m_pInputKind->itemText(0), QString::fromUtf8("热电阻、热电偶"));
    // After a build the calibration points start ticked and the values to read back start
    // unticked.
    for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_TRUE(point->IsChecked()) << point->m_Key.toStdString();
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_FALSE(value->IsChecked()) << value->m_Key.toStdString();
}

TEST_F(NimboCalibration, EachInputKindMeasuresInItsModeAndSavesToItsRegister)
{
    struct Case
    {
        int kind;
        const char* button;
        std::vector<std::uint8_t> mode;
        // Both bytes read before the switch, both written back after it.
        std::vector<QString> requests;
        const char* saved;
    };
    // Each kind first reads both mode bytes, switches and stores, takes the reading, then puts
    // back 1 and 5 and stores again. The class must go back before the sub-range: in this device a
    // write of the class resets the sub-range, so the other order would lose the 5. The first kind
    // writes only the class, yet it must restore both bytes for that reason. Each kind saves to
    // its own register: 92, 88 or 132.
    const Case cases[] = {
        {0, "300.1Ω", {0, 0}, L({"12 2", "12 3", "11 2=0", "91 0=0", "32 208", "11 2=1", "11 3=5", "91 0=0"}),
         "31 92=300.1"},
        {1, "10k", {3, 0},
         L({"12 2", "12 3", "11 2=3", "11 3=0", "91 0=0", "32 208", "11 2=1", "11 3=5", "91 0=0"}), "31 88=300.1"},
        {2, "1k", {3, 1},
         L({"12 2", "12 3", "11 2=3", "11 3=1", "91 0=0", "32 208", "11 2=1", "11 3=5", "91 0=0"}), "31 132=300.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto& device = Open("R");
        // A device that resets the sub-range whenever its class is written.
        device.ResetOnWrite(nimboReg::SensorCodeHigh, nimboReg::SensorCodeLow, 0);
        // A reading in any other mode shows a missed switch.
        device.Memory().SetFloat(nimboReg::Reading, -1.0f);
        // The device answers 300.1 only while both bytes equal the mode of the case, so a wrong
        // switch would show -1 in the edit.
        device.ScriptByMode(nimboReg::Reading, {nimboReg::SensorCodeHigh, nimboReg::SensorCodeLow}, c.mode, {300.1f});
        Build();
        page.m_pInputKind->setCurrentIndex(c.kind);
        EXPECT_EQ(ButtonText(page.m_CaliRtd), QString::fromUtf8(c.button));
        // The millivolt point goes with the RTD/TC kind only.
        EXPECT_EQ(page.m_CaliMV.IsChecked(), c.kind == 0);
        EXPECT_EQ(page.m_CaliMV.m_pEdit->isVisibleTo(&page), c.kind == 0);
        ResetLog();
        Click(page.m_CaliRtd);
        EXPECT_EQ(page.m_CaliRtd.m_pEdit->text(), QStringLiteral("300.100"));
        EXPECT_TRUE(RequestsAre(c.requests)) << Log();
        EXPECT_EQ(device.Memory().U8(nimboReg::SensorCodeLow), 5);
        EXPECT_EQ(Stored(device, nimboReg::SensorCodeHigh), 1);
        EXPECT_EQ(Stored(device, nimboReg::SensorCodeLow), 5);
        ResetLog();
        // With one point ticked, a save is just one register write and one store.
        Only({&page.m_CaliRtd});
        page.m_pSave->click();
        EXPECT_TRUE(WritesAre(L({c.saved, "91 0=0"})));
        EXPECT_EQ(page.m_pStatus->text(), Text(4152));
    }
}

TEST_F(NimboCalibration, MillivoltMeasurementAndASilencedReadingRestoreTheClassInBothImages)
{
    auto& device = Open();
    // Starting from class 0 makes the switch to class 1 visible, since the device from Open is
    // already in class 1.
    device.Memory().SetU8(nimboReg::SensorCodeHigh, 0);
    device.Memory().SetFloat(nimboReg::Reading, -1.0f);
    device.ScriptByMode(nimboReg::Reading, {nimboReg::SensorCodeHigh}, {1}, {100.0625f});
    Build();
    ResetLog();
    Click(page.m_CaliMV);
    // 100.0625 has an exact binary form, so the text depends only on how three decimals are made
    // of it.
    EXPECT_EQ(page.m_CaliMV.m_pEdit->text(), QStringLiteral("100.062"));
    EXPECT_TRUE(WritesAre(L({"11 2=1", "91 0=0", "11 2=0", "91 0=0"})));

    // The reading now fails after class 1 has been switched to and stored. Without the write-back
    // and the second store the device would stay in class 1, in both images.
    device.SilenceAt(32, nimboReg::Reading);
    ResetLog();
    Click(page.m_CaliMV);
    EXPECT_GT(boxes.Count(), 0u);
    EXPECT_EQ(page.m_CaliMV.m_pEdit->text(), QStringLiteral(" "));
    EXPECT_TRUE(WritesAre(L({"11 2=1", "91 0=0", "11 2=0", "91 0=0"})));
    EXPECT_EQ(device.Memory().U8(nimboReg::SensorCodeHigh), 0);
    EXPECT_EQ(Stored(device, nimboReg::SensorCodeHigh), 0);
}

TEST_F(NimboCalibration, AnIgnoredWriteBackIsNeverStored)
{
    auto& device = Open();
    device.Memory().SetU8(nimboReg::SensorCodeHigh, 0);
    device.ScriptByMode(nimboReg::Reading, {nimboReg::SensorCodeHigh}, {1}, {100.0625f});
    Build();
    ResetLog();
    // Keep, switch, store and reading answered; every attempt of the write-back ignored.
    device.InjectFaultAt(11, nimboReg::SensorCodeHigh, devsim::Fault::None);
    // Faults at one address are used up in order: the first write, which is the switch, passes,
    // and the -1 keeps the later ones silent until ClearFaults. The ignored attempts do not appear
    // in the list of writes.
    device.InjectFaultAt(11, nimboReg::SensorCodeHigh, devsim::Fault::Silence, -1);
    Click(page.m_CaliMV);
    device.ClearFaults();
    EXPECT_GT(boxes.Count(), 0u);
    EXPECT_EQ(page.m_CaliMV.m_pEdit->text(), QStringLiteral(" "));
    // No store follows: the class the device still works in is not kept by this measurement.
    EXPECT_TRUE(WritesAre(L({"11 2=1", "91 0=0"})));
    EXPECT_EQ(device.Memory().U8(nimboReg::SensorCodeHigh), 1);
}

TEST_F(NimboCalibration, OutputPointsDriveAndSaveClearsTheOutputByteFirst)
{
    auto& device = Open();
    Build();
    Click(page.m_Cali20mA);
    ASSERT_TRUE(device.Output());
    EXPECT_EQ(device.Output()->command, 56);
    // Driving a point fills in no value: the edit stays empty and the figures are typed in
    // afterwards.
    EXPECT_TRUE(page.m_Cali20mA.m_pEdit->text().isEmpty());
    page.m_Cali4mA.m_pEdit->setText(QStringLiteral("4.002"));
    page.m_Cali20mA.m_pEdit->setText(QStringLiteral("20.01"));
    Only({&page.m_Cali4mA, &page.m_Cali20mA});
    ResetLog();
    page.m_pSave->click();
    // For each point the output byte is set to 0 before the value is written and stored. The store
    // therefore keeps 0 for that byte, which the check of the stored image confirms.
    EXPECT_TRUE(WritesAre(L({"11 128=0", "31 36=4.002", "91 0=0", "11 128=0", "31 40=20.01", "91 0=0"})));
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(nimboReg::CaliOut20mA), 20.01f);
    EXPECT_EQ(Stored(device, nimboReg::OutputCalibrating), 0);
    // Saving does not end the output test; leaving it is what makes the device drop the driven
    // current.
    page.m_pExit->click();
    EXPECT_FALSE(device.Output());
    page.m_pRange->setCurrentIndex(0);
    EXPECT_EQ(ButtonText(page.m_Cali4mA), QStringLiteral("4mA"));
}

TEST_F(NimboCalibration, FixedOutputFromThreeToTwentyThreeMilliamps)
{
    auto& device = Open();
    Build();
    EXPECT_EQ(page.m_pCurrent->text(), QStringLiteral("20.000"));
    EXPECT_EQ(page.m_pPercent->text(), QStringLiteral("100"));
    // The slider counts thousandths of a milliamp, and the percentage runs over 4 to 20 mA: 3000
    // gives (3 - 4) / 16 = -6.25 %, shown as -6, and 12000 gives 8 / 16 = 50 %.
    const std::pair<int, const char*> slider[] = {{4000, "0"}, {3000, "-6"}, {12000, "50"}};
    for (const auto& [position, percent] : slider) {
        page.m_pSlider->setValue(position);
        EXPECT_EQ(page.m_pPercent->text(), QString::fromUtf8(percent));
    }
    EXPECT_EQ(page.m_pCurrent->text(), QStringLiteral("12.000"));
    struct Case
    {
        const char* typed;
        bool driven;
        int box;
    };
    // Both ends of the range, 3 and 23, are driven. A number outside it and a text that is no
    // number give different messages, and neither reaches the device.
    const Case cases[] = {{"3.0", true, 0}, {"23.0", true, 0}, {"2.9", false, 4150}, {"23.1", false, 4150},
                          {"", false, 3182}, {"x", false, 3182}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Ends the output of the previous case; otherwise a refused text would still find the old
        // current driven.
        page.m_pExit->click();
        boxes.Clear();
        page.m_pCurrent->setText(QString::fromUtf8(c.typed));
        page.m_pOutput->click();
        EXPECT_EQ(device.Output().has_value(), c.driven);
        if (c.driven) {
            EXPECT_FLOAT_EQ(device.Output()->Float(), QString::fromUtf8(c.typed).toFloat());
        }
        EXPECT_EQ(boxes.Count(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_TRUE(BoxShown(Text(c.box)));
        }
    }
}

TEST_F(NimboCalibration, ReadBacksFollowTheSensorClass)
{
    auto& device = Open();
    devsim::RegisterMemory& m = device.Memory();
    m.SetU8(nimboReg::PvUnit, 162);
    m.SetFloat(nimboReg::RtdClass3, 9.5f);
    m.SetFloat(nimboReg::RtdClass1, 120.5f);
    m.SetFloat(nimboReg::MvClass1, 12.25f);
    m.SetFloat(nimboReg::CjcClass1, 21.5f);
    m.SetU16(nimboReg::Alarm, 12);
    // The magnitude and the sign are separate registers: 4321 with the sign byte at 1 is shown as
    // -4321.
    m.SetI32(nimboReg::CountCH1AD, 4321);
    m.SetU8(nimboReg::SignCH1AD, 1);
    Build();
    page.m_pValueToggle->click();
    // The tick is called directly, so the values are read now and the test does not wait for a
    // timer.
    page.PollTick();
    EXPECT_EQ(page.m_GetValueRtd.m_pEdit->text(), QStringLiteral("120.500"));
    EXPECT_EQ(page.m_GetValueMV.m_pEdit->text(), QStringLiteral("12.250"));
    EXPECT_EQ(page.m_GetValueCJC.m_pEdit->text(), QStringLiteral("21.500"));
    EXPECT_EQ(page.m_GetValueCH1AD.m_pEdit->text(), QStringLiteral("-4321"));
    EXPECT_EQ(page.m_GetValueAlarm.m_pEdit->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(page.m_GetValueOut.m_pEdit->text(), QStringLiteral("12.000"));
    EXPECT_EQ(page.m_GetValuePV.m_pEdit->text(), QStringLiteral("100.000"));
    // Class 3 takes the resistance from a register of its own, in kΩ, and has no millivolt value,
    // so that edit shows a text in its place.
    m.SetU8(nimboReg::SensorCodeHigh, 3);
    page.PollTick();
    EXPECT_EQ(page.m_GetValueRtd.m_pEdit->text(), QStringLiteral("9.500"));
    EXPECT_EQ(qobject_cast<QLabel*>(page.m_GetValueRtd.m_pUnit)->text(), QString::fromUtf8("kΩ"));
    EXPECT_EQ(page.m_GetValueMV.m_pEdit->text(), Text(3830));
    m.SetU8(nimboReg::SensorCodeHigh, 2);
    ResetLog();
    page.PollTick();
    EXPECT_EQ(page.m_GetValueRtd.m_pEdit->text(), Text(3830));
    EXPECT_EQ(page.m_GetValueMV.m_pEdit->text(), QStringLiteral("0.000"));
    // A value that the present class does not offer keeps its tick, so it can be read again when
    // the class changes.
    EXPECT_TRUE(page.m_GetValueRtd.IsChecked());
}

TEST_F(NimboCalibration, APollInsideAMeasurementIsSkippedAndKeepsTheBoxes)
{
    Open();
    Build();
    page.m_pValueToggle->click();
    // The poll tick arrives while the measurement waits for the device.
    bool polled = false;
    // The measurement changes the text of its edit while it is still running, and this handler
    // uses that moment to send the poll tick. The flag lets it through once only.
    QObject::connect(page.m_CaliMV.m_pEdit, &QLineEdit::textChanged, &page, [&] {
        if (PageOperation::Running() && !polled) {
            polled = true;
            page.OnTimer(TIMER_PAGE_POLL);
        }
    });
    ResetLog();
    Click(page.m_CaliMV);
    EXPECT_TRUE(polled);
    // Only the mode byte and the reading are read, so the poll inside the measurement added no
    // request. The ticks must also survive, or the skipped poll would have ended the polling of
    // those values.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{2, nimboReg::Reading})));
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_TRUE(value->IsChecked()) << value->m_Key.toStdString();
}
