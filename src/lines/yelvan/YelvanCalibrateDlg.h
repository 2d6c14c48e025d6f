#pragma once
// The Yelvan calibration page: the RTD and millivolt points measured in the device's
// calibration modes (or the 4 and 20 mA points of a current input), the output points from the
// meter readings typed in, the read-backs, the fixed output and the resume command.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"

#include <cstdint>

class CMySliderCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class YelvanCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 194;

    explicit YelvanCalibrateDlg(QWidget* parent = nullptr);
    ~YelvanCalibrateDlg() override;

    bool OnInitDialog() override;

    // An input point measured with the mode word 272 switched (low byte 64 RTD, 128 millivolts)
    // and stored split by 65535 over two registers.
    class CModePoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
        // The stored number: the value typed times the point's factor.
        bool Number(std::int64_t* n) const;

        bool m_Rtd = true;
        int m_Low = 0, m_High = 0;  // where Save stores the halves
    };
    class CObjCaliRtdCH1 : public CModePoint {};
    class CObjCaliMVCH1 : public CModePoint {};
    // A current-input point: the device's reading (command 9), stored as the whole number.
    class CInputCurrentPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
        int m_Register = 0;
        double m_Max = 0, m_Min = 0;
    };
    class CObjCaliYelvan4mAInput : public CInputCurrentPoint {};
    class CObjCaliYelvan20mAInput : public CInputCurrentPoint {};
    // An output point: driven to its raw value (command 12), stored as the reading in
    // thousandths (x4 for 1-5 V, x2 for 2-10 V), then the resume command.
    class COutputPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
        bool RegisterValue(std::int64_t* raw) const;
        int m_Register = 0;
        int m_Drive = 0;
        bool m_High = false;
    };
    class CObjCali4mACH1 : public COutputPoint {};
    class CObjCali20mACH1 : public COutputPoint {};

    // A 16-bit live value (command 3) shown divided by m_Divisor; with m_NotForTypes the
    // listed input types read nothing and show an empty text.
    class CLiveValue : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
        int m_Register = 0;
        double m_Divisor = 1;
        const char* m_Format = "%.3f";
        bool m_SkipMvAndTc = false;
    };
    // A count over two registers (command 2): low + high x 65535.
    class CCountValue : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
        int m_Low = 0, m_High = 0;
    };
    class CObjGetValueInCH1 : public CLiveValue {};
    class CObjGetValueRTDCH1 : public CLiveValue {};
    class CObjGetValueMVCH1 : public CLiveValue {};
    class CObjGetAD1CH1 : public CCountValue {};
    class CObjGetAD2CH1 : public CCountValue {};
    class CObjGetValueOutCH1 : public CLiveValue {};

    bool OnOutput();
    void OnExit();

    CObjCaliRtdCH1 m_CaliRtdCH1;
    CObjCaliMVCH1 m_CaliMVCH1;
    CObjCaliYelvan4mAInput m_Cali4mAInput;
    CObjCaliYelvan20mAInput m_Cali20mAInput;
    CObjCali4mACH1 m_Cali4mACH1;
    CObjCali20mACH1 m_Cali20mACH1;

    CObjGetValueInCH1 m_GetValueInCH1;
    CObjGetValueRTDCH1 m_GetValueRtdCH1;
    CObjGetValueMVCH1 m_GetValueMVCH1;
    CObjGetAD1CH1 m_GetAD1CH1;
    CObjGetAD2CH1 m_GetAD2CH1;
    CObjGetValueOutCH1 m_GetValueOutCH1;

    // Shared by every instance and kept for the whole run.
    static SelectionToggle s_SetPointToggle;
    static SelectionToggle s_ValueToggle;

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    QComboBox* m_pRange = nullptr;
    CMySliderCtrl* m_pSlider = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;

private:
    // Empties the point's edit, waits 500 ms and measures it.
    bool Measure(CSetObjProcess& point);
};
