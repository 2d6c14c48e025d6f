#pragma once
// The three Rundel configuration pages: device information (device number, firmware version),
// an input page without parameters, and the output page with the two fault output values and
// the commit.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegularItems.h"

class ConfigRundelDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigRundelDevInfoDlg(QWidget* parent = nullptr);
    ~ConfigRundelDevInfoDlg() override;
    bool OnInitDialog() override;

    // Addresses 2 (low word) and 4 (high word).
    class CObjDevID : public CDeviceNumberItem
    {
    public:
        CObjDevID() : CDeviceNumberItem("DevInfo_Rundel_Qarv") {}
    };
    // Address 0.
    class CObjDevFirmVer : public CFirmwareVersionItem
    {
    public:
        CObjDevFirmVer() : CFirmwareVersionItem(0) {}
    };

    CObjDevID m_DevID;
    CObjDevFirmVer m_DevFirmVer;
};

// No parameters: the tab shows its tree root and skips it in transfers.
class ConfigRundelInputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigRundelInputDlg(QWidget* parent = nullptr);
    ~ConfigRundelInputDlg() override;
    bool OnInitDialog() override;
};

class ConfigRundelOutputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigRundelOutputDlg(QWidget* parent = nullptr);
    ~ConfigRundelOutputDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    // A fault output value with its fixed range and literal message.
    class CFaultOutputItem : public CRegularValueItem
    {
    public:
        CFaultOutputItem(int address, bool voltage, double maximum, const char* message)
            : m_Voltage(voltage), m_Maximum(maximum), m_Message(message)
        {
            m_Address = address;
        }

    protected:
        QString FromRaw(int raw, Places places) const override;
        bool ToRaw(const QString& text, long long* raw) const override;
        bool CheckLimits(double value) override;

    private:
        bool m_Voltage;
        double m_Maximum;
        const char* m_Message;
    };
    // Address 6: a voltage, 0 to 11.5 V.
    class CObjOutBreak : public CFaultOutputItem
    {
    public:
        CObjOutBreak() : CFaultOutputItem(6, true, 11.5, "Notice: Voltage output exceeds range of 0~11.5V") {}
    };
    // Address 8: a current, 0 to 23 mA; absent on a loop-powered output.
    class CObjOutShort : public CFaultOutputItem
    {
    public:
        CObjOutShort() : CFaultOutputItem(8, false, 23.0, "Notice: Current output exceeds range of 0~23.0mA") {}
    };
    // The commit alone: no channel-type word on this line.
    class CObjDownloadConfirm : public CRegularCommitItem
    {
    };

    CObjOutBreak m_OutBreak;
    CObjOutShort m_OutShort;
    CObjDownloadConfirm m_DownloadConfirm;
};
