// The three Nabbit-Pelko pages against a simulated converter (word addresses): the device
// number and the restore of the device's defaults, the frequency layout, the unit hand-over
// between the input and the output page, the output kind and the cross-field checks.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/PelkoDevice.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "platform/Sleep.h"
#include "support/ShownDecimals.h"

#include <QComboBox>
#include <QLabel>

using devsim::PelkoDevice;
using Freq = devsim::PelkoDevice::Frequency;

namespace {

class PelkoPages : public RegularPagesTest
{
protected:
    void Open(const char* model = "NabbitPelko-EX")
    {
        UseModel(QString::fromLatin1(model));
        device = &Start<PelkoDevice>();
        Build(info);
        Build(input);
        Build(output);
    }
    static void Choose(CConfigObjProcess& item, int index)
    {
        item.m_pCombo->setCurrentIndex(index);
        emit item.m_pCombo->activated(index);
    }
    std::uint16_t Word(unsigned address) const { return device->Memory().U16(address); }
    std::pair<int, int> Bytes(unsigned address) const { return {Word(address) >> 8, Word(address) & 0xFF}; }
    // The five words of a frequency value as the device holds them: Lo, Mid, marker, HzLo, HzHi.
    std::vector<int> Words(const Freq& f) const
    {
        return {Word(f.lo), Word(f.mid), Word(f.marker), Word(f.hzLo), Word(f.hzHi)};
    }
    // Validates and writes one item alone.
    static bool Download(CConfigObjProcess& item, const QString& text)
    {
        Type(item, text);
        item.FetchValue();
        return item.ValidateValue() && item.WriteToDevice(nullptr);
    }
    // The input page's range, ticked and validated: what the download writes, which the output
    // page checks against.
    void Range(const char* high, const char* low)
    {
        output.m_pInputPage = &input;
        Choose(input.m_InputType, 0);
        Type(input.m_RangeHigh, QString::fromLatin1(high));
        Type(input.m_RangeLow, QString::fromLatin1(low));
        ASSERT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
    }

    ConfigDevInfoDlg info;
    ConfigInputInfoDlg input;
    ConfigOutputInfoDlg output;
    SimulatedDevice<PelkoDevice>* device = nullptr;
};

}  // namespace

TEST_F(PelkoPages, PagesOfBothModels)
{
    for (const char* model : {"NabbitPelko-EX", "QarvDrell"}) {
        SCOPED_TRACE(model);
        UseModel(QString::fromLatin1(model));
        auto& d = Start<PelkoDevice>();
        ConfigDevInfoDlg devInfo;
        ConfigInputInfoDlg in;
        ConfigOutputInfoDlg out;
        Build(devInfo);
        Build(in);
        Build(out);
        EXPECT_EQ(Keys(devInfo), (std::vector<QString>{"DevID"}));
        EXPECT_EQ(Keys(in), (std::vector<QString>{"InputType", "RangeHigh", "RangeLow"}));
        EXPECT_EQ(Keys(out), (std::vector<QString>{"StartDelayTime", "FilterCoeffient", "InputErrorOnTime", "OutType",
                                                   "InputWcurrent", "HfullWarn", "LfullWarn", "Relay1Warn", "AlarmHigh",
                                                   "AlarmLow", "DeadHigh", "DeadLow"}));
        EXPECT_EQ(in.m_RangeHigh.UnitText(), "Hz");
        EXPECT_EQ(out.m_InputWcurrent.m_pHint->text(), Text(3595));
        EXPECT_EQ(out.m_StartDelayTime.m_pHint->text(), QString::fromUtf8("0≤X≤9999"));
        EXPECT_EQ(out.m_DeadLow.m_pHint->text(), Text(3599));
        EXPECT_EQ(out.m_Relay1Warn.m_pCombo->count(), 7);
        EXPECT_EQ(g_Selection.version.pelkoInputRange.unit, "Hz");
        ASSERT_TRUE(devInfo.ReadAll());
        ASSERT_TRUE(in.ReadAll());
        ASSERT_TRUE(out.ReadAll()) << boxes.Last().text.toStdString();
        EXPECT_EQ(Shown(devInfo.m_DevID), "42");
        EXPECT_EQ(Shown(in.m_RangeHigh), "1000.000");
        EXPECT_EQ(Shown(out.m_AlarmHigh), "900.000");
        EXPECT_EQ(out.m_OutType.m_pCombo->currentText(), "4~20mA");
        EXPECT_EQ(Shown(out.m_HfullWarn), "21.00");
        EXPECT_EQ(out.m_Relay1Warn.m_pCombo->currentText(), "NCHSH");
        EXPECT_TRUE(d.Writes().empty());
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(PelkoPages, DeviceNumber)
{
    Open();
    device->Memory().SetU16(PelkoDevice::kDevId, 0xEA60);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), "60000");
    device->Memory().SetU16(PelkoDevice::kDevId, 0xFFFF);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), "65535");

    struct Case
    {
        const char* text;
        int written;  // -1: refused
        QString message;
    };
    const QString range = Text(3263) + "0~60000";
    for (const Case& c : {Case{"60000", 60000, {}}, Case{"0", 0, {}}, Case{"123abc", -1, Text(3182)}, Case{"60001", -1, range},
                          Case{"-1", -1, range}, Case{"abc", -1, Text(3182)}, Case{"", -1, Text(3182)}}) {
        SCOPED_TRACE(c.text);
        device->Memory().SetU16(PelkoDevice::kDevId, 7);
        boxes.Clear();
        EXPECT_EQ(Download(info.m_DevID, QString::fromLatin1(c.text)), c.written >= 0);
        EXPECT_EQ(Word(PelkoDevice::kDevId), c.written >= 0 ? c.written : 7);
        if (c.written < 0) {
            EXPECT_EQ(boxes.Last().text, c.message);
            EXPECT_EQ(boxes.Last().caption, c.message == range ? "error" : "Error");
            // Refused at write time too (a one-parameter transfer skips the check).
            EXPECT_FALSE(info.m_DevID.WriteToDevice(nullptr));
        }
    }
}

