#pragma once
// The Dorsalo calibration page, the two-output twin of the Brennik page: the input points take
// the device's own calibration value, each output channel has its range and mode byte, the
// output points are stored only by Save's closing sequence, and the diagnosis switch is reached
// by its buttons only.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/CodeTables.h"
#include "lines/common/RegisterCalibration.h"
#include "comm/HeldValues.h"

#include <array>

class CMySliderCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class SetDorsaloCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 224;

    explicit SetDorsaloCalibrateDlg(QWidget* parent = nullptr);
    ~SetDorsaloCalibrateDlg() override;

    bool OnInitDialog() override;
    // A flow's save: the ticked points, then, when an output point was written, the two stores
    // that Save's closing sequence would send (else the point is never stored).
    bool CheckAndSave() override;

    // An input point: the device computes the value (256); stored with (0, 91, 1).
    class CInputPoint : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    class CObjCaliRtd : public CInputPoint {};
    class CObjCaliMV : public CInputPoint {};
    class CObjCali4mACH1 : public CRegisterOutputPoint {};
    class CObjCali20mACH1 : public CRegisterOutputPoint {};
    class CObjCali4mACH2 : public CRegisterOutputPoint {};
    class CObjCali20mACH2 : public CRegisterOutputPoint {};
    class CObjCalibDiagnoseSwitch : public CDiagnosisSwitchPoint {};

    // A raw count: unsigned, shown as its low 31 bits.
    class CCountReadBack : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
        int m_Register = 0;
    };
    class CObjGetValueCH1AD : public CCountReadBack {};
    class CObjGetValueCH2AD : public CCountReadBack {};
    class CObjGetValueOutCH1 : public CRegisterFloatReadBack {};
    class CObjGetValueOutCH2 : public CRegisterFloatReadBack {};
    class CObjGetValueMV : public CRegisterFloatReadBack {};
    class CObjGetValueAlarm : public CAlarmCodeItem {};
    // RTD and TC read their own register; other input types show 3830 without a read.
    class CObjGetValueRTD : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
    };
    class CObjGetValuePV : public CPvReadBack {};
    class CObjGetValueCJC : public CRegisterFloatReadBack {};

    // Save: the ticked points, then the stores and the exit whatever they gave.
    bool OnSave();
    bool OnOutput();
    void OnExit();

    CObjCaliRtd m_CaliRtd;
    CObjCaliMV m_CaliMV;
    CObjCali4mACH1 m_Cali4mACH1;
    CObjCali20mACH1 m_Cali20mACH1;
    CObjCali4mACH2 m_Cali4mACH2;
    CObjCali20mACH2 m_Cali20mACH2;
    CObjCalibDiagnoseSwitch m_DiagnoseSwitch;

    CObjGetValueCH1AD m_GetValueCH1AD;
    CObjGetValueCH2AD m_GetValueCH2AD;
    CObjGetValueOutCH1 m_GetValueOutCH1;
    CObjGetValueOutCH2 m_GetValueOutCH2;
    CObjGetValueMV m_GetValueMV;
    CObjGetValueAlarm m_GetValueAlarm;
    CObjGetValueRTD m_GetValueRtd;
    CObjGetValuePV m_GetValuePV;
    CObjGetValueCJC m_GetValueCJC;

    // Shared by every instance and kept for the whole run (apart from the Brennik page's).
    static SelectionToggle s_SetPointToggle;
    static SelectionToggle s_ValueToggle;

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;
    QPushButton* m_pOpenDiagnosis = nullptr;
    QPushButton* m_pCloseDiagnosis = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    QComboBox* m_pRangeCH1 = nullptr;
    QComboBox* m_pRangeCH2 = nullptr;
    CMySliderCtrl* m_pSlider = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;
    // The closing stores after the written points, so that they count as stored only then: in
    // a flow's save when an output point was written, in Save always.
    bool StoreAfterPoints(CHeldValues::ChangeRecord& record) override;

private:
    // The ticked points checked and written (no page operation of its own); storeAlways: the
    // closing stores follow any written point.
    bool CheckAndWritePoints(bool storeAlways);
    // The closing stores (0, then 1); when they fail the output points' changes go back.
    bool Store(CHeldValues::ChangeRecord& record);
    bool OutputPointWritten();
    std::array<CRegisterOutputPoint*, 4> OutputPoints();
    void UntickSwitch();

    bool m_StoreAlways = false;
    bool m_StoreSent = false;  // by the last CheckAndWritePoints
};
