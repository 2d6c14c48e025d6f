// The three Hesk pages against a simulated Hesk isolator: lists and labels per model, the shared
// type pair, the scaled limits, the checks, and the device number.
#include "lines/common/RegularPagesFixture.h"

#include "devsim/HeskDevice.h"
#include "lines/hesk/ConfigHeskDlgs.h"

#include "platform/Sleep.h"
#include "support/ShownDecimals.h"

#include <QComboBox>

using devsim::HeskDevice;

namespace {

// Holds the three pages and the device they share. Open has to come first in a test that talks to
// the device, because the pages are built for the chosen model and the device pointer is null
// until then. Tests change a control through Choose or Type, run the page's own validate, read or
// write, and look at the result in device memory through Word.
class HeskPages : public RegularPagesTest
{
protected:
    // prefix: the model; inputType: replaces the record's input and output type when given.
    void Open(const char* prefix, const char* typeAttribute = nullptr)
    {
        UseModel(QString::fromLatin1(prefix));
        // Input and output type are replaced together, after UseModel has filled the record and
        // before the pages are built from it.
        if (typeAttribute)
            g_Selection.version.SHesk.inputType = g_Selection.version.SHesk.outputType =
                QString::fromLatin1(typeAttribute);
        device = &Start<HeskDevice>();
        Build(info);
        Build(input);
        Build(output);
    }
    static QStringList List(const CConfigObjProcess& item)
    {
        QStringList list;
        for (int i = 0; i < item.m_pCombo->count(); ++i)
            list << item.m_pCombo->itemText(i);
        return list;
    }
    // Chooses a list entry as the user does.
    static void Choose(CConfigObjProcess& item, const QString& text)
    {
        // A text that is not in the list ends the helper here, but the calling test goes on with
        // the old choice.
        const int index = item.m_pCombo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        item.m_pCombo->setCurrentIndex(index);
        // Qt sends this signal for a choice made by the user and not for setCurrentIndex, so it is
        // sent by hand. It goes out even when the index did not change, which lets a test choose
        // the current entry again to bring the labels back in line.
        emit item.m_pCombo->activated(index);
    }
    std::uint16_t Word(unsigned address) const { return device->Memory().U16(address); }

    ConfigHeskDevDlg info;
    ConfigHeskInputInfoDlg input;
    ConfigHeskOutputDlg output;
    SimulatedDevice<HeskDevice>* device = nullptr;
};

}  // namespace

