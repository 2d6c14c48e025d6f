// The Brennik calibration page against the simulated transmitter: the points and values each
// variant offers, the measurements from the device's counts, what Save sends and stores, the
// diagnosis switch, the read-backs and the fixed output.
#include "lines/common/CalibrationPageFixture.h"
#include "lines/common/ReadBackBoxes.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "framework/PageOperation.h"
#include "lines/brennik/SetBrennikCalibrateDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

using devsim::BrennikDevice;
namespace brennikReg = devsim::brennik;

namespace {

class BrennikCalibration : public CalibrationPageTest<SetBrennikCalibrateDlg>
{
protected:
    // The two toggle flags are static and outlive the page, so a click in one test would change
    // what the first click does in the next. They go back to their starting values: points
    // selected, values not.
    void TearDown() override
    {
        SetBrennikCalibrateDlg::s_SetPointToggle = SelectionToggle{true};
        SetBrennikCalibrateDlg::s_ValueToggle = SelectionToggle{false};
        CalibrationPageTest::TearDown();
    }
    // The blank in "Brennik-R " pads the name to ten characters, the length of "Brennik-TX". The
    // model names in these tests keep that length.
    SimulatedDevice<BrennikDevice>& Open(const char* model = "Brennik-R ")
    {
        return CalibrationPageTest::Open<BrennikDevice>(model);
    }
    SimulatedDevice<BrennikDevice>& Device() { return Started<BrennikDevice>(); }
    // Sets the raw converter counts from which the page works out resistance and millivolts when a
    // point is clicked.
    void Counts(int ad1, int ad2)
    {
        Device().Memory().SetI32(brennikReg::CountCH1, ad1);
        Device().Memory().SetI32(brennikReg::CountCH2, ad2);
    }
};

}  // namespace

TEST_F(BrennikCalibration, EachVariantOffersItsPointsAndValues)
{
    struct Case
    {
        const char* model;
        const char* inputType;  // null: the model's own
        std::vector<QString> points, values;
    };
    const auto common = L({"CaliMasterVCC12V", "CaliMasterVCC3V", "CaliSlaverFlashCRC", "CaliMasterFlashCRC", "Cali4mA",
                           "Cali20mA", "CaliDiagnoseOpen"});
    // The first list is taken by value, so it can be extended and returned without changing the
    // caller's list.
    const auto join = [](std::vector<QString> a, const std::vector<QString>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto all = L({"GetValueCH1AD", "GetValueCH2AD", "GetValueDiagnosis", "GetValueAlarm", "GetValuePV", "GetValueRtd",
                        "GetValueMV", "GetValueCJC", "GetValueOut"});
    // The resistance variant has no millivolt point and does not show GetValueMV or GetValueCJC.
    // The other three rows show all nine values and differ only in their points: with the mV input
    // the TX variant offers CaliRtd but not CaliMV.
    const Case cases[] = {
        {"Brennik-R ", nullptr, join(L({"CaliRtd"}), common),
         L({"GetValueCH1AD", "GetValueCH2AD", "GetValueDiagnosis", "GetValueAlarm", "GetValuePV", "GetValueRtd",
            "GetValueOut"})},
        {"Brennik-T ", nullptr, join(L({"CaliMV"}), common), all},
        {"Brennik-TX", nullptr, join(L({"CaliRtd", "CaliMV"}), common), all},
        {"Brennik-TX", "mV", join(L({"CaliRtd"}), common), all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.inputType ? c.inputType : ""));
        // The old page goes before the selection changes. The new one is built last, because its
        // points and values follow from the selected model and input type.
        page.DestroyPage();
        UseModel(QString::fromUtf8(c.model));
        // Comes after UseModel, so that it replaces the input type belonging to the model.
        if (c.inputType)
            g_Selection.version.SBrennik.inputType = QString::fromUtf8(c.inputType);
        Start<BrennikDevice>();
        BuildPage();
        EXPECT_EQ(SetPointKeys(), c.points);
        EXPECT_EQ(ValueKeys(), c.values);
        for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
            EXPECT_TRUE(point->IsChecked() && point->m_pEdit->isEnabled()) << point->m_Key.toStdString();
        // The || inside EXPECT_FALSE demands both: the value is unticked and its edit is disabled.
        for (const CConfigObjProcess* value : page.m_Values.m_Items)
            EXPECT_FALSE(value->IsChecked() || value->m_pEdit->isEnabled()) << value->m_Key.toStdString();
    }
    EXPECT_EQ(ButtonText(page.m_CaliMasterVCC12V), Text(3832));
    EXPECT_EQ(page.m_GetValueCH1AD.m_pSelectBox->text(), "CH1");
    EXPECT_EQ(page.m_GetValueAlarm.m_pSelectBox->text(), Text(4086));
    EXPECT_EQ(page.m_pRange->currentText(), "4-20mA");
    // The fixed output starts at 20 mA, which is 100 percent of the 4 to 20 mA span.
    EXPECT_EQ(page.m_pCurrent->text(), "20.000");
    EXPECT_EQ(page.m_pPercent->text(), "100");
}

