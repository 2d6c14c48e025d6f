// The Ostra input page against a simulated Ostra transmitter: sensor, offset, ranges, their
// checks and the linearisation-table download.
#include "lines/common/RegularPagesFixture.h"

#include "lines/ostra/ConfigOstraInputDlg.h"
#include "support/ShownDecimals.h"

#include <QComboBox>

#include <algorithm>
#include <cmath>

using devsim::OstraDevice;

namespace {

// Besides the page, the tests work on the global g_Selection: UseModel picks the sensor class, and
// slot 0 of selectedSensor holds the sensor in use, whose limits, span and tables the page works
// from. Open has to run before page or device is used; tests that walk through several models
// build a local page for each instead.
class OstraInput : public RegularPagesTest
{
protected:
    void Open(const char* model)
    {
        UseModel(QString::fromLatin1(model));
        device = &Start<OstraDevice>();
        Build(page);
    }
    // Asks for the class anew on each call, so the result follows the last UseModel. The loops
    // over models depend on that.
    const GraduationGroup& Class() const
    {
        const GraduationGroup* group = ConfigOstraInputDlg::SensorClass();
        EXPECT_NE(group, nullptr);
        return *group;
    }
    // Searches only the current model's class and returns a reference to the catalogue entry. A
    // missing code marks the test as failed but must still return something, hence the first entry
    // of the class.
    const GraduationEntry& Sensor(int code) const
    {
        for (const GraduationEntry& e : Class().entries)
            if (e.inputTypeCode == code)
                return e;
        ADD_FAILURE() << "no sensor " << code;
        return Class().entries.front();
    }
    // Chooses a sensor in the list as the user does.
    void Choose(int code)
    {
        // The row is found by its whole displayed text, so a sensor whose name merely contains
        // this one cannot match. The assertion below ends Choose only, not the calling test.
        const int index = page.m_Graduation.m_pCombo->findText(ConfigOstraInputDlg::ListText(Sensor(code)),
                                                               Qt::MatchExactly);
        ASSERT_GE(index, 0);
        page.m_Graduation.m_pCombo->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would
        // not raise it.
        emit page.m_Graduation.m_pCombo->activated(index);
    }
    void FillRanges(const char* offset, const char* upper, const char* lower)
    {
        Type(page.m_TemOffset, QString::fromLatin1(offset));
        Type(page.m_TemUpper, QString::fromLatin1(upper));
        Type(page.m_TemLower, QString::fromLatin1(lower));
        // The second channel's boxes exist only on the six-item page of Ostra-U2; on the other
        // variants the pointer is null and both fields are passed over.
        if (page.m_TemUpperCH2.m_pEdit) {
            Type(page.m_TemUpperCH2, QString::fromLatin1(upper));
            Type(page.m_TemLowerCH2, QString::fromLatin1(lower));
        }
    }
    // The catalogue keeps table values as signed ints, the device as 16-bit words. Masking gives
    // the two's complement form: -1 becomes 65535 and -100 becomes 65436.
    static std::vector<std::uint16_t> Words(const std::vector<int>& table)
    {
        std::vector<std::uint16_t> words;
        for (int v : table)
            words.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
        return words;
    }
    // Turns the bar's position back into a number of finished steps; the tests call BeginSteps
    // before they rely on it.
    int ProgressSteps() const { return progress.value() / progress.StepSize(); }

    ConfigOstraInputDlg page;
    SimulatedDevice<OstraDevice>* device = nullptr;
};

}  // namespace

