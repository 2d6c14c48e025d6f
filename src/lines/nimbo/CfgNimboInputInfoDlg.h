#pragma once
// The Nimbo input page: the Brennik input page's items on the Nimbo registers, a PV unit whose
// list and the range labels follow the sensor's unit family, and the recursive filter. Range
// values and the sensor's limits are compared in one base unit per family (℃, Ω, mV).
#include "framework/ConfigPageBase.h"
#include "lines/common/RegisterItems.h"
#include "lines/nimbo/NimboRegisters.h"

class CfgNimboInputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgNimboInputInfoDlg(QWidget* parent = nullptr);
    ~CfgNimboInputInfoDlg() override;

    bool OnInitDialog() override;
    bool ValidateAll() override;

    // The PV unit list of a unit's family (empty for a unit of none).
    static QStringList FamilyList(const QString& unit, bool byChoice);

    class CObjGraduation : public CSensorItem
    {
    public:
        CObjGraduation() { SetEncoding(SensorEncoding::Nimbo); }
    };
    class CObjPvUnit : public CPvUnitItem
    {
    public:
        CObjPvUnit() : CPvUnitItem(nimbo::kPvUnit, ConverterUnitCodesWithoutCurrent()) {}
        // The units of the family of the sensor the file names, else of the page's sensor.
        QStringList OfferedTexts(const FileValueOf& file) const override;
    };
    class CObjTemOffset : public CRegisterFloatItem
    {
    public:
        CObjTemOffset();
    };
    // TemUpper (3400) and TemLower (3401): within the sensor's range, both in base units.
    class CRangeItem : public CRegisterFloatItem
    {
    public:
        CRangeItem(int address, int messageId) : m_MessageId(messageId) { SetRegister(address, "%.2f"); }

    protected:
        bool CheckLimits(double value) override;

    private:
        int m_MessageId;
    };
    class CObjTempUpper : public CRangeItem
    {
    public:
        CObjTempUpper() : CRangeItem(nimbo::kTemUpper, 3400) {}
    };
    class CObjTempLower : public CRangeItem
    {
    public:
        CObjTempLower() : CRangeItem(nimbo::kTemLower, 3401) {}
    };
    class CObjResisOffset : public CRegisterFloatItem
    {
    public:
        CObjResisOffset();
    };
    class CObjSwitchCJC : public CSwitchCjcItem
    {
    public:
        CObjSwitchCJC() : CSwitchCjcItem(nimbo::kSwitchCJC) {}
    };
    class CObjRecrsFilterCoef : public CRegisterByteNumberItem
    {
    public:
        CObjRecrsFilterCoef() : CRegisterByteNumberItem(nimbo::kFilterCoef) {}
    };
    class CObjRecrsFilterThreshold : public CRegisterByteNumberItem
    {
    public:
        CObjRecrsFilterThreshold() : CRegisterByteNumberItem(nimbo::kFilterThreshold) {}
    };

    CObjGraduation m_Graduation;
    CObjPvUnit m_PvUnit;
    CObjTemOffset m_TemOffset;
    CObjTempUpper m_TemUpper;
    CObjTempLower m_TemLower;
    CObjResisOffset m_ResisOffset;
    CObjSwitchCJC m_SwitchCJC;
    CObjRecrsFilterCoef m_RecrsFilterCoef;
    CObjRecrsFilterThreshold m_RecrsFilterThreshold;

private:
    // The unit labels of TemOffset, TemUpper and TemLower.
    void Relabel(const QString& unit);
    // The PV unit list of the unit's family, when it has one.
    // A unit from elsewhere (a file, a step) keeps a list that already holds its family.
    void FollowFamily(const QString& unit, bool byChoice, bool keepOrder = false);
};
