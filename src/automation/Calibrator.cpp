/*
 * Carries a calibrator reading from the gateway's datagram to a checked number.
 * BeginCalibratorMeasurement opens a measurement, TakeCalibratorReply fills the shared value and
 * flags while it is open, and EndCalibratorMeasurement shuts it, so later replies are ignored.
 * ApplyStepFormula works on a value passed to it and touches none of that state.
 */
#include "automation/Calibrator.h"

#include "config/ConfigXml.h"
#include "platform/Numbers.h"

#include <cmath>

bool g_Mc6MeasurePending = false;
bool g_Mc6ReplyReady = false;
bool g_Mc6ValueOk = false;
double g_Mc6Value = 0.0;
int g_CalibratorWaitMs = 30000;

void BeginCalibratorMeasurement()
{
    g_Mc6Value = 0.0;
    g_Mc6ReplyReady = false;
    g_Mc6ValueOk = false;
    g_Mc6MeasurePending = true;
}

void EndCalibratorMeasurement()
{
    g_Mc6Value = 0.0;
    g_Mc6ReplyReady = false;
    g_Mc6ValueOk = false;
    g_Mc6MeasurePending = false;
}

void TakeCalibratorReply(const QString& text)
{
    if (!g_Mc6MeasurePending)
        return;
    // An echo also wipes a value taken earlier in the same measurement, so only a reply after the
    // last echo counts.
    if (text.startsWith(QLatin1String("MC6I")) || text.startsWith(QLatin1String("MC6V"))) {
        g_Mc6Value = 0.0;
        g_Mc6ReplyReady = false;
        g_Mc6ValueOk = false;
        return;
    }
    // The gateway writes its value in a field of 6 characters.
    int used = 0;
    const double value = CParseDouble(text.left(6), &used);
    // Text without a finite number still sets the ready flag below, which tells a bad reply from
    // none at all.
    g_Mc6ValueOk = used > 0 && std::isfinite(value);
    g_Mc6Value = g_Mc6ValueOk ? value : 0.0;
    g_Mc6ReplyReady = true;
}

bool ApplyStepFormula(double value, const QString& formula, double* out)
{
    double result = value;
    if (!formula.isEmpty()) {
        const QChar op = formula.at(0);
        if (op == QLatin1Char('*') || op == QLatin1Char('/') || op == QLatin1Char('+') ||
            op == QLatin1Char('-')) {
            int used = 0;
            const double operand = CParseDouble(formula.mid(1), &used);
            if (used == 0)
                return false;
            if (op == QLatin1Char('*'))
                result = value * operand;
            else if (op == QLatin1Char('/'))
                result = value / operand;
            else if (op == QLatin1Char('+'))
                result = value + operand;
            else
                result = value - operand;
        }
    }
    // Division by zero arrives here as infinity or NaN and is refused with out untouched; 2.5 with
    // "*1000" passes as 2500.
    if (!std::isfinite(result))
        return false;
    if (out)
        *out = result;
    return true;
}

QString CalibratorStepText(const StepRecord& step)
{
    QString text;
    if (!CConfigXml::BuildCalibratorStep(text, step))
        return QString();
    return text;
}
