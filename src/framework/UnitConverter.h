#pragma once
// Temperature and resistance conversions of the range checks, and the texts of device unit
// codes (the code set of the monitoring and calibration pages).
#include <QString>

class CUnitConverter
{
public:
    float FahrenheitToCelsius(float x) const;
    // The device's constants: 273.16 and 527.69 (not 273.15 and 491.67).
    float CelsiusToKelvin(float x) const;
    float CelsiusToRankine(float x) const;
    float DivideByThousand(float x) const;
    // By the unit's text: "℉", "K", "R" convert as above; "Ω", "MΩ" and "V" divide by
    // a thousand; any other unit leaves x unchanged.
    float ConvertByUnit(float x, const QString& unit) const;
    // "℃", "mA", "kΩ" ... for a unit code of the converter's table; "Unknown" for another.
    QString UnitCodeText(unsigned char code) const;
};
