#pragma once
// The three Sorrel configuration pages: device information (device number, versions), the
// three channels' input and output ranges, and the serial (Modbus) settings followed by the
// line's commit.
#include "framework/ConfigPageBase.h"
#include "lines/common/CommitItems.h"
#include "lines/common/RegisterItems.h"

#include <array>
#include <vector>

class CfgSorrelDevInfo : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgSorrelDevInfo(QWidget* parent = nullptr);
    ~CfgSorrelDevInfo() override;
    bool OnInitDialog() override;

    class CObjDevID : public CRegisterDeviceNumberItem
    {
    public:
        CObjDevID();
    };
    // Hardware and firmware share register 6, so both always show the same text.
    class CObjDevHardwareVer : public CRegisterVersionItem
    {
    public:
        CObjDevHardwareVer();
    };
    class CObjDevFirmwareVer : public CRegisterVersionItem
    {
    public:
        CObjDevFirmwareVer();
    };

    CObjDevID m_DevID;
    CObjDevHardwareVer m_HardwareVer;
    CObjDevFirmwareVer m_FirmwareVer;
};

class CfgSorrelInputInfo : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgSorrelInputInfo(QWidget* parent = nullptr);
    ~CfgSorrelInputInfo() override;
    bool OnInitDialog() override;

    // One channel value: a float in mA, "%.3f", 0 to 23; no check against its partner.
    class CChannelValue : public CRegisterFloatItem
    {
    };

    // In page order (sorrel::kChannelValues): per channel input upper and lower, output upper
    // and lower.
    std::array<CChannelValue, 12> m_Values;
};

class CfgSorrelComInfo : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgSorrelComInfo(QWidget* parent = nullptr);
    ~CfgSorrelComInfo() override;
    bool OnInitDialog() override;

    // Byte 35, 1 to 127.
    class CObjComSlaveAddr : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

    private:
        bool Address(long long* address);
    };
    // A serial setting shown as a text of its list. A code without a text reads "Unknown"; a
    // text outside the list (that, or one from a file) is refused (3187), so no setting is
    // written that nobody chose.
    class CSettingItem : public CObjComboProcess
    {
    public:
        struct Code
        {
            int code;
            const char* text;
        };
        CSettingItem(int reg, bool wide, std::vector<Code> codes, int selected)
            : m_Register(reg), m_Wide(wide), m_Codes(std::move(codes)), m_Selected(selected)
        {
        }
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        void FillList();
        QStringList Texts() const;

    private:
        bool CodeOf(const QString& text, int* code) const;
        QString TextOf(int code) const;
        int m_Register;
        bool m_Wide;  // a 32-bit register, else a byte
        std::vector<Code> m_Codes;
        int m_Selected;
    };
    class CObjComBaud : public CSettingItem
    {
    public:
        CObjComBaud();
    };
    class CObjComDatabit : public CSettingItem
    {
    public:
        CObjComDatabit();
    };
    class CObjComStopbit : public CSettingItem
    {
    public:
        CObjComStopbit();
    };
    class CObjComParity : public CSettingItem
    {
    public:
        CObjComParity();
    };
    // The question in "User" only; a silent commit in "Factory" and "Test".
    class CObjDownloadConfirm : public CCommitItem
    {
    public:
        CObjDownloadConfirm() { SetVariant(CommitVariant::C3); }
    };

    CObjComSlaveAddr m_SlaveAddress;
    CObjComBaud m_Baud;
    CObjComDatabit m_Databit;
    CObjComStopbit m_Stopbit;
    CObjComParity m_Parity;
    CObjDownloadConfirm m_DownloadConfirm;
};
