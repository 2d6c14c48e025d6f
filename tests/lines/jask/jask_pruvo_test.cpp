// The three Jask-Pruvo pages against simulated devices of both register maps.
#include "support/TestTexts.h"
#include "lines/jask/JaskPagesFixture.h"

#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/jask/JaskRegisters.h"
#include "config/ParamFileRecord.h"
#include "support/ShownDecimals.h"
#include "tabs/ConfigDlg.h"

#include <chrono>

using devsim::Fault;
using devsim::JaskDevice;
using Regs = std::vector<std::uint16_t>;

namespace {

// The span refusal as the technician reads it, spaces and full stop included.
QString Span(const char* span, const QString& unit)
{
    return QStringLiteral("The span between the upper and lower limits must be at least ") + QLatin1String(span)
           + QLatin1Char(' ') + unit + QLatin1Char('.');
}


// Open has to run first in each test: it starts the device and builds the three pages, which are
// members so that the download and upload helpers and the test body share them. The pages are
// created unbuilt, and Open can be called again after DestroyPage, as the upload test does for its
// second map.
class JaskPruvoPages : public JaskPagesTest
{
protected:
    SimulatedDevice<JaskDevice>& Open(JaskDevice::Model model)
    {
        // The one argument picks both the model selected in the program and the register map the
        // simulated device answers with, so the two cannot drift apart. Only the Ulmetra model
        // gets the "-U " prefix; any other falls to "-V ".
        auto& d = StartJask(model == JaskDevice::Model::PruvoUlmetra ? "Jask-Pruvo-U " : "Jask-Pruvo-V ", model);
        // Building comes after StartJask because the lists on a page depend on the model current
        // at that moment: the sensor list has two entries for one model and one for the other.
        Build(info);
        Build(input);
        Build(output);
        return d;
    }
    // The page order sets the order of the registers on the line, which the tests compare exactly.
    // All three pages are validated before the first is written, so an error on the output page
    // also keeps the input page from being sent.
    bool DownloadAll() { return Download({&info, &input, &output}); }
    bool UploadAll() { return Upload({&info, &input, &output}); }

    CfgJaskPruvoDevInfo info;
    CfgJaskPruvoInputInfo input;
    CfgJaskPruvoOutptInfo output;
};

}  // namespace

TEST_F(JaskPruvoPages, PagesOfBothMaps)
{
    Open(JaskDevice::Model::PruvoVorlant);
    EXPECT_EQ(Keys(info), (std::vector<QString>{"FirmVer", "InspectionDate"}));
    EXPECT_EQ(Keys(input), (std::vector<QString>{"SensorType", "Wiring", "PowerupDelay", "Hysteresis",
                                                 "AlarmUpper", "AlarmLower"}));
    EXPECT_EQ(Keys(output), (std::vector<QString>{"RelayMode", "AlarmDelay", "AlarmCancelDelay", "AlarmMode",
                                                  "DownloadConfirm"}));
    EXPECT_EQ(info.m_Group.m_NameEn, Text(3152));
    EXPECT_EQ(input.m_Group.m_NameEn, Text(3300));
    EXPECT_EQ(output.m_Group.m_NameEn, Text(3450));
    EXPECT_EQ(input.m_AlarmUpper.m_Caption, Text(3454));
    EXPECT_EQ(output.m_AlarmMode.m_Caption, Text(3230));
    // Version and date are for display only, hence the disabled editors. The version is ticked all
    // the same.
    EXPECT_FALSE(info.m_FirmVer.m_pEdit->isEnabled());
    EXPECT_FALSE(info.m_FirmDate.m_pDatePicker->isEnabled());
    EXPECT_TRUE(info.m_FirmVer.IsChecked());
    EXPECT_EQ(List(input.m_SensorType), (QStringList{"PT100", "PTC"}));
    EXPECT_EQ(List(input.m_Wiring), (QStringList{"2-Wiring", "3-Wiring", "4-Wiring"}));
    EXPECT_EQ(ComboText(input.m_SensorType), "PT100");
    EXPECT_EQ(input.m_Hysteresis.UnitText(), kCelsius);
    EXPECT_EQ(input.m_PowerupDelay.UnitText(), "s");
    EXPECT_EQ(List(output.m_RelayMode), (QStringList{"Simultaneous", "Separated"}));
    EXPECT_EQ(output.m_AlarmMode.m_pCombo->count(), 6);
    // The item is among the keys above, so it belongs to the page, but the user gets no control to
    // see.
    EXPECT_TRUE(output.m_DownloadConfirm.IsHidden());

    // A second pair of pages is needed because the fixture's own are already built for the other
    // model. Model and language are both switched before Build, which fills the lists from them;
    // no Ulmetra device is started, since nothing here is read or written.
    CfgJaskPruvoInputInfo ulmetraInput;
    CfgJaskPruvoOutptInfo ulmetraOutput;
    UseModel(QStringLiteral("Jask-Pruvo-U "));
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    Build(ulmetraInput);
    Build(ulmetraOutput);
    EXPECT_EQ(List(ulmetraInput.m_SensorType), (QStringList{"PT100"}));
    // Three alarm modes against the six of the other map, in the texts of the interface language.
    EXPECT_EQ(List(ulmetraOutput.m_AlarmMode), (QStringList{Text(9482), Text(9483), Text(9484)}));
    EXPECT_EQ(List(ulmetraOutput.m_RelayMode), (QStringList{Text(9480), Text(9481)}));
}