TEST_F(OstraInput, LayoutFollowsTheVariant)
{
    struct Case
    {
        const char* model;
        std::size_t items;
        // Caption number of the upper limit; the lower limit has the next one, so 3305 goes with
        // 3306.
        int upperCaption;
        unsigned char rangeFilter;
    };
    const Case cases[] = {
        {"Ostra-R ", 4, 3303, kFilterSignedInteger},  {"Ostra-T ", 4, 3303, kFilterSignedInteger},
        {"Ostra-JK ", 4, 3303, kFilterSignedInteger}, {"Ostra-U1 ", 4, 3303, kFilterSignedDecimal},
        {"Ostra-U2 ", 6, 3305, kFilterSignedDecimal}, {"Ostra-P ", 4, 3303, kFilterSignedDecimal},
        {"Ostra-M ", 4, 3303, kFilterSignedDecimal},
    };
    for (const Case& c : cases) {
        // Each model gets a new page, as Build lays out the items and fills the list for the model
        // selected at that moment.
        ConfigOstraInputDlg p;
        UseModel(QString::fromLatin1(c.model));
        Build(p);
        EXPECT_EQ(p.m_Group.m_Items.size(), c.items) << c.model;
        EXPECT_EQ(p.m_TemUpper.m_Caption, Text(c.upperCaption)) << c.model;
        EXPECT_EQ(p.m_TemLower.m_Caption, Text(c.upperCaption + 1)) << c.model;
        EXPECT_EQ(p.m_TemUpper.m_FilterKind, c.rangeFilter) << c.model;
        EXPECT_EQ(p.m_Graduation.m_FilterKind, kFilterReadOnly);
        if (c.items == 6) {
            EXPECT_EQ(Keys(p), (std::vector<QString>{"Graduation", "TemOffset", "TemUpperCH1", "TemLowerCH1",
                                                     "TemUpperCH2", "TemLowerCH2"}));
            EXPECT_EQ(p.m_TemUpperCH2.m_Caption, Text(3307));
            EXPECT_EQ(p.m_TemLowerCH2.m_Caption, Text(3308));
        }
        // The list holds the sensors of the model's class, in catalogue order.
        const GraduationGroup& group = Class();
        // This check has to be fatal: the loop below uses row numbers as indexes into the entries
        // and would run past their end if the list were longer.
        ASSERT_EQ(p.m_Graduation.m_pCombo->count(), static_cast<int>(group.entries.size())) << c.model;
        for (int i = 0; i < p.m_Graduation.m_pCombo->count(); ++i)
            EXPECT_EQ(p.m_Graduation.m_pCombo->itemText(i),
                      ConfigOstraInputDlg::ListText(group.entries[static_cast<std::size_t>(i)]));
    }
    // The potentiometer shows in the language in use.
    UseModel(QStringLiteral("Ostra-P "));
    EXPECT_EQ(ConfigOstraInputDlg::ListText(Class().entries.front()), Text(3162));
}

TEST_F(OstraInput, UploadShowsTheSensorAndScaledValuesOfEachVariant)
{
    struct Case
    {
        const char* model;
        int code;
        // Register words. The offset is stored as (offset + 10) x 256, so 2688 / 256 - 10 = 0.50
        // and 2432 gives -0.50. The ranges depend on the sensor code: 25050 / 100 - 150 = 100.50
        // for code 136, but 700 - 300 = 400 for code 17.
        std::uint16_t upper, lower, offset;
        const char* shownUpper;
        const char* shownLower;
        const char* shownOffset;
    };
    const Case cases[] = {
        {"Ostra-R ", 136, 25050, 15000, 2688, "100.50", "0.00", "0.50"},  // hundredths from -150
        {"Ostra-T ", 16, 1300, 300, 2560, "1000", "0", "0.00"},          // whole degrees from -300
        {"Ostra-JK ", 17, 700, 250, 2432, "400", "-50", "-0.50"},
        {"Ostra-U2 ", 33, 400, 200, 2560, "100", "-100", "0.00"},
        {"Ostra-U1 ", 8, 650, 300, 2560, "350", "0", "0.00"},
        {"Ostra-P ", 67, 10000, 500, 2560, "10.000", "0.500", "0.00"},     // thousandths
        {"Ostra-M ", 32, 350, 295, 2560, "50", "-5", "0.00"},
    };
    for (const Case& c : cases) {
        ConfigOstraInputDlg p;
        UseModel(QString::fromLatin1(c.model));
        auto& d = Start<OstraDevice>();
        Build(p);
        d.Memory().SetU16(272, static_cast<std::uint16_t>(c.code));
        // 286 and 284 hold the range of the first channel, 262 and 260 that of the second. Both
        // pairs get the same words, so one set of expected texts serves both channels.
        for (unsigned upper : {286u, 262u})
            d.Memory().SetU16(upper, c.upper);
        for (unsigned lower : {284u, 260u})
            d.Memory().SetU16(lower, c.lower);
        d.Memory().SetU16(332, c.offset);
        ASSERT_TRUE(p.ReadAll()) << c.model;
        const GraduationEntry& sensor = Sensor(c.code);
        EXPECT_EQ(p.m_Graduation.m_pCombo->currentText(), ConfigOstraInputDlg::ListText(sensor)) << c.model;
        // A read also leaves the sensor it recognised in slot 0, where the range checks and the
        // table download find it.
        EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, c.code);
        EXPECT_EQ(g_Selection.version.selectedSensor[0].table, sensor.table);
        EXPECT_EQ(Shown(p.m_TemUpper), c.shownUpper) << c.model;
        EXPECT_EQ(Shown(p.m_TemLower), c.shownLower) << c.model;
        EXPECT_EQ(Shown(p.m_TemOffset), c.shownOffset) << c.model;
        EXPECT_EQ(p.m_TemUpper.UnitText(), sensor.unit);
        if (p.m_TemUpperCH2.m_pEdit) {
            EXPECT_EQ(Shown(p.m_TemUpperCH2), c.shownUpper);
            EXPECT_EQ(Shown(p.m_TemLowerCH2), c.shownLower);
            EXPECT_EQ(p.m_TemLowerCH2.UnitText(), sensor.unit);
        }
        EXPECT_EQ(boxes.Count(), 0u) << c.model;
        g_DeviceComm.ClosePort();
    }
}

