#pragma once
// The Ostra input page: the sensor (graduation), the temperature offset and the measuring range
// of one or two channels; after every page has been written it downloads the linearisation
// tables of the chosen sensor. The chosen sensor lives in selected-sensor slot 0 of the current
// version record, shared with the parameter files.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegularItems.h"

#include <vector>

struct GraduationGroup;

class ConfigOstraInputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigOstraInputDlg(QWidget* parent = nullptr);
    ~ConfigOstraInputDlg() override;

    bool OnInitDialog() override;
    bool ValidateAll() override;
    int ExtraDownloadCount() override;
    bool DownloadExtra() override;

    // Selection change of the sensor list (the user's choice only).
    void OnCbnSelchangeGraduation();
    // The unit labels of the range and offset items show the sensor's unit.
    void RelabelUnits(const QString& unit);

    // The sensor class of the model's input type (the first of that name), or null.
    static const GraduationGroup* SensorClass();
    // The text the sensor list shows for an entry ("Potentiometer" in the language in use).
    static QString ListText(const GraduationEntry& entry);

    // Register 272, a pair: high byte (1 or counted as 0) and low byte of the sensor code.
    class CObjGraduation : public CObjComboProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        // A value put in from a parameter file brings its sensor into slot 0.
        bool ShowValue() override;
        // A text that names no sensor of the model is refused (3187).
        bool ValidateValue() override;
        void FillSensorList();
        // The sensor the value names (either language's potentiometer text), or null.
        const GraduationEntry* Chosen() const;

        ConfigOstraInputDlg* m_pPage = nullptr;
    };

    // The four range registers, scaled by the sensor's code; limits are the sensor's range.
    class CTemperatureItem : public CRegularValueItem
    {
    public:
        CTemperatureItem(int address, int messageId) : m_MessageId(messageId) { m_Address = address; }

    protected:
        QString FromRaw(int raw, Places places) const override;
        bool ToRaw(const QString& text, long long* raw) const override;
        bool CheckLimits(double value) override;
        QString Conversion() const override;

    private:
        int m_MessageId;
    };
    class CObjTemUpper : public CTemperatureItem
    {
    public:
        CObjTemUpper() : CTemperatureItem(286, 3400) {}
    };
    class CObjTemLower : public CTemperatureItem
    {
    public:
        CObjTemLower() : CTemperatureItem(284, 3401) {}
    };
    class CObjTemUpperCH2 : public CTemperatureItem
    {
    public:
        CObjTemUpperCH2() : CTemperatureItem(262, 3400) {}
    };
    class CObjTemLowerCH2 : public CTemperatureItem
    {
    public:
        CObjTemLowerCH2() : CTemperatureItem(260, 3401) {}
    };
    // Register 332: (offset + 10) in 1/256.
    class CObjTemOffset : public CRegularValueItem
    {
    public:
        CObjTemOffset() { m_Address = 332; }

    protected:
        QString FromRaw(int raw, Places places) const override;
        bool ToRaw(const QString& text, long long* raw) const override;
        bool CheckLimits(double value) override;
    };

    // Table regions of the device (start address, words).
    struct TableRegion
    {
        int address;
        int words;
    };
    static constexpr TableRegion kTableRegion{6144, 128};
    static constexpr TableRegion kInvTableRegion{6400, 64};
    static constexpr TableRegion kCjcTableRegion{6528, 64};

    CObjGraduation m_Graduation;
    CObjTemOffset m_TemOffset;
    CObjTemUpper m_TemUpper;
    CObjTemLower m_TemLower;
    CObjTemUpperCH2 m_TemUpperCH2;
    CObjTemLowerCH2 m_TemLowerCH2;

private:
    bool TwoChannels() const;
    // The two range checks of one channel; ch2 prefixes the span message with the sensor.
    bool CheckChannelRange(CTemperatureItem& upper, CTemperatureItem& lower, bool ch2);
    // The tables of the sensor fit the device's regions and 16-bit words; false after a message.
    bool CheckTables();
};
