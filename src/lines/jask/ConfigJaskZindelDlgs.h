#pragma once
// The two Jask-Zindel configuration pages: device information (firmware version and date) and
// input (input type from the "JaskZindel" sensor group, input range, output type, then the save
// command).
#include "framework/ConfigPageBase.h"
#include "lines/common/ModbusItems.h"

#include <optional>

struct GraduationEntry;
struct GraduationGroup;

class CfgJaskZindelDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgJaskZindelDevInfoDlg(QWidget* parent = nullptr);
    ~CfgJaskZindelDevInfoDlg() override;
    bool OnInitDialog() override;

    class CObjFirmVer : public CModbusVersionItem
    {
    public:
        CObjFirmVer();
    };
    class CObjDatePickerFirmDate : public CModbusDateItem
    {
    public:
        CObjDatePickerFirmDate();
    };

    CObjFirmVer m_FirmVer;
    CObjDatePickerFirmDate m_FirmDate;
};

class CfgJaskZindelInputInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgJaskZindelInputInfoDlg(QWidget* parent = nullptr);
    ~CfgJaskZindelInputInfoDlg() override;
    bool OnInitDialog() override;
    bool ValidateAll() override;
    bool ValidateShownValues() override;

    // The input types: the first group of the "JaskZindel" sensor catalogue (null: none).
    static const GraduationGroup* InputTypes();
    // Selected-sensor slot 3: the type the combo last took, from whatever path (a read, a
    // click, a file, a flow step or a remote command); the limits' unit labels follow it.
    static GraduationEntry& SelectedType();
    // The type the unit was last seen to hold: read, or written and answered.
    static std::optional<GraduationEntry>& HeldType();
    // The entry whose list text is text (null: none).
    static const GraduationEntry* TypeNamed(const QString& text);
    // The type the input limits are checked against: the one this operation writes (the type
    // item ticked, or a parameter file's, which keeps every item), else the one the unit holds;
    // null when neither is known.
    const GraduationEntry* TypeForLimits() const;
    void OnInputTypeChosen();
    std::function<void()> LineStateNow() override;

    class CObjInputType : public CObjComboProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        // The one way a type reaches the page: the slot follows the value shown.
        bool ShowValue() override;
        void FillList();
        CfgJaskZindelInputInfoDlg* m_pPage = nullptr;
    };
    // Signed tenths, checked against the selected type's limits.
    class CInputValueItem : public CModbusScaledItem
    {
    public:
        explicit CInputValueItem(int reg);
        const CfgJaskZindelInputInfoDlg* m_pPage = nullptr;

    protected:
        bool CheckLimits(double value) override;
    };
    class CObjInputUpper : public CInputValueItem
    {
    public:
        CObjInputUpper();
    };
    class CObjInputLower : public CInputValueItem
    {
    public:
        CObjInputLower();
    };
    class CObjOutputType : public CModbusCodeItem
    {
    public:
        CObjOutputType();
    };
    // The save command; its answer is not awaited.
    class CObjDownloadConfirm : public CConfigObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override { return true; }
    };

    CObjInputType m_InputType;
    CObjInputUpper m_InputUpper;
    CObjInputLower m_InputLower;
    CObjOutputType m_OutputType;
    CObjDownloadConfirm m_DownloadConfirm;

private:
    // The limits' unit labels: the unit of the type the item holds (the one it shows).
    void LabelLimits();
    bool m_CheckingFile = false;
};
