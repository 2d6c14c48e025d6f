#pragma once
// The three Hesk isolator pages: device information, and the input and output pages, each a
// signal type (one byte of the shared type pair) with an upper and a lower limit whose register
// and scaling follow the unit label the type sets. No commit: a download writes the registers.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegularDevInfoPage.h"
#include "lines/common/RegularItems.h"
#include "lines/hesk/HeskRegisters.h"

class QLabel;

class ConfigHeskDevDlg : public RegularDevInfoPage
{
    Q_OBJECT
public:
    explicit ConfigHeskDevDlg(QWidget* parent = nullptr)
        : RegularDevInfoPage(182, hesk::kDevIdLow, hesk::kDevIdHigh, hesk::kFirmwareVersion, parent)
    {
    }
};

// One side of the type pair: the input type is its first byte, the output type its second.
// The two unit labels of the page follow the type however it is set: read, chosen, or put in
// by a parameter file or a remote command.
class CHeskTypeItem : public CObjComboProcess
{
public:
    explicit CHeskTypeItem(bool outputSide) : m_OutputSide(outputSide) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ShowValue() override;

    // The list for the model's type attribute ("I", "V", "PV", "VI"; the input and the output
    // page order "VI" differently); any other text gives an empty list.
    static std::vector<ListEntry> Entries(const QString& attribute, bool outputSide);
    // The code of a list text, or -1.
    static int CodeOfText(const QString& text);
    // The unit of a list text's type, empty for a text of no type.
    static QString UnitOfText(const QString& text);
    // Both labels show the unit of the text's type; a text without a type leaves them.
    void Relabel(const QString& text);

    // The limits whose units follow the type.
    CConfigObjProcess* m_pUpper = nullptr;
    CConfigObjProcess* m_pLower = nullptr;
    // The unit of the type the device was last seen to hold (read or written); empty: unknown.
    QString m_DeviceUnit;

private:
    bool m_OutputSide;
    // The value shown next is the one just written: a download relabels nothing.
    bool m_JustWritten = false;
};

// A range limit: current (x1000) or voltage (x2500, two's complement) by its unit label.
class CHeskLimitItem : public CObjEditProcess
{
public:
    CHeskLimitItem(bool outputSide, int currentAddress, int voltageAddress, int messageId)
        : m_OutputSide(outputSide), m_CurrentAddress(currentAddress), m_VoltageAddress(voltageAddress),
          m_MessageId(messageId)
    {
    }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    bool ShowRaw(std::int64_t raw) override;
    QString RawText(std::int64_t raw) const override;

    bool Current() const;
    // The register word of a value text in the present unit; false when it does not fit.
    bool RawOf(const QString& text, int* word) const;
    // The word a download writes: the one read or written last while the text and the unit
    // stay, else the text's.
    bool WordToWrite(int* word);
    static QString CurrentText(int raw, Places places = Places::Shown);
    static QString VoltageText(int raw, Places places = Places::Shown);

    // The page's type item of this side, told the unit a limit read finds.
    CHeskTypeItem* m_pType = nullptr;

private:
    QString Conversion() const;
    void Show(int word);

    bool m_OutputSide;
    int m_CurrentAddress;
    int m_VoltageAddress;
    int m_MessageId;
};

class ConfigHeskInputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigHeskInputInfoDlg(QWidget* parent = nullptr);
    ~ConfigHeskInputInfoDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    class CObjInputType : public CHeskTypeItem
    {
    public:
        CObjInputType() : CHeskTypeItem(false) {}
    };
    class CObjInputUpper : public CHeskLimitItem
    {
    public:
        CObjInputUpper() : CHeskLimitItem(false, hesk::kInputUpperCurrent, hesk::kInputUpperVoltage, 3251) {}
    };
    class CObjInputLower : public CHeskLimitItem
    {
    public:
        CObjInputLower() : CHeskLimitItem(false, hesk::kInputLowerCurrent, hesk::kInputLowerVoltage, 3252) {}
    };

    CObjInputType m_InputType;
    CObjInputUpper m_InputUpper;
    CObjInputLower m_InputLower;
};

class ConfigHeskOutputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigHeskOutputDlg(QWidget* parent = nullptr);
    ~ConfigHeskOutputDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;

    class CObjOutputType : public CHeskTypeItem
    {
    public:
        CObjOutputType() : CHeskTypeItem(true) {}
    };
    class CObjOutHigh : public CHeskLimitItem
    {
    public:
        CObjOutHigh() : CHeskLimitItem(true, hesk::kOutHighCurrent, hesk::kOutHighVoltage, 3551) {}
    };
    class CObjOutLow : public CHeskLimitItem
    {
    public:
        CObjOutLow() : CHeskLimitItem(true, hesk::kOutLowCurrent, hesk::kOutLowVoltage, 3552) {}
    };

    CObjOutputType m_OutputType;
    CObjOutHigh m_OutHigh;
    CObjOutLow m_OutLow;
};
