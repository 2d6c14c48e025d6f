// The Yelvan calibration page against the simulated relay: the points of each input type, the
// measurements in the device's calibration modes (the mode word always written back), the
// split and scaled values Save writes, the read-backs and the fixed output.
#include "lines/common/RegularPagesFixture.h"
#include "lines/common/ReadBackBoxes.h"

#include "devsim/YelvanDevice.h"
#include "lines/yelvan/YelvanCalibrateDlg.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QPushButton>

using devsim::YelvanDevice;

namespace {

class YelvanCalibration : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        SetSleepScale(0);
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    }
    void TearDown() override
    {
        page.DestroyPage();
        g_DeviceComm.ClosePort();
        device.reset();
        YelvanCalibrateDlg::s_SetPointToggle = SelectionToggle{true};
        YelvanCalibrateDlg::s_ValueToggle = SelectionToggle{false};
        SetSleepScale(1);
        g_LocalEntry.typeOfLanguadge.clear();
        RegularPagesTest::TearDown();
    }
    SimulatedDevice<YelvanDevice>& Open(const char* model)
    {
        page.DestroyPage();
        UseModel(QString::fromLatin1(model));
        g_DeviceComm.ClosePort();
        device.reset();
        device = std::make_unique<SimulatedDevice<YelvanDevice>>(inst.PortsFolder(), kCom);
        repeats.Clear();
        PortTypeRecord profile;
        profile.NameID = QStringLiteral("COMforBrennik");
        profile.BaudRate = 19200;
        profile.Parity = QStringLiteral("N");
        profile.DataBits = 8;
        profile.StopBits = 1;
        EXPECT_TRUE(g_DeviceComm.OpenPort(kCom, profile));
        EXPECT_TRUE(page.Create(nullptr));
        page.show();
        page.KillTimer(TIMER_PAGE_POLL);
        ResetLog();
        return *device;
    }
    // The relay's log and the channel's repeats start again.
    void ResetLog()
    {
        static_cast<YelvanDevice&>(*device).ResetLog();
        repeats.Clear();
    }
    // The counts of a measuring mode, split by 65535 as the device holds them.
    void Count(std::uint8_t command, unsigned low, std::int64_t count, int mode)
    {
        device->SetReading(command, low, std::uint16_t(count % 65535), mode);
        device->SetReading(command, low + 2, std::uint16_t(count / 65535), mode);
    }
    // The log as "command address=value" (reads without value).
    std::vector<QString> Log() const
    {
        std::vector<QString> lines;
        for (const YelvanDevice::Access& a : device->Log())
            lines.push_back(YelvanStep(a.command, a.address, a.value));
        return lines;
    }
    static QString YelvanStep(unsigned command, unsigned address, unsigned value)
    {
        const bool read = command == 2 || command == 3 || (command >= 9 && command <= 11);
        return read ? QStringLiteral("%1 %2").arg(command).arg(address)
                    : QStringLiteral("%1 %2=%3").arg(command).arg(address).arg(value);
    }
    // Log() against the steps the program sends, a step repeated only where the channel sent
    // its request again.
    testing::AssertionResult LogIs(const std::vector<QString>& expected) const
    {
        return SameSteps(Log(), expected, repeats.Steps<QString>([](const Bytes& frame) -> std::optional<QString> {
            const std::optional<FrameRequest> r = RequestOfFrame(frame);
            if (!r || frame.size() != kRegularFrameSize)
                return std::nullopt;
            return YelvanStep(r->command, r->address, r->value[0] * 256u + r->value[1]);
        }));
    }
    static std::vector<QString> L(std::initializer_list<const char*> texts)
    {
        std::vector<QString> list;
        for (const char* text : texts)
            list.push_back(QString::fromUtf8(text));
        return list;
    }
    std::vector<QString> Keys() const
    {
        std::vector<QString> keys;
        for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
            keys.push_back(point->m_Key);
        for (const CConfigObjProcess* value : page.m_Values.m_Items)
            keys.push_back(value->m_Key);
        return keys;
    }
    static void Click(const CSetObjProcess& point) { qobject_cast<QPushButton*>(point.m_pButton)->click(); }
    bool SaveOnly(CSetObjProcess& point, const char* text)
    {
        page.SelectSetPoints(page.m_pSetPoints, false);
        point.m_pSelectBox->setChecked(true);
        point.EnableItemControls(true);
        point.m_pEdit->setText(QString::fromUtf8(text));
        return page.CheckAndSave();
    }

    YelvanCalibrateDlg page;
    std::unique_ptr<SimulatedDevice<YelvanDevice>> device;
};

}  // namespace

