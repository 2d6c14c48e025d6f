// The Brennik configuration pages against the simulated Brennik transmitter: what an upload
// shows, what a download writes (asserted in the device's working and stored images), the
// checks and their messages, and the commit at the end of the output page in each release.
#include "support/TestTexts.h"
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/BrennikDevice.h"
#include "lines/brennik/CfgBrennikDevInfoDlg.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"

using devsim::BrennikDevice;
using devsim::RegisterAccess;
namespace brennikReg = devsim::brennik;

namespace {


// Open sets the release and the model before it starts the simulated device, so pages built
// afterwards see both. Tests that loop over cases call it once per case to begin with a new
// device.
class BrennikPages : public RegisterPagesTest
{
protected:
    SimulatedDevice<BrennikDevice>& Open(const char* model = "Brennik-R ", const char* release = "Factory")
    {
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(model));
        return Start<BrennikDevice>();
    }
    // Looks a sensor up by its code across the groups of the Brennik table. The result refers into
    // that table, and an unknown code yields a static empty entry, so the reference stays valid
    // but its strDisplay names no sensor.
    static const GraduationEntry& Entry(int code)
    {
        for (const GraduationGroup& g : g_GradBrennik)
            for (const GraduationEntry& e : g.entries)
                if (e.inputTypeCode == code)
                    return e;
        static GraduationEntry none;
        return none;
    }
};

// ---- Device information ----

TEST_F(BrennikPages, DeviceInformationShowsTypeNumberAndVersion)
{
    struct Case
    {
        std::uint8_t type;
        int text;
        std::uint16_t version;
        const char* shown;
    };
    // The version is an unsigned number of hundredths: 5 shows as 0.05 and 65535 as 655.35. Types
    // 0 and 3 share one text, 1 and 2 another, and the values 4 and 255 fall to a third.
    const Case cases[] = {{0, 3159, 123, "1.23"}, {3, 3159, 5, "0.05"}, {1, 3160, 65535, "655.35"},
                          {2, 3160, 0, "0.00"},   {4, 3164, 210, "2.10"}, {255, 3164, 210, "2.10"}};
    for (const Case& c : cases) {
        auto& device = Open();
        device.Memory().SetU8(brennikReg::SensorClass, c.type);
        device.Memory().SetU16(brennikReg::SoftVersion, c.version);
        // The register is set as signed but shown unsigned, so -1, with its 32 bits set, must
        // appear as 4294967295.
        device.Memory().SetI32(brennikReg::DeviceNumber, -1);
        CfgBrennikDevInfoDlg page;
        Build(page);
        ASSERT_TRUE(page.ReadAll());
        EXPECT_EQ(Shown(page.m_DevType), Text(c.text));
        EXPECT_EQ(Shown(page.m_DevSoftVer), QString::fromLatin1(c.shown));
        EXPECT_EQ(Shown(page.m_DevID), "4294967295");
    }
}

TEST_F(BrennikPages, DeviceNumberGoesBackAsItsThirtyTwoBits)
{
    auto& device = Open();
    // The upload turns these bits into the text 4294967295, which is too large for a signed 32-bit
    // integer. The download has to parse it as unsigned and still leave -1 in the register.
    device.Memory().SetI32(brennikReg::DeviceNumber, -1);
    CfgBrennikDevInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    ResetLog();
    ASSERT_TRUE(page.ValidateAll());
    ASSERT_TRUE(page.WriteAll());
    // Of the three rows on the page only the number is written; the type and the version are shown
    // but not sent back.
    EXPECT_TRUE(WrittenAre({brennikReg::DeviceNumber})) << Log();
    EXPECT_EQ(device.Memory().I32(brennikReg::DeviceNumber), -1);

    struct Bad
    {
        const char* text;
        const char* message;
    };
    // The first text is one above the largest 32-bit number and the second is below zero; both are
    // numbers and get the range message. The third is no number at all, so it gets the general
    // text 3182, marked here by the null pointer.
    const Bad bad[] = {{"4294967296", "Wrong DeviceID!"}, {"-1", "Wrong DeviceID!"}, {"x12", nullptr}};
    for (const Bad& b : bad) {
        boxes.Clear();
        page.m_DevID.m_Value = QString::fromLatin1(b.text);
        page.m_DevID.ShowValue();
        EXPECT_FALSE(page.ValidateAll()) << b.text;
        EXPECT_EQ(LastBox(), std::make_pair(b.message ? QString::fromLatin1(b.message) : Text(3182),
                                            QStringLiteral("Error")));
    }
    // A number with more after it is refused, never written as its leading digits.
    const std::int32_t before = device.Memory().I32(brennikReg::DeviceNumber);
    boxes.Clear();
    page.m_DevID.m_Value = QStringLiteral("77abc");
    // Calling the write directly goes round ValidateAll, so the item has to refuse the text by
    // itself.
    EXPECT_FALSE(page.m_DevID.WriteToDevice(nullptr));
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QStringLiteral("Error")));
    EXPECT_EQ(device.Memory().I32(brennikReg::DeviceNumber), before);
}