// The two devices differ in their register addresses and version, yet the pages must show the same
// settings for both.
TEST_F(JaskPruvoPages, UploadOfEachMap)
{
    struct Case
    {
        JaskDevice::Model model;
        QString version;
        std::vector<JaskDevice::Access> infoReads;  // function, register, count
        std::uint16_t firstSettingRead;
    };
    // The Vorlant device gives its version in one register and its date in the three from 1283 on.
    // The Ulmetra device is asked for two blocks of three. The settings then start at 9, the
    // sensor, or at 40, the wiring.
    const Case cases[] = {
        {JaskDevice::Model::PruvoVorlant, "2.05", {{4, 1282, 1, false}, {4, 1283, 3, false}}, 9},
        {JaskDevice::Model::PruvoUlmetra, "1.23", {{4, 1026, 3, false}, {4, 1029, 3, false}}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        // The second round builds the same page objects again, so the first round's controls have
        // to go before. In the first round nothing has been built yet, and DestroyPage must cope
        // with that.
        info.DestroyPage();
        input.DestroyPage();
        output.DestroyPage();
        Open(c.model);
        ASSERT_TRUE(UploadAll()) << LastBox().first.toStdString();
        EXPECT_EQ(Shown(info.m_FirmVer), c.version);
        // Month and day carry no leading zero: March is "3", not "03".
        EXPECT_EQ(info.m_FirmDate.m_Value, "2024-3-15");
        EXPECT_EQ(ComboText(input.m_SensorType), "PT100");
        EXPECT_EQ(ComboText(input.m_Wiring), "3-Wiring");
        EXPECT_EQ(Shown(input.m_PowerupDelay), "2.0");
        EXPECT_EQ(Shown(input.m_Hysteresis), "2.0");
        EXPECT_EQ(Shown(input.m_AlarmUpper), "85.0");
        EXPECT_EQ(Shown(input.m_AlarmLower), "10.0");
        EXPECT_EQ(ComboText(output.m_RelayMode), "Simultaneous");
        EXPECT_EQ(Shown(output.m_AlarmDelay), "1.0");
        EXPECT_EQ(Shown(output.m_AlarmCancelDelay), "1.0");
        EXPECT_EQ(ComboText(output.m_AlarmMode), "Over T Alarm");
        // Repeats by the channel are taken out first. Otherwise one resent read would shift the
        // entries and the fixed indexes below would compare the wrong requests.
        const std::vector<ModbusStep> log = Asked();
        // Two reads of the info page and the first setting read are indexed below; stopping here
        // keeps a short log from being read past its end.
        ASSERT_GE(log.size(), 3u);
        for (std::size_t i = 0; i < c.infoReads.size(); ++i) {
            EXPECT_EQ(log[i].function, c.infoReads[i].function);
            EXPECT_EQ(log[i].reg, c.infoReads[i].reg);
            EXPECT_EQ(log[i].value, c.infoReads[i].value);
        }
        // The Ulmetra map has no sensor register: the first setting read is the wiring.
        EXPECT_EQ(log[2].reg, c.firstSettingRead);
        EXPECT_EQ(log[2].function, 3);
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(JaskPruvoPages, DownloadWritesInPageOrderAndSavesLast)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    Choose(input.m_Wiring, "4-Wiring");
    Type(input.m_PowerupDelay, "2.5");
    Type(input.m_Hysteresis, "1.5");
    Type(input.m_AlarmUpper, "120.5");
    Type(input.m_AlarmLower, "-200");
    Choose(output.m_RelayMode, "Separated");
    Type(output.m_AlarmDelay, "0.5");
    Type(output.m_AlarmCancelDelay, "10");
    Choose(output.m_AlarmMode, "Under T Alarm + Locked");
    ResetLog();
    ASSERT_TRUE(DownloadAll()) << LastBox().first.toStdString();
    // Registers follow the order of the items on the pages, not their numbers: sensor 9, wiring
    // 18, power-up delay 10, hysteresis 16 and the limits 11 and 12, then relay mode 17, the
    // delays 13 and 14 and alarm mode 15. The save to 513 must come after all of them.
    EXPECT_TRUE(WritesAre({9, 18, 10, 16, 11, 12, 17, 13, 14, 15, 513}));
    EXPECT_TRUE(repeats.CountIs(device.Saves(), 1));
    // The shown values at the registers' resolution.
    const std::pair<std::uint16_t, std::uint16_t> stored[] = {
        {9, 1}, {18, 4}, {10, 2500}, {16, 15}, {11, 1205}, {12, 0xF830}, {17, 2}, {13, 500}, {14, 10000}, {15, 4}};
    // Delays are held in milliseconds and temperatures in tenths of a degree: 2.5 s is 2500 and
    // 120.5 is 1205. Negative values are two's complement in 16 bits, so -200 becomes -2000, or
    // 65536 - 2000 = 63536 = 0xF830.
    for (const auto& [reg, value] : stored)
        EXPECT_EQ(device.StoredHolding(reg), value) << reg;
    EXPECT_EQ(boxes.Count(), 0u);

    // Read back, the page shows what it wrote.
    ASSERT_TRUE(UploadAll());
    EXPECT_EQ(Shown(input.m_PowerupDelay), "2.5");
    EXPECT_EQ(Shown(input.m_AlarmLower), "-200.0");
    EXPECT_EQ(Shown(output.m_AlarmDelay), "0.5");
    EXPECT_EQ(ComboText(output.m_AlarmMode), "Under T Alarm + Locked");

    // A single ticked item: it alone, then the save.
    ResetLog();
    // With every tick removed on all three pages, only the one set below can cause a setting to be
    // written. The save is still expected, so it does not hang on a tick of the output page.
    input.SelectAll(false);
    info.SelectAll(false);
    output.SelectAll(false);
    input.m_AlarmUpper.m_pSelectBox->setChecked(true);
    ASSERT_TRUE(DownloadAll());
    EXPECT_TRUE(WritesAre({11, 513}));
}

TEST_F(JaskPruvoPages, EveryShownValueIsWrittenRoundedFromItsExactDecimal)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    // Texts with one digit more than shown, so every half is met: rounded away from zero.
    struct Sweep
    {
        // The items are asked for their raw value directly, so the whole range can be walked
        // without a Modbus exchange for each text.
        const CModbusScaledItem* item;
        // Both ends are in hundredths of the shown unit: -20000 to 85000 stands for -200.00 to
        // 850.00 degrees, and 0 to 1000 for 0 to 10 seconds.
        std::int64_t low, high;  // hundredths
        // Raw units in one shown unit: 10 for tenths of a degree, 1000 for milliseconds.
        std::int64_t scale;
    };
    const Sweep sweeps[] = {{&input.m_AlarmUpper, -20000, 85000, 10}, {&input.m_AlarmLower, -20000, 85000, 10},
                            {&input.m_Hysteresis, 0, 5000, 10},       {&input.m_PowerupDelay, 0, 1000, 1000},
                            {&output.m_AlarmDelay, 0, 1000, 1000},    {&output.m_AlarmCancelDelay, 0, 1000, 1000}};
    int wrong = 0;
    for (const Sweep& s : sweeps) {
        ForEachShownDecimal(s.low, s.high, 2, 1, [&](const QString& text, std::int64_t units) {
            int raw = -1;
            // The expected value is worked out from the whole number of hundredths, not from a
            // floating-point product: 12055 hundredths at scale 10 are 1205.5, rounded to 1206.
            // The result keeps its sign; wrapping to 16 bits happens only on the way to the
            // register.
            const std::int64_t expected = ExactScaled(units, 2, s.scale, 0, 1, true);
            // A refused text counts as wrong just like a wrong number. Only the first five are
            // printed, but the count goes on, and the check after the loop fails for any of them.
            if ((!s.item->RawOf(text, &raw) || raw != expected) && ++wrong <= 5)
                ADD_FAILURE() << s.item->m_Key.toStdString() << " " << text.toStdString() << " gives " << raw;
        });
    }
    EXPECT_EQ(wrong, 0);

    // Halves a binary product rounds the other way (120.55 x 10 = 1205.49...).
    Type(input.m_AlarmUpper, "120.55");
    Type(input.m_AlarmLower, "-120.55");
    // Two decimals at scale 1000 always give a whole number, so the sweep meets no half for the
    // delays. This text does: 1.0005 s is 1000.5 ms and must become 1001.
    Type(output.m_AlarmDelay, "1.0005");
    ASSERT_TRUE(DownloadAll()) << LastBox().first.toStdString();
    EXPECT_EQ(device.StoredHolding(11), 1206);
    // -1205.5 rounds away from zero to -1206, which the register holds as 64330.
    EXPECT_EQ(device.StoredHolding(12), 0x10000 - 1206);
    EXPECT_EQ(device.StoredHolding(13), 1001);
}

TEST_F(JaskPruvoPages, UlmetraWritesItsOwnMapWithoutSensorOrSave)
{
    auto& device = Open(JaskDevice::Model::PruvoUlmetra);
    ASSERT_TRUE(UploadAll());
    Type(input.m_AlarmUpper, "60");
    ResetLog();
    ASSERT_TRUE(DownloadAll()) << LastBox().first.toStdString();
    // The same page order as on the other map with other addresses: wiring 40 comes first as there
    // is no sensor, upper limit 33 sits in the fifth-item place of the Vorlant order, and alarm
    // mode 37 is last because no save follows.
    EXPECT_TRUE(WritesAre({40, 32, 38, 33, 34, 39, 35, 36, 37}));
    EXPECT_EQ(device.StoredHolding(33), 600);
    EXPECT_EQ(input.m_Hysteresis.UnitText(), kCelsius);

    // Modes 3 to 5 are not this map's: they read as unknown and are refused.
    device.SetHolding(37, 4);
    // A code outside the list does not fail the read. Code 4 is "Under T Alarm + Locked" on the
    // Vorlant map, but here the item must not borrow that text; it turns unknown, and validation
    // then stops it from being written back.
    ASSERT_TRUE(output.ReadAll());
    EXPECT_EQ(output.m_AlarmMode.m_Value, "Unkown");
    EXPECT_EQ(ComboText(output.m_AlarmMode), kUnknownValue);
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
}

TEST_F(JaskPruvoPages, PtcWorksInOhmsAndWiresTwo)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    // Choose also emits the combo's activated signal, as a click would. The page reacts to the new
    // sensor at once, before any transfer: units turn to ohms and the wiring list shrinks to one
    // entry.
    Choose(input.m_SensorType, "PTC");
    EXPECT_EQ(List(input.m_Wiring), (QStringList{"2-Wiring"}));
    EXPECT_EQ(input.m_AlarmUpper.UnitText(), kOhm);
    Type(input.m_Hysteresis, "500");
    Type(input.m_AlarmUpper, "3000");
    // 3000 - 2800 is exactly the 200 ohms required, and a hysteresis of 500 is the top of its
    // range, so both bounds are included. The 2801 further down leaves 199 and is refused.
    Type(input.m_AlarmLower, "2800");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    Type(input.m_Hysteresis, "501");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, Text(3226) + Text(3185) + "0-500" + kOhm + Text(3186));
    Type(input.m_Hysteresis, "12");
    Type(input.m_AlarmLower, "2801");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Span("200", kOhm), "error"}));
    Type(input.m_AlarmLower, "2800");

    ResetLog();
    ASSERT_TRUE(Download({&input}));
    // The sensor, at once the two wires, then the ticked wiring again; values in whole ohms.
    EXPECT_TRUE(WritesAre({9, 18, 18, 10, 16, 11, 12}));
    // No 513 appears in the writes above because the output page is not part of this download. The
    // values are therefore looked up with Holding and not with StoredHolding.
    EXPECT_EQ(device.Holding(9), 2);
    EXPECT_EQ(device.Holding(18), 2);
    EXPECT_EQ(device.Holding(16), 12);
    EXPECT_EQ(device.Holding(11), 3000);

    // A device read as PTC shows ohms; back to a PT100, degrees and three wirings.
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(Shown(input.m_AlarmUpper), "3000");
    // The device changes behind the page's back. The read must take the sensor before the limits,
    // since the same register is scaled by it: 850 is 85.0 degrees for a PT100 but would be 850
    // ohms for a PTC.
    device.SetHolding(9, 1);
    device.SetHolding(11, 850);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(input.m_AlarmUpper.UnitText(), kCelsius);
    EXPECT_EQ(Shown(input.m_AlarmUpper), "85.0");
    EXPECT_EQ(List(input.m_Wiring).size(), 3);
}

