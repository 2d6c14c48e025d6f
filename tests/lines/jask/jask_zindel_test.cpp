// The two Jask-Zindel pages against a simulated Jask-Zindel device.
#include "lines/jask/JaskPagesFixture.h"

#include "lines/jask/ConfigJaskZindelDlgs.h"
#include "lines/jask/JaskRegisters.h"
#include "support/ShownDecimals.h"

#include <chrono>

using devsim::JaskDevice;
using Regs = std::vector<std::uint16_t>;

namespace {

class JaskZindelPages : public JaskPagesTest
{
protected:
    SimulatedDevice<JaskDevice>& Open()
    {
        auto& d = StartJask("Jask-Zindel ", JaskDevice::Model::Zindel);
        Build(info);
        Build(input);
        return d;
    }
    static GraduationEntry& Slot() { return g_Selection.version.selectedSensor[3]; }

    CfgJaskZindelDevInfoDlg info;
    CfgJaskZindelInputInfoDlg input;
};

}  // namespace

TEST_F(JaskZindelPages, PagesAndUpload)
{
    auto& device = Open();
    EXPECT_EQ(Keys(info), (std::vector<QString>{"FirmVer", "DatePickerFirmDate"}));
    EXPECT_EQ(Keys(input), (std::vector<QString>{"InputType", "InputUpper", "InputLower", "OutputType",
                                                 "DownloadConfirm"}));
    EXPECT_EQ(input.m_InputType.m_Caption, Text(3309));
    EXPECT_EQ(input.m_OutputType.m_Caption, Text(4077));
    EXPECT_EQ(List(input.m_InputType),
              (QStringList{"0-10 V", "0-5 V", "1-5 V", "-10-10 V", "4-20 mA", "0-20 mA"}));
    EXPECT_EQ(List(input.m_OutputType), (QStringList{"4-20 mA", "0-10 V", "0-20 mA"}));
    EXPECT_EQ(input.m_InputUpper.UnitText(), "V");
    // Filling the lists leaves the slot alone.
    EXPECT_EQ(Slot().strDisplay, " ");

    ASSERT_TRUE(Upload({&info, &input})) << LastBox().first.toStdString();
    EXPECT_EQ(Shown(info.m_FirmVer), "1.23");
    EXPECT_EQ(info.m_FirmDate.m_Value, "2023-6-1");
    EXPECT_EQ(ComboText(input.m_InputType), "0-10 V");
    EXPECT_EQ(Slot().strDisplay, "0-10 V");
    EXPECT_EQ(Shown(input.m_InputUpper), "10.0");
    EXPECT_EQ(Shown(input.m_InputLower), "0.0");
    EXPECT_EQ(ComboText(input.m_OutputType), "4-20 mA");
    const std::vector<ModbusStep> log = Asked();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].function, 4);
    EXPECT_EQ(log[0].reg, 1026);
    EXPECT_EQ(log[1].reg, 1027);
    EXPECT_EQ(log[1].value, 3);
    const Regs order{20, 22, 21, 23};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(log[2 + i].function, 3);
        EXPECT_EQ(log[2 + i].reg, order[i]);
    }

    // Codes without a text read as unknown in either language, and are refused.
    device.SetHolding(23, 16);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(ComboText(input.m_OutputType), "0-20 mA");
    device.SetHolding(23, 2);
    device.SetHolding(20, 9);
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(input.m_OutputType.m_Value, "Unkown");
    EXPECT_EQ(input.m_InputType.m_Value, "Unkown");
    EXPECT_EQ(Slot().strDisplay, "0-10 V");  // an unknown code leaves the slot
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(input.m_OutputType.m_Value, QString::fromUtf8("未知"));
    ResetLog();
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
}