TEST_F(BrennikCalibration, ResistanceFromTheCountsAndItsWiringChecks)
{
    struct Case
    {
        const char* inputType;
        int ad1, ad2;
        const char* shown;  // null: refused with the wiring message
    };
    // The accepted rows fit 300.1 * (8388592 - AD1) / divisor. The divisor is 2 * AD2 - AD1 for
    // RTD and AD1 for TC. In the first row it is 8200000 - 4000000 = 4200000, and 300.1 * 4388592
    // / 4200000 = 313.575. A divisor of 10 or less is refused.
    const Case cases[] = {
        {"RTD", 4000000, 4100000, "313.575"},
        {"TC", 4194304, 0, "300.099"},
        {"RTD", 1, 6, "228856016.000"},      // divisor 11, the smallest accepted
        {"RTD", 0, 5, nullptr},           // divisor 10
        {"RTD", 4000000, 1000000, nullptr},  // negative divisor
        {"TC", 8388600, 0, nullptr},      // above full scale
        {"mV", 4000000, 4100000, nullptr},  // no divisor for this input
        {"RTD", 0, 8388592, "150.050"},     // both counts at their ends
        {"TC", 4194304, -1, "300.099"},     // the second count is no part of a thermocouple's
        // A count outside the converter's scale is refused, however its divisor comes out: in
        // 64 bits 0x7FFFFFFF gives 0.586, in 32 the doubled count wraps.
        {"RTD", 4000000, 0x7FFFFFFF, nullptr},
        {"RTD", 4000000, 8388593, nullptr},
        {"RTD", 1000, -1073741824, nullptr},  // AD2 negative: its 32-bit double wraps positive
        {"RTD", -100, -1, nullptr},           // both negative: divisor 98
    };
    Open("Brennik-TX");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ad1) + "/" + std::to_string(c.ad2));
        // The input type changes while the page stays open, so the click has to look it up each
        // time and not rely on what it was when the page was built.
        g_Selection.version.SBrennik.inputType = QString::fromUtf8(c.inputType);
        Counts(c.ad1, c.ad2);
        // A marker text: a refused measurement must leave the edit as it was.
        page.m_CaliRtd.m_pEdit->setText("old");
        boxes.Clear();
        Click(page.m_CaliRtd);
        if (c.shown) {
            EXPECT_EQ(page.m_CaliRtd.m_pEdit->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_EQ(page.m_CaliRtd.m_pEdit->text(), "old");
            EXPECT_EQ(LastBox(), std::make_pair(QString::fromUtf8("Please check wiring！"), QStringLiteral("error")));
        }
    }
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    ResetLog();
    // The counts of the last case are still in the registers, so this click is refused as well,
    // now with the Chinese wording.
    Click(page.m_CaliRtd);
    EXPECT_EQ(LastBox().first, QString::fromUtf8("标定除数过小，请检查接线！"));
    // Both counts are read, the first channel before the second, even though the result is then
    // refused.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{130, 134})));
}

TEST_F(BrennikCalibration, MillivoltsFromTheSecondCount)
{
    Open("Brennik-T ");
    const struct
    {
        // The value is 100 * 8388592 / count, so full scale gives 100.000 and 10000 gives
        // 83885.92, printed as 83885.922 in float precision. Counts below 10000 are refused. -1 is
        // taken as the unsigned 4294967295, which passes that check and gives 0.195.
        int ad;
        const char* shown;
    } cases[] = {{8388592, "100.000"}, {10000, "83885.922"}, {9999, nullptr}, {-1, "0.195"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ad);
        // The first count is 0 throughout, so the result can come from the second one alone.
        Counts(0, c.ad);
        page.m_CaliMV.m_pEdit->setText("old");
        boxes.Clear();
        Click(page.m_CaliMV);
        EXPECT_EQ(page.m_CaliMV.m_pEdit->text(), c.shown ? QString::fromUtf8(c.shown) : QStringLiteral("old"));
        EXPECT_EQ(boxes.Count(), c.shown ? 0u : 1u);
        if (!c.shown) {
            EXPECT_EQ(LastBox(), std::make_pair(QString::fromUtf8("标定值溢出，请检查mV输入信号！"), QStringLiteral("error")));
        }
    }
}

