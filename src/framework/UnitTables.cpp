/*
 * Maps device unit codes to unit texts and converts values between units of one quantity. Each
 * conversion goes through the quantity's base unit, so a unit needs one row in QuantityTable and
 * no pairwise factors. The code tables are separate and meet that table through the unit's text,
 * which must match exactly. The tables are built on first use and do not change afterwards.
 */
#include "framework/UnitTables.h"

#include "framework/ParamObjects.h"

namespace {

const QString kCelsius = QString(QChar(0x2103));
const QString kFahrenheit = QString(QChar(0x2109));
const QString kOhm = QString(QChar(0x03A9));
// Built from kOhm, which must stay defined above: objects in one source file are initialized in
// order of definition.
const QString kKiloOhm = QStringLiteral("k") + kOhm;
const QString kMegaOhm = QStringLiteral("M") + kOhm;

// A unit's quantity and its value in the base unit: (value - offset) * times / per.
struct QuantityUnit
{
    QString text;
    UnitQuantity quantity;
    double offset;
    // The factor is kept as two numbers because one like 5/9 has no exact double value.
    double times;
    double per;
};

// The base unit of each quantity comes first.
const std::vector<QuantityUnit>& QuantityTable()
{
    static const std::vector<QuantityUnit> table = {
        {kCelsius, UnitQuantity::Temperature, 0, 1, 1},
        {kFahrenheit, UnitQuantity::Temperature, 32, 5, 9},
        {QStringLiteral("K"), UnitQuantity::Temperature, 273.16, 1, 1},
        {QStringLiteral("R"), UnitQuantity::Temperature, 527.69, 5, 9},
        {kOhm, UnitQuantity::Resistance, 0, 1, 1},
        {kKiloOhm, UnitQuantity::Resistance, 0, 1000, 1},
        {kMegaOhm, UnitQuantity::Resistance, 0, 1000000, 1},
        {QStringLiteral("mV"), UnitQuantity::Voltage, 0, 1, 1},
        {QStringLiteral("V"), UnitQuantity::Voltage, 0, 1000, 1},
        {QStringLiteral("mA"), UnitQuantity::Current, 0, 1, 1},
        {QStringLiteral("A"), UnitQuantity::Current, 0, 1000, 1},
        {QStringLiteral("Hz"), UnitQuantity::Frequency, 0, 1, 1},
        {QStringLiteral("%"), UnitQuantity::Share, 0, 1, 1},
    };
    return table;
}

// The pointer stays valid for the rest of the run, since it points into the constant static table;
// null means the unit has no row.
const QuantityUnit* QuantityUnitOf(const QString& unit)
{
    for (const QuantityUnit& u : QuantityTable())
        if (u.text == unit)
            return &u;
    return nullptr;
}

}  // namespace

// Codes mean something only together with their table: 163 is kΩ here and MΩ in
// ConverterUnitCodes, and Ω is 37 here but 161 there.
const UnitCodeTable& RegisterPvUnitCodes()
{
    static const UnitCodeTable table = {
        {32, kCelsius},           {33, kFahrenheit},         {34, QStringLiteral("R")}, {35, QStringLiteral("K")},
        {36, QStringLiteral("mV")}, {37, kOhm},                {38, QStringLiteral("Hz")}, {57, QStringLiteral("%")},
        {58, QStringLiteral("V")},  {163, kKiloOhm},           {170, kMegaOhm},
    };
    return table;
}

const UnitCodeTable& ConverterUnitCodes()
{
    static const UnitCodeTable table = {
        {32, kCelsius},           {33, kFahrenheit},         {34, QStringLiteral("R")}, {35, QStringLiteral("K")},
        {49, QStringLiteral("mV")}, {50, QStringLiteral("V")},  {64, QStringLiteral("mA")}, {65, QStringLiteral("A")},
        {161, kOhm},              {162, kKiloOhm},           {163, kMegaOhm},
    };
    return table;
}

const UnitCodeTable& ConverterUnitCodesWithoutCurrent()
{
    // Filtered once from the full table, so a code added there is carried over in the same order
    // unless its unit measures current. At present 64 and 65 drop out.
    static const UnitCodeTable table = [] {
        UnitCodeTable codes;
        for (const UnitCode& c : ConverterUnitCodes())
            if (QuantityOfUnit(c.text) != UnitQuantity::Current)
                codes.push_back(c);
        return codes;
    }();
    return table;
}