TEST_F(BrennikPages, DeviceInformationBeforeAnyUploadRefusesTheDownload)
{
    auto& device = Open();
    // Without ReadAll the number row has no valid number in it, so validation stops the download
    // before anything is written.
    CfgBrennikDevInfoDlg page;
    Build(page);
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QStringLiteral("Error")));
    EXPECT_TRUE(device.Writes().empty());
}

// ---- Input ----

TEST_F(BrennikPages, SensorEncodingsOfEachClass)
{
    struct Case
    {
        const char* inputType;
        std::uint8_t cls, a, b;
        int code;  // 0: no sensor matches
    };
    // The class byte decides which code byte counts. Class 0 takes code A as it is (3), class 1
    // adds 256 to code B (256 + 3 = 259), and class 2 is 512 whatever the two bytes hold. A and B
    // differ in the first two rows so that reading the wrong one would show.
    const Case cases[] = {
        {"RTD", 0, 3, 9, 3}, {"TC", 1, 9, 3, 259}, {"mV", 2, 7, 7, 512}, {"TC", 3, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto& device = Open();
        g_Selection.version.SBrennik.inputType = QString::fromLatin1(c.inputType);
        g_Selection.version.SBrennik.IsHaveMV = QStringLiteral("No");
        device.Memory().SetU8(brennikReg::SensorClass, c.cls);
        device.Memory().SetU8(brennikReg::SensorCodeA, c.a);
        device.Memory().SetU8(brennikReg::SensorCodeB, c.b);
        CfgBrennikInputInfoDlg page;
        Build(page);
        ASSERT_TRUE(page.m_Graduation.ReadFromDevice(nullptr));
        page.m_Graduation.ShowValue();
        if (c.code == 0) {
            EXPECT_EQ(page.m_Graduation.m_Value, kUnknownValue);
            EXPECT_EQ(RegisterSensor().strDisplay, " ");  // slot 2 untouched
            continue;
        }
        EXPECT_EQ(page.m_Graduation.m_Value, Entry(c.code).strDisplay);
        EXPECT_EQ(RegisterSensor().inputTypeCode, c.code);

        // Written back: class 2 writes only the class byte.
        device.Memory().SetU8(brennikReg::SensorClass, 9);
        ResetLog();
        ASSERT_TRUE(page.m_Graduation.WriteToDevice(nullptr));
        // The code goes back through the byte it was read from, A for class 0 and B for class 1.
        // The other byte must stay unwritten.
        const std::vector<unsigned> expected =
            c.cls == 0 ? std::vector<unsigned>{brennikReg::SensorCodeA, brennikReg::SensorClass}
            : c.cls == 1 ? std::vector<unsigned>{brennikReg::SensorCodeB, brennikReg::SensorClass}
                         : std::vector<unsigned>{brennikReg::SensorClass};
        EXPECT_TRUE(WrittenAre(expected));
        EXPECT_EQ(device.Memory().U8(brennikReg::SensorClass), c.cls);
    }
}

TEST_F(BrennikPages, HiddenMillivoltEntriesAreReadButRefused)
{
    auto& device = Open("Brennik-T ");  // TC with IsHaveMV "Yes"
    CfgBrennikInputInfoDlg page;
    Build(page);
    // The list offered to the user is shorter than the table used for reading. A device may
    // therefore hold a sensor that cannot be chosen here.
    const QStringList list = ComboTexts(page.m_Graduation);
    ASSERT_EQ(list.size(), 8);  // K ... B, without the two mV entries
    EXPECT_FALSE(list.contains(Entry(265).strDisplay));
    EXPECT_TRUE(RegisterSensor().strDisplay == " ");  // nothing published at initialisation

    device.Memory().SetU8(brennikReg::SensorClass, 1);
    device.Memory().SetU8(brennikReg::SensorCodeB, 9);  // 265: left out of the list
    ASSERT_TRUE(page.ReadAll());
    // The value keeps the real name of sensor 265 while the box shows it as unknown. Validation
    // goes by the list, so the sensor cannot be downloaded from this page even though it was
    // recognised.
    EXPECT_EQ(page.m_Graduation.m_Value, Entry(265).strDisplay);
    EXPECT_EQ(Shown(page.m_Graduation), kUnknownValue);
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3187), QStringLiteral("Error")));
}