TEST_F(BrennikCalibration, SavedPointsAreWrittenAndStored)
{
    struct Case
    {
        const char* key;
        const char* typed;
        int range;
        std::vector<QString> sent;
    };
    // An entry reads "command address=value". Checksums go out as whole numbers with command 21,
    // so 4660.9 is cut to 4660. An output point first sends its mode to address 110, 0 for current
    // and 1 for voltage. The register holds milliamperes, so volts are multiplied by four: 5.02 V
    // is sent as 20.08. The store command 91 closes each save.
    const Case cases[] = {
        {"CaliRtd", "300.2", 0, L({"31 74=300.2", "91 0=0"})},
        {"CaliMasterVCC3V", "3.3", 0, L({"31 94=3.3", "91 0=0"})},
        {"CaliSlaverFlashCRC", "65535", 0, L({"21 104=65535", "91 0=0"})},
        {"CaliMasterFlashCRC", "4660.9", 0, L({"21 102=4660", "91 0=0"})},
        {"Cali4mA", "4.000", 0, L({"11 110=0", "31 18=4", "91 0=0"})},
        {"Cali4mA", "1.000", 1, L({"11 110=1", "31 18=4", "91 0=0"})},
        {"Cali20mA", "5.02", 1, L({"11 110=1", "31 22=20.08", "91 0=0"})},
        {"Cali20mA", "20.01", 0, L({"11 110=0", "31 22=20.01", "91 0=0"})},
    };
    Open("Brennik-R ");
    for (const Case& c : cases) {
        CSetObjProcess& point = Point(c.key);
        SCOPED_TRACE(point.m_Key.toStdString() + " " + c.typed);
        page.m_pRange->setCurrentIndex(c.range);
        // Cleared after the range change, so the log holds the traffic of the save alone.
        ResetLog();
        EXPECT_TRUE(SaveOnly(point, QString::fromUtf8(c.typed))) << Log();
        EXPECT_TRUE(SentIs(c.sent)) << Log();
        EXPECT_EQ(page.m_pStatus->text(), Text(4152));
    }
    devsim::RegisterMemory& m = Device().Memory();
    // The registers keep what the last case for each address wrote: 20.01 has replaced the 20.08
    // from the row before it.
    EXPECT_EQ(m.StoredFloat(brennikReg::CaliOut4mA), 4.0f);
    EXPECT_EQ(m.StoredFloat(brennikReg::CaliOut20mA), 20.01f);
    EXPECT_EQ(m.StoredFloat(brennikReg::CaliRtd), 300.2f);
    EXPECT_EQ(m.StoredU16(brennikReg::MasterFlashCRC), 4660);
    EXPECT_EQ(m.ReadStored(brennikReg::OutputMode, 1)[0], 0);
    EXPECT_EQ(ButtonText(page.m_Cali4mA), "4mA");
    // Changing the range renames the output buttons: the 4 mA point becomes 1 V and the 20 mA
    // point 5 V.
    page.m_pRange->setCurrentIndex(1);
    EXPECT_EQ(ButtonText(page.m_Cali4mA), "1V");
    EXPECT_EQ(ButtonText(page.m_Cali20mA), "5V");
}

TEST_F(BrennikCalibration, MeasurementsReadTheDevice)
{
    Open("Brennik-R ");
    Click(page.m_CaliMasterVCC12V);
    EXPECT_EQ(page.m_CaliMasterVCC12V.m_pEdit->text(), "11.875");
    // Before the 12 V supply is measured, the device is told to put out a fixed 12 mA. The raw
    // value is read after that.
    EXPECT_TRUE(SentIs(L({"57 0=12"})));
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{brennikReg::RawVcc12V})));
    Click(page.m_CaliMasterVCC3V);
    EXPECT_EQ(page.m_CaliMasterVCC3V.m_pEdit->text(), "2.999");
    Click(page.m_CaliSlaverFlashCRC);
    Click(page.m_CaliMasterFlashCRC);
    EXPECT_EQ(page.m_CaliSlaverFlashCRC.m_pEdit->text(), "17185");
    EXPECT_EQ(page.m_CaliMasterFlashCRC.m_pEdit->text(), "4660");

    // The output points: the device drives the point, the edit waits for the reading.
    page.m_Cali20mA.m_pEdit->setText("19.9");
    Click(page.m_Cali20mA);
    // The old 19.9 is cleared, so it cannot be saved as if it were the reading for the new output.
    EXPECT_TRUE(page.m_Cali20mA.m_pEdit->text().isEmpty());
    // ASSERT, because the next line dereferences the result, which is empty when the device drives
    // no fixed output.
    ASSERT_TRUE(Device().Output());
    // Command 56 drives the 20 mA point and 55 the 4 mA point.
    EXPECT_EQ(Device().Output()->command, 56);
    Click(page.m_Cali4mA);
    EXPECT_EQ(Device().Output()->command, 55);
    page.m_pExit->click();
    EXPECT_FALSE(Device().Output());
}