// A PTC is wired with two wires by every path: a file or a step naming more wires beside one
// is refused with the item named, and nothing of the file is applied; beside a PT100 it is kept.
TEST_F(JaskPruvoPages, MoreWiresBesideAPtcAreRefusedNotChanged)
{
    Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    ASSERT_EQ(ComboText(input.m_SensorType), "PT100");
    struct Case
    {
        std::vector<ParamPair> file;
        const char* shownSensor;  // the sensor the page shows before
        bool applied;
    };
    // What counts is the sensor as it would be after the file, not the one on the page. A file
    // with wiring alone is judged beside the shown PTC, while one that brings a PT100 may name
    // three wires although a PTC is shown.
    const Case cases[] = {
        {{{"SensorType", "PTC"}, {"Wiring", "3-Wiring"}}, "PT100", false},
        {{{"Wiring", "4-Wiring"}}, "PTC", false},
        {{{"SensorType", "PTC"}, {"Wiring", "2-Wiring"}}, "PT100", true},
        {{{"SensorType", "PT100"}, {"Wiring", "3-Wiring"}}, "PTC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.back().value.toStdString() + " beside " + c.shownSensor);
        // Choosing the sensor can change the wiring list, so both items take over their values
        // from the controls before the wiring is noted. That note is the state a refused file must
        // leave untouched.
        Choose(input.m_SensorType, c.shownSensor);
        input.m_SensorType.FetchValue();
        input.m_Wiring.FetchValue();
        const QString wiring = input.m_Wiring.m_Value;
        ParamFileRecord record;
        record.params = c.file;
        RefusedListText refused;
        EXPECT_EQ(ApplyParamValues({&info, &input, &output}, record, {}, &refused), c.applied);
        if (!c.applied) {
            // The wiring is reported as the culprit, not the sensor, even where the sensor comes
            // first in the file. The sensor must still show its old choice, so the check has to
            // precede any change.
            EXPECT_EQ(refused.item, &input.m_Wiring);
            EXPECT_EQ(input.m_Wiring.m_Value, wiring);
            EXPECT_EQ(ComboText(input.m_SensorType), c.shownSensor);
        } else {
            EXPECT_EQ(ComboText(input.m_Wiring), c.file.back().value);
        }
    }
}

TEST_F(JaskPruvoPages, AFailedForcedWiringFailsTheSensor)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    Choose(input.m_SensorType, "PTC");
    // The two limits lie 2900 ohms apart, over the 200 that validation demands. Otherwise the
    // download would be refused before it reached the faulty write.
    Type(input.m_AlarmUpper, "3000");
    Type(input.m_AlarmLower, "100");
    ResetLog();
    device.InjectFaultAt(6, jask::kWiring.standard, Fault::ModbusException, -1);  // every attempt
    EXPECT_FALSE(Download({&input}));
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3176), "error"}));
    // The sensor register was accepted before its wiring failed, and it is not set back. The
    // failure ends the page's download, so hysteresis and limits are not sent.
    EXPECT_TRUE(WritesAre({9}));
    // One write of the sensor and three attempts at the wiring, with nothing after them.
    EXPECT_TRUE(LogIs({{6, 9, 2}, {6, 18, 2}, {6, 18, 2}, {6, 18, 2}}));
}