TEST_F(BrennikPages, ChoiceAndFileValuesMoveSlotTwoAndTheRangeChecksFollow)
{
    Open("Brennik-T ");
    CfgBrennikInputInfoDlg page;
    Build(page);
    // The unit and both offsets are given valid values first, so that only the sensor and its
    // range can decide the results below.
    Choose(page.m_PvUnit, kCelsius);
    Type(page.m_TemOffset, QStringLiteral("0"));
    Type(page.m_ResisOffset, QStringLiteral("0"));
    // Choosing from the list publishes the sensor to slot 2 at once, and the range checks look
    // there. The upper limit of 300 lies under the 400 where this sensor begins, so it is refused.
    Choose(page.m_Graduation, Entry(264).strDisplay);  // B: 400 ~ 1820
    EXPECT_EQ(RegisterSensor().inputTypeCode, 264);
    page.m_TemUpper.m_Value = QStringLiteral("300");
    page.m_TemUpper.ShowValue();
    Type(page.m_TemLower, QStringLiteral("0"));
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3303) + Text(3422) + "," + Entry(264).strDisplay);
    EXPECT_EQ(LastBox().second, "error");

    // A sensor from a file or remote command fills slot 2 too.
    page.m_Graduation.m_Value = Entry(257).strDisplay;  // K: -200 ~ 1372
    // ShowValue is what moves slot 2 when the value does not come from a choice by the user.
    // Without that step the 300 below would still be judged by the previous sensor's 400 to 1820.
    page.m_Graduation.ShowValue();
    EXPECT_EQ(RegisterSensor().inputTypeCode, 257);
    boxes.Clear();
    Type(page.m_TemUpper, QStringLiteral("300"));
    EXPECT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();

    // A text naming no sensor fails the check, not the write.
    page.m_Graduation.m_Value = QStringLiteral("Pt42");
    page.m_Graduation.ShowValue();
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
}

TEST_F(BrennikPages, InputChecksAndTheirMessages)
{
    Open();
    CfgBrennikInputInfoDlg page;
    Build(page);
    Choose(page.m_Graduation, Entry(1).strDisplay);  // Pt100 -200 ~ 850, span 10
    struct Case
    {
        const char* offset;
        const char* upper;
        const char* lower;
        const char* resis;
        QString message;  // empty: passes
    };
    const QString sensor = Entry(1).strDisplay;
    // The limits are inclusive: offsets of -10 and 10, resistances of -20 and 20, and the full
    // -200 to 850 pass. So does 50 against 40, a span of exactly 10, while 49.9 against 40 gives
    // 9.9 and fails. An upper limit below the lower one gets its own message, not the one about
    // the span.
    const Case cases[] = {
        {"-10", "850", "-200", "-20", {}},
        {"10", "50", "40", "20", {}},
        {"10.01", "50", "40", "0", Text(3403) + "-10~10" + kCelsius},
        {"0", "50", "40", "20.5", Text(3418) + "-20~+20" + QString(QChar(0x03A9))},
        {"0", "850.01", "0", "0", Text(3303) + Text(3422) + "," + sensor},
        {"0", "99.9", "100", "0", Text(3553)},
        {"0", "99.9", "99.5", "0", Text(3420).prepend(sensor) + "10.000" + kCelsius},
        {"0", "49.9", "40", "0", sensor + Text(3420) + "10.000" + kCelsius},
        {"abc", "50", "0", "0", Text(3182)},
        {"0", "-", "0", "0", Text(3182)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + " " + c.upper + " " + c.lower + " " + c.resis);
        boxes.Clear();
        Type(page.m_TemOffset, QString::fromLatin1(c.offset));
        Type(page.m_TemUpper, QString::fromLatin1(c.upper));
        Type(page.m_TemLower, QString::fromLatin1(c.lower));
        Type(page.m_ResisOffset, QString::fromLatin1(c.resis));
        // The unit is set again on each pass because the sensor's limits and the expected messages
        // are in degrees Celsius.
        page.m_PvUnit.m_Value = kCelsius;
        page.m_PvUnit.ShowValue();
        const bool valid = page.ValidateAll();
        EXPECT_EQ(valid, c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox().first, c.message);
        }
    }
    // Passing rows count here too: validation by itself must not write anything, whatever its
    // result.
    EXPECT_TRUE(m_Device->Writes().empty());
}