TEST_F(BrennikCalibration, ValuesTheDeviceCannotTakeAreRefusedBeforeTraffic)
{
    Open("Brennik-R ");
    struct Case
    {
        const char* key;
        const char* typed;
        int message;
    };
    // Message 3182 stands for text that is not a number, 9103 for a number the register cannot
    // hold. 65536 is one above the 16-bit maximum, and 1e39 is beyond the float range of about
    // 3.4e38.
    const Case cases[] = {
        {"CaliSlaverFlashCRC", "65536", 9103},
        {"CaliMasterFlashCRC", "-1", 9103},
        {"CaliMasterFlashCRC", "", 3182},
        {"CaliMasterFlashCRC", "abc", 3182},
        {"CaliRtd", "", 3182},
        {"CaliRtd", "x300", 3182},
        {"CaliRtd", "1e39", 9103},
    };
    for (const Case& c : cases) {
        CSetObjProcess& point = Point(c.key);
        SCOPED_TRACE(point.m_Key.toStdString() + " " + c.typed);
        // Yes is ready for a limits question, so if the save still fails, the answer is not the
        // reason.
        boxes.Answer(MbAnswer::Yes);
        EXPECT_FALSE(SaveOnly(point, QString::fromUtf8(c.typed)));
        // The message begins with the name of the row, so only its end is compared.
        EXPECT_TRUE(LastBox().first.endsWith(Text(c.message))) << LastBox().first.toStdString();
        EXPECT_TRUE(Sent().empty()) << Log();
        EXPECT_EQ(page.m_pStatus->text(), Text(4156));
    }
}

// The flash captions end with a colon and the message after them begins with one: the row is
// named with one, in both languages. A checksum above 16 bits is refused, never sent cut.
TEST_F(BrennikCalibration, FlashChecksumRefusalNamesItsRowWithOneColon)
{
    // The module is local to this test, so the fixture's English one must be installed again
    // before the end.
    LanguageModule chinese;
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
    for (const bool inEnglish : {true, false}) {
        SCOPED_TRACE(inEnglish ? "English" : "Chinese");
        // Set before the page is opened, so that its captions are loaded in this language.
        SetResourceModule(inEnglish ? &english : &chinese);
        Open("Brennik-R ");
        const std::pair<CSetObjProcess*, const char*> rows[] = {
            {&page.m_CaliSlaverFlashCRC, inEnglish ? "Slave flash" : "从机flash"},
            {&page.m_CaliMasterFlashCRC, inEnglish ? "Master flash" : "主机flash"},
        };
        for (const auto& [point, name] : rows) {
            SCOPED_TRACE(name);
            boxes.Answer(MbAnswer::Yes);
            EXPECT_FALSE(SaveOnly(*point, QStringLiteral("65536")));
            // The whole text is compared, not just its end as in the test above, so a second colon
            // between name and message would show.
            EXPECT_EQ(LastBox().first, QString::fromUtf8(name) + Text(9103));
            EXPECT_TRUE(Sent().empty()) << Log();
        }
    }
    SetResourceModule(&english);
}

