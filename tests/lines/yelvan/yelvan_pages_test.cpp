// The three Yelvan pages against a simulated relay: the sample's four models, both releases.
#include "lines/yelvan/YelvanPagesFixture.h"
#include "support/ShownDecimals.h"

#include <QLabel>
#include <QLineEdit>

using devsim::YelvanDevice;
using Addresses = std::vector<unsigned>;

namespace {

// Gives these tests a suite name of their own over the shared fixture. GoogleTest builds a fresh
// fixture for each test, so the pages of one test are not those of the next.
class YelvanPages : public YelvanPagesTest
{
};

// A current line's device: 4-20 mA input, range 4 to 20 mA, alarms 16 and 8 mA, dead bands 1 mA.
void PresetCurrentDevice(YelvanDevice& device)
{
    // The registers come in pairs, upper or high first: 286 and 284 hold the range, 282 and 280
    // the alarms, 400 and 398 the dead bands. All are in µA, so 20000 is 20 mA. The 0 in 272 is
    // the sensor code that selects the µA forms on upload.
    device.SetU16(272, 0);
    device.SetU16(286, 20000);
    device.SetU16(284, 4000);
    device.SetU16(282, 16000);
    device.SetU16(280, 8000);
    device.SetU16(400, 1000);
    device.SetU16(398, 1000);
}

}  // namespace