// The device keeps each range limit as a float: the pair is judged by those decimals, not by
// their integer parts. A range in kΩ beside a 0～400Ω sensor (0..0 by its integer parts) is
// stored; a span under the sensor's least one is refused, whatever its integer parts span.
TEST_F(BrennikPages, TheRangePairIsJudgedByTheDecimalsTheDeviceKeeps)
{
    auto& device = Open();
    CfgBrennikInputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    const GraduationGroup* group = CSensorItem::MatchingGroup();
    ASSERT_NE(group, nullptr);
    // Takes the first sensor of the matching group whose unit is the ohm, so the test does not
    // depend on a particular code.
    const GraduationEntry* ohms = nullptr;
    for (const GraduationEntry& entry : group->entries)
        if (!ohms && entry.unit == QString(QChar(0x03A9)))
            ohms = &entry;
    ASSERT_NE(ohms, nullptr);
    const QString kiloOhm = QStringLiteral("k") + QChar(0x03A9);
    const GraduationEntry& pt100 = Entry(1);
    struct Case
    {
        const GraduationEntry* sensor;
        QString unit;
        const char* upper;
        const char* lower;
        QString message;  // empty: stored
    };
    // In the second row 9.6 to -0.5 spans 10.1 and passes, although its integer parts span only 9.
    // In the third, 10.4 to 0.5 spans 9.9 and fails, although its integer parts span 10. In the
    // last, both integer parts are 100, so only the decimals show that the limits are reversed.
    const Case cases[] = {
        {ohms, kiloOhm, "0.3", "0.1", {}},
        {&pt100, kCelsius, "9.6", "-0.5", {}},
        {&pt100, kCelsius, "10.4", "0.5", pt100.strDisplay + Text(3420) + "10.000" + kCelsius},
        {&pt100, kCelsius, "100", "100.5", Text(3553)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString() + " " + c.upper + " " + c.lower);
        // The sensor has to come before the unit: choosing one of another quantity replaces the
        // unit and its list, which would discard a unit set earlier.
        Choose(page.m_Graduation, c.sensor->strDisplay);
        Choose(page.m_PvUnit, c.unit);
        Type(page.m_TemUpper, QString::fromLatin1(c.upper));
        Type(page.m_TemLower, QString::fromLatin1(c.lower));
        boxes.Clear();
        ResetLog();
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty()) << LastBox().first.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
            continue;
        }
        ASSERT_TRUE(page.WriteAll()) << Log();
        // The text is converted to float for the comparison because the register holds a float;
        // 0.3 as a double would not compare equal.
        EXPECT_EQ(device.Memory().Float(brennikReg::TemUpper), QString::fromLatin1(c.upper).toFloat());
        EXPECT_EQ(device.Memory().Float(brennikReg::TemLower), QString::fromLatin1(c.lower).toFloat());
    }
}

