#pragma once
// The three Nabbit-Pelko converter pages: device information (with the device's own restore of
// its defaults), the input page (input and unit, measuring range) and the output and relay page.
// The unit chosen on the input page (Hz or r/min) governs every frequency value: the input page
// publishes it in g_PelkoUnitState and its validated range in the version record; the output
// page converts its alarm values once per change and checks them against that range.
// No commit: every write is a plain register write.
#include "framework/ConfigPageBase.h"
#include "framework/RestoreDefaults.h"
#include "lines/common/RegularItems.h"
#include "lines/pelko/PelkoRegisters.h"
#include "lines/pelko/PelkoState.h"

class QLabel;

class ConfigDevInfoDlg : public CMyDlgVP, public CRestoreDefaults
{
    Q_OBJECT
public:
    explicit ConfigDevInfoDlg(QWidget* parent = nullptr);
    ~ConfigDevInfoDlg() override;
    bool OnInitDialog() override;
    // Command 9 at 0 with the confirmation code; the outcome is shown (3114 or 3113).
    bool RestoreDefaults() override;

    // Register 656, 0 to 60000.
    class CObjDevID : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;

    private:
        bool Number(int* number);
    };

    CObjDevID m_DevID;
};

// A frequency value in the device's layout (PelkoRegisters.h): written x1000 with the layout's
// mark and as Hz x10000 by the unit of g_PelkoUnitState; read as the device holds it, in its
// own unit (older layouts too), the unit label following the device's r/min flag.
class CPelkoFrequencyItem : public CObjEditProcess
{
public:
    explicit CPelkoFrequencyItem(const pelko::FrequencyWords& words) : m_Words(words) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    // Base check, then a leading number (commas allowed).
    bool ValidateValue() override;

    // The words of a value text (commas allowed), exact on its digits; false when it does not
    // fit the layout.
    struct Encoded
    {
        long long thousandths;  // N
        long long hz10000;      // H
    };
    static bool Encode(const QString& text, bool rpm, Encoded* encoded);
    // The value of the older layout in thousandths, or false for a scale it does not define.
    static bool OldLayoutValue(int raw, int p, int q, long long* thousandths);
    // The value text of N thousandths.
    static QString Text(long long thousandths);
    // Without commas, the number the text starts with.
    static bool Number(const QString& text, double* value);

private:
    const pelko::FrequencyWords& m_Words;
};

class ConfigInputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigInputInfoDlg(QWidget* parent = nullptr);
    ~ConfigInputInfoDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;
    // A parameter file's values: an input type among them acts like a read.
    bool ShowAllValues() override;
    // The unit state, the input code and the range the device was seen to hold.
    std::function<void()> LineStateNow() override;

    // The user's choice in the input-type list.
    void OnSelchangeInputType();
    // A new input type as a choice: relabel, convert the range by 60 when the unit changes,
    // publish the new code for the output page.
    void ChangeInputType(int code);
    // A new input type as a read: relabel only.
    void TakeInputType(int code);
    PelkoUnitState& UnitState() { return g_PelkoUnitState; }

    class CObjInputType : public CObjComboProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ShowValue() override;
        ConfigInputInfoDlg* m_pPage = nullptr;
    };
    class CRangeItem : public CPelkoFrequencyItem
    {
    public:
        CRangeItem(const pelko::FrequencyWords& words, bool upper) : CPelkoFrequencyItem(words), m_Upper(upper) {}
        // What the device holds once read or written is the range the alarms must fit.
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;

    private:
        void Seen(bool known, bool rpm);
        bool m_Upper;
    };
    class CObjTemUpper : public CRangeItem
    {
    public:
        CObjTemUpper() : CRangeItem(pelko::kRangeHigh, true) {}
    };
    class CObjTemLower : public CRangeItem
    {
    public:
        CObjTemLower() : CRangeItem(pelko::kRangeLow, false) {}
    };

    CObjInputType m_InputType;
    CObjTemUpper m_RangeHigh;
    CObjTemLower m_RangeLow;

private:
    void Relabel(int code);
    bool m_ShowingAll = false;
};

class ConfigOutputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigOutputInfoDlg(QWidget* parent = nullptr);
    ~ConfigOutputInfoDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;
    // Learns the output kind and checks what depends on it before any word of the page goes.
    bool WriteAll() override;
    // Converts the alarm values to the input page's unit once per change of it.
    void OnPageActivate() override;

    // The output kind read from 655: the OutType list, the hints and the units of the three
    // alarm outputs follow it.
    void ApplyOutputKind(int kind);
    // The range the alarm points must fit, in the unit they show: each end as this download
    // writes it when its item is ticked (the input page, checked before this one, passed it),
    // else as the device was last seen to hold it. False when an end is not known.
    bool AlarmRange(bool rpm, double* upper, double* lower);
    // Reads the kind from the device when it is not known yet; false when the read failed.
    bool LearnOutputKind(CDeviceComm* comm);
    static bool CurrentKind() { return g_PelkoOutputTypeCode == pelko::kCurrentOutputKind; }

    ConfigInputInfoDlg* m_pInputPage = nullptr;  // linked by the tab's page set
    PelkoUnitState* m_pUnitState = &g_PelkoUnitState;

    // A whole number in one register, with the 32-bit form of it (x500 or as is) in two more.
    class CCountItem : public CObjEditProcess
    {
    public:
        CCountItem(int address, int longLow, int longHigh, int factor, int minimum, int messageId,
                   const char* rangeText, const char* caption)
            : m_Address(address), m_LongLow(longLow), m_LongHigh(longHigh), m_Factor(factor), m_Minimum(minimum),
              m_MessageId(messageId), m_RangeText(rangeText), m_MessageCaption(caption)
        {
        }
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;

    private:
        bool Number(long long* number);
        int m_Address, m_LongLow, m_LongHigh, m_Factor, m_Minimum, m_MessageId;
        const char* m_RangeText;
        const char* m_MessageCaption;
    };
    class CObjStartDelayTime : public CCountItem
    {
    public:
        CObjStartDelayTime()
            : CCountItem(pelko::kStartDelay, pelko::kStartDelayCountLow, pelko::kStartDelayCountHigh, 500, 0, 3583,
                         "0~9999", "error")
        {
        }
    };
    class CObjCoefFilter : public CCountItem
    {
    public:
        CObjCoefFilter()
            : CCountItem(pelko::kFilter, pelko::kFilterLongLow, pelko::kFilterLongHigh, 1, 1, 3587, "1~9999", "Error")
        {
        }
    };
    // Seconds, kept by the device as ticks of 1/500 s (what an upload reads) and as tenths.
    class CObjInputErrorOnTime : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        bool ShowRaw(std::int64_t raw) override;
        QString RawText(std::int64_t raw) const override;
        static QString Text(long long ticks);

    private:
        void Show(long long ticks);
    };
    class CObjOutPutType : public CObjComboProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        // Once the kind is known: the text is one of that kind (else 3187).
        bool FitsKind();
        ConfigOutputInfoDlg* m_pPage = nullptr;
    };
    // An output current (or voltage) that signals a fault: the value x100 and its output word,
    // computed from the device's calibration words.
    class CAlarmOutputItem : public CObjEditProcess
    {
    public:
        CAlarmOutputItem(const pelko::AlarmOutputWords& words, int messageId) : m_Words(words), m_MessageId(messageId) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        bool ShowRaw(std::int64_t raw) override;
        // Once the kind is known: the value lies in that kind's range (else its message).
        bool FitsKind();
        ConfigOutputInfoDlg* m_pPage = nullptr;

        // The output word for a setting in hundredths (mA, or V taken 4 times) between the 4 mA
        // and 20 mA words, exact; false when it does not fit a register.
        static bool OutputWord(int c4, int c20, long long setting, bool voltage, int* word);
        static QString Text(long long setting);

    private:
        bool CheckRange(double value);
        void Show(long long setting, bool current);
        const pelko::AlarmOutputWords& m_Words;
        int m_MessageId;
    };
    class CObjInputWcurrent : public CAlarmOutputItem
    {
    public:
        CObjInputWcurrent() : CAlarmOutputItem(pelko::kInputFaultOutput, 3584) {}
    };
    class CObjOutHighWcurrent : public CAlarmOutputItem
    {
    public:
        CObjOutHighWcurrent() : CAlarmOutputItem(pelko::kOverRangeOutput, 3585) {}
    };
    class CObjOutLowWcurrent : public CAlarmOutputItem
    {
    public:
        CObjOutLowWcurrent() : CAlarmOutputItem(pelko::kUnderRangeOutput, 3586) {}
    };
    class CObjRelay1AlarmState : public CObjComboProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
    };
    class CObjAlarmHigh : public CPelkoFrequencyItem
    {
    public:
        CObjAlarmHigh() : CPelkoFrequencyItem(pelko::kAlarmHigh) {}
    };
    class CObjAlarmLow : public CPelkoFrequencyItem
    {
    public:
        CObjAlarmLow() : CPelkoFrequencyItem(pelko::kAlarmLow) {}
    };
    class CObjDeadHigh : public CPelkoFrequencyItem
    {
    public:
        CObjDeadHigh() : CPelkoFrequencyItem(pelko::kDeadHigh) {}
    };
    class CObjDeadLow : public CPelkoFrequencyItem
    {
    public:
        CObjDeadLow() : CPelkoFrequencyItem(pelko::kDeadLow) {}
    };

    CObjStartDelayTime m_StartDelayTime;
    CObjCoefFilter m_FilterCoeffient;
    CObjInputErrorOnTime m_InputErrorOnTime;
    CObjOutPutType m_OutType;
    CObjInputWcurrent m_InputWcurrent;
    CObjOutHighWcurrent m_HfullWarn;
    CObjOutLowWcurrent m_LfullWarn;
    CObjRelay1AlarmState m_Relay1Warn;
    CObjAlarmHigh m_AlarmHigh;
    CObjAlarmLow m_AlarmLow;
    CObjDeadHigh m_DeadHigh;
    CObjDeadLow m_DeadLow;
};