TEST_F(JaskPruvoPages, ChecksBeforeAnyWrite)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    struct Case
    {
        CConfigObjProcess* item;
        const char* text;
        QString message;
        const char* caption;
    };
    // A value's own range or format is reported under "Error", a conflict between the two limits
    // under "error". With the upper limit at 85.0, a lower one of 86 is in the wrong order, and
    // 65.5 leaves 19.5 degrees, just short of 20.
    const Case cases[] = {
        {&input.m_PowerupDelay, "10.1", Text(3225) + Text(3185) + "0-10s" + Text(3186), "Error"},
        {&input.m_PowerupDelay, "abc", Text(3182), "Error"},
        {&input.m_PowerupDelay, "", Text(3182), "Error"},
        {&input.m_Hysteresis, "50.1", Text(3226) + Text(3185) + "0-50" + kCelsius + Text(3186), "Error"},
        {&input.m_AlarmUpper, "850.5", Text(3454) + Text(3185) + "-200-850" + kCelsius + Text(3186), "Error"},
        {&input.m_AlarmLower, "86", Text(3417), "error"},
        {&input.m_AlarmLower, "65.5", Span("20", kCelsius), "error"},
        {&output.m_AlarmDelay, "10.1", Text(3228) + Text(3185) + "0-10s" + Text(3186), "Error"},
        {&output.m_AlarmCancelDelay, "-1", Text(3229) + Text(3185) + "0-10s" + Text(3186), "Error"},
    };
    ResetLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString before = Shown(*c.item);
        Type(*c.item, QString::fromUtf8(c.text));
        EXPECT_FALSE(DownloadAll());
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{c.message, c.caption}));
        // Putting the old text back leaves each case with a single fault; a leftover one could be
        // reported in place of the next.
        Type(*c.item, before);
    }
    EXPECT_TRUE(device.WrittenRegisters().empty());
    // Bounds pass: a distance of exactly 20 degrees, 10 s delays.
    Type(input.m_AlarmUpper, "30.5");
    Type(input.m_AlarmLower, "10.5");
    Type(output.m_AlarmDelay, "10");
    EXPECT_TRUE(input.ValidateAll() && output.ValidateAll()) << LastBox().first.toStdString();
    // Codes the device does not list read as unknown (Chinese for sensor and wiring) and are
    // refused until a list entry is chosen.
    device.SetHolding(9, 7);
    device.SetHolding(18, 5);
    device.SetHolding(17, 9);
    ASSERT_TRUE(UploadAll());
    EXPECT_EQ(input.m_SensorType.m_Value, QString::fromUtf8("未知"));
    EXPECT_EQ(input.m_Wiring.m_Value, QString::fromUtf8("未知"));
    EXPECT_EQ(output.m_RelayMode.m_Value, "Unkown");
    EXPECT_EQ(ComboText(input.m_Wiring), kUnknownValue);
    ResetLog();
    EXPECT_FALSE(DownloadAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
    EXPECT_TRUE(device.WrittenRegisters().empty());
}