TEST_F(JaskZindelPages, DownloadWritesTypeRangeOutputThenSaves)
{
    auto& device = Open();
    ASSERT_TRUE(Upload({&info, &input}));
    Choose(input.m_InputType, "-10-10 V");
    EXPECT_EQ(Slot().inputTypeCode, 3);
    Type(input.m_InputUpper, "7.5");
    Type(input.m_InputLower, "-10");
    Choose(input.m_OutputType, "0-20 mA");
    ResetLog();
    ASSERT_TRUE(Download({&info, &input})) << LastBox().first.toStdString();
    EXPECT_TRUE(WritesAre({20, 22, 21, 23, 512}));
    EXPECT_TRUE(repeats.CountIs(device.Saves(), 1));
    EXPECT_EQ(device.StoredHolding(20), 3);
    EXPECT_EQ(device.StoredHolding(22), 75);
    EXPECT_EQ(device.StoredHolding(21), 0xFF9C);
    EXPECT_EQ(device.StoredHolding(23), 16);

    // Read back as signed tenths, and valid again.
    ASSERT_TRUE(input.ReadAll());
    EXPECT_EQ(Shown(input.m_InputLower), "-10.0");
    EXPECT_EQ(Shown(input.m_InputUpper), "7.5");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(JaskZindelPages, EveryShownRangeIsWrittenRoundedFromItsExactDecimal)
{
    Open();
    int wrong = 0;
    for (const CModbusScaledItem* item : {static_cast<const CModbusScaledItem*>(&input.m_InputUpper),
                                          static_cast<const CModbusScaledItem*>(&input.m_InputLower)}) {
        ForEachShownDecimal(-3000, 3000, 2, 1, [&](const QString& text, std::int64_t units) {
            int raw = -1;
            const std::int64_t expected = ExactScaled(units, 2, 10, 0, 1, true);
            if ((!item->RawOf(text, &raw) || raw != expected) && ++wrong <= 5)
                ADD_FAILURE() << text.toStdString() << " gives " << raw;
        });
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(JaskZindelPages, ChecksAgainstTheSelectedType)
{
    auto& device = Open();
    Choose(input.m_InputType, "0-10 V");  // minimum span 1
    struct Case
    {
        const char* upper;
        const char* lower;
        QString message;  // empty: valid
    };
    const Case cases[] = {
        {"10", "0", ""},
        {"10.5", "0", "Input upper limit is out of range. Expected range: 0-10 V."},
        {"5", "-0.1", "Input lower limit is out of range. Expected range: 0-10 V."},
        {"4", "5", Text(3553)},
        {"5", "4.5", "0-10 V: the span between the upper and lower limits must be at least 1 V."},
        {"5", "4", ""},
        {"", "4", Text(3182)},
        {"x5", "4", Text(3182)},
    };
    ResetLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + " / " + c.lower);
        boxes.Clear();
        Type(input.m_InputUpper, QString::fromLatin1(c.upper));
        Type(input.m_InputLower, QString::fromLatin1(c.lower));
        EXPECT_EQ(input.ValidateAll(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(LastBox(), (std::pair<QString, QString>{c.message, "Error"}));
        }
    }
    LanguageModule chinese;
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese"), QCoreApplication::applicationDirPath()));
    SetResourceModule(&chinese);
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    Type(input.m_InputUpper, "11");
    Type(input.m_InputLower, "0");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, input.m_InputUpper.m_Caption + QString::fromUtf8("超限，期望范围：0-10 V。"));
    Type(input.m_InputUpper, "5");
    Type(input.m_InputLower, "4.5");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, QString::fromUtf8("0-10 V：上下限之差不能小于 1 V。"));
    EXPECT_TRUE(device.Log().empty());

    // A span of exactly the minimum passes; a value of 12.5 is kept at the device's tenths.
    SetResourceModule(&english);
    g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    Choose(input.m_InputType, "-10-10 V");  // minimum span 2
    Type(input.m_InputUpper, "2");
    Type(input.m_InputLower, "0");
    EXPECT_TRUE(input.ValidateAll());
    Type(input.m_InputLower, "0.5");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, "-10-10 V: the span between the upper and lower limits must be at least 2 V.");
}

