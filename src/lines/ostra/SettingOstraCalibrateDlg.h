#pragma once
// The Ostra calibration page: RTD and millivolt inputs calibrated from the device's raw
// conversion counts, the current or voltage outputs from the meter readings typed in, the
// read-back values polled while calibrating, the fixed output and the exit command.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/RegularCalibration.h"

class CMySliderCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class SettingOstraCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 134;

    explicit SettingOstraCalibrateDlg(QWidget* parent = nullptr);
    ~SettingOstraCalibrateDlg() override;

    bool OnInitDialog() override;

    // An RTD input point: the device converts in RTD mode (input-type code 64 in register
    // 272, unless the input is a plain resistance) and the page computes the resistance in
    // hundredths from the two counts; Save stores it split by 65535.
    class CRtdPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;

        int m_Count1 = 0, m_Count2 = 0;  // conversion registers (command 10)
        int m_High = 0, m_Low = 0;       // where Save stores the halves
    };
    // A millivolt input point: one count (command 11); channel 2 truncates the quotient and
    // writes both halves as plain 16-bit values.
    class CMvPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;

        int m_Count = 0;
        int m_High = 0, m_Low = 0;
        bool m_Channel2 = false;
    };
    class CObjCaliRtdCH1 : public CRtdPoint {};
    class CObjCaliRtdCH2 : public CRtdPoint {};
    class CObjCaliMVCH1 : public CMvPoint {};
    class CObjCaliMVCH2 : public CMvPoint {};
    class CObjCali4mACH1 : public CRegularOutputPoint {};
    class CObjCali20mACH1 : public CRegularOutputPoint {};
    class CObjCali4mACH2 : public CRegularOutputPoint {};
    class CObjCali20mACH2 : public CRegularOutputPoint {};

    class CObjGetValueRTDCH1 : public CRegularReadBack {};
    class CObjGetValueRTDCH2 : public CRegularReadBack {};
    class CObjGetValueMVCH1 : public CRegularReadBack {};
    class CObjGetValueMVCH2 : public CRegularReadBack {};
    // The cold junction: two registers in the chip's word order.
    class CColdJunction : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
        bool m_NotAvailable = false;
    };
    class CObjGetValueCJCCH1 : public CColdJunction {};
    class CObjGetValueCJCCH2 : public CColdJunction {};
    class CObjGetValueOutCH1 : public CRegularReadBack {};
    class CObjGetValueOutCH2 : public CRegularReadBack {};
    class CObjGetAD1CH1 : public CRegularReadBack {};
    class CObjGetAD2CH1 : public CRegularReadBack {};
    class CObjGetAD1CH2 : public CRegularReadBack {};
    class CObjGetAD2CH2 : public CRegularReadBack {};

    // The fixed output: drives the current typed (mA) from the device's stored 4 and 20 mA
    // values. False when refused or a read failed.
    bool OnOutput();
    // The exit button: the end command, result ignored.
    void OnExit();

    CObjCaliRtdCH1 m_CaliRtdCH1;
    CObjCaliRtdCH2 m_CaliRtdCH2;
    CObjCaliMVCH1 m_CaliMVCH1;
    CObjCaliMVCH2 m_CaliMVCH2;
    CObjCali4mACH1 m_Cali4mACH1;
    CObjCali20mACH1 m_Cali20mACH1;
    CObjCali4mACH2 m_Cali4mACH2;
    CObjCali20mACH2 m_Cali20mACH2;

    CObjGetValueRTDCH1 m_GetValueRtdCH1;
    CObjGetValueRTDCH2 m_GetValueRtdCH2;
    CObjGetValueMVCH1 m_GetValueMVCH1;
    CObjGetValueMVCH2 m_GetValueMVCH2;
    CObjGetValueCJCCH1 m_GetValueCJCCH1;
    CObjGetValueCJCCH2 m_GetValueCJCCH2;
    CObjGetValueOutCH1 m_GetValueOutCH1;
    CObjGetValueOutCH2 m_GetValueOutCH2;
    CObjGetAD1CH1 m_GetAD1CH1;
    CObjGetAD2CH1 m_GetAD2CH1;
    CObjGetAD1CH2 m_GetAD1CH2;
    CObjGetAD2CH2 m_GetAD2CH2;

    // Kept for the whole run, not reset when the page is built again.
    SelectionToggle m_SetPointToggle{true};
    SelectionToggle m_ValueToggle{false};

    // Controls of the page's window (null while it is down).
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    QComboBox* m_pRangeCH1 = nullptr;
    QComboBox* m_pRangeCH2 = nullptr;
    QComboBox* m_pChannel = nullptr;
    CMySliderCtrl* m_pSlider = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;

private:
    // Empties the point's edit, waits 500 ms and measures it.
    bool Measure(CSetObjProcess& point);
};