TEST_F(JaskPruvoPages, TextsOutsideTheListsAndEmptyPartnersAreRefusedBeforeAnyWrite)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(UploadAll());
    ResetLog();
    // A pasted text, or one from a file or a remote command: no default is written for it.
    const std::pair<CConfigObjProcess*, const char*> outside[] = {
        {&input.m_SensorType, "PT1000"}, {&input.m_Wiring, "xyz"},       {&input.m_Wiring, "5-Wiring"},
        {&output.m_RelayMode, "Both"},   {&output.m_AlarmMode, "Alarm"}, {&output.m_AlarmMode, "Unkown"},
    };
    for (const auto& [item, text] : outside) {
        SCOPED_TRACE(text);
        const QString before = ComboText(*item);
        // The edit text changes without any list entry being picked, which is how a foreign text
        // gets into an editable combo.
        item->m_pCombo->setEditText(QString::fromUtf8(text));
        EXPECT_FALSE(DownloadAll());
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
        item->m_pCombo->setEditText(before);
    }
    // Nor does a remote command that writes without the page's check.
    output.m_RelayMode.m_Value = QStringLiteral("Both");
    // The item itself has to refuse the text, since this call goes around ValidateAll.
    EXPECT_FALSE(output.m_RelayMode.WriteToDevice(&g_DeviceComm));
    EXPECT_TRUE(device.WrittenRegisters().empty());
    // A list takes its entries in the interface language only.
    output.m_RelayMode.m_pCombo->setEditText(QString::fromUtf8("分开"));
    EXPECT_FALSE(output.ValidateAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
    // Index 1 is "Separated", the same choice as the Chinese text just refused, now taken from the
    // list.
    output.m_RelayMode.m_pCombo->setCurrentIndex(1);
    EXPECT_TRUE(output.ValidateAll()) << LastBox().first.toStdString();

    // The partner of a ticked alarm value counts unticked too, as the device was seen to hold it
    // at the upload, whatever its edit shows.
    const double held = input.m_AlarmLower.m_Value.toDouble();
    const auto text = [](double value) { return QString::number(value, 'f', 1); };
    struct Case
    {
        QString upper;
        bool upperTicked;
        QString lower;
        bool lowerTicked;
        QString message;  // empty: valid
    };
    // With 10.0 held by the device, the upper limits are 0.0 (below the partner), 25.0 (15 apart,
    // too close) and 30.0 (exactly 20 apart, accepted). The third case puts 999 in the lower edit:
    // were that used, the order would be wrong. In the last, the empty text does no harm because
    // neither item is ticked.
    const Case cases[] = {
        {text(held - 10), true, "", false, Text(3417)},
        {text(held + 15), true, "", false, Span("20", kCelsius)},
        {text(held + 20), true, "999", false, ""},
        {"-100", false, "", false, ""},  // neither goes to the device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.upper + " / " + c.lower).toStdString());
        boxes.Clear();
        Type(input.m_AlarmUpper, c.upper);
        Type(input.m_AlarmLower, c.lower);
        input.m_AlarmUpper.m_pSelectBox->setChecked(c.upperTicked);
        input.m_AlarmLower.m_pSelectBox->setChecked(c.lowerTicked);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
        } else {
            EXPECT_FALSE(DownloadAll());
            EXPECT_EQ(LastBox(), (std::pair<QString, QString>{c.message, "error"}));
        }
    }
    // Once the device may hold something else, the partner is not known.
    ForgetSeenValues();
    // The same upper limit passed a moment ago with the lower one unticked. It fails now only
    // because the held value has been forgotten, and the message names the lower limit as the one
    // that is missing.
    Type(input.m_AlarmUpper, text(held + 20));
    input.m_AlarmUpper.m_pSelectBox->setChecked(true);
    EXPECT_FALSE(DownloadAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(9954).arg(input.m_AlarmLower.m_Caption.trimmed()), "error"}));
    EXPECT_TRUE(device.WrittenRegisters().empty());
}