// The limits meet the type this download writes with them, else the type the unit was last
// seen to hold; with neither they are refused, asking for an upload. The combo's entry before
// any read is no type the unit holds. The unit labels follow the type shown.
TEST_F(JaskZindelPages, LimitsMeetTheTypeWrittenWithThemElseTheOneTheUnitHolds)
{
    const QString needsUpload = QStringLiteral(
        "The input limits cannot be checked: the device's input type is not known. Upload first (or tick the "
        "input type to download it too).");
    auto& device = Open();
    const auto refusedForWantOfAType = [&](const char* upper, const char* lower) {
        SCOPED_TRACE(std::string(upper) + " / " + lower);
        boxes.Clear();
        Type(input.m_InputUpper, QString::fromLatin1(upper));
        Type(input.m_InputLower, QString::fromLatin1(lower));
        EXPECT_FALSE(input.ValidateAll());
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{needsUpload, "Error"}));
    };
    // Right after the start: the combo shows its first entry, the unit's type is unknown.
    EXPECT_EQ(ComboText(input.m_InputType), "0-10 V");
    Untick(input.m_InputType);
    refusedForWantOfAType("5", "0");
    refusedForWantOfAType("0", "0");
    Untick(input.m_InputLower);
    refusedForWantOfAType("0", "");
    input.m_InputLower.m_pSelectBox->setChecked(true);
    // Ticked, the type shown goes with them.
    input.m_InputType.m_pSelectBox->setChecked(true);
    Type(input.m_InputUpper, "5");
    Type(input.m_InputLower, "0");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    EXPECT_TRUE(device.Log().empty());

    // Uploaded (0-10 V): a type chosen but not ticked is not what the unit holds.
    device.SetHolding(jask::kInputType, 4);  // 4-20 mA
    ASSERT_TRUE(Upload({&input}));
    EXPECT_EQ(input.m_InputUpper.UnitText(), "mA");
    Choose(input.m_InputType, "0-10 V");
    EXPECT_EQ(input.m_InputUpper.UnitText(), "V");
    EXPECT_EQ(input.m_InputLower.UnitText(), "V");
    Untick(input.m_InputType);
    Type(input.m_InputUpper, "20");
    Type(input.m_InputLower, "4");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    Type(input.m_InputUpper, "21");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, "Input upper limit is out of range. Expected range: 4-20 mA.");
    input.m_InputType.m_pSelectBox->setChecked(true);
    Type(input.m_InputUpper, "10");
    Type(input.m_InputLower, "0");
    ASSERT_TRUE(Download({&input})) << LastBox().first.toStdString();
    EXPECT_EQ(device.StoredHolding(jask::kInputType), 0);

    // What was written and answered is what the unit holds now.
    Untick(input.m_InputType);
    Choose(input.m_InputType, "4-20 mA");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();

    // A code the catalogue lacks, or a type write the unit did not answer: known no more.
    device.SetHolding(jask::kInputType, 9);
    input.SelectAll(true);
    ASSERT_TRUE(input.ReadAll());
    Untick(input.m_InputType);
    refusedForWantOfAType("10", "0");
    device.SetHolding(jask::kInputType, 0);
    input.SelectAll(true);
    ASSERT_TRUE(Upload({&input}));
    Untick(input.m_InputType);
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    input.m_InputType.m_pSelectBox->setChecked(true);
    device.InjectFaultAt(6, unsigned(jask::kInputType), devsim::Fault::Silence, -1);
    EXPECT_FALSE(input.WriteAll());
    device.ClearFaults();
    Untick(input.m_InputType);
    refusedForWantOfAType("10", "0");
}

TEST_F(JaskZindelPages, TextsOutsideTheListsAndEmptyPartnersAreRefusedBeforeAnyWrite)
{
    auto& device = Open();
    Choose(input.m_InputType, "0-10 V");
    Type(input.m_InputUpper, "10");
    Type(input.m_InputLower, "0");
    ASSERT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    ResetLog();
    const std::pair<CConfigObjProcess*, const char*> outside[] = {
        {&input.m_InputType, "0-7 V"}, {&input.m_InputType, "Unkown"}, {&input.m_OutputType, "5-20 mA"}};
    for (const auto& [item, text] : outside) {
        SCOPED_TRACE(text);
        const QString before = ComboText(*item);
        item->m_pCombo->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(Download({&input}));
        EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3187), "Error"}));
        item->m_pCombo->setEditText(before);
    }
    // An unticked lower limit counts as the device holds it: never read nor written, the
    // download asks for an upload, whatever its edit shows.
    Choose(input.m_InputType, "-10-10 V");  // minimum span 2
    Untick(input.m_InputLower);
    Type(input.m_InputLower, "");
    Type(input.m_InputUpper, "-5");
    EXPECT_FALSE(Download({&input}));
    EXPECT_EQ(LastBox().first, Text(9954).arg(input.m_InputLower.m_Caption.trimmed()));
    EXPECT_TRUE(device.WrittenRegisters().empty());

    // Written as -1, it is the device's: an upper one of -5 lies below it, one of 0.5 spans less
    // than the type's minimum; the edit's empty text plays no part.
    input.m_InputLower.m_pSelectBox->setChecked(true);
    Type(input.m_InputLower, "-1");
    Type(input.m_InputUpper, "5");
    ASSERT_TRUE(Download({&input})) << LastBox().first.toStdString();
    ResetLog();
    Untick(input.m_InputLower);
    Type(input.m_InputLower, "");
    Type(input.m_InputUpper, "-5");
    EXPECT_FALSE(Download({&input}));
    EXPECT_EQ(LastBox().first, Text(3553));
    Type(input.m_InputUpper, "0.5");
    EXPECT_FALSE(Download({&input}));
    EXPECT_EQ(LastBox().first, "-10-10 V: the span between the upper and lower limits must be at least 2 V.");
    EXPECT_TRUE(device.WrittenRegisters().empty());
}

