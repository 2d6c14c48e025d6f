// The accuracy and frequency calculators of the debug tab: the worked examples, refused input
// and both uploads of the accuracy figures against simulated devices.
#include "lines/common/ReadBackFixture.h"

#include "tabs/DebugCalculatorFreq.h"
#include "tabs/DebugOstraCalculatorDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

// Drives the two calculator dialogs through their own edits, buttons and handlers, and judges them
// by the texts, message boxes and device accesses that result. The dialogs take their line, sensor
// tables and input type from globals, so a test fills those first, then builds the dialog through
// the fixture, then types or uploads, then computes. Uploads also need a simulated device started
// and its registers set before the click. Most checks compare exact strings, so the number of
// decimals and the unit are part of what is tested. The fixture puts the sensor tables back after
// each test, since they outlive the dialogs.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class Calculators : public ReadBackTest
{
protected:
    // The tests overwrite both sensor tables, which are globals, so copies are taken here and
    // written back in TearDown. A test that changes another global table needs the same pair of
    // lines.
    void SetUp() override
    {
        ReadBackTest::SetUp();
        savedOstra = g_GradOstraQarv;
        savedBrennik = g_GradBrennik;
    }
    // The dialogs are destroyed first, while the tables and the base fixture's state they were
    // built on still stand; only then are the tables restored and the base torn down.
    void TearDown() override
    {
        accuracy.reset();
        frequency.reset();
        g_GradOstraQarv = savedOstra;
        g_GradBrennik = savedBrennik;
        ReadBackTest::TearDown();
    }
    // Builds the dialog for the line the key names. The key, the sensor tables and the input type
    // must be in place before the call, because the unit labels are expected to be right as soon
    // as Create returns. A second call destroys the dialog of the first, so a reference kept from
    // an earlier call dangles.
    CDebugOstraCalculatorDlg& Accuracy(const char* key = "DebugCalculator_Ostra_Qarv")
    {
        g_Selection.version.typeDlgDebugCalculator = QString::fromLatin1(key);
        g_Selection.modelName = QStringLiteral("Model-X");
        accuracy = std::make_unique<CDebugOstraCalculatorDlg>();
        EXPECT_TRUE(accuracy->Create(nullptr));
        return *accuracy;
    }
    // Shown as well as created, unlike the accuracy dialog. As there, a further call replaces the
    // dialog and ends the life of the reference returned before.
    Debug_Calculator_Freq& Frequency()
    {
        frequency = std::make_unique<Debug_Calculator_Freq>();
        EXPECT_TRUE(frequency->Create(nullptr));
        frequency->show();
        return *frequency;
    }
    // One sensor class with one entry.
    static GraduationGroup Group(const char* type, int code, const char* unit = "℃")
    {
        GraduationGroup group;
        group.proType = QString::fromLatin1(type);
        GraduationEntry entry;
        // Decoded as UTF-8, unlike the type above, because ℃ and Ω do not exist in Latin-1.
        entry.unit = QString::fromUtf8(unit);
        entry.inputTypeCode = code;
        // These four figures reappear as text in the upload tests: 0.8 as "0.80", 0.5 as "0.50",
        // 0.1 as "0.100" and 1.25 as "1.25". Changing one here means changing those expectations.
        entry.interCoef = 0.8;
        entry.absoluteError = 0.5;
        entry.relativeError = 0.1;
        entry.cJCError = 1.25;
        group.entries.push_back(entry);
        return group;
    }
    // The order is the contract: the expected lists in the upload test are compared by position,
    // with the model first, then the sensor's figures, then the input and output limits, high
    // before low.
    static std::vector<QString> Figures(const CDebugOstraCalculatorDlg& c)
    {
        return {c.m_Model->text(), c.m_Coefficient->text(), c.m_Absolute->text(), c.m_Relative->text(),
                c.m_Cjc->text(), c.m_InputHigh->text(), c.m_InputLow->text(), c.m_OutputHigh->text(),
                c.m_OutputLow->text()};
    }
    // The unit labels beside the absolute accuracy, the cold-junction error and both limits.
    static std::vector<QString> UnitLabels(const CDebugOstraCalculatorDlg& c)
    {
        return {c.m_AbsoluteUnit->text(), c.m_CjcUnit->text(), c.m_InputHighUnit->text(), c.m_InputLowUnit->text()};
    }
    // The expected value for UnitLabels: the same unit in all four places. An empty string stands
    // for labels that are still blank.
    static std::vector<QString> Labelled(const QString& unit) { return {unit, unit, unit, unit}; }
    static void Type(CDebugOstraCalculatorDlg& c, const char* standard, const char* actual)
    {
        c.m_Standard->setText(U(standard));
        c.m_Actual->setText(U(actual));
    }
    // Delivers the event straight to the field and returns once it is handled, so the test does
    // not depend on the window really holding the keyboard focus, and the event can live on the
    // stack.
    static void Focus(QLineEdit* field, QEvent::Type type)
    {
        QFocusEvent event(type);
        QApplication::sendEvent(field, &event);
    }

    // Owned by the fixture so that TearDown decides when they go; the helpers above hand out
    // references only.
    std::unique_ptr<CDebugOstraCalculatorDlg> accuracy;
    std::unique_ptr<Debug_Calculator_Freq> frequency;
    std::vector<GraduationGroup> savedOstra, savedBrennik;
};

}  // namespace

