// The Nimbo device-information and input pages against the simulated Nimbo transmitter: the
// two-byte sensor code, the PV unit whose list and labels follow the unit family, range checks in
// one base unit per family, and the recursive filter bytes.
#include "support/TestTexts.h"
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/NimboDevice.h"
#include "lines/nimbo/CfgNimboDevInfoDlg.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"

using devsim::NimboDevice;
namespace nimboReg = devsim::nimbo;

namespace {

const QString kFahrenheit = QString(QChar(0x2109));
const QString kKiloOhm = QStringLiteral("k") + kOhm;
const QString kMegaOhm = QStringLiteral("M") + kOhm;

// Open selects the model and starts the device; the pages are built afterwards. Entry and Labels
// give the tests the sensor table's own texts and the three unit labels that must move together.
class NimboPages : public RegisterPagesTest
{
protected:
    SimulatedDevice<NimboDevice>& Open(const char* model = "Nimbo-R ")
    {
        UseModel(QString::fromLatin1(model));
        return Start<NimboDevice>();
    }
    // Returns the first entry with this code from any group, or a blank one. The blank is static
    // because a reference is returned. The tests take the display text from the result at once and
    // keep no reference into the global table.
    static const GraduationEntry& Entry(int code)
    {
        for (const GraduationGroup& g : g_GradBrennik)
            for (const GraduationEntry& e : g.entries)
                if (e.inputTypeCode == code)
                    return e;
        static GraduationEntry none;
        return none;
    }
    // The offset and both range bounds are labelled with the PV unit, so a correct page gives the
    // same text three times.
    static QStringList Labels(CfgNimboInputInfoDlg& page)
    {
        return {page.m_TemOffset.UnitText(), page.m_TemUpper.UnitText(), page.m_TemLower.UnitText()};
    }
};

TEST_F(NimboPages, DeviceInformationOnItsOwnRegisters)
{
    auto& device = Open();
    device.Memory().SetU8(nimboReg::SensorCodeHigh, 1);
    // All 32 bits set: the number is shown unsigned as 4294967295, and the write below must turn
    // that text back into the same bits.
    device.Memory().SetI32(nimboReg::DeviceNumber, -1);
    // The version is kept in hundredths, so 250 is shown as 2.50.
    device.Memory().SetU16(nimboReg::SoftVersion, 250);
    CfgNimboDevInfoDlg page;
    Build(page);
    EXPECT_EQ(page.m_DevSoftVer.m_Caption, Text(3165));
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_DevType), Text(3160));
    EXPECT_EQ(Shown(page.m_DevID), "4294967295");
    EXPECT_EQ(Shown(page.m_DevSoftVer), "2.50");
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
    // The device type and the software version are display only; the number is the one register
    // this page writes.
    EXPECT_TRUE(WrittenAre({nimboReg::DeviceNumber})) << Log();
    EXPECT_EQ(device.Memory().I32(nimboReg::DeviceNumber), -1);
}

TEST_F(NimboPages, SensorCodeInTwoBytesAndTheFullList)
{
    auto& device = Open("Nimbo-T ");
    g_Selection.version.SBrennik.IsHaveMV = QStringLiteral("Yes");
    device.Memory().SetU8(nimboReg::SensorCodeHigh, 1);
    // The code is high byte x 256 + low byte: 1 x 256 + 3 = 259. Reading the low byte alone would
    // find sensor 3 instead.
    device.Memory().SetU8(nimboReg::SensorCodeLow, 3);
    CfgNimboInputInfoDlg page;
    Build(page);
    EXPECT_TRUE(ComboTexts(page.m_Graduation).contains(Entry(266).strDisplay));  // every entry listed
    ASSERT_TRUE(page.m_Graduation.ReadFromDevice(nullptr));
    EXPECT_EQ(page.m_Graduation.m_Value, Entry(259).strDisplay);
    // Reading the sensor also updates the selection behind RegisterSensor(), not just the text in
    // the box.
    EXPECT_EQ(RegisterSensor().inputTypeCode, 259);
    // Clears both bytes so that the 1 and 3 found after the write must have come from the page.
    device.Memory().SetU8(nimboReg::SensorCodeHigh, 0);
    device.Memory().SetU8(nimboReg::SensorCodeLow, 0);
    ResetLog();
    ASSERT_TRUE(page.m_Graduation.WriteToDevice(nullptr));
    EXPECT_TRUE(WrittenAre({nimboReg::SensorCodeHigh, nimboReg::SensorCodeLow})) << Log();
    EXPECT_EQ(device.Memory().U8(nimboReg::SensorCodeHigh), 1);
    EXPECT_EQ(device.Memory().U8(nimboReg::SensorCodeLow), 3);
}