TEST_F(JaskPruvoPages, LineFaultsStopTheTransferAfterThreeAttempts)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    // (A reply's slave and function are not compared with the request's: one device per line.)
    // The page shows a PT100 and the device then holds a PTC; the failing read is the sensor's,
    // so a PTC taken from a bad reply would show in the sensor and in the units and wirings that
    // follow it.
    device.SetHolding(9, 1);
    ASSERT_TRUE(input.ReadAll());
    // From here on page and device disagree, so each failed read below can be told from a
    // successful one by the sensor shown.
    device.SetHolding(9, 2);
    for (Fault fault : {Fault::ModbusException, Fault::WrongLength, Fault::Silence, Fault::BadCrcThenGood}) {
        SCOPED_TRACE(devsim::FaultName(fault).toStdString());
        boxes.Clear();
        ResetLog();
        device.ResetRequests();
        // A typed value that differs from the device's shows whether a failed read still
        // overwrites later items of the page.
        Type(input.m_AlarmUpper, "77.7");
        // Three faults use up all three attempts. With fewer, the channel's repeat would succeed
        // and the read would take the PTC.
        device.InjectFault(fault, 3);
        EXPECT_FALSE(input.ReadAll());
        // One read, sent again by the channel while its fault lasts.
        EXPECT_TRUE(repeats.CountIs(device.RequestCount(), 1));
        // One message for the whole page, neither one for each attempt nor one for each item left
        // unread.
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3176), "error"}));
        // Nothing taken.
        EXPECT_EQ(input.m_SensorType.m_Value, "PT100");
        EXPECT_EQ(ComboText(input.m_SensorType), "PT100");
        EXPECT_EQ(input.m_Hysteresis.UnitText(), kCelsius);
        EXPECT_EQ(List(input.m_Wiring).size(), 3);
        EXPECT_EQ(Shown(input.m_AlarmUpper), "77.7");
    }
    // The same read without a fault takes the PTC.
    ASSERT_TRUE(input.ReadAll());
    // No fault is left over from the loop, so this read goes through and proves that the device
    // did hold a PTC all along.
    EXPECT_EQ(ComboText(input.m_SensorType), "PTC");
    EXPECT_NE(input.m_Hysteresis.UnitText(), kCelsius);
}

