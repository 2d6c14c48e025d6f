#pragma once
// The input page of the register-framing temperature lines (Brennik, Dorsalo): sensor, PV unit,
// temperature offset, measuring range, resistance offset and CJC switch. The sensor goes to
// selected-sensor slot 2, where the range checks read it.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegisterItems.h"

class QLabel;
class PageLayout;

struct InputPageSpec
{
    SensorEncoding encoding;
    int pvUnit, temOffset, temUpper, temLower, resisOffset, switchCJC;
    // Brennik: the leading integers of the range must not cross (3553) and keep the sensor's
    // minimum span (3420); Dorsalo has no check between them.
    bool crossCheck;
};

// TemUpper and TemLower: within the range of the sensor in slot 2 (caption, 3422, ",", sensor),
// compared in ℃ from the unit each is labelled with.
class CSensorRangeItem : public CRegisterFloatItem
{
protected:
    bool CheckLimits(double value) override;
};

// The PV unit: the units of the sensor's quantity (℃, ℉, K, R for a temperature; Ω, kΩ, MΩ;
// mV, V), the sensor's own first, on every path. A unit of another quantity that the device
// reports still shows as read, and the download refuses it naming it.
class CSensorUnitItem : public CPvUnitItem
{
public:
    explicit CSensorUnitItem(int address);
    // The units of the quantity of a sensor's unit, that unit first; empty for a unit of none.
    static QStringList QuantityUnits(const QString& sensorUnit);
    // The unit of the sensor the checks use: slot 2's, else the first of the model's list.
    static QString SensorUnit();
    // The units of the sensor the file names, else of SensorUnit().
    QStringList OfferedTexts(const FileValueOf& file) const override;
    bool ValidateValue() override;
    // The list of that sensor's quantity; a unit shown of another one stays in it.
    void FollowSensor(const QString& sensorUnit);
};

// A sensor downloaded without the PV unit leaves beside it the unit the device keeps: refused,
// naming both, when that unit is not one of the sensor's (units, the fitting ones).
bool SensorFitsHeldUnit(const CConfigObjProcess& sensor, const CPvUnitItem& unit, const QStringList& units);

// The notes beside the resistance offset and the CJC switch, in the language in use.
QLabel* AddInputNote(PageLayout& layout, QWidget* page, const char* english, const char* chinese);

class CRegisterInputPage : public CMyDlgVP
{
    Q_OBJECT
public:
    CRegisterInputPage(int templateId, const InputPageSpec& spec, QWidget* parent = nullptr);
    ~CRegisterInputPage() override;

    bool OnInitDialog() override;
    bool ValidateAll() override;

    CSensorItem m_Graduation;
    CSensorUnitItem m_PvUnit;
    CRegisterFloatItem m_TemOffset;
    CSensorRangeItem m_TemUpper;
    CSensorRangeItem m_TemLower;
    CRegisterFloatItem m_ResisOffset;
    CSwitchCjcItem m_SwitchCJC;

private:
    // The labels of the values in the PV unit.
    void Relabel(const QString& unit);
    InputPageSpec m_Spec;
};
