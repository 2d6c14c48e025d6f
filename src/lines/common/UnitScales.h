#pragma once
// Values in a unit of the PV unit tables and their family's base unit (℃, Ω, mV), by the
// device's own formulas: a limit or span the catalogue gives in one unit is compared with a
// value shown in another. A unit of no family (or an unknown one) is its own base.
#include <QString>

double ToBaseUnit(double value, const QString& unit);
double FromBaseUnit(double value, const QString& unit);
// A span (a difference of two values): the scale only, no offset.
double SpanToBaseUnit(double span, const QString& unit);
