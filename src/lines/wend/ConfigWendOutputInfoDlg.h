#pragma once
// The Wend output pages (output 1 and, on two-output models, output 2): damping, output and
// alarm currents, current reversal, gain and current offset, then the hidden authorisation and
// commit items: output 1 asks outside "Factory"/"Test" and commits silently there; output 2
// writes the codes to registers 1 and 2 in "Factory"/"Test" and always asks.
#include "framework/ConfigPageBase.h"
#include "lines/common/CommitItems.h"
#include "lines/wend/WendItems.h"
#include "lines/wend/WendRegisters.h"

class CWendOutputPage : public CMyDlgVP
{
    Q_OBJECT
public:
    CWendOutputPage(const wend::Output& registers, bool second, QWidget* parent = nullptr);
    ~CWendOutputPage() override;

    bool OnInitDialog() override;
    // The items' own checks, then OutHigh <= OutMax, OutLow <= OutHigh, OutMin <= OutLow on the
    // texts as they stand (ticked or not; no number counts as 0).
    bool ValidateAll() override;

    // The current reversal. Output 1 lists 3570 and 3569; output 2 lists 9488 and 9489 (the
    // language at each read). Byte 1 reads as the second entry, any other byte as the first.
    // 3569 (and on output 2 9489) in either language is written as 1, 3570 (and 9488) as 0; any
    // other text is refused (3187), never guessed.
    class CObjOutputCurse : public CObjComboProcess
    {
    public:
        CObjOutputCurse(int address, bool second) : m_Address(address), m_Second(second) {}
        void FillList();
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

    private:
        bool Byte(std::uint8_t* byte) const;
        ListEntry EntryOf(std::uint8_t byte) const;
        int m_Address;
        bool m_Second;
    };

    CRegisterFloatItem m_Damp;
    CRegisterFloatItem m_OutHigh;
    CRegisterFloatItem m_OutLow;
    CRegisterFloatItem m_OutMax;
    CRegisterFloatItem m_OutMin;
    CRegisterFloatItem m_OutBreak;
    CRegisterFloatItem m_OutShort;
    CObjOutputCurse m_OutputCurse;
    CRegisterFloatItem m_OutputGain;
    CRegisterFloatItem m_ElectricityCurrentOffset;
    CAuthorisationItem m_DownloadPassword;
    CCommitItem m_DownloadConfirm;

private:
    bool m_Second;
};

class ConfigWendOutputInfoDlg : public CWendOutputPage
{
    Q_OBJECT
public:
    explicit ConfigWendOutputInfoDlg(QWidget* parent = nullptr);
    ~ConfigWendOutputInfoDlg() override;
};

class ConfigWendOutputInfoDlg2 : public CWendOutputPage
{
    Q_OBJECT
public:
    explicit ConfigWendOutputInfoDlg2(QWidget* parent = nullptr);
    ~ConfigWendOutputInfoDlg2() override;
};