TEST_F(OstraInput, SensorCodeHighByteCountsOnlyWhenOne)
{
    Open("Ostra-R ");
    // High byte 2 counts as 0: code 8 is Pt100.
    device->Memory().SetU16(272, 0x0208);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_Graduation.m_Value, ConfigOstraInputDlg::ListText(Sensor(8)));
    // High byte 1 makes 264, no sensor of this class: the value and slot 0 stay as they were.
    device->Memory().SetU16(272, 0x0108);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(page.m_Graduation.m_Value, ConfigOstraInputDlg::ListText(Sensor(8)));
    EXPECT_EQ(g_Selection.version.selectedSensor[0].inputTypeCode, 8);
    // A first read that finds nothing shows "Unknown", which validation refuses.
    ConfigOstraInputDlg fresh;
    // Slot 0 is global and still holds Pt100 from the reads above, which a new page alone would
    // not clear. The device goes on reporting 0x0108, which matches nothing in this class, so the
    // read ends without a sensor.
    g_Selection.version.selectedSensor[0] = GraduationEntry{};
    Build(fresh);
    ASSERT_TRUE(fresh.ReadAll());
    EXPECT_EQ(fresh.m_Graduation.m_Value, "Unknown");
    EXPECT_EQ(fresh.m_Graduation.m_pCombo->currentText(), "Unknown");
    EXPECT_FALSE(fresh.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3187), QString("Error")));
}

TEST_F(OstraInput, DownloadWritesSensorOffsetAndRangesThenTheTables)
{
    Open("Ostra-T ");
    ASSERT_TRUE(page.ReadAll());
    Choose(16);  // K, with a cold-junction table that goes below zero
    const GraduationEntry& k = Sensor(16);
    // Choosing is enough to change the units; the new sensor has not been written to the device
    // yet.
    EXPECT_EQ(page.m_TemUpper.UnitText(), k.unit);
    FillRanges("1.5", "600", "-100");
    ASSERT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    ResetLog();
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device->Memory().U16(272), 16);
    EXPECT_EQ(device->Memory().U16(332), 2944);  // (1.5 + 10) * 256
    EXPECT_EQ(device->Memory().U16(286), 900);   // 600 + 300
    EXPECT_EQ(device->Memory().U16(284), 200);
    // The one-channel page leaves 260 and 262 alone. No table address appears either: WriteAll
    // sends only the registers, and the tables need the separate DownloadExtra call.
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{272, 284, 286, 332}));

    const int count = page.ExtraDownloadCount();
    // One progress step per table word, summed over the three tables. BeginSteps needs this total
    // before the download starts.
    ASSERT_EQ(count, static_cast<int>(k.table.size() + k.invTable.size() + k.cjcTable.size()));
    ASSERT_FALSE(k.cjcTable.empty());
    progress.BeginSteps(count);
    ASSERT_TRUE(page.DownloadExtra());
    EXPECT_EQ(ProgressSteps(), count);
    EXPECT_TRUE(repeats.CountIs(device->TableStarts(), 1));
    EXPECT_EQ(SentAddresses(20).size(), 1u);
    // Words as the device holds them: the cold-junction values below 0 ℃ in two's complement.
    EXPECT_EQ(device->Table(OstraDevice::kTable), Words(k.table));
    EXPECT_EQ(device->Table(OstraDevice::kInvTable), Words(k.invTable));
    EXPECT_EQ(device->Table(OstraDevice::kCjcTable), Words(k.cjcTable));
    // No commit follows the tables: the device keeps them as it takes them.
    for (const OstraDevice::Region& region : {OstraDevice::kTable, OstraDevice::kInvTable, OstraDevice::kCjcTable}) {
        // A region's size is given in words but its memory is read in bytes, hence the factor 2.
        // Equal contents show that the words reached the stored copy too.
        EXPECT_EQ(device->Memory().ReadStored(region.address, 2 * region.words), device->Memory().Read(region.address, 2 * region.words));
    }
    // Gives the comparison with Words its point: without a negative entry the two's complement
    // form would not be tested at all.
    EXPECT_TRUE(std::any_of(k.cjcTable.begin(), k.cjcTable.end(), [](int v) { return v < 0; }));
    EXPECT_EQ(device->Refused(), 0);
    // One start command and one frame per word.
    EXPECT_EQ(SentWrites().size(), 4u + 1u + static_cast<std::size_t>(count));
}