TEST_F(Calculators, AccuracyVerdicts)
{
    // The inputs are kept as text, not numbers, so that a row can hold an empty, non-numeric or
    // infinite entry exactly as a user would type it.
    struct Case
    {
        const char *inHigh, *inLow, *outHigh, *outLow, *standard, *actual, *coefficient, *absolute, *relative, *cjc;
        const char* result;  // empty: refused with message
        int message;
    };
    // The percentage is the output error over the output span, and the second figure is that share
    // of the input span. First row: (12.04 - 12) / (20 - 4) = 0.250%, and 0.250% of 100 is 0.250℃.
    // With 11.9 it is -0.1 / 16 = -0.625%.
    const Case cases[] = {
        {"100", "0", "20", "4", "12", "12.04", "0.8", "0.5", "0.1", "0", "合格：0.250%/0.250℃", 0},
        // Span 1000 > 0.5 / 0.1 x 100: the relative term, limit 1.0; an error equal to it passes.
        {"1000", "0", "1000", "0", "500", "501", "1", "0.5", "0.1", "0", "合格：0.100%/1.000℃", 0},
        {"1000", "0", "1000", "0", "500", "501.5", "1", "0.5", "0.1", "0.25", "不合格：0.150%/1.500℃", 0},
        // A reading below the reference is judged by its size; the text keeps the sign.
        {"100", "0", "20", "4", "12", "11.9", "0.8", "0.5", "0.1", "0", "不合格：-0.625%/-0.625℃", 0},
        {"100", "0", "20", "4", "12", "11.96", "0.8", "0.5", "0.1", "0", "合格：-0.250%/-0.250℃", 0},
        // Absolute accuracy and cold-junction error may be empty.
        {"100", "0", "20", "4", "12", "12.04", "0.8", "", "0.1", "", "不合格：0.250%/0.250℃", 0},
        {"", "0", "20", "4", "12", "12.04", "0.8", "0.5", "0.1", "0", "", 3950},
        {"100", "0", "20", "", "12", "12.04", "0.8", "0.5", "0.1", "0", "", 3953},
        {"100", "0", "20", "4", "12", "12.04", "abc", "0.5", "0.1", "0", "", 3956},
        {"100", "0", "20", "4", "12", "12.04", "0.8", "0.5", "inf", "0", "", 3957},
        {"100", "0", "20", "4", "12", "x", "0.8", "0.5", "0.1", "0", "", 3955},
        {"100", "0", "20", "4", "12", "12.04", "0.8", "a", "0.1", "0", "", 3182},
        {"100", "100", "20", "4", "12", "12.04", "0.8", "0.5", "0.1", "0", "", kMsgEqualLimits},
        {"100", "0", "4", "4.0", "12", "12.04", "0.8", "0.5", "0.1", "0", "", kMsgEqualLimits},
    };
    // The group's type must equal the input type set on the next line; that match is what gives
    // the dialog its ℃ labels and the unit in the verdicts.
    g_GradOstraQarv = {Group("RTD", 8)};
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("RTD");
    CDebugOstraCalculatorDlg& c = Accuracy();
    EXPECT_EQ(UnitLabels(c), Labelled(U("℃")));
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.actual) + " " + k.coefficient + " " + k.result);
        // One dialog serves all rows, so the boxes of the row before must go or the counts below
        // would add up.
        boxes.Clear();
        // A marker: a refused computation must leave the previous result standing, which an empty
        // field could not show.
        c.m_Result->setText(QStringLiteral("before"));
        c.m_InputHigh->setText(U(k.inHigh));
        c.m_InputLow->setText(U(k.inLow));
        c.m_OutputHigh->setText(U(k.outHigh));
        c.m_OutputLow->setText(U(k.outLow));
        c.m_Standard->setText(U(k.standard));
        c.m_Actual->setText(U(k.actual));
        c.m_Coefficient->setText(U(k.coefficient));
        c.m_Absolute->setText(U(k.absolute));
        c.m_Relative->setText(U(k.relative));
        c.m_Cjc->setText(U(k.cjc));
        c.m_Compute->click();
        if (k.message) {
            EXPECT_EQ(c.m_Result->text(), "before");
            // Stops the test here if no box came up, since the next line reads the last one.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, Text(k.message));
        } else {
            EXPECT_EQ(c.m_Result->text(), U(k.result));
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

TEST_F(Calculators, RegularUploadFillsFiguresAndLimitsByTheRangeKind)
{
    // Both groups hold the same code 136 and differ only in the coefficient, so finding 0.90
    // rather than 0.80 proves that the configured input type chose the group.
    g_GradOstraQarv = {Group("RTD", 136), Group("TC", 136)};
    g_GradOstraQarv[1].entries[0].interCoef = 0.9;
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("TC");
    // The kind decides how raw limits become text. Kind 136: (25000 - 15000) / 100 = 100.00 and
    // (14950 - 15000) / 100 = -0.50. Kind 67: 1500 / 1000 = 1.500. Kind 8: 400 - 300 = 100,
    // without decimals. A hit means the sensor table has an entry for the kind.
    struct Case
    {
        int kind, high, low;
        const char *highText, *lowText;
        bool hit;
    };
    const Case cases[] = {{136, 25000, 14950, "100.00", "-0.50", true},
                          {67, 1500, 0, "1.500", "0.000", false},
                          {8, 400, 300, "100", "0", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        auto& m = StartRegular().Memory();
        // The high byte is set on purpose: the entry with code 136 must still be found, so only
        // the low byte may count as the kind.
        m.SetU16(272, 0x0100 | k.kind);
        m.SetU16(286, k.high);
        m.SetU16(284, k.low);
        // The output limits are kept in thousandths whatever the kind, so 20000 reads as 20.000
        // and 4000 as 4.000.
        m.SetU16(396, 20000);
        m.SetU16(394, 4000);
        CDebugOstraCalculatorDlg& c = Accuracy();
        // Shows what happens without a table entry: the limits are filled in all the same, but the
        // coefficient already in the field stays.
        c.m_Coefficient->setText(QStringLiteral("kept"));
        c.m_Upload->click();
        EXPECT_EQ(c.m_Status->text(), Text(3960));
        EXPECT_EQ(c.m_Progress->value(), 0x7FFF);
        // The kind is read first, then each high limit before its low one; the list fixes both the
        // registers and their order.
        EXPECT_TRUE(AccessesAre(std::vector<Access>{{2, 272}, {2, 286}, {2, 284}, {2, 396}, {2, 394}}));
        const std::vector<QString> figures = Figures(c);
        if (k.hit)
            EXPECT_EQ(figures, (std::vector<QString>{"Model-X", "0.90", "0.50", "0.100", "1.25", k.highText, k.lowText,
                                                     "20.000", "4.000"}));
        else
            EXPECT_EQ(figures, (std::vector<QString>{"Model-X", "kept", "", "", "", k.highText, k.lowText, "20.000",
                                                     "4.000"}));
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(Calculators, BrennikUploadDecodesTheSensorClass)
{
    // 261 is 1 x 256 + 5: the sensor class makes the upper part of the code, the type within the
    // class the lower part.
    g_GradBrennik = {Group("TC", 261)};
    g_Selection.version.SBrennik.inputType = QStringLiteral("TC");
    struct Case
    {
        int sensorClass, code0, code1;
        const char* coefficient;
    };
    // Class 1 takes its type from register 3, so 256 + 5 finds the entry; reading register 2 would
    // give 256 and miss. Class 0 gives plain 5, which the table lacks, and class 3 has no match
    // either. A miss puts "unknown" in the coefficient here, where the Regular upload leaves the
    // field alone.
    const Case cases[] = {{1, 0, 5, "0.80"}, {0, 5, 0, "unknown"}, {3, 5, 5, "unknown"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sensorClass);
        auto& m = StartRegister().Memory();
        m.SetU8(1, std::uint8_t(k.sensorClass));
        m.SetU8(2, std::uint8_t(k.code0));
        m.SetU8(3, std::uint8_t(k.code1));
        m.SetFloat(58, 100.0f);
        m.SetFloat(62, -50.0f);
        m.SetFloat(82, 20.0f);
        m.SetFloat(86, 4.0f);
        // The unit code of the range; 32 is ℃, the unit of the table's entry, so the limits appear
        // unconverted.
        m.SetU8(107, 32);
        CDebugOstraCalculatorDlg& c = Accuracy("DebugCalculator_Brennik");
        c.m_Upload->click();
        EXPECT_EQ(c.m_Status->text(), Text(3960));
        // Class, both types and unit are read before the limits, input limits before output
        // limits.
        EXPECT_TRUE(AccessesAre(std::vector<Access>{{12, 1}, {12, 2}, {12, 3}, {12, 107}, {32, 58}, {32, 62}, {32, 82}, {32, 86}}));
        EXPECT_EQ(c.m_Coefficient->text(), k.coefficient);
        EXPECT_EQ(c.m_InputHigh->text(), "100.00");
        EXPECT_EQ(c.m_InputLow->text(), "-50.00");
        EXPECT_EQ(c.m_OutputHigh->text(), "20.000");
        EXPECT_EQ(c.m_OutputLow->text(), "4.000");
    }
}

TEST_F(Calculators, BrennikJudgesItsRangeInTheUnitOfTheFigures)
{
    // The range as the device keeps it, in its PV unit, is converted into the unit of the
    // sensor's accuracy figures before anything is judged: a good unit passes alike in ℃, ℉,
    // K and R, a resistance range kept in kΩ is judged in Ω, a millivolt one kept in V in mV.
    GraduationGroup rtd = Group("RTD", 1);  // Pt100's figures
    // Tight enough to split the rows below: at a span of 100℃ an error of 0.125℃ passes and one of
    // 0.250℃ does not.
    rtd.entries[0].absoluteError = 0.2;
    rtd.entries[0].relativeError = 0.1;
    rtd.entries[0].cJCError = 0;
    // The entries of one group carry different units, so the code the device reports, not the
    // group, settles the unit to convert into.
    rtd.entries.push_back(Group("RTD", 5, "Ω").entries[0]);  // 0 to 400 Ω
    rtd.entries[1].absoluteError = 0.1;
    rtd.entries[1].relativeError = 0.05;
    rtd.entries[1].cJCError = 0;
    rtd.entries.push_back(Group("RTD", 512, "mV").entries[0]);
    g_GradBrennik = {rtd};
    g_Selection.version.SBrennik.inputType = QStringLiteral("RTD");
    struct Case
    {
        int sensorClass, code, pvUnit;
        float high, low;
        const char *unit, *highText, *lowText, *actual, *result;
    };
    // In ℉ the limits become (212 - 32) x 5 / 9 = 100 and 0. The error is then 0.02 / 16 = 0.125%,
    // or 0.125℃; over the unconverted span of 180 it would read 0.225. For 0.4 kΩ the span is 400
    // Ω, and 0.004 / 16 = 0.025% of it is 0.100Ω. The last row's code is 2 x 256 + 0 = 512, the mV
    // entry.
    const Case cases[] = {
        {0, 1, 32, 100.0f, 0.0f, "℃", "100.00", "0.00", "12.02", "合格：0.125%/0.125℃"},
        {0, 1, 33, 212.0f, 32.0f, "℃", "100.00", "0.00", "12.02", "合格：0.125%/0.125℃"},
        {0, 1, 35, 373.16f, 273.16f, "℃", "100.00", "0.00", "12.02", "合格：0.125%/0.125℃"},
        {0, 1, 34, 707.69f, 527.69f, "℃", "100.00", "0.00", "12.02", "合格：0.125%/0.125℃"},
        {0, 1, 33, 212.0f, 32.0f, "℃", "100.00", "0.00", "12.04", "不合格：0.250%/0.250℃"},
        {0, 5, 163, 0.4f, 0.0f, "Ω", "400.00", "0.00", "12.004", "合格：0.025%/0.100Ω"},
        {0, 5, 37, 400.0f, 0.0f, "Ω", "400.00", "0.00", "12.004", "合格：0.025%/0.100Ω"},
        {2, 0, 58, 0.1f, -0.01f, "mV", "100.00", "-10.00", "12", "合格：0.000%/0.000mV"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.pvUnit) + " " + k.actual);
        auto& m = StartRegister().Memory();
        m.SetU8(1, std::uint8_t(k.sensorClass));
        m.SetU8(2, std::uint8_t(k.code));
        m.SetU8(107, std::uint8_t(k.pvUnit));
        m.SetFloat(58, k.high);
        m.SetFloat(62, k.low);
        m.SetFloat(82, 20.0f);
        m.SetFloat(86, 4.0f);
        boxes.Clear();
        CDebugOstraCalculatorDlg& c = Accuracy("DebugCalculator_Brennik");
        c.m_Upload->click();
        EXPECT_EQ(c.m_Status->text(), Text(3960));
        EXPECT_EQ(c.m_InputHigh->text(), k.highText);
        EXPECT_EQ(c.m_InputLow->text(), k.lowText);
        EXPECT_EQ(UnitLabels(c), Labelled(U(k.unit)));
        // Typed after the upload, because these two readings come from the user and not from the
        // device.
        Type(c, "12", k.actual);
        c.m_Compute->click();
        EXPECT_EQ(c.m_Result->text(), U(k.result));
        EXPECT_EQ(boxes.Count(), 0u);
    }

    // A range in a unit the figures cannot be compared with (a code no table holds, a unit of
    // another quantity) is not shown as a range of the figures' unit: both limits left empty,
    // the message says why, and the upload does not count as done.
    for (const int pvUnit : {99, 37}) {
        SCOPED_TRACE(pvUnit);
        auto& m = StartRegister().Memory();
        m.SetU8(1, 0);
        m.SetU8(2, 1);
        m.SetU8(107, std::uint8_t(pvUnit));
        m.SetFloat(58, 100.0f);
        boxes.Clear();
        CDebugOstraCalculatorDlg& c = Accuracy("DebugCalculator_Brennik");
        // A leftover limit, so that finding the field empty proves the upload cleared it instead
        // of merely not filling it.
        c.m_InputHigh->setText(QStringLiteral("5"));
        c.m_Upload->click();
        EXPECT_EQ(c.m_Status->text(), Text(3959));
        EXPECT_TRUE(c.m_InputHigh->text().isEmpty());
        EXPECT_TRUE(c.m_InputLow->text().isEmpty());
        // The output limits do not depend on the range's unit and are still filled in, here from
        // registers left unset.
        EXPECT_EQ(c.m_OutputHigh->text(), "0.000");
        ASSERT_EQ(boxes.Count(), 1u);
        // The message names the range's unit first and the figures' unit second; a code without a
        // table entry is named "Unknown".
        EXPECT_EQ(boxes.Last().text, Text(kMsgRangeUnitDiffers).arg(pvUnit == 99 ? QStringLiteral("Unknown") : U("Ω"), U("℃")));
        EXPECT_EQ(UnitLabels(c), Labelled(U("℃")));
    }
}

TEST_F(Calculators, TypedAndRegularFiguresAreLabelledByTheInputsQuantity)
{
    // Ostra: the unit of the sensor the range code names, in every label and the result.
    g_GradOstraQarv = {Group("R", 67, "kΩ")};
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("R");
    auto& m = StartRegular().Memory();
    m.SetU16(272, 67);
    m.SetU16(286, 400);
    m.SetU16(284, 0);
    m.SetU16(396, 20000);
    m.SetU16(394, 4000);
    CDebugOstraCalculatorDlg& ostra = Accuracy();
    ostra.m_Upload->click();
    EXPECT_EQ(ostra.m_Status->text(), Text(3960));
    EXPECT_EQ(UnitLabels(ostra), Labelled(U("kΩ")));
    // Equal readings make the error zero, so the verdict passes whatever the limit and the check
    // is on the unit after the number.
    Type(ostra, "12", "12");
    ostra.m_Compute->click();
    EXPECT_EQ(ostra.m_Result->text(), U("合格：0.000%/0.000kΩ"));

    // Dorsalo's figures are typed, in the unit of its input type, and so labelled from the start.
    for (const auto& [type, unit] : {std::pair{"mV", "mV"}, std::pair{"RTD", "℃"}}) {
        SCOPED_TRACE(type);
        // Both groups are present in both rounds, so the label can only be right if the input
        // type, and not the order of the table, picks the unit.
        g_GradBrennik = {Group("mV", 512, "mV"), Group("RTD", 1)};
        g_Selection.version.SBrennik.inputType = QString::fromLatin1(type);
        CDebugOstraCalculatorDlg& dorsalo = Accuracy("DebugCalculator_Dorsalo");
        EXPECT_EQ(UnitLabels(dorsalo), Labelled(U(unit)));
        // The absolute accuracy and the cold-junction error are left out: Compute accepts them
        // empty, while these six fields must hold numbers.
        for (const auto& [field, text] : {std::pair{dorsalo.m_InputHigh, "100"}, std::pair{dorsalo.m_InputLow, "0"},
                                          std::pair{dorsalo.m_OutputHigh, "20"}, std::pair{dorsalo.m_OutputLow, "4"},
                                          std::pair{dorsalo.m_Coefficient, "0.8"}, std::pair{dorsalo.m_Relative, "0.1"}})
            field->setText(QString::fromLatin1(text));
        Type(dorsalo, "12", "12");
        dorsalo.m_Compute->click();
        EXPECT_EQ(dorsalo.m_Result->text(), U("合格：0.000%/0.000") + U(unit));
    }
}

TEST_F(Calculators, UploadsThatCannotDescribeTheDevice)
{
    // A Lumbo has no range registers: the model name, only its input type read (the unit the
    // figures are typed in), the bar complete and the status saying there is no range to read,
    // not that the upload failed.
    for (const auto& [types, unit] : {std::pair{0x0100, "V"}, std::pair{0x0200, "mA"}}) {
        SCOPED_TRACE(unit);
        // 0x0100 in this register stands for a V input and 0x0200 for mA.
        StartRegular().Memory().SetU16(280, types);
        CDebugOstraCalculatorDlg& lumbo = Accuracy("DebugCalculator_Lumbo");
        EXPECT_EQ(UnitLabels(lumbo), Labelled(QString()));  // not known before the device says
        // Forgets what was requested before the click, so the access list below holds the upload's
        // own reads.
        ResetRequests();
        lumbo.m_Upload->click();
        EXPECT_EQ(lumbo.m_Model->text(), "Model-X");
        EXPECT_EQ(lumbo.m_Status->text(), "This line has no range to read: enter the limits by hand");
        EXPECT_EQ(lumbo.m_Progress->value(), lumbo.m_Progress->maximum());
        EXPECT_TRUE(AccessesAre(std::vector<Access>{{2, 280}}));
        EXPECT_EQ(UnitLabels(lumbo), Labelled(U(unit)));
        EXPECT_EQ(boxes.Count(), 0u);
    }

    // A Dorsalo answers none of the Regular upload's requests: nothing is sent, and the status
    // says the figures are typed, not that the upload failed.
    StartRegister();
    CDebugOstraCalculatorDlg& dorsalo = Accuracy("DebugCalculator_Dorsalo");
    ResetRequests();
    boxes.Clear();
    dorsalo.m_Upload->click();
    EXPECT_EQ(dorsalo.m_Model->text(), "Model-X");
    EXPECT_EQ(dorsalo.m_Status->text(), "This line's values cannot be read here: type them in");
    EXPECT_EQ(dorsalo.m_Progress->value(), dorsalo.m_Progress->maximum());
    EXPECT_EQ(Device().RequestCount(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    // With nothing read, the limits stay as they were, empty here, and no zeros are put in that
    // could pass for values.
    EXPECT_TRUE(dorsalo.m_InputHigh->text().isEmpty());
}

TEST_F(Calculators, FrequencyComputeAndUnits)
{
    Debug_Calculator_Freq& f = Frequency();
    // Written with an exponent to tell the two kinds of row apart: a copied limit keeps "1e3", a
    // computed one would read 1000.000.
    f.m_InputHigh.m_pEdit->setText(QStringLiteral("1e3"));
    f.m_InputLow.m_pEdit->setText(QStringLiteral("0"));
    f.m_OutputHigh.m_pEdit->setText(QStringLiteral("20"));
    f.m_OutputLow.m_pEdit->setText(QStringLiteral("4"));
    // With a span of 1000 from 0, the computed input rows are its 50%, 90%, 10% and 4%: 500, 900,
    // 100 and 40. The output's middle is 4 + 16 / 2 = 12.
    ASSERT_TRUE(f.OnBnClickedStartCalc());
    auto texts = [](const std::vector<Debug_Calculator_Freq::CFreqItem*>& list) {
        std::vector<QString> out;
        for (auto* item : list)
            out.push_back(item->m_pEdit->text());
        return out;
    };
    // Limits copied as typed, the middle rows reformatted.
    EXPECT_EQ(texts(f.inputUnitList), (std::vector<QString>{"1e3", "0", "0", "500.000", "1e3", "900.000", "100.000",
                                                            "40.000", "40.000"}));
    EXPECT_EQ(texts(f.outputUnitList), (std::vector<QString>{"20", "4", "4", "12.000", "20"}));
    EXPECT_EQ(g_CalcInputHigh, "1e3");

    // One Hz is 60 r/min, so 1000 becomes 60000 and the 900 row 54000. The handler rewrites every
    // row from its shown text, which is why the way back gives 1000.000 and not the typed 1e3.
    f.m_InputUnit->setCurrentText(QStringLiteral("r/min"));
    f.OnCbnSelchangeInputUnit();
    EXPECT_EQ(texts(f.inputUnitList)[0], "60000.000");
    EXPECT_EQ(texts(f.inputUnitList)[5], "54000.000");
    f.OnCbnSelchangeInputUnit();  // the unit already shown: nothing changes
    EXPECT_EQ(texts(f.inputUnitList)[0], "60000.000");
    f.m_InputUnit->setCurrentText(QStringLiteral("Hz"));
    f.OnCbnSelchangeInputUnit();
    EXPECT_EQ(texts(f.inputUnitList)[0], "1000.000");
    EXPECT_EQ(g_CalcInputHigh, "1e3");  // the shared limits are not touched

    // An empty row counts as zero in a unit change and comes out as 0.000. The other rows are
    // quartered: 20 becomes 5.000 and 4 becomes 1.000.
    f.m_OutPerc50.m_pEdit->clear();
    f.m_OutputUnit->setCurrentText(QStringLiteral("V"));
    f.OnCbnSelchangeOutputUnit();
    EXPECT_EQ(texts(f.outputUnitList), (std::vector<QString>{"5.000", "1.000", "1.000", "0.000", "5.000"}));
    EXPECT_EQ(g_SpareTextRecord.lastOutputUnit, "V");

    // Equal input limits: the rows up to the output's 50 % are filled, then a message.
    f.OnBnClickedClearValues();
    f.m_InputHigh.m_pEdit->setText(QStringLiteral("10"));
    f.m_InputLow.m_pEdit->setText(QStringLiteral("10"));
    f.m_OutputHigh.m_pEdit->setText(QStringLiteral("20"));
    f.m_OutputLow.m_pEdit->setText(QStringLiteral("4"));
    EXPECT_FALSE(f.OnBnClickedStartCalc());
    EXPECT_EQ(boxes.Last().text, Text(kMsgEqualLimits));
    EXPECT_EQ(f.m_OutPerc0.m_pEdit->text(), "4");
    EXPECT_TRUE(f.m_OutPerc50.m_pEdit->text().isEmpty());
    EXPECT_TRUE(f.m_AlarmH.m_pEdit->text().isEmpty());

    // An empty or non-finite limit: its message; the shared text follows the edit.
    for (const char* bad : {"", "nan"}) {
        boxes.Clear();
        // The high limit still holds 10, so the low one alone is at fault. "nan" is included
        // because Qt parses it as a number; a check for a failed parse alone would let it through.
        f.m_InputLow.m_pEdit->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(f.OnBnClickedStartCalc());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, Text(3951));
        // The shared limit takes over even a refused text, so it must not be assumed to hold a
        // valid number.
        EXPECT_EQ(g_CalcInputLow, QString::fromLatin1(bad));
    }
}

TEST_F(Calculators, FrequencyConverter)
{
    // Set before the window exists, to show that creating it does not reset the choice. Index 0 is
    // the percentage, 1 the input value, 2 the output value.
    g_SpareTextRecord.activeField = 2;
    Debug_Calculator_Freq& f = Frequency();
    EXPECT_EQ(g_SpareTextRecord.activeField, 2);  // kept from an earlier window
    EXPECT_EQ(f.m_Converter[0]->text(), Text(3915));
    // The placeholder is ordinary text in grey, so code that reads the field must tell it from a
    // value.
    EXPECT_EQ(f.m_Converter[0]->palette().color(QPalette::Text), QColor(192, 192, 192));
    f.m_InputHigh.m_pEdit->setText(QStringLiteral("1000"));
    f.m_InputLow.m_pEdit->setText(QStringLiteral("0"));
    f.m_OutputHigh.m_pEdit->setText(QStringLiteral("20"));
    f.m_OutputLow.m_pEdit->setText(QStringLiteral("4"));

    // The active field holds only its placeholder, which does not count as a value to convert.
    EXPECT_FALSE(f.OnBnClickedConvert());
    EXPECT_EQ(boxes.Last().text, Text(3965));

    // Focus into the percentage field clears it and makes it the one converted from.
    f.m_Converter[0]->setText(QStringLiteral("typed"));
    Focus(f.m_Converter[0], QEvent::FocusIn);
    EXPECT_TRUE(f.m_Converter[0]->text().isEmpty());
    EXPECT_EQ(g_SpareTextRecord.activeField, 0);
    f.m_Converter[0]->setText(QStringLiteral("25"));
    // 25% of 0 to 1000 is 250, and of 4 to 20 it is 4 + 16 x 0.25 = 8.
    ASSERT_TRUE(f.OnBnClickedConvert());
    EXPECT_EQ(f.m_Converter[0]->text(), "25");
    EXPECT_EQ(f.m_Converter[1]->text(), "250.000");
    EXPECT_EQ(f.m_Converter[2]->text(), "8.000");
    EXPECT_NE(f.m_Converter[1]->palette().color(QPalette::Text), QColor(192, 192, 192));

    Focus(f.m_Converter[2], QEvent::FocusIn);
    f.m_Converter[2]->setText(QStringLiteral("12"));
    // Now from the output: (12 - 4) / 16 = 50%, which gives 500 on the input side. The source
    // field keeps the text as typed, "12" and not "12.000".
    ASSERT_TRUE(f.OnBnClickedConvert());
    EXPECT_EQ(f.m_Converter[1]->text(), "500.000");
    EXPECT_EQ(f.m_Converter[0]->text(), "50.000");
    EXPECT_EQ(f.m_Converter[2]->text(), "12");

    // Leaving a field empty puts its placeholder back; reset restores all three.
    Focus(f.m_Converter[1], QEvent::FocusIn);
    Focus(f.m_Converter[1], QEvent::FocusOut);
    EXPECT_EQ(f.m_Converter[1]->text(), Text(3916));
    f.OnBnClickedClearConverter();
    EXPECT_EQ(f.m_Converter[2]->text(), Text(3917));
    // The reset restores the texts only; the active field is still the input value, chosen by the
    // last focus.
    EXPECT_EQ(g_SpareTextRecord.activeField, 1);

    // Equal output limits cannot be converted back from an output value.
    boxes.Clear();
    // Both output limits are now 20, so turning an output value into a percentage would divide by
    // 20 - 20 = 0.
    f.m_OutputLow.m_pEdit->setText(QStringLiteral("20"));
    Focus(f.m_Converter[2], QEvent::FocusIn);
    f.m_Converter[2]->setText(QStringLiteral("12"));
    EXPECT_FALSE(f.OnBnClickedConvert());
    EXPECT_EQ(boxes.Last().text, Text(kMsgEqualLimits));
    // The refusal comes before anything is written: the input field still shows the placeholder
    // from the reset.
    EXPECT_EQ(f.m_Converter[1]->text(), Text(3916));
}