TEST_F(YelvanPages, PagesOfTheFourModels)
{
    // One model with its release and the keys each page must list, in order. The key lists are
    // compared whole, so a row that is added, dropped or moved on a page fails here.
    struct Case
    {
        const char* model;
        const char* release;
        std::vector<QString> info, input, output;
        bool devIdReadOnly;
    };
    const std::vector<QString> basic{"DevType", "DevID", "DevFirmVer"};
    const std::vector<QString> withModbus{"DevType", "DevID", "DevFirmVer", "485Baud", "485Parity",
                                          "485Databit", "485StopBit", "SlaveID"};
    const std::vector<QString> inputKeys{"Graduation", "TemOffset", "TemUpper", "TemLower", "AlarmHigh",
                                     "AlarmLow", "DeadHigh", "DeadLow"};
    const std::vector<QString> outputKeys{"RCFilter", "OutHigh", "OutLow", "OutMax", "OutMin", "OutBreak", "OutShort",
                                      "Relay1AlarmState", "Relay2AlarmState", "Relay1WorkState",
                                      "Relay2WorkState", "RelayTime", "DownloadConfirm"};
    // The fixed-range model offers no sensor choice, so its list is the input keys without the
    // first, "Graduation".
    const std::vector<QString> fixedInput(inputKeys.begin() + 1, inputKeys.end());
    // Skips the seven current-output keys, RCFilter to OutShort, and keeps the relay rows, the
    // delay and the confirmation that follow them.
    const std::vector<QString> relaysOnly(outputKeys.begin() + 7, outputKeys.end());
    const Case cases[] = {
        {"Yelvan-R ", "Factory", basic, inputKeys, outputKeys, false},
        {"Yelvan-T ", "User", basic, inputKeys, relaysOnly, true},  // no current output
        {"Yelvan-A ", "User", withModbus, inputKeys, outputKeys, true},
        {"Yelvan-C ", "Factory", basic, fixedInput, outputKeys, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // The pages lay out their rows when they are built, so those of the previous model are
        // torn down before the model and release change, and built again afterwards.
        info.DestroyPage();
        input.DestroyPage();
        output.DestroyPage();
        g_FrameInfo.Release = QString::fromLatin1(c.release);
        UseModel(QString::fromLatin1(c.model));
        BuildAll();
        EXPECT_EQ(Keys(info), c.info);
        EXPECT_EQ(Keys(input), c.input);
        EXPECT_EQ(Keys(output), c.output);
        EXPECT_EQ(info.m_DevID.m_pEdit->isReadOnly(), c.devIdReadOnly);
        // A milliamp input needs decimals in its range fields, while the other inputs take whole
        // numbers only; the filter is expected to follow the model's input type.
        const bool milliamp = g_Selection.version.SYelvan.inputType == QLatin1String("mA");
        EXPECT_EQ(input.m_TemUpper.m_FilterKind, milliamp ? kFilterSignedDecimal : kFilterSignedInteger);
    }
    // Only the even entries of the sensor group are listed.
    const GraduationGroup* rtd = nullptr;
    UseModel(QStringLiteral("Yelvan-R "));
    rtd = YelvanInputDlg::SensorGroup();
    ASSERT_NE(rtd, nullptr);
    // Changing the model does not touch a page already built. The last case was Yelvan-C, whose
    // page has no sensor list, so the list stays empty until the rebuild below.
    EXPECT_EQ(static_cast<std::size_t>(List(input.m_Graduation).size()), 0u);  // built for Yelvan-C
    info.DestroyPage();
    input.DestroyPage();
    output.DestroyPage();
    BuildAll();
    ASSERT_EQ(static_cast<std::size_t>(List(input.m_Graduation).size()), rtd->entries.size() / 2);
    // Row 1 of the list is entry 2 of the group, since entry 1 is odd and left out; the list is
    // therefore half as long as the group.
    EXPECT_EQ(List(input.m_Graduation).at(1), YelvanInputDlg::ListText(rtd->entries[2]));
    // The fixed-range line: the first sensor, its units, the range disabled and not read.
    info.DestroyPage();
    input.DestroyPage();
    output.DestroyPage();
    UseModel(QStringLiteral("Yelvan-C "));
    BuildAll();
    // Without a sensor row to choose from, building the pages must itself pick the first entry,
    // because the units and the checks are taken from the chosen sensor.
    EXPECT_EQ(g_Selection.version.selectedSensor[0].strDisplay, Entry(0).strDisplay);
    EXPECT_FALSE(input.m_TemUpper.m_pEdit->isEnabled());
    EXPECT_EQ(input.m_AlarmHigh.UnitText(), Entry(0).unit);
}

TEST_F(YelvanPages, UploadAndDownloadOfAnRtdRelay)
{
    auto& device = StartYelvan("Yelvan-R ");
    BuildAll();
    ASSERT_TRUE(Upload()) << LastBox().first.toStdString();
    EXPECT_EQ(Shown(info.m_DevType), Text(3159));
    EXPECT_EQ(Shown(info.m_DevID), "1234567");
    EXPECT_EQ(Shown(info.m_DevFirmVer), "1.05");
    EXPECT_EQ(ComboText(input.m_Graduation), Entry(0).strDisplay);
    EXPECT_EQ(input.m_TemUpper.UnitText(), Entry(0).unit);
    // The values the simulated relay starts with, in the form each row shows them. The number of
    // decimals is part of the check: "21.0" and "21" are different texts.
    const std::pair<CConfigObjProcess*, const char*> shown[] = {
        {&input.m_TemOffset, "0.0"}, {&input.m_TemUpper, "100"},  {&input.m_TemLower, "0"},
        {&input.m_AlarmHigh, "80"},  {&input.m_AlarmLow, "20"},   {&input.m_DeadHigh, "2"},
        {&input.m_DeadLow, "2"},     {&output.m_Damp, "10"},      {&output.m_OutHigh, "20"},
        {&output.m_OutLow, "4"},     {&output.m_OutMax, "21.0"},  {&output.m_OutMin, "3.5"},
        {&output.m_OutBreak, "3.6"}, {&output.m_OutShort, "21.0"}, {&output.m_Relay1Time, "5"},
    };
    for (const auto& [item, text] : shown)
        EXPECT_EQ(Shown(*item), text) << item->m_Key.toStdString();
    EXPECT_EQ(ComboText(output.m_Relay1AlarmState), "HiAlarmNoFRZ");
    EXPECT_EQ(ComboText(output.m_Relay2AlarmState), "LoAlarmNoFRZ");
    EXPECT_EQ(ComboText(output.m_Relay2WorkState), "Normally Open");

    // The edits are picked to reach different register forms: a negative offset, a range end, an
    // alarm, a delay at its upper limit and a relay mode from the list.
    Choose(input.m_Graduation, YelvanInputDlg::ListText(Entry(2)));
    Type(input.m_TemOffset, "-1");
    Type(input.m_TemUpper, "500");
    Type(input.m_AlarmHigh, "100");
    Type(output.m_Relay1Time, "300");
    Choose(output.m_Relay1AlarmState, "AllAlarmWithFRZ");
    // Clears the accesses logged by the upload, so that the address list below holds the
    // download's writes alone.
    ResetLog();
    ASSERT_TRUE(Download()) << LastBox().first.toStdString();
    EXPECT_TRUE(WrittenAre({330, 274, 276, 272, 332, 286, 284, 282, 280, 400, 398, 334, 302, 294, 396, 394, 326, 342,
                         404, 414, 402, 410, 408, 406, 416, 418}));
    // The range is stored from -300, so 500 becomes 800; the alarm in tenths from -300, so 100
    // becomes (100 + 300) * 10 = 4000. The offset is sign and magnitude in 1/256: -1 is 256 with
    // the top bit set, 0x8100. A dead band of 2 is 2 * 256 = 512, 20 mA is 20000, and a delay of
    // 300 s is 3000 tenths.
    const std::pair<unsigned, std::uint16_t> stored[] = {
        {330, 1},     {272, static_cast<std::uint16_t>(Entry(2).inputTypeCode)}, {332, 0x8100}, {286, 800},
        {282, 4000},  {400, 512}, {302, 20000}, {294, 4000}, {404, 11}, {414, 0}, {416, 3000}, {418, 0},
    };
    for (const auto& [address, value] : stored)
        EXPECT_EQ(device.Memory().StoredU16(address), value) << address;
    EXPECT_EQ(device.Refused(), 0);
    EXPECT_EQ(boxes.Count(), 0u);

    // Read back as written; a delay of 2.5 s held by the device shows the nearest whole
    // seconds, and goes back as held.
    device.SetU16(416, 25);
    ASSERT_TRUE(Upload());
    EXPECT_EQ(Shown(input.m_TemUpper), "500");
    EXPECT_EQ(Shown(input.m_AlarmHigh), "100");
    EXPECT_EQ(Shown(input.m_TemOffset), "-1.0");
    EXPECT_EQ(Shown(output.m_Relay1Time), "3");
    EXPECT_EQ(ComboText(output.m_Relay1AlarmState), "AllAlarmWithFRZ");
}

TEST_F(YelvanPages, CurrentLineWithModbusInTheUserRelease)
{
    auto& device = StartYelvan("Yelvan-A ", "User");
    PresetCurrentDevice(device);
    // 336 and 338 carry the serial settings in separate bytes, set here to values other than those
    // chosen below, so that the download has something to change.
    device.SetU16(336, 0x0501);
    device.SetU16(338, 0x0100);
    BuildAll();
    ASSERT_TRUE(Upload()) << LastBox().first.toStdString();
    EXPECT_EQ(ComboText(info.m_Baud), "9600");
    EXPECT_EQ(ComboText(info.m_Parity), "Odd");
    EXPECT_EQ(ComboText(info.m_Databit), "7");
    EXPECT_EQ(ComboText(info.m_StopBit), "1");
    // A current line holds every value in µA, both ways.
    EXPECT_EQ(Shown(input.m_TemUpper), "20.0");
    EXPECT_EQ(Shown(input.m_TemLower), "4.0");
    EXPECT_EQ(Shown(input.m_AlarmHigh), "16.0");
    EXPECT_EQ(Shown(input.m_DeadLow), "1.0");

    Choose(info.m_Parity, "None");
    Choose(info.m_Databit, "8");
    Type(input.m_TemOffset, "0.3");
    Type(input.m_AlarmHigh, "15.5");
    ResetLog();
    ASSERT_TRUE(Download()) << LastBox().first.toStdString();
    // The two edits move the low byte of 336 from 1 to 2 and the high byte of 338 from 1 to 0. The
    // other bytes belong to settings left alone and must come through the write unchanged.
    EXPECT_EQ(device.Memory().StoredU16(336), 0x0502);
    EXPECT_EQ(device.Memory().StoredU16(338), 0x0000);
    EXPECT_EQ(device.Memory().StoredU16(330), 4);
    // The info page has not been read again at this point: writing the device type also sets the
    // text shown, here for code 4.
    EXPECT_EQ(Shown(info.m_DevType), Text(3167));
    EXPECT_EQ(device.Memory().StoredU16(286), 20000);
    EXPECT_EQ(device.Memory().StoredU16(282), 15500);
    // The offset is in µA as well on this line, 0.3 * 1000 = 300, and not in 1/256 as on the RTD
    // line.
    EXPECT_EQ(device.Memory().StoredU16(332), 300);
    EXPECT_EQ(device.Refused(), 0);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(Shown(input.m_TemUpper), "20.0");
    EXPECT_EQ(Shown(input.m_TemOffset), "0.3");
}

TEST_F(YelvanPages, EveryShownValueIsWrittenFromItsExactDecimal)
{
    int wrong = 0;
    // Compares what the row would write for a text with an exact integer calculation. The raw
    // value starts at -1, so a conversion that gives nothing is reported as such. Every mismatch
    // is counted, but only the first five are printed, which keeps a broad failure readable.
    auto expectRaw = [&](const YelvanInputDlg::CValueItem& item, const QString& text, std::int64_t expected) {
        int raw = -1;
        if ((!item.ToRaw(text, &raw) || raw != expected) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << raw << ", not " << expected;
    };
    // A current line: µA, rounded; texts with four decimals meet every half.
    auto& device = StartYelvan("Yelvan-A ", "User");
    PresetCurrentDevice(device);
    BuildAll();
    ASSERT_TRUE(Upload()) << LastBox().first.toStdString();
    // The units are ten-thousandths of a mA, up to 21.3 mA. The text 12.5006, for example, is
    // 12500.6 µA and must be written as 12501.
    ForEachShownDecimal(0, 213000, 4, 7, [&](const QString& text, std::int64_t units) {
        expectRaw(input.m_AlarmHigh, text, ExactScaled(units, 4, 1000, 0, 1, true));
        expectRaw(input.m_TemUpper, text, ExactScaled(units, 4, 1000, 0, 1, true));
    });
    ForEachShownDecimal(-50000, 50000, 4, 3, [&](const QString& text, std::int64_t units) {
        // A negative offset puts its size under the top bit: -0.3 mA rounds to -300 and is
        // expected as 32768 + 300 = 33068. A small negative that rounds to 0 is expected as plain
        // 0, not as 32768.
        const std::int64_t r = ExactScaled(units, 4, 1000, 0, 1, true);
        expectRaw(input.m_TemOffset, text, r < 0 ? 32768 - r : r);  // sign and magnitude
    });
    EXPECT_EQ(wrong, 0);
}

TEST_F(YelvanPages, EveryShownTemperatureIsWrittenFromItsWholeDegrees)
{
    // Whole degrees shown: the range from -300, the alarms in tenths from -300, the dead bands
    // in 1/256 of the text.
    StartYelvan("Yelvan-R ");
    BuildAll();
    ASSERT_TRUE(Upload()) << LastBox().first.toStdString();
    int wrong = 0;
    auto expectRaw = [&](const YelvanInputDlg::CValueItem& item, const QString& text, std::int64_t expected) {
        int raw = -1;
        if ((!item.ToRaw(text, &raw) || raw != expected) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << raw << ", not " << expected;
    };
    // Runs from -200.0 to 850.0 in tenths of a degree, so texts on both sides of zero are
    // converted.
    ForEachShownDecimal(-2000, 8500, 1, 1, [&](const QString& text, std::int64_t units) {
        // Integer division cuts toward zero, so -1.5 counts as -1, not -2: the range then expects
        // 299 and the alarm 2990.
        const std::int64_t whole = units / 10;  // the typed decimal cut to its whole degrees
        expectRaw(input.m_TemUpper, text, whole + 300);
        expectRaw(input.m_AlarmHigh, text, (whole + 300) * 10);
        // The dead band keeps the typed decimal, 12.5 * 256 = 3200. At 256.0 the product would be
        // 65536, one more than the register can hold.
        if (units >= 0 && units < 2560)  // up to the 16 bits of the register
            expectRaw(input.m_DeadHigh, text, ExactScaled(units, 1, 256));
    });
    EXPECT_EQ(wrong, 0);
}

TEST_F(YelvanPages, ChecksBeforeAnyWrite)
{
    auto& device = StartYelvan("Yelvan-R ");
    BuildAll();
    // Every row must hold a valid value first, so that each case below has exactly one wrong entry
    // and its message can only come from that entry.
    ASSERT_TRUE(Upload());
    struct Case
    {
        CConfigObjProcess* item;
        const char* text;
        QString message;
        const char* caption;
    };
    const QString unit = Entry(0).unit;
    // Several cases sit right on a limit to fix which side it falls on: a low alarm of 80 equals
    // the high alarm, an output low of 20 equals the output high, and an output minimum of 21.0
    // equals the maximum. Each of these is refused, so equal values do not pass.
    const Case cases[] = {
        {&info.m_DevID, "10000000", "Wrong DeviceID!", "Error"},
        {&info.m_DevID, "-1", "Wrong DeviceID!", "Error"},
        {&info.m_DevID, "x", Text(3182), "Error"},
        {&input.m_TemOffset, "128", Text(3302) + Text(9121), "Error"},
        {&input.m_TemOffset, "53", Text(3403) + "-52 ~ +52" + unit, "Error"},
        {&input.m_TemLower, "101", Text(3553), "Error"},
        {&input.m_TemUpper, "900", Text(3400) + Entry(0).strDisplay, "Error"},
        {&input.m_AlarmHigh, "109", Text(3424) + "-6~108", "Error"},
        {&input.m_AlarmLow, "80", Text(3428), "Error"},
        {&input.m_DeadLow, "201", Text(3581) + " 0~200", "Error"},
        {&output.m_Damp, "0", Text(3587) + QString::fromUtf8(" 1～100"), "error"},
        {&output.m_OutMax, "21.35", Text(3433) + "3.0~21.3mA", "Error"},
        {&output.m_OutMin, "2.99", Text(3434) + QString::fromUtf8("3.0～21.3mA"), "Error"},
        {&output.m_OutLow, "20", Text(9360), "Error"},  // as a file brings it: the edit is disabled
        {&output.m_OutMin, "21.0", Text(9361), "Error"},
        {&output.m_OutMin, "20.995", Text(9361), "Error"},  // the 0.01 mA margin
        {&output.m_Relay1Time, "301", Text(3575) + QString::fromUtf8("0～300s"), "Error"},
    };
    // The log is cleared once, before the whole run, and looked at only after the last refusal; a
    // single write from any of the cases would still be there.
    ResetLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_Key.toStdString() + " " + c.text);
        const QString before = Shown(*c.item);
        Type(*c.item, QString::fromUtf8(c.text));
        EXPECT_FALSE(Download());
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{c.message, c.caption}));
        // Puts the valid text back, otherwise the next case could be refused because of this one.
        Type(*c.item, before);
    }
    // A typed relay text outside the list, and an unknown sensor, are refused too.
    output.m_Relay2WorkState.m_pCombo->setEditText(QStringLiteral("12"));
    EXPECT_FALSE(Download());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
    // Mended before the sensor is made unknown, since both refusals carry the same message and
    // could not be told apart.
    Choose(output.m_Relay2WorkState, "Normally Close");
    // 99 is a code the sensor list lacks. Reading it succeeds and shows the unknown text; it is
    // the download that refuses it.
    device.SetU16(272, 99);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(ComboText(input.m_Graduation), kUnknownValue);
    EXPECT_FALSE(Download());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
    EXPECT_TRUE(device.WrittenAddresses().empty());

    // Bounds that pass: an entry of 3.04 is written as 3.0 mA; offset 52; slave ID of the
    // current line tested on its own page.
    Choose(input.m_Graduation, YelvanInputDlg::ListText(Entry(0)));
    Type(output.m_OutMin, "3.04");
    Type(input.m_TemOffset, "52");
    ASSERT_TRUE(Download()) << LastBox().first.toStdString();
    // The entry is cut to one decimal before scaling, so 3.04 mA is stored as 3000 and not as
    // 3040.
    EXPECT_EQ(device.Memory().StoredU16(394), 3000);
}

