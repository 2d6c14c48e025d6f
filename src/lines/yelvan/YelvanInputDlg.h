#pragma once
// The Yelvan input page: the sensor (none on a fixed-range line), offset, range, the relays'
// alarm points and dead bands. Values convert through the chosen sensor (selected-sensor slot
// 0): a current line, or a chosen sensor with code 0, holds every value in µA; otherwise range
// and alarm points are offset by 300, offsets and dead bands in 1/256 (also while no sensor is
// chosen).
#include "framework/ConfigPageBase.h"
#include "framework/DecimalValues.h"
#include "lines/yelvan/YelvanItems.h"

class YelvanInputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit YelvanInputDlg(QWidget* parent = nullptr);
    ~YelvanInputDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;
    int ExtraDownloadCount() override;

    // The sensor group of the line's input type (the first with that name; null: none) and the
    // entries the line uses: the even positions, up to half the count.
    static const GraduationGroup* SensorGroup();
    static std::vector<const GraduationEntry*> UsedSensors();
    static QString ListText(const GraduationEntry& entry);
    // The chosen-sensor slot holds one of the line's sensors (it is empty until a read finds
    // the device's code or the user picks one).
    static bool SensorChosen();
    // µA forms: a current line, or a chosen sensor whose code is 0. Without a chosen sensor the
    // line's own forms hold.
    static bool MicroampForms();

    void SetUnits(const QString& unit);
    void OnSensorChosen();

    class CObjGraduation : public CObjComboProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        // A sensor text shown by any road (read, file, remote command) becomes the chosen sensor.
        bool ShowValue() override;
        void FillList();
        // The used entry listed with this text; null when none.
        static const GraduationEntry* EntryOf(const QString& text);
        YelvanInputDlg* m_pPage = nullptr;
    };

    // A 16-bit register with the item's conversions and checks.
    class CValueItem : public CObjEditProcess
    {
    public:
        explicit CValueItem(int reg) : m_Register(reg) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        bool ShowRaw(std::int64_t raw) override;
        QString RawText(std::int64_t raw) const override;
        // The register form of a value; false when it does not fit the register.
        virtual bool ToRaw(const QString& text, int* raw) const = 0;
        virtual QString FromRaw(std::uint16_t raw, Places places) const = 0;

    protected:
        // The item's own rule: may rewrite the value text; shows its message when it fails.
        virtual bool Check(double value) = 0;
        // What joins a raw to its text besides the item's scale: the form, sensor and unit.
        QString Conversion() const;
        void Show(std::uint16_t raw);
        int m_Register;
    };
    class CObjTemOffset : public CValueItem
    {
    public:
        CObjTemOffset();
        bool ToRaw(const QString& text, int* raw) const override;
        QString FromRaw(std::uint16_t raw, Places places) const override;

    protected:
        bool Check(double value) override;
    };
    // Range upper and lower: the model's fixed values on a fixed-range line (no device read).
    class CRangeItem : public CValueItem
    {
    public:
        CRangeItem(int reg, bool upper);
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool ToRaw(const QString& text, int* raw) const override;
        QString FromRaw(std::uint16_t raw, Places places) const override;

    protected:
        bool Check(double value) override;

    private:
        bool m_Upper;
    };
    class CObjTemUpper : public CRangeItem
    {
    public:
        CObjTemUpper();
    };
    class CObjTemLower : public CRangeItem
    {
    public:
        CObjTemLower();
    };
    class CAlarmItem : public CValueItem
    {
    public:
        CAlarmItem(int reg, bool high);
        bool ToRaw(const QString& text, int* raw) const override;
        QString FromRaw(std::uint16_t raw, Places places) const override;

    protected:
        bool Check(double value) override;

    private:
        bool m_High;
    };
    class CObjAlarmHigh : public CAlarmItem
    {
    public:
        CObjAlarmHigh();
    };
    class CObjAlarmLow : public CAlarmItem
    {
    public:
        CObjAlarmLow();
    };
    class CDeadItem : public CValueItem
    {
    public:
        CDeadItem(int reg, bool high);
        bool ToRaw(const QString& text, int* raw) const override;
        QString FromRaw(std::uint16_t raw, Places places) const override;

    protected:
        bool Check(double value) override;

    private:
        bool m_High;
    };
    class CObjDeadHigh : public CDeadItem
    {
    public:
        CObjDeadHigh();
    };
    class CObjDeadLow : public CDeadItem
    {
    public:
        CObjDeadLow();
    };

    CObjGraduation m_Graduation;
    CObjTemOffset m_TemOffset;
    CObjTemUpper m_TemUpper;
    CObjTemLower m_TemLower;
    CObjAlarmHigh m_AlarmHigh;
    CObjAlarmLow m_AlarmLow;
    CObjDeadHigh m_DeadHigh;
    CObjDeadLow m_DeadLow;

private:
    // The cross-field rules after the items' own checks.
    bool CheckAcrossItems();
};
