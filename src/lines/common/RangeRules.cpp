#include "lines/common/RangeRules.h"

#include "config/SensorRecords.h"
#include "framework/UnitTables.h"

RangePairFault JudgeRangePair(float upper, float lower, const QString& unit, const GraduationEntry& sensor)
{
    if (lower > upper)
        return RangePairFault::Inverted;
    // Compared as floats, the form both the device and the catalogue keep.
    const double span = ToBaseUnit(double(upper), unit) - ToBaseUnit(double(lower), unit);
    if (static_cast<float>(SpanToBaseUnit(sensor.rangeMin, sensor.unit)) > static_cast<float>(span))
        return RangePairFault::BelowMinimumSpan;
    return RangePairFault::None;
}
