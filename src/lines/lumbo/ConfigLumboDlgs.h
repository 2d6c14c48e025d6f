#pragma once
// The three Lumbo splitter pages: device information, the input page (type and range) and the
// output page with up to four channels (type and range each, by the model's channel layout).
// A limit's register follows its unit label, which follows its type however the type is set.
// No commit: a download writes the registers.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegularDevInfoPage.h"
#include "lines/common/RegularItems.h"
#include "lines/lumbo/LumboRegisters.h"

#include <array>

class QLabel;

class CfgLumboDevInfoDlg : public RegularDevInfoPage
{
    Q_OBJECT
public:
    explicit CfgLumboDevInfoDlg(QWidget* parent = nullptr)
        : RegularDevInfoPage(128, lumbo::kDevIdLow, lumbo::kDevIdHigh, lumbo::kFirmwareVersion, parent)
    {
    }
};

// A current/voltage type combo (3314, 3315) with the two unit labels it sets.
class CLumboTypeItem : public CObjComboProcess
{
public:
    bool ShowValue() override;
    // "mA" for the current text, "V" for the voltage text; another text leaves the labels.
    void Relabel(const QString& text);
    // Voltage (true) or current (false) by the value text; false for a text of neither.
    static bool VoltageOf(const QString& text, bool* voltage);
    // "mA" or "V" by the text, empty for a text of neither.
    static QString UnitOf(const QString& text);
    // The device was read or written to hold the type of the text.
    void Seen(const QString& text);
    // After a successful write: the value shown next is the one written.
    bool Written();
    // Limits a download writes for this type show its unit (else refused, 9520).
    bool CheckLimits(CConfigObjProcess& high, CConfigObjProcess& low) const;

    // The limits whose units follow the type.
    CConfigObjProcess* m_pHigh = nullptr;
    CConfigObjProcess* m_pLow = nullptr;
    // The unit of the type the device was last seen to hold; empty: unknown.
    QString m_DeviceUnit;

private:
    bool m_JustWritten = false;
};

// An upper or lower limit in 0.001 of its unit; current or voltage register by its unit label.
class CLumboLimitItem : public CObjEditProcess
{
public:
    void SetRegisters(int currentAddress, int voltageAddress, bool upper, int messageId);
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    bool ShowRaw(std::int64_t raw) override;
    QString RawText(std::int64_t raw) const override;
    bool Current() const;
    // The register word of a value text (either unit); false when it does not fit.
    static bool RawOf(const QString& text, int* word);
    static QString TextOf(int word, Places places = Places::Shown);

private:
    void Show(int word);

    int m_CurrentAddress = 0;
    int m_VoltageAddress = 0;
    bool m_Upper = true;
    int m_MessageId = 0;
};

class CfgLumboInputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgLumboInputInfoDlg(QWidget* parent = nullptr);
    ~CfgLumboInputInfoDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    // Bit 0 of byte 280 (the whole byte is written); byte 281 is written back as read.
    class CObjInputType : public CLumboTypeItem
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
    };
    class CObjInputUpper : public CLumboLimitItem
    {
    };
    class CObjInputLower : public CLumboLimitItem
    {
    };

    CObjInputType m_InputType;
    CObjInputUpper m_InputUpper;
    CObjInputLower m_InputLower;
};

class CfgLumboOutputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgLumboOutputInfoDlg(QWidget* parent = nullptr);
    ~CfgLumboOutputInfoDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    // The channels of a layout text ("1In4Out" four, "1In3Out" three, "1In2Out" two, else one).
    static int ChannelCount(const QString& layout);

    // Bit n-1 of byte 281 for channel n: one read-modify-write of the pair at 280 per channel.
    class CObjOutputType : public CLumboTypeItem
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        int m_Channel = 1;
    };
    class CObjOutHigh : public CLumboLimitItem
    {
    };
    class CObjOutLow : public CLumboLimitItem
    {
    };
    struct Channel
    {
        CObjOutputType type;
        CObjOutHigh high;
        CObjOutLow low;
    };

    std::array<Channel, lumbo::kMaxOutputs> m_Channels;
    int m_ChannelCount = 0;
};