TEST_F(PelkoPages, RestoreDefaultsIsOneConfirmedCommand)
{
    Open();
    device->Memory().Write(PelkoDevice::kDevId, {0, 99});
    ResetLog();
    const int before = device->RequestCount();
    EXPECT_TRUE(info.RestoreDefaults());
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), before + 1));
    ASSERT_FALSE(device->Writes().empty());
    EXPECT_TRUE(repeats.CountIs(int(device->Writes().size()), 1));
    EXPECT_EQ(device->Writes()[0].command, 9);
    EXPECT_EQ(device->Writes()[0].address, 0u);
    EXPECT_EQ(device->Writes()[0].data0 * 256 + device->Writes()[0].data1, PelkoDevice::kConfirmCode);
    EXPECT_TRUE(repeats.CountIs(device->Restores(), 1));
    EXPECT_EQ(Word(PelkoDevice::kDevId), 42);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(LastBox(), std::make_pair(Text(3114), QStringLiteral("success")));
    EXPECT_EQ(Shown(info.m_DevID), "");  // the page keeps its texts until the next upload

    SetSleepScale(0.01);
    device->InjectFault(devsim::Fault::Silence, -1);
    boxes.Clear();
    EXPECT_FALSE(info.RestoreDefaults());
    device->ClearFaults();
    SetSleepScale(1);
    EXPECT_TRUE(repeats.CountIs(device->Restores(), 1));
    EXPECT_EQ(LastBox(), std::make_pair(Text(3113), QStringLiteral("error")));
    int outcome = 0;
    for (const auto& box : boxes.Boxes())
        outcome += box.text == Text(3113);
    EXPECT_EQ(outcome, 1);
}

