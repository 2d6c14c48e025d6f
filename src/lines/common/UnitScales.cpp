/*
 * Recognises a unit by comparing its label exactly, in a chain of tests that ends by returning the
 * value unchanged. ToBaseUnit and FromBaseUnit undo each other, so a new unit has to be added to
 * both, and to SpanToBaseUnit when it has an offset.
 */
#include "lines/common/UnitScales.h"

namespace {

// One character, U+2109: a label spelled with a degree sign and an F does not match and passes
// through unscaled.
const QString kFahrenheit = QString(QChar(0x2109));
const QString kOhm = QString(QChar(0x03A9));
const QString kKiloOhm = QStringLiteral("k") + kOhm;
const QString kMegaOhm = QStringLiteral("M") + kOhm;

}  // namespace

double ToBaseUnit(double value, const QString& unit)
{
    // Temperatures to ℃ by the inverse of the device's own formulas (273.16, 527.69).
    if (unit == kFahrenheit)
        return (value - 32.0) * 5.0 / 9.0;
    if (unit == QLatin1String("K"))
        return value - 273.16;
    if (unit == QLatin1String("R"))
        return (value - 527.69) * 5.0 / 9.0;
    if (unit == kKiloOhm || unit == QLatin1String("V"))
        return value * 1000.0;
    if (unit == kMegaOhm)
        return value * 1000000.0;
    return value;  // ℃, Ω, mV
}

double FromBaseUnit(double value, const QString& unit)
{
    if (unit == kFahrenheit)
        return value * 9.0 / 5.0 + 32.0;
    if (unit == QLatin1String("K"))
        return value + 273.16;
    if (unit == QLatin1String("R"))
        return value * 9.0 / 5.0 + 527.69;
    if (unit == kKiloOhm || unit == QLatin1String("V"))
        return value / 1000.0;
    if (unit == kMegaOhm)
        return value / 1000000.0;
    return value;
}

double SpanToBaseUnit(double span, const QString& unit)
{
    // A kelvin is a degree Celsius, ℉ and R are 5/9 of one.
    if (unit == kFahrenheit || unit == QLatin1String("R"))
        return span * 5.0 / 9.0;
    if (unit == QLatin1String("K"))
        return span;
    // The other scaled units have no offset, so a span converts like a value: 2 kΩ gives 2000.
    return ToBaseUnit(span, unit);
}