TEST_F(NimboPages, PvUnitListAndLabelsFollowTheFamily)
{
    auto& device = Open();
    CfgNimboInputInfoDlg page;
    Build(page);
    // Before a read no family is known and the list holds them all: three resistance, four
    // temperature and two voltage units make 9.
    EXPECT_EQ(ComboTexts(page.m_PvUnit).size(), 9);

    device.Memory().SetU8(nimboReg::PvUnit, 162);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(ComboTexts(page.m_PvUnit), (QStringList{kKiloOhm, kOhm, kMegaOhm}));
    EXPECT_EQ(Shown(page.m_PvUnit), kKiloOhm);
    EXPECT_EQ(Labels(page), (QStringList{kKiloOhm, kKiloOhm, kKiloOhm}));

    // The user's sensor choice: list of its family, the unit shown as PV unit and in the labels.
    Choose(page.m_Graduation, Entry(1).strDisplay);
    // The order of this list tells its origin: after a sensor choice K comes before R, after a
    // read of a temperature code R comes before K.
    EXPECT_EQ(ComboTexts(page.m_PvUnit), (QStringList{kCelsius, kFahrenheit, "K", "R"}));
    EXPECT_EQ(Shown(page.m_PvUnit), kCelsius);
    EXPECT_EQ(Labels(page), (QStringList{kCelsius, kCelsius, kCelsius}));

    // A read of a temperature code gives that family in the device's order.
    device.Memory().SetU8(nimboReg::PvUnit, 35);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(ComboTexts(page.m_PvUnit), (QStringList{kCelsius, kFahrenheit, "R", "K"}));
    EXPECT_EQ(Labels(page), (QStringList{"K", "K", "K"}));

    // A unit from a file moves list and labels too.
    page.m_PvUnit.m_Value = QStringLiteral("mV");
    page.m_PvUnit.ShowValue();
    EXPECT_EQ(ComboTexts(page.m_PvUnit), (QStringList{"mV", "V"}));
    EXPECT_EQ(Labels(page), (QStringList{"mV", "mV", "mV"}));

    // A code outside the table: "Unknown"; the list is the one of the sensor read before it,
    // and the check refuses the unit.
    device.Memory().SetU8(nimboReg::PvUnit, 64);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_PvUnit.m_Value, kUnknownValue);
    // K before R is the order of a sensor choice, so this list comes from the sensor and not from
    // the unit code.
    EXPECT_EQ(ComboTexts(page.m_PvUnit), (QStringList{kCelsius, kFahrenheit, "K", "R"}));
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3187));
}