TEST_F(YelvanCalibration, InputTypeChoosesThePointsAndValues)
{
    Open("Yelvan-R");
    EXPECT_EQ(Keys(), L({"CaliRtdCH1", "CaliMVCH1", "Cali4mACH1", "Cali20mACH1", "GetValueRtdCH1", "GetValueMVCH1",
                         "GetAD1CH1", "GetAD2CH1", "GetValueOutCH1"}));
    EXPECT_EQ(page.m_pRange->count(), 3);
    Open("Yelvan-A");
    EXPECT_EQ(Keys(), L({"CaliYelvan4mAInput", "CaliYelvan20mAInput", "Cali4mACH1", "Cali20mACH1", "GetValueInCH1",
                         "GetValueOutCH1"}));
    for (const CSetObjProcess* point : page.m_SetPoints.m_Items)
        EXPECT_TRUE(point->IsChecked());
    for (const CConfigObjProcess* value : page.m_Values.m_Items)
        EXPECT_FALSE(value->IsChecked());
}

TEST_F(YelvanCalibration, RtdPointMeasuresInRtdModeAndRestoresTheModeWord)
{
    Open("Yelvan-R");
    Count(10, 258, 1000000, 64);
    Count(10, 262, 600000, 64);
    // In the millivolt mode the counts differ: a wrong switch shows in the result.
    Count(10, 258, 5, 128);
    Click(page.m_CaliRtdCH1);
    EXPECT_EQ(page.m_CaliRtdCH1.m_pEdit->text(), "1646.25");
    // The word is read once, just before the switch: what it held is what goes back.
    EXPECT_TRUE(LogIs(L({"2 272", "1 272=64", "10 258", "10 260", "10 262", "10 264", "1 272=8", "13 511=0"})));
    EXPECT_EQ(device->U16(272), 8);

    // AD1 = 2 x AD2: no divisor.
    Count(10, 262, 500000, 64);
    page.m_CaliRtdCH1.m_pEdit->setText("old");
    Click(page.m_CaliRtdCH1);
    EXPECT_TRUE(page.m_CaliRtdCH1.m_pEdit->text().isEmpty());
    EXPECT_EQ(LastBox(), std::make_pair(Text(4156), QStringLiteral("error")));

    // A count that does not come: the mode word goes back and the device resumes all the same.
    ResetLog();
    device->SilenceAt(10, 260);
    Click(page.m_CaliRtdCH1);
    EXPECT_TRUE(LogIs(L({"2 272", "1 272=64", "10 258", "1 272=8", "13 511=0"})));
    EXPECT_EQ(device->U16(272), 8);
}

TEST_F(YelvanCalibration, MillivoltPointResumesBeforeRestoring)
{
    Open("Yelvan-R");
    device->SetU16(272, 0x0305);
    Count(11, 262, 4008, 128);
    Count(11, 262, 3, 64);
    Click(page.m_CaliMVCH1);
    EXPECT_EQ(page.m_CaliMVCH1.m_pEdit->text(), "4008");
    EXPECT_TRUE(LogIs(L({"2 272", "1 272=896", "11 262", "11 264", "13 511=0", "1 272=773"})));
    Count(11, 262, 9, 128);
    Click(page.m_CaliMVCH1);
    EXPECT_EQ(LastBox(), std::make_pair(QString::fromUtf8("标定值溢出，请检查mV输入信号！"), QStringLiteral("error")));
    EXPECT_EQ(device->U16(272), 0x0305);
}

TEST_F(YelvanCalibration, SaveWritesSplitAndScaledValues)
{
    struct Case
    {
        CSetObjProcess* (*point)(YelvanCalibrateDlg&);
        int range;
        const char* typed;
        std::vector<QString> sent;  // each write after the read that records what it replaces
    };
    const Case cases[] = {
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliRtdCH1; }, 0, "1234.56", L({"2 296", "1 296=57921", "2 298", "1 298=1"})},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliRtdCH1; }, 0, "300.03", L({"2 296", "1 296=30003", "2 298", "1 298=0"})},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMVCH1; }, 0, "100000", L({"2 312", "1 312=34465", "2 314", "1 314=1"})},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali4mACH1; }, 1, "1.002", L({"2 320", "1 320=4008", "13 511=0"})},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali4mACH1; }, 0, "4.003", L({"2 320", "1 320=4003", "13 511=0"})},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali4mACH1; }, 0, "4.020", L({"2 320", "1 320=4020", "13 511=0"})},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali20mACH1; }, 2, "10.0", L({"2 322", "1 322=20000", "13 511=0"})},
    };
    Open("Yelvan-R");
    for (const Case& c : cases) {
        CSetObjProcess& point = *c.point(page);
        SCOPED_TRACE(point.m_Key.toStdString() + " " + c.typed);
        page.m_pRange->setCurrentIndex(c.range);
        ResetLog();
        boxes.Answer(MbAnswer::Yes);
        EXPECT_TRUE(SaveOnly(point, c.typed));
        EXPECT_TRUE(LogIs(c.sent));
        boxes.Clear();
    }
    EXPECT_EQ(device->U16(320), 4020);
    EXPECT_EQ(device->U16(298), 0);
}