TEST_F(JaskPruvoPages, DateAndVersionReads)
{
    auto& device = Open(JaskDevice::Model::PruvoVorlant);
    struct Case
    {
        std::uint16_t year, month, day;
        bool ok;
        const char* text;
    };
    // Year, month and day are each checked against a range of their own, not against the calendar:
    // 2024-2-31 passes, while month 0 or 13, day 32 and year 1999 are refused.
    const Case cases[] = {
        {2024, 13, 1, false, ""}, {2024, 2, 31, true, "2024-2-31"}, {1999, 1, 1, false, ""},
        {2100, 12, 1, true, "2100-12-1"}, {2023, 0, 15, false, ""}, {2024, 1, 32, false, ""},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        // Cleared first, so that a refused date is seen to leave the value empty and not merely to
        // keep the one from the case before.
        info.m_FirmDate.m_Value.clear();
        device.SetInput(1283, c.year);
        device.SetInput(1284, c.month);
        device.SetInput(1285, c.day);
        // The read is given no channel and must still reach the device.
        EXPECT_EQ(info.m_FirmDate.ReadFromDevice(nullptr), c.ok) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(info.m_FirmDate.m_Value, c.text);
        if (!c.ok) {
            EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3250), "error"}));
        }
    }
    // The date and version are never written, and a download with both ticked sends nothing.
    device.SetInput(1284, 3);
    // The last case left day 32 behind, which would make the following ReadAll fail. Its year,
    // 2024, can stay.
    device.SetInput(1285, 15);
    ASSERT_TRUE(info.ReadAll());
    ResetLog();
    EXPECT_TRUE(Download({&info}));
    EXPECT_TRUE(device.Log().empty());
}

TEST_F(JaskPruvoPages, PausesBeforeEveryAccessOfTheStandardMapOnly)
{
    using Clock = std::chrono::steady_clock;
    Open(JaskDevice::Model::PruvoVorlant);
    // The fixture's shortened pauses would make the timing below meaningless. Full length is set
    // only after Open, so starting the device stays quick, and TearDown sets the scale to 1 in any
    // case.
    SetSleepScale(1);
    const auto start = Clock::now();
    ASSERT_TRUE(info.ReadAll());
    // The info page makes two reads on this map, so the pauses must add up to at least a second
    // over both. Only a lower bound is checked: a slow machine can lengthen the time but not fail
    // the test.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
}
