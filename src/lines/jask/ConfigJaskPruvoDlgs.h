#pragma once
// The three Jask-Pruvo configuration pages: device information (firmware version and date),
// input (sensor, wiring, power-up delay, hysteresis, alarm values) and output (relay mode,
// alarm delays and mode, then the save command).
#include "framework/ConfigPageBase.h"
#include "lines/common/ModbusItems.h"

class CfgJaskPruvoDevInfo : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgJaskPruvoDevInfo(QWidget* parent = nullptr);
    ~CfgJaskPruvoDevInfo() override;
    bool OnInitDialog() override;

    class CObjFirmVer : public CModbusVersionItem
    {
    public:
        CObjFirmVer();
    };
    class CObjDatePickerFirmDate : public CModbusDateItem
    {
    public:
        CObjDatePickerFirmDate();
    };

    CObjFirmVer m_FirmVer;
    CObjDatePickerFirmDate m_FirmDate;
};

class CfgJaskPruvoInputInfo : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgJaskPruvoInputInfo(QWidget* parent = nullptr);
    ~CfgJaskPruvoInputInfo() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    // The unit labels of the hysteresis and alarm values: "℃" (tenths of a degree in the
    // device) or "Ω" (whole ohms).
    void SetUnits(const QString& unit);
    bool UnitIsCelsius() const;
    // The wiring list for a PT100 (three entries) or a PTC (two wires only), entry 0 selected.
    void SetWiringList(bool pt100);
    int WiringCount() const;
    // Units and wiring list as a sensor text asks (a read, a file, a remote command); a text
    // that is neither sensor changes nothing.
    void FollowSensor(const QString& sensor);
    void OnSensorTypeChosen();

    class CObjSensorType : public CModbusCodeItem
    {
    public:
        CObjSensorType();
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ShowValue() override;
        CfgJaskPruvoInputInfo* m_pPage = nullptr;

    protected:
        QString UnknownText() const override { return JaskUnknownChinese(); }
    };
    class CObjWiring : public CModbusCodeItem
    {
    public:
        CObjWiring();
        // A PTC, the file's or else the one shown, is wired with two wires only.
        QStringList OfferedTexts(const FileValueOf& file) const override;
        CfgJaskPruvoInputInfo* m_pPage = nullptr;

    protected:
        QString UnknownText() const override { return JaskUnknownChinese(); }
    };
    // An edit value with a range per unit label; scaled by 10 under "℃" unless fixed.
    class CUnitValueItem : public CModbusScaledItem
    {
    public:
        CUnitValueItem(double celsiusMin, double celsiusMax, double ohmMin, double ohmMax);
        CfgJaskPruvoInputInfo* m_pPage = nullptr;

    protected:
        int Scale() const override;
        bool CheckLimits(double value) override;

    private:
        double m_CelsiusMin, m_CelsiusMax, m_OhmMin, m_OhmMax;
    };
    class CObjPowerupDelay : public CModbusScaledItem
    {
    public:
        CObjPowerupDelay();

    protected:
        bool CheckLimits(double value) override;
    };
    class CObjHysteresis : public CUnitValueItem
    {
    public:
        CObjHysteresis();
    };
    class CObjAlarmUpper : public CUnitValueItem
    {
    public:
        CObjAlarmUpper();
    };
    class CObjAlarmLower : public CUnitValueItem
    {
    public:
        CObjAlarmLower();
    };

    CObjSensorType m_SensorType;
    CObjWiring m_Wiring;
    CObjPowerupDelay m_PowerupDelay;
    CObjHysteresis m_Hysteresis;
    CObjAlarmUpper m_AlarmUpper;
    CObjAlarmLower m_AlarmLower;
};

class CfgJaskPruvoOutptInfo : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgJaskPruvoOutptInfo(QWidget* parent = nullptr);
    ~CfgJaskPruvoOutptInfo() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    class CObjRelayMode : public CModbusCodeItem
    {
    public:
        CObjRelayMode();
    };
    // Seconds held as milliseconds, 0 to 10 s.
    class CDelayItem : public CModbusScaledItem
    {
    public:
        CDelayItem(int standard, int ulmetra);

    protected:
        bool CheckLimits(double value) override;
    };
    class CObjAlarmDelay : public CDelayItem
    {
    public:
        CObjAlarmDelay();
    };
    class CObjAlarmCancelDelay : public CDelayItem
    {
    public:
        CObjAlarmCancelDelay();
    };
    // The "Ulmetra" map lists and reads the first three modes only.
    class CObjAlarmMode : public CModbusCodeItem
    {
    public:
        CObjAlarmMode();

    protected:
        bool Listed(const Code& code) const override;
    };
    // The save command (no save on the "Ulmetra" map); its answer is not awaited.
    class CObjDownloadConfirm : public CConfigObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override { return true; }
    };

    CObjRelayMode m_RelayMode;
    CObjAlarmDelay m_AlarmDelay;
    CObjAlarmCancelDelay m_AlarmCancelDelay;
    CObjAlarmMode m_AlarmMode;
    CObjDownloadConfirm m_DownloadConfirm;
};