TEST_F(OstraInput, ScalingByTheSensorCode)
{
    Open("Ostra-U2 ");
    ASSERT_TRUE(page.ReadAll());
    struct Case
    {
        int code;
        const char* value;
        std::uint16_t raw;
        const char* readBack;
    };
    // Pt100 precision (136) in hundredths from -150; everything else in whole degrees from -300.
    const Case cases[] = {{136, "25.5", 17550, "25.50"}, {136, "-150", 0, "-150.00"},
                          {8, "25.5", 325, "25"}, {8, "-200", 100, "-200"}, {32, "-9.9", 290, "-10"}};
    for (const Case& c : cases) {
        Choose(c.code);
        FillRanges("0", "100", c.value);
        // Replaces the 100 just typed with the sensor's own maximum, so the upper limit is valid
        // for whichever code is chosen and only the lower one is under test.
        Type(page.m_TemUpper, QString::number(Sensor(c.code).max));
        Type(page.m_TemUpperCH2, QString::number(Sensor(c.code).max));
        page.m_Graduation.m_pSelectBox->setChecked(false);  // no tables here
        ASSERT_TRUE(page.ValidateAll()) << c.code << " " << boxes.Last().text.toStdString();
        ASSERT_TRUE(page.WriteAll());
        EXPECT_EQ(device->Memory().U16(284), c.raw) << c.code << " " << c.value;
        EXPECT_EQ(device->Memory().U16(260), c.raw) << c.code << " " << c.value;
        ASSERT_TRUE(page.ReadAll());
        EXPECT_EQ(Shown(page.m_TemLower), c.readBack) << c.code;
        page.m_Graduation.m_pSelectBox->setChecked(true);
    }
}