TEST_F(HeskPages, ListsAndStartingUnitsFollowTheModel)
{
    struct Case
    {
        const char* model;
        const char* attribute;
        std::vector<int> inputList, outputList;
        const char *inputUnit, *outputUnit;
    };
    // The VI model lists voltage first for the input and current first for the output, and the
    // starting units differ in the same way. An attribute that names no known type gives empty
    // lists, while the labels still start as V and mA.
    const Case cases[] = {
        {"Hesk-VI ", nullptr, {3315, 3314}, {3314, 3315}, "V", "mA"},
        {"Hesk-V ", nullptr, {3315}, {3315}, "V", "V"},
        {"Hesk-PV ", nullptr, {3316}, {3316}, "V", "V"},
        {"Hesk-VI ", "I", {3314}, {3314}, "mA", "mA"},
        {"Hesk-VI ", "X", {}, {}, "V", "mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.attribute ? c.attribute : ""));
        // Each case builds fresh local pages, since lists and units are settled when a page is
        // built. No device is needed for that.
        ConfigHeskInputInfoDlg in;
        ConfigHeskOutputDlg out;
        UseModel(QString::fromLatin1(c.model));
        if (c.attribute)
            g_Selection.version.SHesk.inputType = g_Selection.version.SHesk.outputType = QString::fromLatin1(c.attribute);
        Build(in);
        Build(out);
        QStringList inputList, outputList;
        for (int id : c.inputList)
            inputList << Text(id);
        for (int id : c.outputList)
            outputList << Text(id);
        EXPECT_EQ(List(in.m_InputType), inputList);
        EXPECT_EQ(List(out.m_OutputType), outputList);
        // Nothing is chosen at the start, even when the list has a single entry. The type stays
        // open until an upload or a choice sets it.
        EXPECT_EQ(in.m_InputType.m_pCombo->currentIndex(), -1);
        EXPECT_EQ(out.m_OutputType.m_pCombo->currentIndex(), -1);
        EXPECT_EQ(in.m_InputUpper.UnitText(), c.inputUnit);
        EXPECT_EQ(in.m_InputLower.UnitText(), c.inputUnit);
        EXPECT_EQ(out.m_OutHigh.UnitText(), c.outputUnit);
        EXPECT_EQ(out.m_OutLow.UnitText(), c.outputUnit);
    }
    Open("Hesk-VI ");
    EXPECT_EQ(Keys(info), (std::vector<QString>{"DevID", "DevFirmVer"}));
    EXPECT_EQ(Keys(input), (std::vector<QString>{"InputType", "InputUpper", "InputLower"}));
    EXPECT_EQ(Keys(output), (std::vector<QString>{"OutputType", "OutHigh", "OutLow"}));
    EXPECT_EQ(input.m_Group.m_NameEn, Text(3300));
    EXPECT_EQ(output.m_Group.m_NameCn, Text(3450));
    EXPECT_EQ(input.m_InputUpper.m_Caption, Text(3905));
    EXPECT_EQ(output.m_OutputType.m_Caption, Text(4077));
}

TEST_F(HeskPages, UploadTakesEachSideOfTheTypePairAndItsRegisters)
{
    Open("Hesk-VI ");
    // The high byte holds the input type and the low byte the output type, with 0 for current and
    // 1 for voltage.
    device->Memory().SetU16(HeskDevice::kTypes, 0x0100);  // input voltage, output current
    // Voltages are stored at 2500 per V: 32766 / 2500 is 13.1064. Values from the threshold up are
    // negative: 40536 - 65536 is -25000, which is -10 V. Currents are stored at 1000 per mA.
    device->Memory().SetU16(HeskDevice::kInputUpperVoltage, 32766);
    device->Memory().SetU16(HeskDevice::kInputLowerVoltage, 40536);
    device->Memory().SetU16(HeskDevice::kOutHighCurrent, 20000);
    device->Memory().SetU16(HeskDevice::kOutLowCurrent, 3999);
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(input.m_InputType.m_pCombo->currentText(), Text(3315));
    EXPECT_EQ(output.m_OutputType.m_pCombo->currentText(), Text(3314));
    EXPECT_EQ(Shown(input.m_InputUpper), "13.106");
    EXPECT_EQ(Shown(input.m_InputLower), "-10.000");
    EXPECT_EQ(input.m_InputUpper.UnitText(), "V");
    EXPECT_EQ(Shown(output.m_OutHigh), "20.000");
    EXPECT_EQ(Shown(output.m_OutLow), "3.999");
    EXPECT_EQ(output.m_OutHigh.UnitText(), "mA");

    // 32767 is past the device's sign threshold.
    device->Memory().SetU16(HeskDevice::kInputUpperVoltage, 32767);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(Shown(input.m_InputUpper), "-13.108");

    // A code of no type: "Unknown", the limits keep their values and labels, validation refuses.
    device->Memory().SetU16(HeskDevice::kTypes, 0x0103);
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(output.m_OutputType.m_pCombo->currentText(), "Unknown");
    EXPECT_EQ(Shown(output.m_OutHigh), "20.000");
    EXPECT_EQ(output.m_OutHigh.UnitText(), "mA");
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3187), QStringLiteral("Error")));
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(HeskPages, DownloadScalesIntoTheRegistersOfTheUnit)
{
    Open("Hesk-VI ");
    ASSERT_TRUE(input.ReadAll());
    ASSERT_TRUE(output.ReadAll());
    Choose(input.m_InputType, Text(3315));
    EXPECT_EQ(input.m_InputLower.UnitText(), "V");
    Type(input.m_InputUpper, QStringLiteral("10"));
    Type(input.m_InputLower, QStringLiteral("-10"));
    Choose(output.m_OutputType, Text(3314));
    Type(output.m_OutHigh, QStringLiteral("20"));
    Type(output.m_OutLow, QStringLiteral("3.9999"));
    // The uploads above are dropped from the log, so what follows belongs to the download.
    ResetLog();
    ASSERT_TRUE(input.ValidateAll());
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(input.WriteAll());
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(Word(HeskDevice::kTypes), 0x0100);
    EXPECT_EQ(Word(HeskDevice::kInputUpperVoltage), 25000);
    // -10 * 2500 is -25000, stored as 65536 - 25000 = 40536.
    EXPECT_EQ(Word(HeskDevice::kInputLowerVoltage), 40536);
    EXPECT_EQ(Word(HeskDevice::kOutHighCurrent), 20000);
    EXPECT_EQ(Word(HeskDevice::kOutLowCurrent), 3999);  // truncated
    // The whole set is compared, so a write to a current input register or a voltage output
    // register would fail here too.
    EXPECT_EQ(device->WrittenAddresses(),
              (std::set<unsigned>{HeskDevice::kTypes, HeskDevice::kInputUpperVoltage, HeskDevice::kInputLowerVoltage,
                                  HeskDevice::kOutHighCurrent, HeskDevice::kOutLowCurrent}));
    EXPECT_TRUE(device->WrittenAddresses(13).empty());  // no commit on this line
    EXPECT_EQ(boxes.Count(), 0u);

    // Current input: 20 mA to 296.
    Choose(input.m_InputType, Text(3314));
    Type(input.m_InputUpper, QStringLiteral("20"));
    Type(input.m_InputLower, QStringLiteral("4"));
    ASSERT_TRUE(input.ValidateAll());
    ASSERT_TRUE(input.WriteAll());
    EXPECT_EQ(Word(HeskDevice::kInputUpperCurrent), 20000);
    EXPECT_EQ(Word(HeskDevice::kInputLowerCurrent), 4000);
}

