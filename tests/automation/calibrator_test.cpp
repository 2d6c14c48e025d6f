// The calibrator's texts and replies, and the formula a step applies to a reading.
#include "automation/Calibrator.h"
#include "config/FlowRecords.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>

// Checks that ApplyStepFormula reads an operator from the very first character, applies it to the
// reading, and reports failure through its return value.
TEST(Calibrator, FormulaTable)
{
    struct Case
    {
        double value;
        const char* formula;
        // Empty means the formula must be refused, not that the result is zero.
        std::optional<double> result;
    };
    // A text that doesn't start with an operator passes the reading through with success: "x5" and
    // " *5", with its leading space, both leave 7. Once an operator is found, a missing or
    // non-numeric operand, a division by zero or a product too large for a double (1e300 * 1e300)
    // is refused.
    const Case cases[] = {
        {0.004, "*1000", 4.0},  {0.0045, "*1000", 4.5}, {10, "/4", 2.5},   {1, "+ 2.5", 3.5},
        {1, "-0.25", 0.75},     {7, "", 7.0},           {7, "x5", 7.0},    {7, " *5", 7.0},
        {7, "/0", std::nullopt}, {7, "*abc", std::nullopt}, {7, "*", std::nullopt},
        {1e300, "*1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        double out = -1;
        const bool ok = ApplyStepFormula(c.value, QString::fromLatin1(c.formula), &out);
        EXPECT_EQ(ok, c.result.has_value()) << c.formula;
        if (ok && c.result) {
            EXPECT_DOUBLE_EQ(out, *c.result) << c.formula;
        }
    }
}

TEST(Calibrator, RepliesCountOnlyWhileAMeasurementWaits)
{
    // The measurement state is global, so any wait left open is closed before the unasked value is
    // sent.
    EndCalibratorMeasurement();
    TakeCalibratorReply(QStringLiteral("5.5"));
    EXPECT_FALSE(g_Mc6ReplyReady) << "an unasked value is ignored";

    struct Case
    {
        std::vector<const char*> replies;
        bool ready;
        bool ok;
        double value;
    };
    // Each row gives the state after its last reply. Digits beyond the third decimal are cut, not
    // rounded: 12.3456789 gives 12.345. "MC6V" leaves the wait open and even withdraws a reading
    // taken before it, while an error or empty reply ends the wait without a value.
    const Case cases[] = {
        {{"12.3456789"}, true, true, 12.345},
        {{"MC6V"}, false, false, 0},
        {{"MC6I", "-0.0041"}, true, true, -0.004},
        {{"4.00000mA"}, true, true, 4.0},
        {{"ERR:??"}, true, false, 0},
        {{""}, true, false, 0},
        {{"1.0", "MC6V"}, false, false, 0},
    };
    for (const Case& c : cases) {
        BeginCalibratorMeasurement();
        for (const char* r : c.replies)
            TakeCalibratorReply(QString::fromLatin1(r));
        EXPECT_EQ(g_Mc6ReplyReady, c.ready) << c.replies.back();
        EXPECT_EQ(g_Mc6ValueOk, c.ok) << c.replies.back();
        EXPECT_DOUBLE_EQ(g_Mc6Value, c.value) << c.replies.back();
        EndCalibratorMeasurement();
    }
}

TEST(Calibrator, StepTextCarriesTheModelAsModelName)
{
    StepRecord step;
    step.CommandStr = QStringLiteral("Source 4 mA");
    step.modelName = QStringLiteral("M12");
    step.region = QStringLiteral("SettingCalibrate");
    step.actionCommand = QStringLiteral("MC64mAOut");
    step.valueRecv = QStringLiteral("a<b");
    // The expected text below has no statusCode element, so setting it here proves that it is left
    // out.
    step.statusCode = QStringLiteral("7");
    const QString text = CalibratorStepText(step);
    // The whole string is compared, so element order, indentation, empty elements and the escaped
    // "<" all count.
    EXPECT_EQ(text, QStringLiteral("<Step>\n"
                                   "    <CommandStr>Source 4 mA</CommandStr>\n"
                                   "    <modelName>M12</modelName>\n"
                                   "    <region>SettingCalibrate</region>\n"
                                   "    <actionCommand>MC64mAOut</actionCommand>\n"
                                   "    <targetObject></targetObject>\n"
                                   "    <valueRecv>a&lt;b</valueRecv>\n"
                                   "    <valueSend></valueSend>\n"
                                   "    <timeStamp></timeStamp>\n"
                                   "</Step>\n"));
}
