#pragma once
// The current-output page of the register-framing lines (Brennik, each Dorsalo channel): damping,
// output and alarm currents, current reversal and gain, then the hidden write-authorisation and
// commit items. A line's page gives its registers, its message literals and its commit variants.
#include "framework/ConfigPageBase.h"
#include "lines/common/CommitItems.h"
#include "lines/common/RegisterItems.h"

struct OutputPageSpec
{
    int titleId;  // group name
    int damp, outHigh, outLow, outMax, outMin, outBreak, outShort, outputCurse, outputGain;
    const char* dampKey;  // "Damp" or "Damping"
    // Message literals after the language string.
    const char* outHighText;
    const char* outLowText;
    const char* outMaxText;
    const char* outMinText;
    const char* outBreakText;
    const char* outShortText;
    AuthorisationVariant authorisation;
    int codeFirst, codeSecond;  // registers of the codes (A1, A2)
    CommitVariant commit;
    bool hiddenIdle;  // the hidden items do nothing (the first of two channel pages)
};

class CRegisterOutputPage : public CMyDlgVP
{
    Q_OBJECT
public:
    CRegisterOutputPage(int templateId, const OutputPageSpec& spec, QWidget* parent = nullptr);
    ~CRegisterOutputPage() override;

    bool OnInitDialog() override;
    // The items' own checks, then OutHigh <= OutMax, OutLow <= OutHigh and OutMin <= OutLow
    // (3421, 3419, 3423 unless the line's page names others).
    bool ValidateAll() override;

    // Hidden items that take part in nothing (a first channel page leaves the commit to the
    // second).
    class CIdleItem : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm*) override { return true; }
        bool WriteToDevice(CDeviceComm*) override { return true; }
        bool ValidateValue() override { return true; }
    };

    CDampingItem m_Damp{0};
    CRegisterFloatItem m_OutHigh;
    CRegisterFloatItem m_OutLow;
    CRegisterFloatItem m_OutMax;
    CRegisterFloatItem m_OutMin;
    CRegisterFloatItem m_OutBreak;
    CRegisterFloatItem m_OutShort;
    COutputCurseItem m_OutputCurse;
    CRegisterFloatItem m_OutputGain;
    CAuthorisationItem m_DownloadPassword;
    CCommitItem m_DownloadConfirm;
    CIdleItem m_IdlePassword;
    CIdleItem m_IdleConfirm;

protected:
    // The messages of the three page rules, in their order.
    int m_RuleMessages[3] = {3421, 3419, 3423};

private:
    OutputPageSpec m_Spec;
};