TEST_F(NimboPages, RangeChecksCompareInOneBaseUnit)
{
    Open();
    CfgNimboInputInfoDlg page;
    Build(page);
    // The bounds are typed in the row's unit and compared in the sensor's base unit, Ω or ℃.
    struct Case
    {
        int sensor;
        QString unit;
        const char* upper;
        const char* lower;
        QString message;
    };
    const QString ohms = Entry(5).strDisplay;    // 0 ~ 400 Ω, span 10
    const QString pt100 = Entry(1).strDisplay;   // -200 ~ 850 ℃, span 10
    // The limits are checked before the order and the span: 300 over 500 Ω is reported as a lower
    // bound out of range, not as reversed. 10.4 down to 0.5 is refused although the whole numbers
    // differ by 10. 1600 ℉ is 871.1 ℃ and so above 850.
    const Case cases[] = {
        {5, kOhm, "300", "0", {}},
        {5, kOhm, "300", "500", Text(3401) + ohms},     // 500 Ω is outside 0 ~ 400 Ω
        {5, kKiloOhm, "0.3", "0", {}},                  // 300 Ω, whatever the integer parts
        {1, kCelsius, "10.4", "0.5", pt100 + Text(3420) + "10.000" + kCelsius},  // 9.9 ℃
        {5, kKiloOhm, "0.5", "0", Text(3400) + ohms},
        {5, kOhm, "405", "0", Text(3400) + ohms},
        {1, kFahrenheit, "1000", "32", {}},             // 537.8 ℃
        {1, kFahrenheit, "1600", "32", Text(3400) + pt100},
        {1, "K", "373", "273", {}},
        {1, kCelsius, "50", "60", Text(3419)},
        {1, kCelsius, "49.9", "40", pt100 + Text(3420) + "10.000" + kCelsius},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString() + " " + c.upper + " " + c.lower);
        boxes.Clear();
        Choose(page.m_Graduation, Entry(c.sensor).strDisplay);
        // The unit must follow the sensor, because choosing a sensor sets the unit to its family's
        // first one and would undo this.
        page.m_PvUnit.m_Value = c.unit;
        page.m_PvUnit.ShowValue();
        // Acceptable values for the other fields, so that only the two bounds decide the result.
        Type(page.m_TemOffset, QStringLiteral("0"));
        Type(page.m_ResisOffset, QStringLiteral("0"));
        Type(page.m_RecrsFilterCoef, QStringLiteral("20"));
        Type(page.m_RecrsFilterThreshold, QStringLiteral("5"));
        Choose(page.m_SwitchCJC, Text(3058));
        Type(page.m_TemUpper, QString::fromLatin1(c.upper));
        Type(page.m_TemLower, QString::fromLatin1(c.lower));
        EXPECT_EQ(page.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), std::make_pair(c.message, QStringLiteral("error")));
        }
    }
}