TEST_F(PelkoPages, FrequencyValuesInTheDeviceLayout)
{
    Open();
    struct Case
    {
        bool rpm;
        bool high;
        const char* text;
        std::vector<int> words;  // Lo, Mid, marker, HzLo, HzHi
    };
    const Case cases[] = {
        {false, true, "100000", {57600, 1525, 0x5AF0, 51712, 15258}},
        {true, true, "6000000", {48128, 26016, 0x5AF1, 51712, 15258}},
        {false, false, "12.5", {12500, 0, 0x5AF0, 59464, 1}},
        {false, true, "1,000", {16960, 15, 0x5AF0, 38528, 152}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Choose(input.m_InputType, c.rpm ? 1 : 0);
        CConfigObjProcess& item = c.high ? static_cast<CConfigObjProcess&>(input.m_RangeHigh) : input.m_RangeLow;
        Type(input.m_RangeHigh, c.rpm ? QStringLiteral("6000000") : QStringLiteral("100000"));
        Type(input.m_RangeLow, c.rpm ? QStringLiteral("6") : QStringLiteral("0.1"));
        Type(item, QString::fromLatin1(c.text));
        ASSERT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
        ASSERT_TRUE(input.WriteAll());
        EXPECT_EQ(Words(c.high ? PelkoDevice::kRangeHigh : PelkoDevice::kRangeLow), c.words);
    }

    // Reads: this layout, the older one by its scale byte, and the unit of the device's flag.
    struct Read
    {
        int marker, lo, mid;
        const char* shown;
    };
    for (const Read& r : {Read{0x00F1, 48128, 26016, "6000000.000"}, Read{0x0000, 1234, 0x020B, "12.340"},
                          Read{0x0000, 1234, 0x0300, "123400.000"}, Read{0x0000, 1234, 0x0105, "1234.000"},
                          Read{0x0000, 1234, 0x040B, "1234.000"}, Read{0x0000, 1234, 0x0700, "1234.000"}}) {
        device->Memory().SetU16(PelkoDevice::kAlarmHigh.marker, static_cast<std::uint16_t>(r.marker));
        device->Memory().SetU16(PelkoDevice::kAlarmHigh.lo, static_cast<std::uint16_t>(r.lo));
        device->Memory().SetU16(PelkoDevice::kAlarmHigh.mid, static_cast<std::uint16_t>(r.mid));
        device->Memory().SetU16(PelkoDevice::kInputFlags, r.marker == 0x00F1 ? 0x0100 : 0);
        ASSERT_TRUE(output.m_AlarmHigh.ReadFromDevice(nullptr));
        output.m_AlarmHigh.ShowValue();
        // An undefined scale (7, 0) leaves the text as it was.
        EXPECT_EQ(Shown(output.m_AlarmHigh), r.shown) << std::hex << r.mid;
        EXPECT_EQ(output.m_AlarmHigh.UnitText(), r.marker == 0x00F1 ? "r/min" : "Hz");
    }
}

TEST_F(PelkoPages, EveryShownValueIsWrittenAsItsExactDecimal)
{
    int wrong = 0;
    auto expect = [&](bool ok, long long got, long long expected, const QString& text) {
        if ((!ok || got != expected) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << got << ", not " << expected;
    };
    // Frequencies: N in thousandths; H the Hz value x 10000, from r/min as the exact x / 60.
    // Densely at the low end, strided over the whole range (100 kHz, 6000000 r/min).
    for (const bool rpm : {false, true}) {
        auto check = [&](const QString& text, std::int64_t units) {
            CPelkoFrequencyItem::Encoded words{};
            const bool ok = CPelkoFrequencyItem::Encode(text, rpm, &words);
            expect(ok, words.thousandths, units, text);
            expect(ok, words.hz10000, ExactScaled(units, 3, 10000, 0, rpm ? 60 : 1), text);
        };
        ForEachShownDecimal(0, 30000, 3, 1, check);
        ForEachShownDecimal(0, rpm ? 6000000000LL : 100000000LL, 3, rpm ? 99991 : 1667, check);
    }
    // Fault outputs, shown with two decimals, between calibration words 2001 and 9999.
    const int c4 = 2001, c20 = 9999;
    for (const bool voltage : {false, true}) {
        const int k = voltage ? 4 : 1;
        ForEachShownDecimal(0, 2400 / k, 2, 1, [&](const QString& text, std::int64_t units) {
            int word = -1;
            const bool ok = ConfigOutputInfoDlg::CAlarmOutputItem::OutputWord(c4, c20, units, voltage, &word);
            expect(ok, word, ExactScaled(units, 2, k * (c20 - c4), 16 * c4 - 4 * (c20 - c4), 16), text);
        });
    }
    EXPECT_EQ(wrong, 0);

    // Through the items: texts whose binary products fall short.
    Open();
    ASSERT_TRUE(output.ReadAll());
    ASSERT_TRUE(Download(output.m_InputErrorOnTime, QStringLiteral("2.3")));  // 2.3 x 10 = 22.99...
    EXPECT_EQ(Word(624), 23);
    EXPECT_EQ(Word(628), 1150);
    ASSERT_TRUE(Download(output.m_InputWcurrent, QStringLiteral("12.345")));  // 1234.5 rounds up
    EXPECT_EQ(Word(PelkoDevice::kInputFault.currentSetting), 1235);
    EXPECT_EQ(Word(PelkoDevice::kInputFault.currentOutput), 6175);  // 2000 + 8000 x (12.35 - 4) / 16
    Choose(input.m_InputType, 0);
    Type(input.m_RangeHigh, QStringLiteral("1000.001"));
    Type(input.m_RangeLow, QStringLiteral("1.001"));
    ASSERT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(input.WriteAll());
    EXPECT_EQ(Words(PelkoDevice::kRangeLow), (std::vector<int>{1001, 0, 0x5AF0, 10010, 0}));
    // A unit change converts the shown decimal exactly, to the thousandth.
    Choose(input.m_InputType, 1);
    EXPECT_EQ(Shown(input.m_RangeHigh), "60000.060");
    Choose(input.m_InputType, 0);
    EXPECT_EQ(Shown(input.m_RangeHigh), "1000.001");
}

TEST_F(PelkoPages, InputTypeWordsAndFlag)
{
    Open();
    struct Case
    {
        int index;
        std::pair<int, int> select, flags;
        int firstInput;
    };
    // The range check of the page holds whether its items are ticked or not.
    Type(input.m_RangeHigh, QStringLiteral("1000"));
    Type(input.m_RangeLow, QStringLiteral("10"));
    for (const Case& c : {Case{0, {0, 0}, {0, 0}, 1}, Case{1, {0, 1}, {1, 0}, 1}, Case{2, {1, 2}, {0, 1}, 0},
                          Case{3, {1, 3}, {1, 1}, 0}}) {
        Choose(input.m_InputType, c.index);
        input.SelectAll(false);
        input.m_InputType.m_pSelectBox->setChecked(true);
        ASSERT_TRUE(input.ValidateAll());
        ASSERT_TRUE(input.WriteAll());
        EXPECT_EQ(Bytes(PelkoDevice::kInputSelect), c.select) << c.index;
        EXPECT_EQ(Bytes(PelkoDevice::kInputFlags), c.flags) << c.index;
        EXPECT_EQ(g_PelkoFlags[0], c.firstInput) << c.index;
    }
    // A code of no list text shows "Unknown".
    device->Memory().SetU16(PelkoDevice::kInputSelect, 0x0104);
    ASSERT_TRUE(input.m_InputType.ReadFromDevice(nullptr));
    EXPECT_EQ(input.m_InputType.m_Value, "Unknown");
}

TEST_F(PelkoPages, RangeChecks)
{
    Open();
    struct Case
    {
        bool rpm;
        const char* high;
        const char* low;
        QString message;  // empty: passes
    };
    const QString hz = QStringLiteral("0.1~100kHz");
    const Case cases[] = {
        {false, "100000", "0.1", {}},
        {false, "100000.5", "1", Text(3400) + hz},
        {false, "100000.003", "1", Text(3400) + hz},  // the same in single precision
        {true, "6000000.3", "6", Text(3400) + "6.0~6000kr/min"},
        {false, "100", "0.09", Text(3401) + hz},
        {true, "6000000", "6", {}},
        {true, "6000001", "6", Text(3400) + "6.0~6000kr/min"},
        {true, "600", "5.9", Text(3401) + "6.0~6000Kr/min"},
        {false, "50", "50", Text(3419)},
        {false, "40", "50", Text(3419)},
        {false, "", "50", Text(3182)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.high) + " / " + c.low);
        Choose(input.m_InputType, c.rpm ? 1 : 0);
        Type(input.m_RangeHigh, QString::fromLatin1(c.high));
        Type(input.m_RangeLow, QString::fromLatin1(c.low));
        boxes.Clear();
        EXPECT_EQ(input.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes.Last().text, c.message);
        }
    }
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(PelkoPages, AUnitChangeConvertsTheRangeAndLaterTheAlarmsOnce)
{
    Open();
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    output.OnPageActivate();
    EXPECT_EQ(output.m_AlarmHigh.UnitText(), "Hz");
    const int before = device->RequestCount();

    Choose(input.m_InputType, 1);  // In H -> In r
    EXPECT_EQ(Shown(input.m_RangeHigh), "60000.000");
    EXPECT_EQ(Shown(input.m_RangeLow), "600.000");
    EXPECT_EQ(input.m_RangeHigh.UnitText(), "r/min");
    EXPECT_EQ(g_Selection.version.pelkoInputRange.unit, "r/min");
    output.OnPageActivate();
    EXPECT_EQ(Shown(output.m_AlarmHigh), "54000.000");
    EXPECT_EQ(output.m_AlarmHigh.UnitText(), "r/min");
    output.OnPageActivate();
    EXPECT_EQ(Shown(output.m_AlarmHigh), "54000.000");

    Choose(input.m_InputType, 3);  // In r -> In2 r: same unit
    EXPECT_EQ(Shown(input.m_RangeHigh), "60000.000");
    Choose(input.m_InputType, 0);
    EXPECT_EQ(Shown(input.m_RangeHigh), "1000.000");
    EXPECT_EQ(Shown(input.m_RangeLow), "10.000");
    output.OnPageActivate();
    EXPECT_EQ(Shown(output.m_AlarmHigh), "900.000");
    EXPECT_EQ(device->RequestCount(), before);  // nothing sent by a choice

    // A read of an r/min device only relabels.
    device->Memory().SetU16(PelkoDevice::kInputSelect, 0x0001);
    ASSERT_TRUE(input.ReadAll());
    output.OnPageActivate();
    EXPECT_EQ(output.m_AlarmHigh.UnitText(), "r/min");
    EXPECT_EQ(Shown(output.m_AlarmHigh), "900.000");
}

TEST_F(PelkoPages, ATypeFromAFileActsLikeAReadAndALoneRemoteValueLikeAChoice)
{
    Open();
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    output.OnPageActivate();

    // A file: its values are in its own unit.
    input.m_InputType.m_Value = QStringLiteral("In r");
    input.m_RangeHigh.m_Value = QStringLiteral("60000");
    input.ShowAllValues();
    EXPECT_EQ(Shown(input.m_RangeHigh), "60000");
    EXPECT_EQ(input.m_RangeHigh.UnitText(), "r/min");
    output.m_AlarmHigh.m_Value = QStringLiteral("54000");
    output.ShowAllValues();
    output.OnPageActivate();
    EXPECT_EQ(Shown(output.m_AlarmHigh), "54000");
    EXPECT_EQ(output.m_AlarmHigh.UnitText(), "r/min");

    // A remote value alone: the others are still in the old unit and follow it.
    input.m_InputType.m_Value = QStringLiteral("In H");
    input.m_InputType.ShowValue();
    EXPECT_EQ(input.m_InputType.m_pCombo->currentIndex(), 0);
    EXPECT_EQ(Shown(input.m_RangeHigh), "1000.000");
    EXPECT_EQ(input.m_RangeHigh.UnitText(), "Hz");
    output.OnPageActivate();
    EXPECT_EQ(Shown(output.m_AlarmHigh), "900.000");
}

// A type from a file that names nothing else, downloaded alone, goes as the chosen one does:
// the device keeps its range and alarms in Hz whatever unit it shows, so nothing is compared.
TEST_F(PelkoPages, ATypeAloneFromAFileDownloadsAsTheChoiceDoes)
{
    Open();
    output.m_pInputPage = &input;
    ASSERT_TRUE(input.ReadAll());  // 10 to 1000 Hz
    ASSERT_TRUE(output.ReadAll());  // alarms 900 / 100 Hz
    output.OnPageActivate();

    input.m_InputType.m_Value = QStringLiteral("In2 r");
    input.ShowAllValues();
    output.ShowAllValues();
    input.SelectAll(false);
    output.SelectAll(false);
    input.m_InputType.m_pSelectBox->setChecked(true);
    boxes.Clear();
    EXPECT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
    EXPECT_TRUE(output.ValidateAll()) << boxes.Last().text.toStdString();

    // An alarm ticked with it is still judged against the range the device keeps, in r/min.
    Type(output.m_AlarmLow, QStringLiteral("100"));
    output.m_AlarmLow.m_pSelectBox->setChecked(true);
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3650), QStringLiteral("error")));
}