TEST_F(BrennikCalibration, OutOfLimitsAsksAndNoStoresNothing)
{
    Open("Brennik-R ");
    boxes.Answer(MbAnswer::No);
    // 4.2 is outside 3.90 to 4.10. The limits only ask a question, unlike the register ranges,
    // which refuse outright.
    EXPECT_FALSE(SaveOnly(page.m_Cali4mA, "4.2"));
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Info"));
    EXPECT_EQ(LastBox().first, Text(3183) + "3.90-4.10" + Text(3184));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(page.m_pStatus->text(), Text(4156));

    // The voltage range checks the volt limits.
    page.m_pRange->setCurrentIndex(1);
    boxes.Answer(MbAnswer::Yes);
    EXPECT_TRUE(SaveOnly(page.m_Cali4mA, "1.2"));
    EXPECT_EQ(LastBox().first, Text(3183) + "0.95-1.05" + Text(3184));
    // The limits are checked in volts, but the value goes out in milliamperes: 1.2 * 4 = 4.8.
    EXPECT_TRUE(SentIs(L({"11 110=1", "31 18=4.8", "91 0=0"})));
    EXPECT_EQ(Device().Memory().StoredFloat(brennikReg::CaliOut4mA), 4.8f);

    // Nothing ticked: nothing sent, success.
    ResetLog();
    page.SelectSetPoints(page.m_pSetPoints, false);
    // With no point ticked not even the store command is sent.
    EXPECT_TRUE(page.CheckAndSave());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(BrennikCalibration, AFailedWriteStopsSaveEarlierPointsStayStored)
{
    Open("Brennik-R ");
    // The last of the three points will fail. The two before it are written and stored first.
    Device().SilenceAt(31, brennikReg::CaliOut20mA);
    Only({&page.m_CaliRtd, &page.m_Cali4mA, &page.m_Cali20mA});
    page.m_CaliRtd.m_pEdit->setText("300.0");
    page.m_Cali4mA.m_pEdit->setText("4.01");
    page.m_Cali20mA.m_pEdit->setText("20.0");
    g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    EXPECT_FALSE(page.CheckAndSave());
    // The two points stored before the failure are named.
    EXPECT_EQ(page.m_pStatus->text(), Text(4153) + QStringLiteral(" ") +
                                          Text(9586).arg(page.m_CaliRtd.m_Caption.trimmed() + QStringLiteral(", ") +
                                                         page.m_Cali4mA.m_Caption.trimmed()));
    // The language entry is global, so it is cleared again here.
    g_LocalEntry.typeOfLanguadge.clear();
    EXPECT_EQ(Device().Memory().StoredFloat(brennikReg::CaliRtd), 300.0f);
    EXPECT_EQ(Device().Memory().StoredFloat(brennikReg::CaliOut4mA), 4.01f);
    EXPECT_EQ(Device().Memory().StoredFloat(brennikReg::CaliOut20mA), 20.0f);  // the factory value
    // Each point has its own store command, so two commits belong to the two points that went
    // through.
    EXPECT_TRUE(CommitsAre(2));
}

TEST_F(BrennikCalibration, DiagnosisSwitchShowsItsOutcome)
{
    Open("Brennik-R ");
    page.m_pOpenDiagnosis->click();
    EXPECT_TRUE(SentIs(L({"11 98=1", "91 0=0"})));
    // The edit shows the outcome of the switch, not a number.
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), "Diagnosis open");
    ResetLog();
    page.m_pCloseDiagnosis->click();
    EXPECT_TRUE(SentIs(L({"11 98=0", "91 0=0"})));
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), "Diagnosis closed");

    // Save reaches the switch when it is ticked: it opens.
    ResetLog();
    Only({&page.m_DiagnoseSwitch});
    // Save has no way to choose between open and close, so a ticked switch sends the same 1 as the
    // open button.
    EXPECT_TRUE(page.CheckAndSave());
    EXPECT_TRUE(SentIs(L({"11 98=1", "91 0=0"})));

    // Here the write itself gets no answer. Further down the write goes in and only the store is
    // silent; the page reports both as a failure.
    Device().SilenceAt(11, brennikReg::DiagnoseSwitch);
    page.m_pCloseDiagnosis->click();
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), "Close diagnosis failure");
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    page.m_pOpenDiagnosis->click();
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), QString::fromUtf8("诊断开启失败"));
    // The silence on the write is lifted first, so the next click gets as far as the store
    // command.
    Device().ClearSilence();
    Device().SilenceAt(91, 0);
    page.m_pOpenDiagnosis->click();
    EXPECT_EQ(page.m_DiagnoseSwitch.m_pEdit->text(), QString::fromUtf8("诊断开启失败"));
    EXPECT_EQ(Device().Memory().ReadStored(brennikReg::DiagnoseSwitch, 1)[0], 1);  // the last good open
}