TEST_F(NimboPages, MinimumSpanConvertsByTheScaleOnly)
{
    // Sensors kept in K, ℉ and R (the sample has none): a 10 K span is 10 ℃, 18 ℉ and 18 R are
    // 10 ℃; none of them is an absolute temperature.
    Open();
    // The added sensors must go into the group that matches the selected input type, since that is
    // the group the page works with; the first match is taken.
    GraduationGroup* group = nullptr;
    for (GraduationGroup& g : g_GradBrennik)
        if (g.proType == g_Selection.version.SBrennik.inputType && !group)
            group = &g;
    ASSERT_NE(group, nullptr);
    const auto add = [group](const QString& unit, float min, float max, float span) {
        GraduationEntry entry;
        entry.unit = unit;
        // The code grows with the group, so each added sensor gets a different one.
        entry.inputTypeCode = 900 + static_cast<int>(group->entries.size());
        entry.strDisplay = QStringLiteral("Test sensor ") + unit;
        entry.min = min;
        entry.max = max;
        entry.rangeMin = span;
        group->entries.push_back(entry);
        return entry.strDisplay;
    };
    // Kelvin and Fahrenheit limits are the same range of -200 to 850 ℃ in other units: 73.15 K and
    // -328 ℉ are both -200 ℃. The sensors are added before Build so that the page can list them.
    const QString kelvin = add(QStringLiteral("K"), 73.15f, 1123.15f, 10);
    const QString fahrenheit = add(kFahrenheit, -328, 1562, 18);
    const QString rankine = add(QStringLiteral("R"), 200, 2000, 18);
    CfgNimboInputInfoDlg page;
    Build(page);
    struct Case
    {
        QString sensor, unit, span;
        const char* upper;
        const char* lower;
        bool passes;
    };
    // A span converts by the factor alone. Taken as a temperature, 10 K would be -263.15 ℃ and a
    // range of 5 ℃ would pass. In R, 700 to 690 is 5.6 ℃ and refused, while 700 to 682 is exactly
    // 10 ℃ and passes.
    const Case cases[] = {
        {kelvin, kCelsius, "10.000K", "100", "95", false},
        {kelvin, kCelsius, "10.000K", "100", "90", true},
        {kelvin, "K", "10.000K", "380", "375", false},
        {fahrenheit, kCelsius, "18.000" + kFahrenheit, "100", "95", false},
        {fahrenheit, kCelsius, "18.000" + kFahrenheit, "100", "90", true},
        {fahrenheit, kFahrenheit, "18.000" + kFahrenheit, "212", "200", false},  // 6.7 ℃
        {rankine, kCelsius, "18.000R", "100", "95", false},
        {rankine, "R", "18.000R", "700", "690", false},
        {rankine, "R", "18.000R", "700", "682", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor.toStdString() + " in " + c.unit.toStdString() + " " + c.upper + " " + c.lower);
        boxes.Clear();
        Choose(page.m_Graduation, c.sensor);
        page.m_PvUnit.m_Value = c.unit;
        page.m_PvUnit.ShowValue();
        Type(page.m_TemOffset, QStringLiteral("0"));
        Type(page.m_ResisOffset, QStringLiteral("0"));
        Type(page.m_RecrsFilterCoef, QStringLiteral("20"));
        Type(page.m_RecrsFilterThreshold, QStringLiteral("5"));
        Choose(page.m_SwitchCJC, Text(3058));
        Type(page.m_TemUpper, QString::fromLatin1(c.upper));
        Type(page.m_TemLower, QString::fromLatin1(c.lower));
        EXPECT_EQ(page.ValidateAll(), c.passes);
        if (!c.passes) {
            // The message gives the least span in the sensor's own unit, whatever unit the bounds
            // were typed in.
            EXPECT_EQ(LastBox(), std::make_pair(c.sensor + Text(3420) + c.span, QStringLiteral("error")));
        }
    }
}

TEST_F(NimboPages, FilterBytesAndCjcSwitch)
{
    auto& device = Open();
    // The highest byte value must be read as 255, not as a negative number, and still pass the
    // check; 300 below no longer fits a byte.
    device.Memory().SetU8(nimboReg::FilterCoef, 255);
    CfgNimboInputInfoDlg page;
    Build(page);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_RecrsFilterCoef), "255");
    ASSERT_TRUE(page.ValidateAll()) << LastBox().first.toStdString();

    Type(page.m_RecrsFilterCoef, QStringLiteral("300"));
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(kMsgByteOutOfRange), QStringLiteral("error")));

    struct Case
    {
        const char* cjc;
        std::uint8_t written;
    };
    // The switch is written from its text, and two different words give 1, so a value in another
    // language than the page's still reaches the device correctly.
    for (const Case& c : {Case{"\xe5\xbc\x80\xe5\x90\xaf", 0}, Case{"\xe5\x85\xb3\xe9\x97\xad", 1}, Case{"Close", 1}}) {
        page.m_SwitchCJC.m_Value = QString::fromUtf8(c.cjc);
        ASSERT_TRUE(page.m_SwitchCJC.WriteToDevice(nullptr));
        EXPECT_EQ(device.Memory().U8(nimboReg::SwitchCJC), c.written) << c.cjc;
    }
    Type(page.m_RecrsFilterCoef, QStringLiteral("44"));
    Type(page.m_RecrsFilterThreshold, QStringLiteral("7"));
    // Passes with the switch still at "Close", the last word of the loop.
    ASSERT_TRUE(page.ValidateAll());
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device.Memory().U8(nimboReg::FilterCoef), 44);
    EXPECT_EQ(device.Memory().U8(nimboReg::FilterThreshold), 7);
}

}  // namespace