TEST_F(HeskPages, EveryShownLimitIsWrittenAsItsExactDecimal)
{
    Open("Hesk-VI ");
    // Counts the mismatches over tens of thousands of texts. The first five are reported one by
    // one, and the check of the total after the loops catches the rest.
    int wrong = 0;
    auto expectWord = [&](const CHeskLimitItem& item, const QString& text, long long expected) {
        // Starts at -1, which no expected word can equal, so a conversion that leaves it unset is
        // visible in the message.
        int word = -1;
        if ((!item.RawOf(text, &word) || word != expected) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << word << ", not " << expected;
    };
    // Current: every three-decimal text of 0 to 20 mA, and what an upload shows of every word.
    Choose(input.m_InputType, Text(3314));
    // Guards the loop below: with the voltage scale active, every text would be compared with the
    // wrong factor.
    ASSERT_TRUE(input.m_InputUpper.Current());
    // The text is built from a whole number of thousandths and the expected word is scaled from
    // that same number, so the check does not share the item's own conversion: 4001 thousandths
    // give "4.001" and the word 4001.
    ForEachShownDecimal(0, 20000, 3, 1, [&](const QString& text, std::int64_t units) {
        expectWord(input.m_InputUpper, text, ExactScaled(units, 3, 1000));
    });
    for (int raw = 0; raw <= 20000; ++raw)
        expectWord(input.m_InputUpper, CHeskLimitItem::CurrentText(raw), raw);
    // Voltage: the three decimals shown drop digits of x 2500, so the text is the oracle.
    Choose(input.m_InputType, Text(3315));
    ASSERT_FALSE(input.m_InputUpper.Current());
    ForEachShownDecimal(-10000, 10000, 3, 1, [&](const QString& text, std::int64_t units) {
        // Negative words are expected in two's complement, with the fraction cut off towards zero:
        // -5.001 V is -12502.5, so -12502, and 65536 - 12502 = 53034.
        const long long raw = ExactScaled(units, 3, 2500);
        expectWord(input.m_InputUpper, text, raw < 0 ? raw + 65536 : raw);
    });
    EXPECT_EQ(wrong, 0);

    // Typed texts through the pages to the device.
    struct Case
    {
        const char *upper, *lower;  // input page in volts, output page in mA
        std::uint16_t inUpper, inLower, outHigh, outLow;
    };
    // The inputs are typed with digits beyond the register's step: 9.9996 V is exactly 24999 and
    // 2.0004 V exactly 5001, where a product just below the whole number would lose one when cut
    // off. -0.0004 V is -1, stored as 65535.
    const Case cases[] = {
        {"9.9996", "-5.001", 24999, 65536 - 12502, 16342, 2002},
        {"10", "-10", 25000, 40536, 20000, 0},
        {"2.0004", "-0.0004", 5001, 65535, 19999, 1001},
    };
    Choose(output.m_OutputType, Text(3314));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upper);
        Type(input.m_InputUpper, QString::fromLatin1(c.upper));
        Type(input.m_InputLower, QString::fromLatin1(c.lower));
        // The output texts are made from the expected words, so 16342 is typed as 16.342. Each
        // pair also has to keep the upper limit far enough above the lower one to pass validation.
        Type(output.m_OutHigh, ShownDecimal(c.outHigh, 3));
        Type(output.m_OutLow, ShownDecimal(c.outLow, 3));
        ASSERT_TRUE(input.ValidateAll());
        ASSERT_TRUE(output.ValidateAll());
        ASSERT_TRUE(input.WriteAll());
        ASSERT_TRUE(output.WriteAll());
        EXPECT_EQ(Word(HeskDevice::kInputUpperVoltage), c.inUpper);
        EXPECT_EQ(Word(HeskDevice::kInputLowerVoltage), c.inLower);
        EXPECT_EQ(Word(HeskDevice::kOutHighCurrent), c.outHigh);
        EXPECT_EQ(Word(HeskDevice::kOutLowCurrent), c.outLow);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HeskPages, EachTypeWriteKeepsTheOtherByte)
{
    Open("Hesk-VI ");
    struct Case
    {
        std::uint16_t before;
        bool outputSide;
        int textId;
        std::uint16_t after;
    };
    // The type pair shares one word, so writing one side must carry the other through. From
    // 0x0201, current on the input side gives 0x0001. The last row shows that even a byte of no
    // known type, 3, is kept.
    const Case cases[] = {
        {0x0201, false, 3314, 0x0001},
        {0x0201, true, 3315, 0x0201},
        {0x0000, true, 3315, 0x0001},
        {0x0102, false, 3315, 0x0102},
        {0x0003, false, 3314, 0x0003},
    };
    for (const Case& c : cases) {
        device->Memory().SetU16(HeskDevice::kTypes, c.before);
        // The two items have different types, so both are cast to their base for the conditional
        // to give one reference.
        CConfigObjProcess& item = c.outputSide ? static_cast<CConfigObjProcess&>(output.m_OutputType)
                                               : static_cast<CConfigObjProcess&>(input.m_InputType);
        Choose(item, Text(c.textId));
        // The item is written on its own, without a page download, so its value is fetched from
        // the control first.
        item.FetchValue();
        ASSERT_TRUE(item.WriteToDevice(nullptr));
        EXPECT_EQ(Word(HeskDevice::kTypes), c.after) << std::hex << c.before;
    }
}