TEST_F(OstraInput, EveryShownRangeAndOffsetIsWrittenAsItsExactDecimal)
{
    struct Case
    {
        int code;
        int decimals;  // as the page shows the code's values
        // The expected word is value x multiplier + addend. For code 136, (v + 150) x 100 equals v
        // x 100 + 15000, so 0.29 gives 29 + 15000 = 15029.
        std::int64_t multiplier, addend;
    };
    const Case cases[] = {{136, 2, 100, 15000}, {67, 3, 1000, 0}, {8, 0, 1, 300}};
    int wrong = 0;
    // Counts every mismatch but reports only the first five, so a scaling error does not flood the
    // output. The final check on the counter catches the rest.
    auto expectRaw = [&](const CRegularValueItem& item, const QString& text, std::int64_t expected) {
        long long raw = -1;
        if ((!item.ToRaw(text, &raw) || raw != expected) && ++wrong <= 5)
            ADD_FAILURE() << text.toStdString() << " gives " << raw << ", not " << expected;
    };
    Open("Ostra-U2 ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The catalogue's sensor of the code, whichever class holds it.
        for (const GraduationGroup& group : g_GradOstraQarv)
            for (const GraduationEntry& entry : group.entries)
                if (entry.inputTypeCode == c.code)
                    OstraSensor() = entry;
        // Without a match the sensor of the previous case would stay in place, and the values
        // would be checked against the wrong scale.
        ASSERT_EQ(OstraSensor().inputTypeCode, c.code);
        std::int64_t power = 1;
        for (int k = 0; k < c.decimals; ++k)
            power *= 10;
        // The limits in units of the last shown decimal, rounded inwards so that no generated text
        // lies outside the sensor's range. With two decimals, a limit of -100 becomes -10000.
        const auto low = static_cast<std::int64_t>(std::ceil(OstraSensor().min * power));
        const auto high = static_cast<std::int64_t>(std::floor(OstraSensor().max * power));
        ASSERT_LT(low, high);
        ForEachShownDecimal(low, high, c.decimals, 1, [&](const QString& text, std::int64_t units) {
            expectRaw(page.m_TemUpper, text, ExactScaled(units, c.decimals, c.multiplier, c.addend));
        });
    }
    // The offset shows two decimals of its 1/256 steps.
    ForEachShownDecimal(-1000, 1000, 2, 1, [&](const QString& text, std::int64_t units) {
        // 2560 is the register's offset of 10 x 256, so the ends -10.00 and 10.00 give 0 and 5120.
        expectRaw(page.m_TemOffset, text, ExactScaled(units, 2, 256, 2560));
    });
    EXPECT_EQ(wrong, 0);

    // Typed texts whose single-precision products fall short.
    ASSERT_TRUE(page.ReadAll());
    Choose(136);
    FillRanges("0.29", "100.29", "-100.01");
    page.m_Graduation.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(page.WriteAll());
    EXPECT_EQ(device->Memory().U16(332), 2634);   // 10.29 x 256 = 2634.24
    EXPECT_EQ(device->Memory().U16(286), 25029);  // 250.29 x 100
    EXPECT_EQ(device->Memory().U16(284), 4999);   // 49.99 x 100
}

TEST_F(OstraInput, ThousandthsOfTheResistanceSensor)
{
    Open("Ostra-P ");
    ASSERT_TRUE(page.ReadAll());
    Choose(67);
    FillRanges("0", "10", "0.5");
    Type(page.m_TemLower, QStringLiteral("2.5"));
    ASSERT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    ASSERT_TRUE(page.WriteAll());
    // Thousandths with nothing added: 10 x 1000 here and 2.5 x 1000 for the lower limit.
    EXPECT_EQ(device->Memory().U16(286), 10000);
    EXPECT_EQ(device->Memory().U16(284), 2500);
    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_TemLower), "2.500");
    EXPECT_EQ(page.ExtraDownloadCount(), 0);  // a linear input has no tables
}

TEST_F(OstraInput, RangeAndCrossFieldMessages)
{
    Open("Ostra-U2 ");
    ASSERT_TRUE(page.ReadAll());
    Choose(8);  // Pt100 -200 to 850, span at least 10
    const GraduationEntry& pt100 = Sensor(8);
    struct Case
    {
        const char* offset;
        const char* upper;
        const char* lower;
        const char* upper2;
        const char* lower2;
        QString message;
        // The box expected to hold the focus after the message; null where the test makes no claim
        // about it.
        QWidget* focus;
    };
    // Each row spoils one field or one pair and leaves the rest valid. Upper 10 with lower 20 is
    // the wrong way round (3419); 15 with 10 is in order, but its span of 5 is below 10 (3420).
    // For the second channel the span message has the sensor's name in front.
    const Case cases[] = {
        {"10.5", "100", "0", "100", "0", Text(3403) + "-10~10" + pt100.unit, page.m_TemOffset.m_pEdit},
        {"0", "851", "0", "100", "0", Text(3400) + pt100.strDisplay, page.m_TemUpper.m_pEdit},
        {"0", "100", "-201", "100", "0", Text(3401) + pt100.strDisplay, page.m_TemLower.m_pEdit},
        {"0", "100", "0", "100", "-250", Text(3401) + pt100.strDisplay, page.m_TemLowerCH2.m_pEdit},
        {"0", "abc", "0", "100", "0", Text(3182), page.m_TemUpper.m_pEdit},
        {"0", "", "0", "100", "0", Text(3182), nullptr},
        {"0", "10", "20", "100", "0", Text(3419), nullptr},
        {"0", "15", "10", "100", "0", Text(3420) + "10.000" + pt100.unit, nullptr},
        {"0", "100", "0", "30", "40", Text(3419), nullptr},
        {"0", "100", "0", "15", "10", pt100.strDisplay + Text(3420) + "10.000" + pt100.unit, nullptr},
    };
    for (const Case& c : cases) {
        Type(page.m_TemOffset, QString::fromLatin1(c.offset));
        Type(page.m_TemUpper, QString::fromLatin1(c.upper));
        Type(page.m_TemLower, QString::fromLatin1(c.lower));
        Type(page.m_TemUpperCH2, QString::fromLatin1(c.upper2));
        Type(page.m_TemLowerCH2, QString::fromLatin1(c.lower2));
        // The focus starts on the offset, so finding it on another box proves that validation
        // moved it. For the row that expects the offset itself this would prove nothing, which is
        // why the check below passes it over.
        page.m_TemOffset.m_pEdit->setFocus();
        boxes.Clear();
        EXPECT_FALSE(page.ValidateAll()) << c.message.toStdString();
        EXPECT_EQ(LastBox(), std::make_pair(c.message, QString("Error")));
        if (c.focus && c.focus != page.m_TemOffset.m_pEdit) {
            EXPECT_TRUE(c.focus->hasFocus()) << c.message.toStdString();
        }
    }
    // Limits are inclusive; equal limits pass when the sensor allows a zero span.
    FillRanges("-10", "850", "-200");
    EXPECT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
    // Lowers the least span in slot 0 only, not in the catalogue. Upper and lower limits of 20
    // differ by 0, which is now enough.
    g_Selection.version.selectedSensor[0].rangeMin = 0;
    FillRanges("10", "20", "20");
    EXPECT_TRUE(page.ValidateAll()) << boxes.Last().text.toStdString();
}