TEST_F(YelvanPages, FixedRangeCurrentLine)
{
    auto& device = StartYelvan("Yelvan-C ");
    PresetCurrentDevice(device);
    BuildAll();
    ASSERT_TRUE(Upload()) << LastBox().first.toStdString();
    // Shown as "20", without the decimal that a range read from a current line has ("20.0").
    EXPECT_EQ(Shown(input.m_TemUpper), "20");  // the model's, not read
    EXPECT_EQ(Shown(input.m_TemLower), "4");
    for (const YelvanDevice::Access& a : device.Log())
        EXPECT_TRUE(a.address != 286 && a.address != 284) << a.address;
    // The checks take 0.0 and 21.3 as the range.
    Type(input.m_AlarmLow, "4");
    // A dead band of 18 is below 21.3 by itself, but added to the low alarm of 4 it reaches 22 and
    // passes the top of the range.
    Type(input.m_DeadLow, "18");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3427) + "21.3");
    // Back to a valid low dead band, so the next refusal comes from the high one, at 21.4 just
    // over the limit.
    Type(input.m_DeadLow, "1");
    Type(input.m_DeadHigh, "21.4");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3580) + "0.0~21.3" + Entry(0).unit);
}

TEST_F(YelvanPages, WithoutRelaysTheLastItemSetsTheAlarmModes)
{
    auto& device = StartYelvan("Yelvan-R ");
    // The flags are changed after the model is started and before the page is built, because the
    // build decides from them which rows exist.
    g_Selection.version.SYelvan.IsHaveOut = false;
    g_Selection.version.SYelvan.IsHaveRelay = false;
    Build(output);
    EXPECT_EQ(Keys(output), (std::vector<QString>{"DownloadConfirm"}));
    ASSERT_TRUE(output.ValidateAll() && output.WriteAll());
    // With the relay rows gone, the confirmation item writes the alarm modes in their place: 1 to
    // 402 and 2 to 404.
    EXPECT_TRUE(WrittenAre({402, 404}));
    EXPECT_EQ(device.Memory().StoredU16(402), 1);
    EXPECT_EQ(device.Memory().StoredU16(404), 2);
}