TEST_F(PelkoPages, AlarmOutputsThroughTheCalibrationWords)
{
    Open();
    ASSERT_TRUE(output.ReadAll());
    struct Case
    {
        const char* text;
        int setting, word;
    };
    for (const Case& c : {Case{"12", 1200, 6000}, Case{"3.5", 350, 1750}, Case{"22.5", 2250, 11250}, Case{"0", 0, 0}}) {
        ASSERT_TRUE(Download(output.m_InputWcurrent, QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(Word(PelkoDevice::kInputFault.currentSetting), c.setting) << c.text;
        EXPECT_EQ(Word(PelkoDevice::kInputFault.currentOutput), c.word) << c.text;
    }
    EXPECT_EQ(output.m_InputWcurrent.UnitText(), "mA");

    // Empty is refused like any other item.
    boxes.Clear();
    EXPECT_FALSE(Download(output.m_InputWcurrent, QString()));
    EXPECT_EQ(boxes.Last().text, Text(3182));

    // A voltage output: its own words, y = 4 x, 0 to 6 V.
    device->Memory().SetU16(PelkoDevice::kOutputKind, 0x0302);
    ASSERT_TRUE(output.m_OutType.ReadFromDevice(nullptr));
    EXPECT_EQ(output.m_HfullWarn.m_pHint->text(), Text(3498));
    EXPECT_EQ(output.m_HfullWarn.UnitText(), "V");
    ASSERT_TRUE(Download(output.m_HfullWarn, QStringLiteral("1.5")));
    EXPECT_EQ(Word(PelkoDevice::kOverRange.voltageSetting), 150);
    EXPECT_EQ(Word(PelkoDevice::kOverRange.voltageOutput), 3000);
    boxes.Clear();
    EXPECT_FALSE(Download(output.m_HfullWarn, QStringLiteral("6.5")));
    EXPECT_EQ(LastBox(), std::make_pair(Text(3585) + " 0.00~6.00V", QStringLiteral("Error")));

    // An output word that does not fit a register is refused before the setting is written.
    device->Memory().SetU16(PelkoDevice::kOutputKind, 0x0301);
    ASSERT_TRUE(output.m_OutType.ReadFromDevice(nullptr));
    device->Memory().SetU16(PelkoDevice::kCalib20mA, 65000);
    ResetLog();
    boxes.Clear();
    EXPECT_FALSE(Download(output.m_LfullWarn, QStringLiteral("24")));
    EXPECT_EQ(boxes.Last().text, output.m_LfullWarn.m_Caption + Text(9103));
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(PelkoPages, UnknownOutputKindIsReadBeforeTheFirstAlarmOutputWord)
{
    Open();
    device->Memory().SetU16(PelkoDevice::kOutputKind, 0x0302);  // a voltage device
    Type(output.m_HfullWarn, QStringLiteral("24"));
    output.m_HfullWarn.FetchValue();
    EXPECT_TRUE(output.m_HfullWarn.ValidateValue());  // 0 to 24 while the kind is unknown
    ResetLog();
    EXPECT_FALSE(output.m_HfullWarn.WriteToDevice(nullptr));
    EXPECT_EQ(LastBox(), std::make_pair(Text(3585) + " 0.00~6.00V", QStringLiteral("Error")));
    EXPECT_TRUE(device->Writes().empty());
    EXPECT_EQ(output.m_HfullWarn.UnitText(), "V");
    EXPECT_EQ(output.m_HfullWarn.m_pHint->text(), Text(3498));
    // The kind is known now: a valid value goes to the voltage words.
    Type(output.m_HfullWarn, QStringLiteral("5"));
    output.m_HfullWarn.FetchValue();
    ASSERT_TRUE(output.m_HfullWarn.WriteToDevice(nullptr));
    EXPECT_EQ(Word(PelkoDevice::kOverRange.voltageSetting), 500);
    EXPECT_EQ(Word(PelkoDevice::kOverRange.voltageOutput), 2000 + 8000 * 16 / 16);
}

// The kind is read first in the page's write, and what depends on it is checked before the
// page's first word: the delay ticked before the type is not written either.
TEST_F(PelkoPages, AnOutputOfTheOtherKindStopsThePageBeforeItsFirstWord)
{
    Open();
    device->Memory().SetU16(PelkoDevice::kOutputKind, 0x0302);  // a voltage device, not read yet
    output.SelectAll(false);
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&output.m_StartDelayTime),
                                    static_cast<CConfigObjProcess*>(&output.m_OutType),
                                    static_cast<CConfigObjProcess*>(&output.m_HfullWarn)})
        item->m_pSelectBox->setChecked(true);
    Type(output.m_StartDelayTime, QStringLiteral("5"));
    Type(output.m_HfullWarn, QStringLiteral("5"));
    output.m_StartDelayTime.FetchValue();
    output.m_HfullWarn.FetchValue();
    struct Case
    {
        const char* outType;
        const char* alarmOutput;
        QString message;
    };
    const Case cases[] = {
        {"4~20mA", "5", Text(3187)},  // a current device's type, from its file
        {"0~5V", "24", Text(3585) + " 0.00~6.00V"},
    };
    ResetLog();
    for (const Case& c : cases) {
        output.m_OutType.m_Value = QString::fromLatin1(c.outType);
        output.m_HfullWarn.m_Value = QString::fromLatin1(c.alarmOutput);
        EXPECT_FALSE(output.WriteAll()) << c.outType;
        EXPECT_EQ(boxes.Last().text, c.message);
    }
    EXPECT_TRUE(device->Writes().empty());
    output.m_HfullWarn.m_Value = QStringLiteral("5");
    ASSERT_TRUE(output.WriteAll()) << boxes.Last().text.toStdString();
    EXPECT_EQ(Word(632), 5);
    EXPECT_EQ(Word(PelkoDevice::kOutType), 256);
    EXPECT_EQ(Word(PelkoDevice::kOverRange.voltageSetting), 500);
}