TEST_F(HeskPages, LimitAndSpanChecksComeBeforeAnyWrite)
{
    Open("Hesk-VI ");
    struct Case
    {
        bool outputPage;
        const char* unit;
        const char* upper;
        const char* lower;
        QString message;  // empty: passes
    };
    const QString mA = QStringLiteral("0~20mA"), volts = QStringLiteral("-10~10V");
    // The range of each limit is judged first, then the order and the span. Equal limits fall
    // under the span check: -10 and -10 give the message about 2.000V, while 3 under 4 has a
    // message of its own on each page. An empty or non-numeric text is refused before any of
    // these.
    const Case cases[] = {
        {false, "mA", "20", "0", {}},
        {false, "mA", "20.01", "4", Text(3251) + mA},
        {false, "mA", "20", "-0.01", Text(3252) + mA},
        {false, "V", "10", "-10", {}},
        {false, "V", "10.5", "0", Text(3251) + volts},
        {false, "V", "5", "-10.01", Text(3252) + volts},
        {true, "mA", "21", "4", Text(3551) + mA},
        {true, "mA", "20", "-1", Text(3552) + mA},
        {true, "V", "-10", "-10", Text(3231) + "2.000V"},
        {true, "V", "10.001", "0", Text(3551) + volts},
        {true, "V", "-9", "-10", Text(3231) + "2.000V"},
        // Integer parts: 5 - 4 is 1, 6 - 4 is 2.
        {false, "mA", "5.9", "4.0", Text(3254) + "2.000mA"},
        {false, "mA", "6.0", "4.5", {}},
        {false, "mA", "3", "4", Text(3553)},
        {true, "mA", "3", "4", Text(3416)},
        {true, "mA", "", "4", Text(3182)},
        {true, "mA", "abc", "4", Text(3182)},
    };
    for (const Case& c : cases) {
        CMyDlgVP& page = c.outputPage ? static_cast<CMyDlgVP&>(output) : static_cast<CMyDlgVP&>(input);
        CConfigObjProcess& upper = c.outputPage ? static_cast<CConfigObjProcess&>(output.m_OutHigh) : input.m_InputUpper;
        CConfigObjProcess& lower = c.outputPage ? static_cast<CConfigObjProcess&>(output.m_OutLow) : input.m_InputLower;
        CConfigObjProcess& type = c.outputPage ? static_cast<CConfigObjProcess&>(output.m_OutputType) : input.m_InputType;
        // The type goes first, because choosing it sets the unit in which the limits are then
        // judged.
        Choose(type, Text(QLatin1String(c.unit) == QLatin1String("mA") ? 3314 : 3315));
        Type(upper, QString::fromLatin1(c.upper));
        Type(lower, QString::fromLatin1(c.lower));
        boxes.Clear();
        const bool valid = page.ValidateAll();
        SCOPED_TRACE(std::string(c.upper) + " / " + c.lower + " " + c.unit);
        EXPECT_EQ(valid, c.message.isEmpty());
        if (!c.message.isEmpty()) {
            // Validation stops at the first thing it refuses, so there must be exactly one box.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.message);
        }
    }
    // The loop only validates and never downloads, so any write found here would have come from
    // the checks themselves.
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(HeskPages, ACurrentOnlyInputNeedsAChoiceBeforeADownload)
{
    // With "I" the list has one entry, but it is not chosen in advance. The limits are valid, so
    // the missing choice is the reason for the refusal.
    Open("Hesk-VI ", "I");
    Type(input.m_InputUpper, QStringLiteral("20"));
    Type(input.m_InputLower, QStringLiteral("4"));
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3187), QStringLiteral("Error")));
    // A one-parameter download skips the page check: still nothing is written.
    EXPECT_FALSE(input.m_InputType.WriteToDevice(nullptr));
    // The request count covers reads as well: the item gives up before it reads the type word.
    EXPECT_EQ(device->RequestCount(), 0);
    // The limits of a current-only input go to the current registers.
    input.SelectAll(false);
    input.m_InputUpper.m_pSelectBox->setChecked(true);
    input.m_InputLower.m_pSelectBox->setChecked(true);
    ASSERT_TRUE(input.ValidateAll());
    ASSERT_TRUE(input.WriteAll());
    EXPECT_EQ(device->WrittenAddresses(),
              (std::set<unsigned>{HeskDevice::kInputUpperCurrent, HeskDevice::kInputLowerCurrent}));
}