TEST_F(OstraInput, BeforeAnySensorEveryRangeButZeroFails)
{
    Open("Ostra-R ");
    // With the item unticked, the missing sensor is not refused by itself and the range checks get
    // their turn. No sensor acts like limits of 0 to 0 without a least span: 100 fails, 0 with 0
    // passes.
    page.m_Graduation.m_pSelectBox->setChecked(false);
    FillRanges("0", "100", "0");
    EXPECT_FALSE(page.ValidateAll());
    // No sensor was read: the refusal asks for one instead of ending on an empty name.
    EXPECT_EQ(boxes.Last().text, Text(9420));
    FillRanges("0", "0", "0");
    EXPECT_TRUE(page.ValidateAll());
}

TEST_F(OstraInput, ValuesWhoseRegisterFormDoesNotFitAreRefused)
{
    Open("Ostra-R ");
    ASSERT_TRUE(page.ReadAll());
    // A catalogue range that reaches below the register's offset: -350 would be written as -50.
    GraduationEntry& sensor = g_Selection.version.selectedSensor[0];
    // Widening the limit lets -350 through the range check, so that the check of the register form
    // is reached: -350 + 300 = -50 has no place in an unsigned word.
    sensor.min = -400;
    page.m_Graduation.m_pSelectBox->setChecked(false);
    FillRanges("0", "100", "-350");
    ResetLog();
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(page.m_TemLower.m_Caption + Text(kMsgRawDoesNotFit), QString("Error")));
    EXPECT_TRUE(page.m_TemLower.m_pEdit->hasFocus());
    // A write that skips validation refuses it too, before anything is sent.
    page.m_TemLower.m_Value = QStringLiteral("-350");
    EXPECT_FALSE(page.m_TemLower.WriteToDevice(&g_DeviceComm));
    EXPECT_TRUE(device->Writes().empty());
    // The lower limit the device already held, 0 degrees in its register form, is still in place.
    EXPECT_EQ(device->Memory().U16(284), 300);
}

