#pragma once
// The Brennik calibration page: the resistance and millivolt inputs computed from the device's
// raw counts, the master's supply measurements, both processors' flash checksums, the output
// points (current or 1-5 V) from the meter readings typed in, the internal-diagnosis switch,
// the read-backs polled while calibrating, the fixed output and the exit command.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/CodeTables.h"
#include "lines/common/RegisterCalibration.h"

class CMySliderCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class SetBrennikCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 144;

    explicit SetBrennikCalibrateDlg(QWidget* parent = nullptr);
    ~SetBrennikCalibrateDlg() override;

    bool OnInitDialog() override;

    // Resistance from the two channels' counts against the 300.1 Ω reference.
    class CObjCaliRtd : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    // Millivolts from the second channel's count against the 100 mV source.
    class CObjCaliMV : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    // A supply measurement: raw x 2.5 x m_Divider / 4096; the 12 V supply is measured with
    // the output driven to 12 mA for 2 s.
    class CSupplyPoint : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        int m_RawRegister = 0;
        double m_Divider = 0;
        bool m_Drive12 = false;
    };
    class CObjCaliMasterVCC12V : public CSupplyPoint {};
    class CObjCaliMasterVCC3V : public CSupplyPoint {};
    // A processor's flash checksum: read as reported, stored as the 16-bit number typed.
    class CChecksumPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
        int m_ReadRegister = 0;
        int m_WriteRegister = 0;
    };
    class CObjCaliSlaverFlashCRC : public CChecksumPoint {};
    class CObjCaliMasterFlashCRC : public CChecksumPoint {};
    class CObjCali4mA : public CRegisterOutputPoint {};
    class CObjCali20mA : public CRegisterOutputPoint {};
    class CObjCalibDiagnoseSwitch : public CDiagnosisSwitchPoint {};

    class CObjGetValueCH1AD : public CSignedCountReadBack {};
    class CObjGetValueCH2AD : public CSignedCountReadBack {};
    class CObjGetValueDiagnosis : public CDiagnosisCodeItem {};
    class CObjGetValueAlarm : public CAlarmCodeItem {};
    class CObjGetValuePV : public CPvReadBack {};
    // RTD and TC read their own register; other input types have no resistance to show.
    class CObjGetValueRTD : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
    };
    class CObjGetValueMV : public CRegisterFloatReadBack {};
    class CObjGetValueCJC : public CRegisterFloatReadBack {};
    class CObjGetValueOut : public CRegisterFloatReadBack {};

    // Buttons (each a page operation when clicked).
    bool OnOpenDiagnosis();
    bool OnCloseDiagnosis();
    bool OnOutput();
    void OnExit();

    CObjCaliRtd m_CaliRtd;
    CObjCaliMV m_CaliMV;
    CObjCaliMasterVCC12V m_CaliMasterVCC12V;
    CObjCaliMasterVCC3V m_CaliMasterVCC3V;
    CObjCaliSlaverFlashCRC m_CaliSlaverFlashCRC;
    CObjCaliMasterFlashCRC m_CaliMasterFlashCRC;
    CObjCali4mA m_Cali4mA;
    CObjCali20mA m_Cali20mA;
    CObjCalibDiagnoseSwitch m_DiagnoseSwitch;

    CObjGetValueCH1AD m_GetValueCH1AD;
    CObjGetValueCH2AD m_GetValueCH2AD;
    CObjGetValueDiagnosis m_GetValueDiagnosis;
    CObjGetValueAlarm m_GetValueAlarm;
    CObjGetValuePV m_GetValuePV;
    CObjGetValueRTD m_GetValueRtd;
    CObjGetValueMV m_GetValueMV;
    CObjGetValueCJC m_GetValueCJC;
    CObjGetValueOut m_GetValueOut;

    // Shared by every instance and kept for the whole run.
    static SelectionToggle s_SetPointToggle;
    static SelectionToggle s_ValueToggle;

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;
    QPushButton* m_pOpenDiagnosis = nullptr;
    QPushButton* m_pCloseDiagnosis = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    QComboBox* m_pRange = nullptr;
    CMySliderCtrl* m_pSlider = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;
};