// The PV unit list offers the units of the sensor's quantity and follows the sensor however it
// changes; the technician's choice of a sensor of another quantity takes that quantity's first
// unit. A unit of another quantity left by a sensor from elsewhere stays shown, and the download
// refuses it, naming it and the units that fit.
TEST_F(BrennikPages, PvUnitListFollowsTheSensorsQuantity)
{
    Open();
    CfgBrennikInputInfoDlg page;
    Build(page);
    // Reads the combo box itself on each call, so the comparisons see the list as it stands after
    // the latest change of sensor.
    const auto list = [&page] {
        QStringList shown;
        for (int i = 0; i < page.m_PvUnit.m_pCombo->count(); ++i)
            shown << page.m_PvUnit.m_pCombo->itemText(i);
        return shown;
    };
    const QString ohm = QString(QChar(0x03A9));
    const QStringList temperature{kCelsius, QString(QChar(0x2109)), "K", "R"};
    const QStringList resistance{ohm, "k" + ohm, "M" + ohm};
    EXPECT_EQ(list(), temperature);  // before a read: the list's first sensor, a Pt100
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(list(), temperature);
    Choose(page.m_PvUnit, "K");
    // K is valid for the Pt100 but means nothing for a resistance, so the user's choice replaces
    // it with the ohm, the first entry of the new list. The unit beside the range limits changes
    // along with it.
    Choose(page.m_Graduation, Entry(5).strDisplay);  // 0 ~ 400 Ω
    EXPECT_EQ(list(), resistance);
    EXPECT_EQ(page.m_PvUnit.m_Value, ohm);
    EXPECT_EQ(Shown(page.m_PvUnit), ohm);
    EXPECT_EQ(page.m_TemUpper.UnitText(), ohm);
    EXPECT_TRUE(page.m_PvUnit.ValidateValue());

    // Setting the value and showing it is how a sensor arrives other than by the user's choice.
    // The unit is then not replaced: the ohm is added after the temperature units so that it can
    // still be displayed, and validation refuses it.
    page.m_Graduation.m_Value = Entry(1).strDisplay;  // a Pt100 by a step
    page.m_Graduation.ShowValue();
    EXPECT_EQ(list(), temperature + QStringList{ohm});
    EXPECT_EQ(Shown(page.m_PvUnit), ohm);
    boxes.Clear();
    EXPECT_FALSE(page.m_PvUnit.ValidateValue());
    EXPECT_EQ(LastBox(), std::make_pair(Text(9870).arg(page.m_PvUnit.m_Caption.trimmed(), ohm, Entry(1).strDisplay,
                                                       temperature.join(", ")),
                                        QStringLiteral("Error")));
    Choose(page.m_PvUnit, "R");
    // Choosing changes what the box shows; FetchValue brings that into the item's value before it
    // is validated on its own, outside ValidateAll.
    page.m_PvUnit.FetchValue();
    EXPECT_TRUE(page.m_PvUnit.ValidateValue());
}

TEST_F(BrennikPages, PvUnitAndSwitchRoundTrips)
{
    auto& device = Open();
    device.Memory().SetU8(brennikReg::PvUnit, 33);  // ℉
    device.Memory().SetU8(brennikReg::SwitchCJC, 1);
    CfgBrennikInputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_PvUnit), QString(QChar(0x2109)));
    EXPECT_EQ(Shown(page.m_SwitchCJC), Text(3059));
    EXPECT_EQ(Text(3059), "Close");
    ASSERT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();
    ResetLog();
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device.Memory().U8(brennikReg::PvUnit), 33);  // read and written back, not 32
    EXPECT_EQ(device.Memory().U8(brennikReg::SwitchCJC), 1);

    // A code outside the table reads "Unknown" and is refused, never replaced by 32.
    device.Memory().SetU8(brennikReg::PvUnit, 99);
    // The two rows treat a stray byte differently. A unit of 99 becomes unknown and blocks the
    // download, whereas a switch byte of 2 is shown as the entry for 0.
    device.Memory().SetU8(brennikReg::SwitchCJC, 2);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_PvUnit.m_Value, kUnknownValue);
    EXPECT_EQ(Shown(page.m_SwitchCJC), Text(3058));
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
    // Nor is a range or sensor judged in it: what they would mean is not known.
    page.m_PvUnit.m_pSelectBox->setChecked(false);
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(9954).arg(page.m_PvUnit.m_Caption.trimmed()));
    // With only the switch ticked, nothing left to download depends on the unit, and the page can
    // be written while the device keeps its 99.
    page.SelectAll(false);
    page.m_SwitchCJC.m_pSelectBox->setChecked(true);
    ASSERT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();
    ResetLog();
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device.Memory().U8(brennikReg::PvUnit), 99);
    EXPECT_EQ(device.Memory().U8(brennikReg::SwitchCJC), 0);  // a stray byte goes back as 0
}

// A text outside a two-entry list (pasted, from a file or a remote command) is refused, both in
// validation and by a write that skips it; nothing goes to the device for it.
TEST_F(BrennikPages, SwitchAndReversalTextsOutsideTheirListsAreRefused)
{
    auto& device = Open();
    CfgBrennikInputInfoDlg input;
    CfgBrennikOutputInfoDlg output;
    Build(input);
    Build(output);
    ASSERT_TRUE(input.ReadAll() && output.ReadAll());
    ResetLog();
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&input.m_SwitchCJC),
                                    static_cast<CConfigObjProcess*>(&output.m_OutputCurse)}) {
        SCOPED_TRACE(item->m_Key.toStdString());
        const QString before = ComboTexts(*item).front();
        // Puts a text into the edit line that is not in the list, as pasting would; picking an
        // entry could not produce it.
        item->m_pCombo->setEditText(QStringLiteral("Half"));
        boxes.Clear();
        EXPECT_FALSE(item == &input.m_SwitchCJC ? input.ValidateAll() : output.ValidateAll());
        EXPECT_EQ(LastBox().first, Text(3187));
        // The value is set directly and written without validation, so the refusal has to come
        // from the item's own write.
        item->m_Value = QStringLiteral("Half");
        EXPECT_FALSE(item->WriteToDevice(nullptr));
        item->m_pCombo->setEditText(before);
    }
    // The log was cleared after the uploads, so an empty one means that neither validation nor the
    // refused writes even read from the device.
    EXPECT_TRUE(device.Accesses().empty());
    // Either language's entry is written as its byte.
    output.m_OutputCurse.m_Value = QString::fromUtf8("翻转");
    ASSERT_TRUE(output.m_OutputCurse.WriteToDevice(nullptr));
    EXPECT_EQ(device.Memory().U8(brennikReg::OutputCurse), 1);
}