QString UnitCodeText(const UnitCodeTable& table, int code)
{
    for (const UnitCode& c : table)
        if (c.code == code)
            return c.text;
    return kUnknownValue;
}

// On a miss *code keeps its earlier value, so the result must be tested before it is used.
bool UnitCodeOf(const UnitCodeTable& table, const QString& text, int* code)
{
    for (const UnitCode& c : table) {
        if (c.text == text) {
            *code = c.code;
            return true;
        }
    }
    return false;
}

// With RegisterPvUnitCodes, 163 gives kΩ, 32 is a temperature and so gives Ω, and an unlisted code
// such as 99 stays kUnknownValue.
QString ResistanceReadingUnit(const UnitCodeTable& table, int code)
{
    const QString text = UnitCodeText(table, code);
    if (text == kUnknownValue || QuantityOfUnit(text) == UnitQuantity::Resistance)
        return text;
    return kOhm;
}

UnitQuantity QuantityOfUnit(const QString& unit)
{
    const QuantityUnit* u = QuantityUnitOf(unit);
    return u ? u->quantity : UnitQuantity::None;
}

bool SameQuantity(const QString& a, const QString& b)
{
    const UnitQuantity q = QuantityOfUnit(a);
    // Two unlisted units both have the quantity None; without the first test they would count as
    // the same.
    return q != UnitQuantity::None && q == QuantityOfUnit(b);
}

QStringList UnitsOfQuantity(UnitQuantity quantity, const UnitCodeTable* table)
{
    QStringList units;
    if (quantity == UnitQuantity::None)
        return units;
    int code = 0;
    // A null table lets each unit of the quantity through. With a table, only the lookup's success
    // counts and the code is discarded. The order is QuantityTable's, base unit first: ℃, ℉, K, R.
    for (const QuantityUnit& u : QuantityTable())
        if (u.quantity == quantity && (!table || UnitCodeOf(*table, u.text, &code)))
            units << u.text;
    return units;
}

// Follows the code table's order instead, so temperatures come out as ℃, ℉, R, K.
QStringList UnitsByCode(const UnitCodeTable& table, UnitQuantity quantity)
{
    QStringList units;
    for (const UnitCode& c : table)
        if (quantity != UnitQuantity::None && QuantityOfUnit(c.text) == quantity)
            units << c.text;
    return units;
}

// Relies on the base unit being the first row of its quantity. None has no row and gives a null
// string.
QString BaseUnitOf(UnitQuantity quantity)
{
    for (const QuantityUnit& u : QuantityTable())
        if (u.quantity == quantity)
            return u.text;
    return QString();
}

double ToBaseUnit(double value, const QString& unit)
{
    const QuantityUnit* u = QuantityUnitOf(unit);
    // 212 ℉ gives (212 - 32) * 5 / 9 = 100 ℃. An unlisted unit returns the value as it is.
    return u ? (value - u->offset) * u->times / u->per : value;
}

double FromBaseUnit(double value, const QString& unit)
{
    const QuantityUnit* u = QuantityUnitOf(unit);
    // Undoes ToBaseUnit in reverse order, scale first and offset last: 100 * 9 / 5 + 32 = 212.
    return u ? value * u->per / u->times + u->offset : value;
}

// A difference between two values has no offset: a span of 18 ℉ is 10 ℃, where ToBaseUnit would
// subtract 32 first.
double SpanToBaseUnit(double span, const QString& unit)
{
    const QuantityUnit* u = QuantityUnitOf(unit);
    return u ? span * u->times / u->per : span;
}

bool ConvertUnit(double value, const QString& from, const QString& to, double* converted)
{
    // Equal texts succeed even for a unit without a row, which SameQuantity would refuse.
    if (from == to) {
        *converted = value;
        return true;
    }
    // On refusal *converted is left unset. Otherwise 2 kΩ to MΩ goes through 2000 Ω and gives
    // 0.002.
    if (!SameQuantity(from, to))
        return false;
    *converted = FromBaseUnit(ToBaseUnit(value, from), to);
    return true;
}
