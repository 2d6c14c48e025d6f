#pragma once
// The device unit codes and the quantities of units, each kept once.
//
// Two code sets live side by side: the register lines' PV unit codes (163 is "kΩ", 170 "MΩ")
// and the converter's codes of the Nimbo, Wend and Cavel lines and their monitoring and
// calibration pages (163 is "MΩ"). A code a table does not hold reads as "Unknown", and an
// unknown text has no code, so it is never written.
#include <QString>
#include <QStringList>

#include <vector>

struct UnitCode
{
    int code;
    QString text;
};

using UnitCodeTable = std::vector<UnitCode>;

const UnitCodeTable& RegisterPvUnitCodes();
const UnitCodeTable& ConverterUnitCodes();
// The converter's codes without the current units (the Nimbo and Cavel input pages).
const UnitCodeTable& ConverterUnitCodesWithoutCurrent();

// The text of a code; "Unknown" for a code the table does not hold.
QString UnitCodeText(const UnitCodeTable& table, int code);
// The code of a text (compared exactly); false for a text the table does not hold.
bool UnitCodeOf(const UnitCodeTable& table, const QString& text, int* code);
// The unit of a resistance reading whose unit byte holds a PV unit: a resistance unit as it is,
// a unit of another quantity leaves the reading in Ω; a code outside the table is unknown.
QString ResistanceReadingUnit(const UnitCodeTable& table, int code);

enum class UnitQuantity { None, Temperature, Resistance, Voltage, Current, Frequency, Share };

// The quantity of a unit text; None for a text of no quantity (or "Unknown").
UnitQuantity QuantityOfUnit(const QString& unit);
bool SameQuantity(const QString& a, const QString& b);
// The units of a quantity in the quantity table's order (℃, ℉, K, R; Ω, kΩ, MΩ; mV, V; mA, A),
// and only those a code table holds when one is given.
QStringList UnitsOfQuantity(UnitQuantity quantity, const UnitCodeTable* table = nullptr);
// The units of a quantity a code table holds, in the order of their codes.
QStringList UnitsByCode(const UnitCodeTable& table, UnitQuantity quantity);
// The unit the quantity's values are compared in (℃, Ω, mV, mA, Hz, %); empty for None.
QString BaseUnitOf(UnitQuantity quantity);

// A value in a unit and the same value in its quantity's base unit, by the device's own
// formulas (273.16 and 527.69). A unit of no quantity is its own base.
double ToBaseUnit(double value, const QString& unit);
double FromBaseUnit(double value, const QString& unit);
// A span (a difference of two values): the scale only, no offset.
double SpanToBaseUnit(double span, const QString& unit);
// A value from one unit to another of the same quantity; false when they differ in quantity
// (or either has none), the value then unchanged.
bool ConvertUnit(double value, const QString& from, const QString& to, double* converted);