// ---- Output ----

TEST_F(BrennikPages, OutputRangesCrossChecksAndMessages)
{
    Open();
    CfgBrennikOutputInfoDlg page;
    Build(page);
    // The order of the keys matters beyond the display, because the page writes its items in this
    // order. The password and the confirmation come last so that the codes and the commit follow
    // the output settings.
    EXPECT_EQ(Keys(page), (std::vector<QString>{"Damp", "OutHigh", "OutLow", "OutMax", "OutMin", "OutBreak",
                                                "OutShort", "OutputCurse", "OutputGain", "DownloadPassword",
                                                "DownloadConfirm"}));
    // The position in the list matches the byte in the device: text 3570 stands for 0 and text
    // 3569 for 1, the value the download test expects after choosing it.
    EXPECT_EQ(ComboTexts(page.m_OutputCurse), (QStringList{Text(3570), Text(3569)}));
    struct Case
    {
        const char* damp;
        const char* high;
        const char* low;
        const char* max;
        const char* min;
        const char* gain;
        QString message;
    };
    // The first two rows sit on the limits, and there a maximum equal to the high output and a
    // minimum equal to the low one are allowed. A damping of 10.9 must fail although its integer
    // part is 10. An item's own range is judged before the pair: a low output of 21 against a high
    // one of 20 reports the range of 0 to 16, and only 12 against 10 reaches the rule about the
    // order.
    const Case cases[] = {
        {"0", "8", "0", "8", "0", "0.1", {}},
        {"10", "23.5", "16", "23.5", "16", "4", {}},
        {"2.5", "20", "4", "20", "4", "1", {}},
        {"11", "20", "4", "21", "3.8", "1", Text(3402) + "0~10"},
        {"10.9", "20", "4", "21", "3.8", "1", Text(3402) + "0~10"},
        {"1", "7.999", "4", "21", "3.8", "1", Text(3551) + "8~23.500mA"},
        {"1", "23.501", "4", "21", "3.8", "1", Text(3551) + "8~23.500mA"},
        {"1", "20", "16.001", "21", "3.8", "1", Text(3552) + "0~16.000mA"},
        {"1", "20", "4", "23.6", "3.8", "1", Text(3564) + "8~23.5mA"},
        {"1", "20", "4", "21", "16.5", "1", Text(3565) + "0~16mA"},
        {"1", "20", "4", "21", "3.8", "0.09", Text(3568) + "0.1~4"},
        {"1", "20", "4", "19", "3.8", "1", Text(3421)},
        {"1", "20", "21", "22", "3.8", "1", Text(3552) + "0~16.000mA"},
        {"1", "10", "12", "22", "3.8", "1", Text(3419)},
        {"1", "20", "4", "21", "4.001", "1", Text(3423)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.damp) + " " + c.high + " " + c.low + " " + c.max + " " + c.min);
        boxes.Clear();
        Type(page.m_Damp, QString::fromLatin1(c.damp));
        Type(page.m_OutHigh, QString::fromLatin1(c.high));
        Type(page.m_OutLow, QString::fromLatin1(c.low));
        Type(page.m_OutMax, QString::fromLatin1(c.max));
        Type(page.m_OutMin, QString::fromLatin1(c.min));
        // The break and short currents stay at values that pass, so a refusal can come only from
        // the columns of the table.
        Type(page.m_OutBreak, QStringLiteral("22"));
        Type(page.m_OutShort, QStringLiteral("3.6"));
        Type(page.m_OutputGain, QString::fromLatin1(c.gain));
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
        }
    }
    EXPECT_TRUE(m_Device->Writes().empty());
}

