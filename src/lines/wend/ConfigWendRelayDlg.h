#pragma once
// The Wend relay pages: alarm limits within the input's sensor (selected-sensor slot 4, taken
// at each check), dead bands, the alarm mode and contact of both relays and the output delay.
// The second page (two-input models) has no registers in the device: its values are shown and
// kept in parameter files and transfers pass them by; an empty value passes its check.
#include "framework/ConfigPageBase.h"
#include "lines/wend/WendItems.h"
#include "lines/wend/WendRegisters.h"

class CWendRelayPage : public CMyDlgVP
{
    Q_OBJECT
public:
    CWendRelayPage(bool second, QWidget* parent = nullptr);
    ~CWendRelayPage() override;

    bool OnInitDialog() override;
    bool ReadAll() override;
    bool WriteAll() override;
    bool ValidateAll() override;
    // Why the second page's values never reach the device (empty on page 1).
    QString OffDeviceNote() const override;

    static const std::vector<CodeText>& AlarmModes();
    static const std::vector<CodeText>& WorkStates();

    // AlarmHigh, AlarmLow: within the sensor of slot 4.
    class CObjAlarm : public CRegisterFloatItem
    {
    public:
        explicit CObjAlarm(int messageId) : m_MessageId(messageId) {}
        int m_MessageId;

    protected:
        bool CheckLimits(double value) override;
    };
    // DeadHigh, DeadLow: 0 to 20 on current inputs, else 0 to 100.
    class CObjDead : public CRegisterFloatItem
    {
    public:
        explicit CObjDead(int messageId) : m_MessageId(messageId) {}
        int m_MessageId;

    protected:
        bool CheckLimits(double value) override;
    };
    class CObjRelayState : public CCodeComboItem
    {
    };
    // The delay in whole seconds; the device holds milliseconds.
    class CObjRelayTime : public CObjEditProcess
    {
    public:
        explicit CObjRelayTime(int address) : m_Address(address) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        bool ShowRaw(std::int64_t raw) override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        QString RawText(std::int64_t raw) const override;

    private:
        // Whole seconds of the milliseconds the device holds.
        static QString TextOf(std::uint32_t milliseconds);
        void Show(int milliseconds);
        int m_Address;
    };

    CObjAlarm m_AlarmHigh;
    CObjAlarm m_AlarmLow;
    CObjDead m_DeadHigh;
    CObjDead m_DeadLow;
    CObjRelayState m_Relay1AlarmState;
    CObjRelayState m_Relay2AlarmState;
    CObjRelayState m_Relay1WorkState;
    CObjRelayState m_Relay2WorkState;
    CObjRelayTime m_Relay1Time{wend::kRelay1Time};
    CObjRelayTime m_Relay2Time{0};

private:
    bool m_Second;
};

class ConfigWendRelayDlg : public CWendRelayPage
{
    Q_OBJECT
public:
    explicit ConfigWendRelayDlg(QWidget* parent = nullptr);
    ~ConfigWendRelayDlg() override;
};

class ConfigWendRelayDlg2 : public CWendRelayPage
{
    Q_OBJECT
public:
    explicit ConfigWendRelayDlg2(QWidget* parent = nullptr);
    ~ConfigWendRelayDlg2() override;
};