TEST_F(BrennikCalibration, ReadBacksDecodeTheirRegisters)
{
    Open("Brennik-T ");
    devsim::RegisterMemory& m = Device().Memory();
    // Both channels get the same count and differ in the sign register alone: 1 gives -12345, 0
    // gives 12345.
    m.SetI32(brennikReg::CountCH1, 12345);
    m.SetU8(brennikReg::SignCH1, 1);
    m.SetI32(brennikReg::CountCH2, 12345);
    m.SetU8(brennikReg::SignCH2, 0);
    m.SetU16(brennikReg::DiagnosisCode, 21);
    m.SetU16(brennikReg::AlarmCode, 12);
    m.SetFloat(brennikReg::ProcessValue, 25.5f);
    m.SetFloat(brennikReg::ResistanceTc, 109.73f);
    m.SetFloat(brennikReg::Millivolts, 1.234f);
    m.SetFloat(brennikReg::ColdJunction, 23.25f);
    m.SetFloat(brennikReg::OutputCurrent, 8.0f);
    // The values start unticked, so the first click ticks all nine.
    page.m_pValueToggle->click();
    EXPECT_EQ(page.m_pValueToggle->text(), Text(3053));
    // Runs one poll directly, without waiting for the timer, so the log holds the reads of a
    // single round.
    page.PollTick();
    // Nine values take twelve reads: each channel needs its count and its sign, and the process
    // value is read together with its unit.
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{130, 138, 134, 139, 180, 178, 107, 148, 144, 164, 160, 168})));
    const auto shown = [](const CConfigObjProcess& item) { return item.m_pEdit->text(); };
    EXPECT_EQ(shown(page.m_GetValueCH1AD), "-12345");
    EXPECT_EQ(shown(page.m_GetValueCH2AD), "12345");
    EXPECT_EQ(shown(page.m_GetValueDiagnosis), Text(4108));
    // Alarm code 12 has no text of its own and is shown as "Unknown".
    EXPECT_EQ(shown(page.m_GetValueAlarm), "Unknown");
    EXPECT_EQ(shown(page.m_GetValuePV), "25.500");
    EXPECT_EQ(shown(page.m_GetValueRtd), "109.730");
    EXPECT_EQ(shown(page.m_GetValueMV), "1.234");
    EXPECT_EQ(shown(page.m_GetValueCJC), "23.250");
    EXPECT_EQ(shown(page.m_GetValueOut), "8.000");

    // Another input type reads no resistance.
    g_Selection.version.SBrennik.inputType = QStringLiteral("mV");
    ResetLog();
    // Everything is unticked first, so a read in the log could only come from the resistance.
    page.SelectValues(page.m_pValues, false);
    Tick(page.m_GetValueRtd, true);
    page.PollTick();
    // No request goes out at all; the edit shows a fixed text instead of an old resistance.
    EXPECT_TRUE(Reads().empty());
    EXPECT_EQ(shown(page.m_GetValueRtd), Text(3830));
}

// The process value is labelled with the unit the device holds it in, read with it at every
// poll (a code outside the table: "Unknown", never a unit it is not); the cold junction stays ℃.
TEST_F(BrennikCalibration, ProcessValueInTheDevicesUnitColdJunctionInCelsius)
{
    Open("Brennik-T ");
    Tick(page.m_GetValuePV, true);
    Tick(page.m_GetValueCJC, true);
    // Before the first poll the label is ℃.
    EXPECT_EQ(page.m_GetValuePV.UnitText(), QString::fromUtf8("℃"));
    // The codes change from poll to poll and come back to ℃ before the unknown one, so a label
    // that is set once and then kept would fail.
    const std::pair<std::uint8_t, const char*> units[] = {{33, "℉"}, {35, "K"}, {34, "R"}, {32, "℃"}, {200, "Unknown"}};
    for (const auto& [code, unit] : units) {
        SCOPED_TRACE(unit);
        Device().Memory().SetU8(brennikReg::PvUnit, code);
        page.PollTick();
        EXPECT_EQ(page.m_GetValuePV.UnitText(), QString::fromUtf8(unit));
        EXPECT_EQ(page.m_GetValueCJC.UnitText(), QString::fromUtf8("℃"));
    }
}