TEST_F(YelvanCalibration, ValuesWithoutARegisterFormAreRefusedBeforeTraffic)
{
    Open("Yelvan-R");
    struct Case
    {
        CSetObjProcess* (*point)(YelvanCalibrateDlg&);
        int range;
        const char* typed;
        int message;
    };
    const Case cases[] = {
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliRtdCH1; }, 0, "-0.5", 9103},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_CaliMVCH1; }, 0, "4294967296", 9103},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali4mACH1; }, 1, "20", 9103},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali20mACH1; }, 0, "", 3182},
        {[](YelvanCalibrateDlg& p) -> CSetObjProcess* { return &p.m_Cali20mACH1; }, 0, "mA", 3182},
    };
    for (const Case& c : cases) {
        CSetObjProcess& point = *c.point(page);
        SCOPED_TRACE(point.m_Key.toStdString() + " " + c.typed);
        page.m_pRange->setCurrentIndex(c.range);
        boxes.Answer(MbAnswer::Yes);
        EXPECT_FALSE(SaveOnly(point, c.typed));
        EXPECT_TRUE(LastBox().first.endsWith(Text(c.message))) << LastBox().first.toStdString();
        EXPECT_TRUE(device->Log().empty());
        EXPECT_EQ(page.m_pStatus->text(), Text(4156));
        boxes.Clear();
    }
    // Out of limits, No: nothing sent.
    boxes.Answer(MbAnswer::No);
    EXPECT_FALSE(SaveOnly(page.m_Cali4mACH1, "4.5"));
    EXPECT_TRUE(device->Log().empty());
}

TEST_F(YelvanCalibration, CurrentInputPointsUseTheirFixedLimits)
{
    Open("Yelvan-A");
    device->SetReading(9, 318, 6101);
    Click(page.m_Cali4mAInput);
    EXPECT_EQ(page.m_Cali4mAInput.m_pEdit->text(), "6101");
    EXPECT_TRUE(LogIs(L({"9 318", "13 511=0"})));
    ResetLog();
    EXPECT_TRUE(SaveOnly(page.m_Cali4mAInput, "6101.7"));
    EXPECT_TRUE(LogIs(L({"2 318", "1 318=6101"})));
    boxes.Answer(MbAnswer::No);
    EXPECT_FALSE(SaveOnly(page.m_Cali20mAInput, "29999"));
    EXPECT_EQ(LastBox().first, Text(3183) + "30000.00-31000.00" + Text(3184));
    EXPECT_TRUE(SaveOnly(page.m_Cali20mAInput, "30999"));
    EXPECT_EQ(device->U16(350), 30999);
}

TEST_F(YelvanCalibration, OutputPointsDriveTheOutputUntilResumed)
{
    Open("Yelvan-R");
    page.m_Cali20mACH1.m_pEdit->setText("20.1");
    Click(page.m_Cali20mACH1);
    EXPECT_TRUE(page.m_Cali20mACH1.m_pEdit->text().isEmpty());
    EXPECT_EQ(device->Output(), std::make_pair(322u, std::uint16_t(25600)));
    EXPECT_EQ(device->U16(322), 20000);  // output state, not memory
    Click(page.m_Cali4mACH1);
    EXPECT_EQ(device->Output(), std::make_pair(320u, std::uint16_t(5120)));
    page.m_pExit->click();
    EXPECT_FALSE(device->Output());
}

