#pragma once
// The Yelvan output page: the current output (damping, the model's fixed limits, clamp and
// alarm currents, held in µA) and the two relays (alarm mode, contact, delay). The line has no
// commit: the hidden last item gives a device without relays its fixed alarm modes.
#include "framework/ConfigPageBase.h"
#include "lines/yelvan/YelvanItems.h"

class YelvanOutputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit YelvanOutputDlg(QWidget* parent = nullptr);
    ~YelvanOutputDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    // Register 334, 1 to 100.
    class CObjDamp : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
    };
    // A current in µA shown in mA with one decimal.
    class CCurrentItem : public CObjEditProcess
    {
    public:
        explicit CCurrentItem(int reg) : m_Register(reg) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        bool ShowRaw(std::int64_t raw) override;
        QString RawText(std::int64_t raw) const override;

    protected:
        // The register form of the value text, or the register read or written last while
        // the text stays; false when it does not fit.
        bool MicroampRaw(std::int64_t* raw) const;
        int m_Register;
        // The text follows the register after a read and a write.
        bool m_ShowsRegister = true;
    };
    // The model's fixed output limits: shown from the feature record, written as they stand.
    class CFixedLimitItem : public CCurrentItem
    {
    public:
        CFixedLimitItem(int reg, bool high) : CCurrentItem(reg), m_High(high) { m_ShowsRegister = false; }
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        bool m_High;
    };
    class CObjOutHigh : public CFixedLimitItem
    {
    public:
        CObjOutHigh();
    };
    class CObjOutLow : public CFixedLimitItem
    {
    public:
        CObjOutLow();
    };
    // A clamp or alarm current, 3.0 to 21.3 mA, checked at one decimal.
    class CClampItem : public CCurrentItem
    {
    public:
        CClampItem(int reg, int messageId, const char* rangeText)
            : CCurrentItem(reg), m_MessageId(messageId), m_RangeText(rangeText)
        {
        }
        bool ValidateValue() override;

    private:
        int m_MessageId;
        const char* m_RangeText;
    };
    class CObjOutMax : public CClampItem
    {
    public:
        CObjOutMax();
    };
    class CObjOutMin : public CClampItem
    {
    public:
        CObjOutMin();
    };
    class CObjOutBreak : public CClampItem
    {
    public:
        CObjOutBreak();
    };
    class CObjOutShort : public CClampItem
    {
    public:
        CObjOutShort();
    };
    // An alarm mode; writing it releases a latched relay (0 to the release register).
    class CAlarmModeItem : public CYelvanCodeItem
    {
    public:
        CAlarmModeItem(int reg, int release);
        bool WriteToDevice(CDeviceComm* comm) override;

    private:
        int m_Release;
    };
    class CObjRelay1AlarmState : public CAlarmModeItem
    {
    public:
        CObjRelay1AlarmState();
    };
    class CObjRelay2AlarmState : public CAlarmModeItem
    {
    public:
        CObjRelay2AlarmState();
    };
    class CObjRelay1WorkState : public CYelvanCodeItem
    {
    public:
        CObjRelay1WorkState();
    };
    class CObjRelay2WorkState : public CYelvanCodeItem
    {
    public:
        CObjRelay2WorkState();
    };
    // Registers 416 (ms / 100) and 418 (ms modulo 100); whole seconds 0 to 300.
    // Whole seconds, kept as milliseconds over two registers (hundreds and the rest).
    class CObjRelay1Time : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        bool ShowRaw(std::int64_t raw) override;
        QString RawText(std::int64_t raw) const override;

    private:
        void Show(int high, int low);
    };
    // Without relays: relay 2 high alarm, relay 1 low alarm. Otherwise nothing.
    class CObjDownloadConfirm : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override { return true; }
    };

    // The relay texts, English and Chinese.
    static std::vector<CYelvanCodeItem::Code> AlarmModes();
    static std::vector<CYelvanCodeItem::Code> Contacts();

    CObjDamp m_Damp;
    CObjOutHigh m_OutHigh;
    CObjOutLow m_OutLow;
    CObjOutMax m_OutMax;
    CObjOutMin m_OutMin;
    CObjOutBreak m_OutBreak;
    CObjOutShort m_OutShort;
    CObjRelay1AlarmState m_Relay1AlarmState;
    CObjRelay2AlarmState m_Relay2AlarmState;
    CObjRelay1WorkState m_Relay1WorkState;
    CObjRelay2WorkState m_Relay2WorkState;
    CObjRelay1Time m_Relay1Time;
    CObjDownloadConfirm m_DownloadConfirm;
};