TEST_F(BrennikCalibration, PollsWaitForOperationsAndStopAfterAFailedRead)
{
    Open("Brennik-R ");
    Tick(page.m_GetValuePV, true);
    Tick(page.m_GetValueOut, true);
    {
        // While this object lives, an operation counts as running. The inner block ends it before
        // the second half of the test.
        PageOperation op;
        ASSERT_TRUE(op);
        page.OnTimer(TIMER_PAGE_POLL);
        // A click inside an operation does nothing either.
        page.m_pOpenDiagnosis->click();
    }
    EXPECT_TRUE(Reads().empty());
    EXPECT_TRUE(Sent().empty());
    // A skipped poll is not a failed one: the value stays ticked and would be read at the next
    // tick.
    EXPECT_TRUE(page.m_GetValuePV.IsChecked());
    // The timer is stopped so that it cannot poll on its own between the steps below.
    page.KillTimer(TIMER_PAGE_POLL);

    // Only the read of the process value is silent, yet the output value ticked beside it is
    // cleared as well.
    Device().SilenceAt(32, brennikReg::ProcessValue);
    page.PollTick();
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_FALSE(value->IsChecked() || value->m_pEdit->isEnabled()) << value->m_Key.toStdString();
    ResetLog();
    // With nothing ticked a further poll sends no request, so a silent device is not asked again
    // and again.
    page.PollTick();
    EXPECT_TRUE(Reads().empty());
}

TEST_F(BrennikCalibration, FixedOutputBoundsSliderAndExit)
{
    Open("Brennik-R ");
    const struct
    {
        const char* typed;
        bool sent;
    } cases[] = {{"3.0", true}, {"23.0", true}, {"12.5", true}, {"2.99", false}, {"23.01", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetLog();
        boxes.Clear();
        page.m_pCurrent->setText(QString::fromUtf8(c.typed));
        page.m_pOutput->click();
        if (c.sent) {
            // The text is turned into a number and back, because the log drops trailing zeros:
            // "3.0" is logged as "3".
            EXPECT_TRUE(SentIs(std::vector<QString>{"57 0=" + QString::number(QString::fromUtf8(c.typed).toDouble())}));
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_TRUE(Sent().empty());
            EXPECT_EQ(boxes.Count(), 1u);
        }
    }
    // The last case was the empty text, which gets the message for a missing number. The range
    // message is brought up separately below.
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QStringLiteral("Error")));
    page.m_pCurrent->setText("2.99");
    page.m_pOutput->click();
    EXPECT_EQ(LastBox(), std::make_pair(QString::fromUtf8("固定输出超出范围：3.0~23mA"), QStringLiteral("error")));

    const struct
    {
        int position;
        const char *percent, *current;
    } slider[] = {{4000, "0", "4.000"}, {20000, "100", "20.000"}, {3000, "-6", "3.000"}, {22000, "112", "22.000"}};
    for (const auto& s : slider) {
        page.m_pSlider->setValue(s.position);
        EXPECT_EQ(page.m_pPercent->text(), s.percent);
        EXPECT_EQ(page.m_pCurrent->text(), s.current);
    }
    page.m_pCurrent->setText("7.5");
    ResetLog();
    // The typed value is sent, not the slider's, which still stands at 22000.
    page.m_pOutput->click();
    EXPECT_TRUE(SentIs(L({"57 0=7.5"})));
    ASSERT_TRUE(Device().Output());
    EXPECT_EQ(Device().Output()->Float(), 7.5f);
    page.m_pExit->click();
    // Leaving the fixed output is a command of its own, 0 at address 0; the log still holds the
    // output command before it.
    EXPECT_TRUE(SentIs(L({"57 0=7.5", "0 0=0"})));
    EXPECT_FALSE(Device().Output());
}

TEST_F(BrennikCalibration, TogglesKeepTheirStateOverRebuilds)
{
    Open("Brennik-R ");
    page.m_pSetPointToggle->click();
    // The button shows text 3054 after a click that unticks and 3053 after one that ticks.
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3054));
    for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_FALSE(point->IsChecked() || point->m_pEdit->isEnabled());
    page.m_pValueToggle->click();
    EXPECT_EQ(page.m_pValueToggle->text(), Text(3053));
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_TRUE(value->IsChecked());

    // A new page starts ticked, but the flags remember the last click.
    BuildPage();
    EXPECT_TRUE(page.m_CaliRtd.IsChecked());
    // The remembered flag says the last click unticked the points, so this one ticks them, and
    // they are ticked already. Only the button text changes.
    page.m_pSetPointToggle->click();
    EXPECT_TRUE(page.m_CaliRtd.IsChecked());
    EXPECT_EQ(page.m_pSetPointToggle->text(), Text(3053));
    page.m_pValueToggle->click();
    // For the values the last click ticked them, so this one unticks them.
    EXPECT_FALSE(page.m_GetValuePV.IsChecked());
}