TEST_F(YelvanPages, DeviceTypeFollowsTheModel)
{
    auto& device = StartYelvan("Yelvan-R ");
    struct Case
    {
        const char* inputType;
        std::uint16_t written;  // 0: left alone
        int caption;
    };
    // A 0 in the caption column means the shown text stays as it was. "Other" needs both columns:
    // it writes type 1 and yet leaves the text alone.
    const Case cases[] = {{"TC", 2, 3160}, {"UniV", 3, 3161}, {"R", 0, 0}, {"mV", 0, 0}, {"Other", 1, 0}};
    Build(info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputType);
        g_Selection.version.SYelvan.inputType = QString::fromLatin1(c.inputType);
        // 9 is a value none of the cases writes, so a register left alone can be told from one
        // written; it is set again for each case, as is the text.
        device.SetU16(330, 9);
        info.m_DevType.m_Value = QStringLiteral("before");
        ASSERT_TRUE(info.m_DevType.WriteToDevice(nullptr));
        EXPECT_EQ(device.Memory().StoredU16(330), c.written ? c.written : 9);
        EXPECT_EQ(info.m_DevType.m_Value, c.caption ? Text(c.caption) : QStringLiteral("before"));
    }
    // Codes read: 0 and 6 are unknown, 5 is its own text.
    const std::pair<int, int> codes[] = {{0, 3164}, {6, 3164}, {5, 3168}, {4, 3167}};
    for (const auto& [code, caption] : codes) {
        device.SetU16(330, static_cast<std::uint16_t>(code));
        ASSERT_TRUE(info.m_DevType.ReadFromDevice(nullptr));
        EXPECT_EQ(info.m_DevType.m_Value, Text(caption)) << code;
    }
}