TEST_F(YelvanCalibration, FixedOutputFromTheStoredPoints)
{
    Open("Yelvan-R");
    page.m_pCurrent->setText("12");
    page.m_pOutput->click();
    EXPECT_TRUE(LogIs(L({"2 320", "2 322", "12 511=15360"})));
    EXPECT_EQ(device->Output(), std::make_pair(511u, std::uint16_t(15360)));

    struct Case
    {
        const char* power;
        const char* typed;
        std::uint16_t c20;
        QString message;  // empty: sent
    };
    const Case cases[] = {
        {"Independent", "23.5", 20000, Text(4150) + "0~23mA"},
        {"Independent", "-0.1", 20000, Text(4150) + "0~23mA"},
        {"Independent", "0", 20000, QString()},
        {"Looppower", "3.7", 20000, Text(4150) + "3.8~23.0mA"},
        {"Looppower", "3.8", 20000, QString()},
        {"Independent", "12", 4000, Text(9172)},    // equal points
        {"Independent", "23", 4100, Text(9172)},    // beyond 16 bits
        {"Independent", "", 20000, Text(3182)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.power) + " " + c.typed);
        g_Selection.version.SYelvan.isLoopPower = QString::fromLatin1(c.power);
        device->SetU16(322, c.c20);
        ResetLog();
        boxes.Clear();
        page.m_pCurrent->setText(QString::fromUtf8(c.typed));
        page.m_pOutput->click();
        const bool sent = !Log().empty() && Log().back().startsWith("12 511=");
        EXPECT_EQ(sent, c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox().first, c.message);
        }
    }
}

TEST_F(YelvanCalibration, ReadBacksScaleTheirRegisters)
{
    Open("Yelvan-R");
    device->SetReading(3, 378, 30010);
    device->SetReading(3, 382, 10012);
    device->SetReading(3, 386, 12345);
    device->SetReading(2, 258, 16975);
    device->SetReading(2, 260, 15);
    page.m_pValueToggle->click();
    page.PollTick();
    EXPECT_EQ(page.m_GetValueRtdCH1.m_pEdit->text(), "300.10");
    EXPECT_EQ(page.m_GetValueMVCH1.m_pEdit->text(), "100.12");
    EXPECT_EQ(page.m_GetAD1CH1.m_pEdit->text(), "1000000");
    EXPECT_EQ(page.m_GetValueOutCH1.m_pEdit->text(), "12.345");

    // A thermocouple reads no resistance.
    g_Selection.version.SYelvan.inputType = QStringLiteral("TC");
    ResetLog();
    page.PollTick();
    EXPECT_TRUE(page.m_GetValueRtdCH1.m_pEdit->text().isEmpty());
    EXPECT_TRUE(LogIs(L({"3 382", "2 258", "2 260", "2 262", "2 264", "3 386"})));

    Open("Yelvan-A");
    device->SetReading(3, 374, 4002);
    page.SelectValues(page.m_pValues, true);
    page.PollTick();
    EXPECT_EQ(page.m_GetValueInCH1.m_pEdit->text(), "4.002");
}

TEST_F(YelvanCalibration, ReadBackBoxesEnableTheirEdits)
{
    Open("Yelvan-R");
    ExpectReadBackBoxesEnableTheirEdits(page);
}

// A measuring code (64 RTD, 128 millivolts) left in the mode word by a measurement cut off after
// its switch is refused before anything is sent, as measuring would keep it as the sensor code;
// only the code of a sensor of the line's own class (64 on an "R" input) is a sensor.
TEST_F(YelvanCalibration, AMeasurementStartingInAMeasuringModeIsRefusedBeforeAnythingIsSent)
{
    struct Case
    {
        const char* inputType;
        std::uint16_t word;
        bool refused;
    };
    const Case cases[] = {
        {"RTD", 0x0340, true}, {"RTD", 0x0380, true}, {"TC", 0x0080, true},
        {"R", 0x0380, true},   {"R", 0x0040, false},  {"RTD", 0x0308, false},
    };
    for (const Case& c : cases) {
        Open("Yelvan-R");
        g_Selection.version.SYelvan.inputType = QString::fromLatin1(c.inputType);
        device->SetU16(272, c.word);
        for (CSetObjProcess* point : {static_cast<CSetObjProcess*>(&page.m_CaliRtdCH1),
                                      static_cast<CSetObjProcess*>(&page.m_CaliMVCH1)}) {
            SCOPED_TRACE(std::string(c.inputType) + " " + std::to_string(c.word) + " " + point->m_Key.toStdString());
            ResetLog();
            boxes.Clear();
            Click(*point);
            EXPECT_EQ(device->U16(272), c.word);
            if (c.refused) {
                EXPECT_TRUE(point->m_pEdit->text().trimmed().isEmpty());
                EXPECT_EQ(LastBox(), std::make_pair(Text(9320), QStringLiteral("error")));
                EXPECT_TRUE(LogIs(L({"2 272"})));
            } else {
                EXPECT_FALSE(boxes.Count() > 0 && boxes.Last().text == Text(9320));
                EXPECT_GT(Log().size(), 1u);
            }
        }
    }
}