// A rule across the output limits takes an unticked limit as the device was last seen to hold
// it (read or written), never as its edit shows it; not seen at all, it asks for an upload.
TEST_F(BrennikPages, AnUntickedLimitCountsAsTheDeviceHoldsIt)
{
    Open();
    CfgBrennikOutputInfoDlg page;
    Build(page);
    // Leaves the high output as the only ticked row, so the maximum it is compared with must come
    // from what was last seen in the device.
    const auto onlyHigh = [&page] {
        page.SelectAll(false);
        page.m_OutHigh.m_pSelectBox->setChecked(true);
    };
    onlyHigh();
    Type(page.m_OutHigh, QStringLiteral("20"));
    // The 23 typed here would satisfy the rule, but the row is unticked and would not be
    // downloaded. Nothing has been read yet, so the page asks for an upload instead of relying on
    // it.
    Type(page.m_OutMax, QStringLiteral("23"));
    boxes.Clear();
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(9954).arg(page.m_OutMax.m_Caption.trimmed()), QStringLiteral("error")));

    page.SelectAll(true);
    ASSERT_TRUE(page.ReadAll());
    // The bounds below are derived from the value just read, so the test does not depend on which
    // maximum the simulated device starts with.
    const double held = page.m_OutMax.m_Value.toDouble();
    onlyHigh();
    struct Case
    {
        double high;
        const char* maxShown;
        bool valid;
    };
    // The edit's text, empty or above the device's, is not what the device keeps.
    for (const Case& c : {Case{held - 0.5, "", true}, Case{held + 0.5, "23.5", false}, Case{held, "8", true}}) {
        SCOPED_TRACE(c.maxShown);
        Type(page.m_OutHigh, QString::number(c.high, 'f', 3));
        Type(page.m_OutMax, QString::fromLatin1(c.maxShown));
        boxes.Clear();
        EXPECT_EQ(page.ValidateAll(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(LastBox(), std::make_pair(Text(3421), QStringLiteral("error")));
        }
    }

    // Written, the new maximum is the device's.
    page.SelectAll(false);
    page.m_OutMax.m_pSelectBox->setChecked(true);
    Type(page.m_OutMax, QStringLiteral("23.5"));
    ASSERT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();
    // A successful write counts as having seen the value, just as a read does. The high output of
    // 23.2 is then judged against 23.5, although the maximum's edit is emptied again.
    ASSERT_TRUE(page.WriteAll());
    onlyHigh();
    Type(page.m_OutMax, QString());
    Type(page.m_OutHigh, QStringLiteral("23.2"));
    EXPECT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();

    // Once the device may have changed behind the page's back, nothing seen counts.
    ForgetSeenValues();
    boxes.Clear();
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(9954).arg(page.m_OutMax.m_Caption.trimmed()), QStringLiteral("error")));
}