TEST_F(YelvanPages, WithoutAChosenSensorTheLineFormsHold)
{
    // No sensor chosen (its row unticked, or a code the list lacks): the RTD line's own forms,
    // not the µA forms of a chosen code-0 sensor.
    auto& device = StartYelvan("Yelvan-R ");
    // In the RTD forms these read as 400 - 300 = 100, 300 - 300 = 0, 3800 / 10 - 300 = 80, 3200 /
    // 10 - 300 = 20, 512 / 256 = 2 and 0x0100 / 256 = 1.0.
    const std::pair<unsigned, std::uint16_t> held[] = {
        {286, 400}, {284, 300}, {282, 3800}, {280, 3200}, {400, 512}, {398, 512}, {332, 0x0100},
    };
    for (const auto& [address, value] : held)
        device.SetU16(address, value);
    BuildAll();
    const std::pair<CConfigObjProcess*, const char*> shown[] = {
        {&input.m_TemUpper, "100"}, {&input.m_TemLower, "0"},  {&input.m_AlarmHigh, "80"},
        {&input.m_AlarmLow, "20"},  {&input.m_DeadHigh, "2"},  {&input.m_TemOffset, "1.0"},
    };
    for (const bool unknownCode : {false, true}) {
        SCOPED_TRACE(unknownCode ? "code not in the list" : "sensor row unticked");
        // Empties the chosen sensor before each pass. The first pass then skips the sensor row
        // although the register holds a listed code; the second reads the row but finds no entry
        // for 99.
        g_Selection.version.selectedSensor[0] = GraduationEntry{};
        input.m_Graduation.m_pSelectBox->setChecked(unknownCode);
        device.SetU16(272, unknownCode ? 99 : static_cast<std::uint16_t>(Entry(0).inputTypeCode));
        ASSERT_TRUE(input.ReadAll()) << LastBox().first.toStdString();
        for (const auto& [item, text] : shown)
            EXPECT_EQ(Shown(*item), text) << item->m_Key.toStdString();
    }
    // A download of the dead band writes it in 1/256 (with the offset at what the checks allow
    // without a sensor's range).
    input.SelectAll(false);
    input.m_TemOffset.m_pSelectBox->setChecked(true);
    input.m_DeadHigh.m_pSelectBox->setChecked(true);
    Type(input.m_TemOffset, "0");
    Type(input.m_DeadHigh, "3");
    ResetLog();
    ASSERT_TRUE(input.ValidateAll() && input.WriteAll()) << LastBox().first.toStdString();
    EXPECT_TRUE(WrittenAre({332, 400}));
    EXPECT_EQ(device.Memory().StoredU16(400), 768);

    // A chosen sensor whose code is 0 still takes the µA forms.
    std::vector<GraduationEntry>& entries = const_cast<GraduationGroup*>(YelvanInputDlg::SensorGroup())->entries;
    // The group is shared by all tests in the process, so the entry is copied here and put back
    // before the assertion on the read, which would leave the test at once if it failed.
    const GraduationEntry saved = entries.at(2);
    entries.at(2).inputTypeCode = 0;
    device.SetU16(272, 0);
    input.SelectAll(true);
    const bool read = input.ReadAll();
    entries.at(2) = saved;
    ASSERT_TRUE(read);
    // The same registers now read in µA: 400 is 0.4 mA instead of 100 degrees, and the 768 written
    // above is 0.768 mA, shown as 0.8.
    EXPECT_EQ(Shown(input.m_TemUpper), "0.4");
    EXPECT_EQ(Shown(input.m_DeadHigh), "0.8");  // 768 µA
}