TEST_F(BrennikCalibration, ReadBackBoxesEnableTheirEdits)
{
    Open("Brennik-R ");
    // The check itself is shared; it works on whatever page is handed to it.
    ExpectReadBackBoxesEnableTheirEdits(page);
}

TEST_F(BrennikCalibration, AnOutputValueThatIsNotTakenPutsItsModeBack)
{
    Open("Brennik-R ");
    Device().SilenceAt(31, brennikReg::CaliOut4mA);
    // The voltage range makes the save change the output mode from 0 to 1 before it sends the
    // value.
    page.m_pRange->setCurrentIndex(1);
    Only({&page.m_Cali4mA});
    page.m_Cali4mA.m_pEdit->setText("1.000");
    ResetLog();
    page.m_pSave->click();
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    // The 1-5 V mode went out and came back; nothing was stored.
    EXPECT_TRUE(SentIs(L({"11 110=1", "11 110=0"}))) << Log();
    // The value write got no answer and is not in the list. The mode has to return to 0, or the
    // device would stay in the voltage range with a point that was not accepted.
    EXPECT_EQ(Device().Memory().U8(brennikReg::OutputMode), 0);
    EXPECT_EQ(Device().Commits(), 0);
}

TEST_F(BrennikCalibration, AWriteBackThatFailsRefusesEveryStoreUntilItGoesIn)
{
    Open("Brennik-R ");
    // Read before the save, because the register will hold 300.2 afterwards.
    const float factory = Device().Memory().Float(brennikReg::CaliRtd);
    // The device takes the point, then neither stores nor takes the old value back.
    Only({&page.m_CaliRtd});
    page.m_CaliRtd.m_pEdit->setText("300.2");
    // The entries for one address are used up in order. This one lets the first write through, and
    // the next one silences the writes after it, among them the attempt to put the old value back.
    Device().InjectFaultAt(31, brennikReg::CaliRtd, devsim::Fault::None);
    Device().InjectFaultAt(31, brennikReg::CaliRtd, devsim::Fault::Silence, -1);
    Device().InjectFaultAt(91, 0, devsim::Fault::Silence, -1);
    page.m_pSave->click();
    Device().ClearFaults();
    // Store commands are answered again from here on, but the old resistance still cannot be
    // written back.
    Device().SilenceAt(31, brennikReg::CaliRtd);
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    // The device is left with the new point in its working register, neither stored nor undone.
    EXPECT_EQ(Device().Memory().Float(brennikReg::CaliRtd), 300.2f);

    // Any later Save is refused with the message before it writes anything.
    Only({&page.m_CaliMasterVCC3V});
    // A valid value for a different point, so the refusal can only come from the write-back that
    // is still open.
    page.m_CaliMasterVCC3V.m_pEdit->setText("3.3");
    const float vcc = Device().Memory().Float(brennikReg::CaliVcc3V);
    ResetLog();
    boxes.Clear();
    page.m_pSave->click();
    EXPECT_EQ(page.m_pStatus->text(), Text(4153));
    // The channel may show boxes of its own, so the message is looked for among all of them.
    EXPECT_TRUE(std::any_of(boxes.Boxes().begin(), boxes.Boxes().end(),
                            [&](const auto& box) { return box.text == Text(9701); }));
    EXPECT_TRUE(SentIs(std::vector<QString>{})) << Log();
    EXPECT_EQ(Device().Memory().Float(brennikReg::CaliVcc3V), vcc);
    // A store command now could also keep the 300.2 that was never confirmed, so none may go out.
    EXPECT_EQ(Device().Commits(), 0);

    // Once the device takes the old value again, the next operation first puts it back and
    // sends the store that may have kept the point again.
    Device().ClearSilence();
    ResetLog();
    boxes.Clear();
    // The 3.3 V point is still ticked, so this is the same save that was refused a moment ago.
    page.m_pSave->click();
    EXPECT_EQ(page.m_pStatus->text(), Text(4152));
    // The order matters: the old resistance goes back and is stored before the new point is
    // written. Otherwise the store for the new point would keep the 300.2 as well.
    EXPECT_TRUE(SentIs((std::vector<QString>{"31 74=" + QString::number(double(factory)), "91 0=0", "31 94=3.3", "91 0=0"})))
        << Log();
    EXPECT_EQ(Device().Memory().StoredFloat(brennikReg::CaliRtd), factory);
    EXPECT_EQ(Device().Memory().StoredFloat(brennikReg::CaliVcc3V), 3.3f);
}
