#pragma once
// The input page of the register-framing temperature lines (Brennik, Dorsalo): sensor, PV unit,
// temperature offset, measuring range, resistance offset and CJC switch. The sensor goes to
// selected-sensor slot 2, where the range checks read it.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegisterItems.h"

#include <functional>

class QLabel;
class PageLayout;

struct InputPageSpec
{
    SensorEncoding encoding;
    int pvUnit, temOffset, temUpper, temLower, resisOffset, switchCJC;
    // Brennik: the range limits must not cross (3553) and keep the sensor's minimum span
    // (3420); Dorsalo has no check between them.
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

// The input of a register temperature page as a download leaves the unit, judged whole once any
// of its items is written: the sensor, the PV unit and the two range limits, each as the download
// writes it, else as the device was last seen to hold it (none known: refused, asking for an
// upload). The device keeps the range's numbers when its PV unit changes, so a limit not written
// reads in the unit the download leaves. The unit is one of the sensor's quantity (unitsOf gives
// them); each limit lies within the sensor's range; with pairRule the pair keeps its order
// (invertedMessage) and the sensor's minimum span.
struct InputAsLeft
{
    CConfigObjProcess& sensor;
    CConfigObjProcess& unit;
    CConfigObjProcess& upper;
    CConfigObjProcess& lower;
    std::function<QStringList(const QString& sensorUnit)> unitsOf;
    bool pairRule;
    int invertedMessage;
};
bool JudgeInputAsLeft(const InputAsLeft& input);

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