TEST_F(JaskZindelPages, ARefusedSaveFailsTheWriteAndAFailedWriteStops)
{
    auto& device = Open();
    ASSERT_TRUE(Upload({&info, &input}));
    // The save goes once; refused with an exception, the page's write fails, with no box of
    // its own (the download's status says it).
    device.InjectFaultAt(6, jask::kZindelSave, devsim::Fault::ModbusException);
    EXPECT_FALSE(input.WriteAll());
    ASSERT_FALSE(device.Log().empty());
    EXPECT_EQ(device.Log().back().reg, 512);
    EXPECT_TRUE(device.Log().back().refused);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(TakeDownloadNotes().isEmpty());
    // Unanswered, it is no refusal.
    device.InjectFaultAt(6, jask::kZindelSave, devsim::Fault::Silence);
    EXPECT_TRUE(input.WriteAll());
    EXPECT_EQ(TakeDownloadNotes(), QStringList{Text(9722)});

    // A failed write ends the download before the save.
    ResetLog();
    for (int reg : {jask::kInputLower, jask::kInputUpper, jask::kOutputType})
        device.InjectFaultAt(6, unsigned(reg), devsim::Fault::Silence, -1);
    EXPECT_FALSE(Download({&info, &input}));
    EXPECT_EQ(LastBox(), (std::pair<QString, QString>{Text(3176), "error"}));
    EXPECT_TRUE(WritesAre({20}));
    EXPECT_EQ(device.Saves(), 0);
}

TEST_F(JaskZindelPages, PausesBeforeTheDeviceInformationReads)
{
    using Clock = std::chrono::steady_clock;
    Open();
    SetSleepScale(1);
    const auto start = Clock::now();
    ASSERT_TRUE(info.ReadAll());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600));
}

// A type that arrives by a parameter file or a step goes through the item as a read or a click
// does: the limits meet it; the page's line state put back brings the type before it back.
TEST_F(JaskZindelPages, ATypeFromAFileOrAStepIsTheOneTheLimitsMeet)
{
    Open();
    input.m_InputType.m_Value = QStringLiteral("0-5 V");  // a file
    input.m_OutputType.m_Value = QStringLiteral("4-20 mA");
    input.ShowAllValues();
    EXPECT_EQ(Slot().strDisplay, "0-5 V");
    Type(input.m_InputUpper, "8");
    Type(input.m_InputLower, "0");
    EXPECT_FALSE(input.ValidateAll());
    EXPECT_EQ(LastBox().first, "Input upper limit is out of range. Expected range: 0-5 V.");

    const auto before = input.LineStateNow();
    input.m_InputType.m_Value = QStringLiteral("4-20 mA");  // a step
    input.m_InputType.ShowValue();
    EXPECT_EQ(Slot().strDisplay, "4-20 mA");
    Type(input.m_InputUpper, "20");
    Type(input.m_InputLower, "4");
    EXPECT_TRUE(input.ValidateAll()) << LastBox().first.toStdString();
    ASSERT_TRUE(before);
    before();
    EXPECT_EQ(Slot().strDisplay, "0-5 V");
}