TEST_F(PelkoPages, TimesAndCounts)
{
    Open();
    struct Write
    {
        CConfigObjProcess* item;
        const char* text;
        std::vector<std::pair<unsigned, int>> words;
    };
    const Write writes[] = {
        {&output.m_InputErrorOnTime, "2.5", {{624, 25}, {628, 1250}, {630, 0}}},
        {&output.m_InputErrorOnTime, "999.9", {{624, 9999}, {628, 41198}, {630, 7}}},
        {&output.m_StartDelayTime, "9999", {{632, 9999}, {636, 18764}, {638, 76}}},
        {&output.m_FilterCoeffient, "42", {{640, 42}, {644, 42}, {646, 0}}},
    };
    for (const Write& w : writes) {
        ASSERT_TRUE(Download(*w.item, QString::fromLatin1(w.text))) << w.text << boxes.Last().text.toStdString();
        for (const auto& [address, value] : w.words)
            EXPECT_EQ(Word(address), value) << w.text << " @" << address;
    }
    device->Memory().SetU16(628, 1250);
    device->Memory().SetU16(630, 0);
    ASSERT_TRUE(output.m_InputErrorOnTime.ReadFromDevice(nullptr));
    EXPECT_EQ(output.m_InputErrorOnTime.m_Value, "2.5");

    struct Refused
    {
        CConfigObjProcess* item;
        const char* text;
        QString message;
        const char* caption;
    };
    const Refused refused[] = {
        {&output.m_InputErrorOnTime, "0.05", Text(3582) + "0.1~999.9s", "Error"},
        {&output.m_InputErrorOnTime, "1000", Text(3582) + "0.1~999.9s", "Error"},
        {&output.m_StartDelayTime, "10000", Text(3583) + "0~9999", "error"},
        {&output.m_FilterCoeffient, "0", Text(3587) + "1~9999", "Error"},
        {&output.m_StartDelayTime, "x", Text(3182), "Error"},
    };
    ResetLog();
    for (const Refused& r : refused) {
        boxes.Clear();
        EXPECT_FALSE(Download(*r.item, QString::fromLatin1(r.text))) << r.text;
        EXPECT_EQ(LastBox(), std::make_pair(r.message, QString::fromLatin1(r.caption))) << r.text;
    }
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(PelkoPages, OutputTypeAndRelayMode)
{
    Open();
    struct Case
    {
        int kind;
        std::uint16_t outType;
        const char* shown;
    };
    for (const Case& c : {Case{0x0301, 0x0100, "4~20mA"}, Case{0x0301, 0x0001, "0~20mA"}, Case{0x0300, 0x0100, "0~5V"},
                          Case{0x0302, 0x0001, "1~5V"}}) {
        device->Memory().SetU16(PelkoDevice::kOutputKind, static_cast<std::uint16_t>(c.kind));
        device->Memory().SetU16(PelkoDevice::kOutType, c.outType);
        ASSERT_TRUE(output.ReadAll());
        EXPECT_EQ(output.m_OutType.m_pCombo->currentText(), c.shown);
        EXPECT_EQ(output.m_OutType.m_pCombo->count(), 2);
        EXPECT_EQ(output.m_InputWcurrent.m_pHint->text(), Text((c.kind & 0xFF) == 1 ? 3595 : 3498));
    }
    // The voltage device: its texts write their words; a current text writes nothing.
    Choose(output.m_OutType, 0);
    output.m_OutType.FetchValue();
    ASSERT_TRUE(output.m_OutType.ValidateValue() && output.m_OutType.WriteToDevice(nullptr));
    EXPECT_EQ(Word(PelkoDevice::kOutType), 256);
    ResetLog();
    output.m_OutType.m_Value = QStringLiteral("0~20mA");
    EXPECT_FALSE(output.m_OutType.WriteToDevice(nullptr));
    EXPECT_EQ(boxes.Last().text, Text(3187));
    EXPECT_TRUE(device->Writes().empty());

    device->Memory().SetU16(PelkoDevice::kRelayMode, 0x1203);
    ASSERT_TRUE(output.m_Relay1Warn.ReadFromDevice(nullptr));
    EXPECT_EQ(output.m_Relay1Warn.m_Value, "NCLSL");
    output.m_Relay1Warn.m_Value = QStringLiteral("NOOUS");
    ASSERT_TRUE(output.m_Relay1Warn.WriteToDevice(nullptr));
    EXPECT_EQ(Bytes(PelkoDevice::kRelayMode), std::make_pair(0x12, 6));
    device->Memory().SetU16(PelkoDevice::kRelayMode, 0x1209);
    ASSERT_TRUE(output.m_Relay1Warn.ReadFromDevice(nullptr));
    EXPECT_EQ(output.m_Relay1Warn.m_Value, "Unknown");
    ResetLog();
    EXPECT_FALSE(output.m_Relay1Warn.WriteToDevice(nullptr));
    EXPECT_TRUE(device->Writes().empty());
    EXPECT_EQ(Word(PelkoDevice::kRelayMode), 0x1209);
}

TEST_F(PelkoPages, AlarmPointsAgainstTheRange)
{
    Open();
    ASSERT_TRUE(output.ReadAll());
    // No range read nor written yet: nothing to check the alarm points against.
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(9861), QStringLiteral("error")));

    Range("1000", "10");
    struct Case
    {
        const char *high, *low, *deadHigh, *deadLow;
        int message;  // 0: passes
    };
    for (const Case& c : {Case{"900", "100", "200", "180", 0}, Case{"900", "100", "0", "0", 0},
                          Case{"1000", "100", "0", "0", 3651}, Case{"900", "10", "0", "0", 3650},
                          Case{"900", "950", "0", "0", 3428}, Case{"900", "100", "-1", "0", 3232},
                          Case{"900", "100", "201", "0", 3652}, Case{"900", "100", "0", "-1", 3233},
                          Case{"900", "100", "0", "181", 3653}}) {
        Type(output.m_AlarmHigh, QString::fromLatin1(c.high));
        Type(output.m_AlarmLow, QString::fromLatin1(c.low));
        Type(output.m_DeadHigh, QString::fromLatin1(c.deadHigh));
        Type(output.m_DeadLow, QString::fromLatin1(c.deadLow));
        boxes.Clear();
        EXPECT_EQ(output.ValidateAll(), c.message == 0) << c.high << " " << c.low << " " << c.deadHigh << " " << c.deadLow;
        if (c.message != 0) {
            EXPECT_EQ(LastBox(), std::make_pair(Text(c.message), QStringLiteral("error")));
        }
    }

    // A value beyond the layout is refused before any word is written.
    ResetLog();
    boxes.Clear();
    output.m_DeadHigh.m_Value = QStringLiteral("80000000");
    EXPECT_FALSE(output.m_DeadHigh.WriteToDevice(nullptr));
    output.m_DeadLow.m_Value = QStringLiteral("-5");
    EXPECT_FALSE(output.m_DeadLow.WriteToDevice(nullptr));
    EXPECT_EQ(boxes.Last().text, output.m_DeadLow.m_Caption + Text(9103));
    EXPECT_TRUE(device->Writes().empty());
}