// A whole download of the line's three pages, table-driven over the models and the releases.
TEST_F(BrennikPages, DownloadWritesInOrderAndEndsWithTheCommit)
{
    struct Case
    {
        const char* model;
        const char* release;
        MbAnswer answer;
        bool committed;
        bool discarded;
    };
    // Only the User release asks before the commit, so the answer has no effect in the first two
    // rows. The last row answers No, which must end in a discard instead of a commit.
    const Case cases[] = {
        {"Brennik-R ", "Factory", MbAnswer::Yes, true, false}, {"Brennik-T ", "Test", MbAnswer::Yes, true, false},
        {"Brennik-TX ", "User", MbAnswer::Yes, true, false},   {"Brennik-R ", "User", MbAnswer::No, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + c.release);
        auto& device = Open(c.model, c.release);
        device.SetCommitNeedsCodes(true);
        // The thermocouple models need a sensor of their own kind in the device, or the input page
        // could not validate what it had read. Class 1 with code 1 gives 256 + 1 = 257, the K
        // sensor.
        if (QString::fromLatin1(c.model) != "Brennik-R ") {
            device.Memory().SetU8(brennikReg::SensorClass, 1);  // K
            device.Memory().SetU8(brennikReg::SensorCodeB, 1);
        }
        if (QString::fromLatin1(c.release) == "User")
            device.SetUserLocked(true);
        CfgBrennikDevInfoDlg info;
        CfgBrennikInputInfoDlg input;
        CfgBrennikOutputInfoDlg output;
        for (CMyDlgVP* page : {static_cast<CMyDlgVP*>(&info), static_cast<CMyDlgVP*>(&input),
                               static_cast<CMyDlgVP*>(&output)}) {
            Build(*page);
            ASSERT_TRUE(page->ReadAll());
        }
        Type(output.m_OutHigh, QStringLiteral("19.5"));
        Choose(output.m_OutputCurse, Text(3569));
        Type(input.m_TemUpper, QStringLiteral("300"));
        // The uploads must not count: the checks below take the writes and the final access from
        // this log.
        ResetLog();
        boxes.Clear();
        // The answer has to be waiting before the download starts, because the question is raised
        // from inside the output page's write.
        if (QString::fromLatin1(c.release) == "User")
            boxes.Answer(c.answer);
        bool ok = true;
        // The output page has to come last, since its write ends with the commit that stores the
        // changes of all three pages. A failure on an earlier page skips the rest, and so the
        // commit as well.
        for (CMyDlgVP* page : {static_cast<CMyDlgVP*>(&info), static_cast<CMyDlgVP*>(&input),
                               static_cast<CMyDlgVP*>(&output)})
            ok = ok && page->ValidateAll() && page->WriteAll();
        // This holds for the row answered No as well: declining the commit is the user's decision
        // and does not make the write fail.
        EXPECT_TRUE(ok) << Log() << LastBox().first.toStdString();

        const auto log = device.Accesses();
        ASSERT_FALSE(log.empty());
        const RegisterAccess& last = log.back();
        EXPECT_EQ(last.kind, c.committed ? RegisterAccess::Kind::Commit : RegisterAccess::Kind::Discard) << Log();
        // The Test release takes the same path as Factory: it writes the two codes and raises no
        // message box.
        const bool factory = QString::fromLatin1(c.release) != "User";
        // The writes alone: a repeated commit or discard comes after them.
        const std::vector<unsigned> written = WrittenOnce();
        if (factory) {
            // The codes come after the last visible item, the commit right after them.
            ASSERT_GE(written.size(), 3u) << Log();
            EXPECT_EQ(written[written.size() - 3], unsigned(brennikReg::OutputGain));
            EXPECT_EQ(written[written.size() - 2], unsigned(brennikReg::CodeFirst));
            EXPECT_EQ(written.back(), unsigned(brennikReg::CodeSecond));
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            ASSERT_FALSE(written.empty()) << Log();
            // In the User release no codes are written, so the last write is the output gain and
            // the decision is left to the question with text 3256.
            EXPECT_EQ(written.back(), unsigned(brennikReg::OutputGain));
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(boxes.Boxes().front().text, Text(3256));
        }
        // A discard restores the working image from the stored one.
        EXPECT_EQ(device.Memory().Float(brennikReg::OutHigh), c.committed ? 19.5f : 20.0f);
        EXPECT_EQ(device.Memory().U8(brennikReg::OutputCurse), c.committed ? 1 : 0);
        EXPECT_EQ(device.Memory().Float(brennikReg::TemUpper), c.committed ? 300.0f : 100.0f);
        // Needed for the discarded row: the 100 checked above could also mean that 300 was never
        // sent. The address in the log proves that it was written and then taken back.
        EXPECT_TRUE(device.WrittenAddresses().count(brennikReg::TemUpper));
        // The working image alone would not show whether the commit stored anything, so the stored
        // image is compared as well.
        EXPECT_EQ(device.Memory().StoredFloat(brennikReg::OutHigh), c.committed ? 19.5f : 20.0f);
        EXPECT_EQ(device.Memory().ReadStored(brennikReg::OutputCurse, 1).front(), c.committed ? 1 : 0);
    }
}

TEST_F(BrennikPages, AFailedWriteStopsBeforeTheCommit)
{
    auto& device = Open();
    // The break current comes right after OutMin in the write order, so the failure falls in the
    // middle of the page with items on both sides of it.
    device.SilenceAt(31, brennikReg::OutBreak);
    CfgBrennikOutputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    ResetLog();
    ASSERT_TRUE(page.ValidateAll());
    EXPECT_FALSE(page.WriteAll());
    EXPECT_EQ(device.Commits(), 0);
    ASSERT_FALSE(device.Writes().empty());
    // The unanswered write is not in the log, which leaves OutMin as the last entry. The items
    // after the break current were not attempted, and neither were the codes, so the device keeps
    // its stored settings.
    EXPECT_EQ(device.Writes().back().address, unsigned(brennikReg::OutMin));
    EXPECT_FALSE(device.WrittenAddresses().count(brennikReg::CodeFirst));
}

}  // namespace
