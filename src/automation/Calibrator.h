#pragma once
// The calibrator behind its UDP gateway: the state of a measurement waiting for its value,
// the gateway's replies, and the formula a step applies to a reading.
#include <QString>

struct StepRecord;

// A measurement waits for its value; only then does a value reply count.
extern bool g_Mc6MeasurePending;
// A value reply has arrived for the pending measurement ...
extern bool g_Mc6ReplyReady;
// ... and held a number (else the measurement fails).
extern bool g_Mc6ValueOk;
extern double g_Mc6Value;

// How long a measurement waits for its value (tests shorten it).
extern int g_CalibratorWaitMs;

// Clears the flags at the start of a measurement, so nothing that came before counts.
void BeginCalibratorMeasurement();
void EndCalibratorMeasurement();
// One datagram of the gateway: an echo ("MC6I"/"MC6V" first) clears the value; any other text
// is the value, read from its first 6 characters. Ignored while no measurement waits.
void TakeCalibratorReply(const QString& text);

// The first character is the operator (* / + -), the rest its operand. An empty formula or
// another first character leaves the value. False when the operand holds no number or the
// result is not finite.
bool ApplyStepFormula(double value, const QString& formula, double* out);

// The "Step" text sent to the gateway; empty when it cannot be built.
QString CalibratorStepText(const StepRecord& step);