// The alarm points fit the range the download leaves in the device: an end ticked on the input
// page as it goes, else as the device was last seen to hold it (read or written); an entry the
// input page refused is never that range. Not known at all, the refusal asks for an upload.
TEST_F(PelkoPages, AlarmPointsFitTheRangeTheDeviceKeeps)
{
    Open();
    output.m_pInputPage = &input;
    ASSERT_TRUE(output.ReadAll());  // alarms 900 / 100 Hz
    input.m_RangeHigh.m_pSelectBox->setChecked(false);
    input.m_RangeLow.m_pSelectBox->setChecked(false);
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(9861), QStringLiteral("error")));

    // Read: 10 to 1000 Hz.
    input.m_RangeHigh.m_pSelectBox->setChecked(true);
    input.m_RangeLow.m_pSelectBox->setChecked(true);
    ASSERT_TRUE(input.ReadAll());
    input.m_RangeHigh.m_pSelectBox->setChecked(false);
    input.m_RangeLow.m_pSelectBox->setChecked(false);
    boxes.Clear();
    EXPECT_TRUE(output.ValidateAll()) << boxes.Last().text.toStdString();

    // A refused entry changes nothing of it.
    Type(input.m_RangeHigh, QStringLiteral("0.09"));
    input.m_RangeHigh.m_pSelectBox->setChecked(true);
    EXPECT_FALSE(input.ValidateAll());
    input.m_RangeHigh.m_pSelectBox->setChecked(false);
    boxes.Clear();
    EXPECT_TRUE(output.ValidateAll()) << boxes.Last().text.toStdString();

    // Ticked, the range this download writes counts (the input page, checked first, took it).
    Type(input.m_RangeHigh, QStringLiteral("800"));
    input.m_RangeHigh.m_pSelectBox->setChecked(true);
    ASSERT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3651), QStringLiteral("error")));

    // Written, it is what the device holds: it counts unticked too.
    input.m_RangeHigh.FetchValue();
    ASSERT_TRUE(input.m_RangeHigh.WriteToDevice(nullptr));
    input.m_RangeHigh.m_pSelectBox->setChecked(false);
    Type(input.m_RangeHigh, QStringLiteral("5000"));
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3651), QStringLiteral("error")));
    Type(output.m_AlarmHigh, QStringLiteral("700"));
    boxes.Clear();
    EXPECT_TRUE(output.ValidateAll()) << boxes.Last().text.toStdString();

    // The Hz range the device holds, in r/min once the unit is chosen: 700 Hz is 42000 r/min.
    Choose(input.m_InputType, 1);
    boxes.Clear();
    EXPECT_TRUE(output.ValidateAll()) << boxes.Last().text.toStdString();
    EXPECT_EQ(Shown(output.m_AlarmHigh), "42000.000");
    Type(output.m_AlarmHigh, QStringLiteral("48001"));
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3651), QStringLiteral("error")));
}

