#pragma once
// The rule every range pair meets wherever it is written (the input pages and the monitoring
// pages' recalibration): the lower limit not above the upper one, and the span at least the
// sensor's minimum span. A function of values only: each page says which values (what it writes
// and, for a limit it does not write, what the device holds) and shows its own message.
#include <QString>

struct GraduationEntry;

enum class RangePairFault { None, Inverted, BelowMinimumSpan };

// upper and lower as the device stores them, both in unit; the minimum span is in the sensor's
// own unit, and the two spans are compared in their family's base unit.
RangePairFault JudgeRangePair(float upper, float lower, const QString& unit, const GraduationEntry& sensor);