TEST_F(HeskPages, ATypeFromAFileRelabelsTheLimits)
{
    Open("Hesk-VI ");
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(output.m_OutHigh.UnitText(), "mA");
    // The values are put into the items directly, bypassing the controls, and ShowAllValues brings
    // them to the screen. The labels must follow the type at that point, or 8 and -2 would be
    // taken as mA: -2 would be refused and 8 sent to the current register.
    output.m_OutputType.m_Value = Text(3315);
    output.m_OutHigh.m_Value = QStringLiteral("8");
    output.m_OutLow.m_Value = QStringLiteral("-2");
    output.ShowAllValues();
    EXPECT_EQ(output.m_OutHigh.UnitText(), "V");
    EXPECT_EQ(output.m_OutLow.UnitText(), "V");
    ASSERT_TRUE(output.ValidateAll());
    ASSERT_TRUE(output.WriteAll());
    EXPECT_EQ(Word(HeskDevice::kTypes), 0x0001);
    // 8 * 2500 is 20000, and -2 * 2500 is -5000, stored as 65536 - 5000.
    EXPECT_EQ(Word(HeskDevice::kOutHighVoltage), 20000);
    EXPECT_EQ(Word(HeskDevice::kOutLowVoltage), 65536 - 5000);
}

TEST_F(HeskPages, DeviceNumberSpansTheSigned32BitRange)
{
    Open("Hesk-VI ");
    // The number spans two registers, high * 65536 + low: 2 * 65536 + 5 = 131077. The firmware
    // version is shown as hundredths, so 123 reads 1.23.
    device->Memory().SetU16(HeskDevice::kDevIdLow, 5);
    device->Memory().SetU16(HeskDevice::kDevIdHigh, 2);
    device->Memory().SetU16(HeskDevice::kFirmwareVersion, 123);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), "131077");
    EXPECT_EQ(Shown(info.m_DevFirmVer), "1.23");
    device->Memory().SetU16(HeskDevice::kFirmwareVersion, 5);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevFirmVer), "0.05");

    struct Case
    {
        const char* text;
        int low, high;
    };
    // 10000000 is 152 * 65536 + 38528. The second case is the largest signed 32-bit number. -2 is
    // split as two's complement, which gives 65535 in the high word and 65534 in the low one.
    for (const Case& c : {Case{"10000000", 38528, 152}, Case{"2147483647", 65535, 32767},
                          Case{"-2", 65534, 65535}}) {
        Type(info.m_DevID, QString::fromLatin1(c.text));
        ASSERT_TRUE(info.ValidateAll()) << c.text;
        ASSERT_TRUE(info.WriteAll()) << c.text;
        EXPECT_EQ(Word(HeskDevice::kDevIdLow), c.low) << c.text;
        EXPECT_EQ(Word(HeskDevice::kDevIdHigh), c.high) << c.text;
    }
    EXPECT_FALSE(device->WrittenAddresses().count(HeskDevice::kFirmwareVersion));

    // A negative number read back writes the same words.
    device->Memory().SetU16(HeskDevice::kDevIdHigh, 0x8000);
    device->Memory().SetU16(HeskDevice::kDevIdLow, 7);
    ASSERT_TRUE(info.ReadAll());
    EXPECT_EQ(Shown(info.m_DevID), "-2147483641");
    ASSERT_TRUE(info.ValidateAll());
    ASSERT_TRUE(info.WriteAll());
    EXPECT_EQ(Word(HeskDevice::kDevIdHigh), 0x8000);
    EXPECT_EQ(Word(HeskDevice::kDevIdLow), 7);

    // Beyond the range or without a number: refused, never saturated or taken as 0.
    ResetLog();
    // 2147483648 is one past the largest number allowed. "12abc" begins with digits but is refused
    // as no number, with the same text as "abc"; the numbers that are too large get their own
    // message.
    for (const char* text : {"2147483648", "99999999999", "abc", "12abc"}) {
        Type(info.m_DevID, QString::fromLatin1(text));
        boxes.Clear();
        EXPECT_FALSE(info.ValidateAll()) << text;
        // The item refuses by itself too, so a download of this one parameter cannot slip past the
        // page check.
        EXPECT_FALSE(info.m_DevID.WriteToDevice(nullptr)) << text;
        EXPECT_EQ(boxes.Last().text, QLatin1String(text).endsWith(QLatin1String("abc")) ? Text(3182) : QStringLiteral("Wrong DeviceID!"));
        EXPECT_EQ(boxes.Last().caption, "Error");
    }
    EXPECT_TRUE(device->Writes().empty());
}