TEST_F(OstraInput, TablesAreSkippedUntickedOrOnAducm361AndNeverSentPastTheirRegion)
{
    Open("Ostra-R ");
    ASSERT_TRUE(page.ReadAll());
    Choose(8);
    const GraduationEntry& pt100 = Sensor(8);
    const int count = static_cast<int>(pt100.table.size() + pt100.invTable.size() + pt100.cjcTable.size());
    EXPECT_EQ(page.ExtraDownloadCount(), count);
    page.m_Graduation.m_pSelectBox->setChecked(false);
    EXPECT_EQ(page.ExtraDownloadCount(), 0);
    EXPECT_TRUE(page.DownloadExtra());
    page.m_Graduation.m_pSelectBox->setChecked(true);
    // This processor name switches the tables off even with the item ticked. Having nothing to
    // send counts as success, so DownloadExtra returns true; it returns false for a table that is
    // too long or a word that fails.
    g_Selection.version.SOstraQarv.solutionMCU = QStringLiteral("Aducm361");
    EXPECT_EQ(page.ExtraDownloadCount(), 0);
    EXPECT_TRUE(page.DownloadExtra());
    EXPECT_EQ(device->TableStarts(), 0);
    g_Selection.version.SOstraQarv.solutionMCU = QStringLiteral("C8051F350");

    // An inverse table longer than its 64 words: refused in validation and never sent.
    g_Selection.version.selectedSensor[0].invTable.assign(65, 1);
    FillRanges("0", "100", "0");
    EXPECT_FALSE(page.ValidateAll());
    EXPECT_EQ(LastBox(), std::make_pair(pt100.strDisplay + Text(kMsgTableTooLong), QString("Error")));
    EXPECT_FALSE(page.DownloadExtra());
    EXPECT_EQ(device->TableStarts(), 0);
    EXPECT_TRUE(device->Writes().empty());

    // The device itself refuses a word beyond a region.
    boxes.Clear();
    // 64 words of two bytes take 128 addresses, so this is the first one past a region of that
    // length starting at 6528. The direct call goes round the page's own length check.
    EXPECT_FALSE(g_DeviceComm.RegularWriteU16(6528 + 128, 21, 1));
    EXPECT_GE(device->Refused(), 1);
    EXPECT_EQ(device->Memory().U16(6528 + 128), 0);
}

TEST_F(OstraInput, AFailedTableWordEndsTheDownload)
{
    Open("Ostra-R ");
    ASSERT_TRUE(page.ReadAll());
    Choose(8);
    progress.BeginSteps(page.ExtraDownloadCount());
    // Replaces the device's answer to code 21, which carries the table words. Addresses rise by
    // two per word: those at 6144, 6146 and 6148 are stored and echoed, while the fourth, at 6150,
    // gets no reply pair.
    device->SetHandler(21, [](const RegularFrame& r, devsim::RegisterMemory& m)
                           -> std::optional<std::pair<std::uint8_t, std::uint8_t>> {
        const unsigned address = r.addressHigh * 256u + r.addressLow;
        if (address >= 6144 + 2 * 3)
            return std::nullopt;
        m.Write(address, {r.data0, r.data1});
        return std::make_pair(r.data0, r.data1);
    });
    EXPECT_FALSE(page.DownloadExtra());
    // The bar advances only for a word the device has accepted, so the failed fourth one adds no
    // step.
    EXPECT_EQ(ProgressSteps(), 3);
    EXPECT_EQ(boxes.Count(), 1u);  // the channel's own message
}

TEST_F(OstraInput, PotentiometerTakesTheClassFirstSensorAndAnUnknownNameSendsNothing)
{
    Open("Ostra-T ");
    ASSERT_TRUE(page.ReadAll());
    const int first = Class().entries.front().inputTypeCode;
    // The register gets a different code beforehand, so finding first in it afterwards shows that
    // the write took place.
    device->Memory().SetU16(272, static_cast<std::uint16_t>(first + 1));
    ResetLog();
    // Set directly rather than picked from the list. The name is accepted although the model is
    // not the potentiometer variant, and it stands for the first sensor of the class in use.
    page.m_Graduation.m_Value = QString::fromUtf8("电位器");
    EXPECT_TRUE(page.m_Graduation.WriteToDevice(&g_DeviceComm));
    EXPECT_EQ(device->WrittenAddresses(), (std::set<unsigned>{272}));
    EXPECT_EQ(device->Memory().U16(272), first);
    EXPECT_EQ(boxes.Count(), 0u);

    ResetLog();
    page.m_Graduation.m_Value = QStringLiteral("No such sensor");
    // The name is looked up before anything is sent, so a failed lookup leaves the code written a
    // moment ago in the register.
    EXPECT_FALSE(page.m_Graduation.WriteToDevice(&g_DeviceComm));
    EXPECT_EQ(LastBox(), std::make_pair(Text(3187), QStringLiteral("Error")));
    EXPECT_TRUE(device->Writes().empty());
    EXPECT_EQ(device->Memory().U16(272), first);
}
