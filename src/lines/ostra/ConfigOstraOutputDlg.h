#pragma once
// The Ostra output page: damping, output range, alarm levels, break and short-circuit levels of
// the current or voltage output, and the commit item that closes every upload and download.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegularItems.h"

class ConfigOstraOutputDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigOstraOutputDlg(QWidget* parent = nullptr);
    ~ConfigOstraOutputDlg() override;

    bool OnInitDialog() override;
    bool ValidateAll() override;

    // Register 334, a pair holding the damping code in both bytes.
    class CObjDamp : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
        static int CodeOfStep(int step);
        static int StepOfCode(int code);
    };

    // Limits of one output value: loop-powered, voltage and current outputs.
    struct OutputLimits
    {
        double loopMin, loopMax;  // loopMin > loopMax: as the voltage and current columns
        const char* loopText;
        double voltMin, voltMax;
        const char* voltText;
        double currentMin, currentMax;
        const char* currentText;
        int messageId;
    };
    // A 16-bit output value in 0.001 mA (0.0005 V on a voltage output).
    class COutputValueItem : public CRegularValueItem
    {
    public:
        COutputValueItem(int address, const OutputLimits& limits) : m_Limits(limits) { m_Address = address; }

    protected:
        QString FromRaw(int raw, Places places) const override;
        bool ToRaw(const QString& text, long long* raw) const override;
        bool CheckLimits(double value) override;

    private:
        const OutputLimits& m_Limits;
    };
    class CObjOutHigh : public COutputValueItem
    {
    public:
        CObjOutHigh();
    };
    class CObjOutLow : public COutputValueItem
    {
    public:
        CObjOutLow();
    };
    class CObjOutMax : public COutputValueItem
    {
    public:
        CObjOutMax();
    };
    class CObjOutMin : public COutputValueItem
    {
    public:
        CObjOutMin();
    };
    class CObjOutBreak : public COutputValueItem
    {
    public:
        CObjOutBreak();
    };
    class CObjOutShort : public COutputValueItem
    {
    public:
        CObjOutShort();
    };
    // The commit, and on the "Aducm361" chip the channel-type word of register 256: written in
    // the "Factory" and "Test" releases, checked in "User".
    class CObjDownloadConfirm : public CRegularCommitItem
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
    };

    CObjDamp m_Damp;
    CObjOutHigh m_OutHigh;
    CObjOutLow m_OutLow;
    CObjOutMax m_OutMax;
    CObjOutMin m_OutMin;
    CObjOutBreak m_OutBreak;
    CObjOutShort m_OutShort;
    CObjDownloadConfirm m_DownloadConfirm;
};