TEST_F(HeskPages, ATypeWriteWhoseReadFailsSendsNothing)
{
    Open("Hesk-VI ");
    // The silent device makes the read run into its waits, so they are shortened to a hundredth.
    // The scale is global and is set back to 1 below.
    SetSleepScale(0.01);
    Choose(output.m_OutputType, Text(3315));
    output.m_OutputType.FetchValue();
    // The type write first reads the word to keep the other side's byte. If that read fails, the
    // byte is unknown, so nothing may be written. Silencing the device before the write makes
    // exactly that read fail.
    device->InjectFault(devsim::Fault::Silence, -1);
    EXPECT_FALSE(output.m_OutputType.WriteToDevice(nullptr));
    device->ClearFaults();
    SetSleepScale(1);
    EXPECT_TRUE(device->Writes().empty());
    EXPECT_GE(boxes.Count(), 1u);
}

// A limit goes to the register of the unit its label shows: a download whose type is in another
// unit is refused before its first byte, and a download relabels nothing.
TEST_F(HeskPages, LimitsShownInAnotherUnitThanTheTypeWrittenAreRefused)
{
    Open("Hesk-VI ");
    device->Memory().SetU16(HeskDevice::kTypes, 0x0000);
    ASSERT_TRUE(input.ReadAll());
    // The device now holds a voltage input, 2 to 10 V; the type is unticked at the upload.
    device->Memory().SetU16(HeskDevice::kTypes, 0x0100);
    device->Memory().SetU16(HeskDevice::kInputUpperVoltage, 25000);
    device->Memory().SetU16(HeskDevice::kInputLowerVoltage, 5000);
    input.m_InputType.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(input.ReadAll());
    ASSERT_EQ(input.m_InputType.m_pCombo->currentText(), Text(3314));
    ASSERT_EQ(Shown(input.m_InputLower), "2.000");
    ASSERT_EQ(input.m_InputLower.UnitText(), "V");

    struct Case
    {
        bool typeTicked;
        const char* shown;
        const char* written;
    };
    // Ticked, the type's unit (mA) decides; unticked, the unit last read from the device (V),
    // after the technician chose the current type and unticked it again.
    for (const Case& c : {Case{true, "V", "mA"}, Case{false, "mA", "V"}}) {
        SCOPED_TRACE(c.typeTicked);
        // Choosing the type relabels the limits to mA, while the device still holds voltage. The
        // box is then unticked again, so the type will not be written and the device's V decides
        // where the limits would go.
        if (!c.typeTicked)
            Choose(input.m_InputType, Text(3314));
        input.m_InputType.m_pSelectBox->setChecked(c.typeTicked);
        ResetLog();
        boxes.Clear();
        EXPECT_FALSE(input.ValidateAll());
        // The message gives the unit shown first and then the unit the download would use.
        EXPECT_EQ(LastBox(), std::make_pair(Text(9520).arg(c.shown, c.written), QStringLiteral("Error")));
        EXPECT_TRUE(device->Writes().empty());
        // The refusal leaves the label alone, so the user still sees the unit the values were
        // entered or read in.
        EXPECT_EQ(input.m_InputUpper.UnitText(), c.shown);
    }

    // The upload with the type unticked labels the limits V again; the type (current) written
    // alone leaves their labels, as the values they show are the voltage registers' still.
    input.m_InputType.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(input.ReadAll());
    input.m_InputType.m_pSelectBox->setChecked(true);
    ASSERT_EQ(input.m_InputUpper.UnitText(), "V");
    // With both limits unticked there is nothing in a conflicting unit, so the type alone passes
    // validation.
    input.m_InputUpper.m_pSelectBox->setChecked(false);
    input.m_InputLower.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(input.WriteAll());
    EXPECT_EQ(Word(HeskDevice::kTypes), 0x0000);
    EXPECT_EQ(input.m_InputUpper.UnitText(), "V");
    // The value is still the 25000 read from the voltage register, shown at 2500 per V.
    EXPECT_EQ(Shown(input.m_InputUpper), "10.000");
    // With them ticked the next download is refused, the type ticked or not (the device now
    // holds the current type).
    input.m_InputUpper.m_pSelectBox->setChecked(true);
    for (bool typeTicked : {true, false}) {
        input.m_InputType.m_pSelectBox->setChecked(typeTicked);
        boxes.Clear();
        EXPECT_FALSE(input.ValidateAll());
        EXPECT_EQ(LastBox(), std::make_pair(Text(9520).arg("V", "mA"), QStringLiteral("Error")));
    }

    // Type and limits in one unit pass; the limits go to the current registers.
    Choose(input.m_InputType, Text(3314));
    input.m_InputType.m_pSelectBox->setChecked(true);
    input.m_InputLower.m_pSelectBox->setChecked(true);
    Type(input.m_InputUpper, QStringLiteral("20"));
    Type(input.m_InputLower, QStringLiteral("4"));
    ASSERT_TRUE(input.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(input.WriteAll());
    EXPECT_EQ(Word(HeskDevice::kInputUpperCurrent), 20000);
    EXPECT_EQ(Word(HeskDevice::kInputLowerCurrent), 4000);
}