// The alarm checks judge the values the items hold: a parameter file's check puts the file's
// values into the items, not into the edits, and is judged by them whatever the edits show; a
// click takes the ticked edits first, and an unticked edit's text, which nothing takes, has no
// part. Device range 10 to 1000 Hz, alarms 900 / 100, dead bands 5 / 5.
TEST_F(PelkoPages, TheAlarmChecksJudgeTheItemsValuesNotTheEdits)
{
    Open();
    output.m_pInputPage = &input;
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    output.OnPageActivate();
    input.SelectAll(false);

    // One item at a time, ticked (the input page's range end as the download takes it).
    struct Case
    {
        CMyDlgVP* page;
        const char* key;
        const char* edit;   // what the edit shows
        const char* value;  // what the file's check put into the item
        int message;        // 0: passes
    };
    for (const Case& c : {Case{&output, "AlarmHigh", "900", "1000", 3651}, Case{&output, "AlarmHigh", "1000", "900", 0},
                          Case{&output, "AlarmLow", "100", "950", 3428}, Case{&output, "AlarmLow", "950", "100", 0},
                          Case{&output, "DeadHigh", "5", "201", 3652}, Case{&output, "DeadLow", "-1", "5", 0},
                          Case{&input, "RangeHigh", "1000", "800", 3651}, Case{&input, "RangeHigh", "800", "1000", 0}}) {
        SCOPED_TRACE(std::string(c.key) + " " + c.edit + " / " + c.value);
        CConfigObjProcess* item = c.page->m_Group.Find(QString::fromLatin1(c.key));
        ASSERT_NE(item, nullptr);
        const QString before = item->m_Value;
        const bool ticked = item->IsChecked();
        item->m_pSelectBox->setChecked(true);
        Type(*item, QString::fromLatin1(c.edit));
        item->m_Value = QString::fromLatin1(c.value);
        boxes.Clear();
        EXPECT_EQ(output.JudgeValues(), c.message == 0) << boxes.Last().text.toStdString();
        if (c.message != 0) {
            EXPECT_EQ(LastBox(), std::make_pair(Text(c.message), QStringLiteral("error")));
        }
        item->m_Value = before;
        item->ShowValue();
        item->m_pSelectBox->setChecked(ticked);
    }

    // The click: AlarmHigh alone goes; the low alarm's edit reads 950, the device keeps 100.
    output.SelectAll(false);
    output.m_AlarmHigh.m_pSelectBox->setChecked(true);
    Type(output.m_AlarmHigh, QStringLiteral("800"));
    Type(output.m_AlarmLow, QStringLiteral("950"));
    boxes.Clear();
    EXPECT_TRUE(output.ValidateAll()) << boxes.Last().text.toStdString();
    Type(output.m_AlarmHigh, QStringLiteral("90"));
    boxes.Clear();
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3428), QStringLiteral("error")));
}
