#pragma once
// The Wend calibration page: the CH1 input (RTD with its two measuring series, signal input,
// 2999 ohm resistance) and CH2 input points, the output points of one or two outputs, the
// read-backs by measuring mode, the fixed output and the Save that in the Factory and Test
// releases also writes the write-authorisation codes and stores twice.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/RegisterCalibration.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class SetWendCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 207;

    explicit SetWendCalibrateDlg(QWidget* parent = nullptr);
    ~SetWendCalibrateDlg() override;

    bool OnInitDialog() override;

    // An input point measured by switching the device's mode bytes; every path after the switch
    // writes them back and stores them.
    class CInputPoint : public CRegisterFloatPoint
    {
    public:
        SetWendCalibrateDlg* m_Page = nullptr;
    };
    // CH1 RTD: a series with byte 41 = 1 (shown) and one with 41 = 4 (held for register 408).
    class CObjCaliRtdCH1 : public CInputPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
    };
    class CObjCaliMVCH1 : public CInputPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    class CObjCaliRCH1 : public CInputPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    class CObjCaliRtdCH2 : public CInputPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    class CObjCaliMVCH2 : public CInputPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    // An output point: the button drives the output (55 or 56 with the channel), Save stores
    // the reading times the range's factor; limits apply to the reading itself.
    class COutputPoint : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool StoredValue(float* value) const override;
        // (maximum, minimum) of the reading in the present range.
        std::pair<double, double> Limits() const;
        std::uint8_t m_Command = 55;
        std::uint8_t m_Channel = 0;
    };
    class CObjCali4mACH1 : public COutputPoint {};
    class CObjCali20mACH1 : public COutputPoint {};
    class CObjCali4mACH2 : public COutputPoint {};
    class CObjCali20mACH2 : public COutputPoint {};

    class CObjGetValueRTDCH1 : public CModeReadBack {};
    class CObjGetValueCH1AD1 : public CSignedCountReadBack {};
    class CObjGetValueCH1AD2 : public CSignedCountReadBack {};
    class CObjGetValueOutCH1 : public CRegisterFloatReadBack {};
    class CObjGetValueMVCH1 : public CModeReadBack {};
    class CObjGetValueCJCCH1 : public CModeReadBack {};
    class CObjGetValueRTDCH2 : public CModeReadBack {};
    class CObjGetValueCH2AD1 : public CSignedCountReadBack {};
    class CObjGetValueCH2AD2 : public CSignedCountReadBack {};
    class CObjGetValueOutCH2 : public CRegisterFloatReadBack {};
    class CObjGetValueMVCH2 : public CModeReadBack {};
    class CObjGetValueCJCCH2 : public CModeReadBack {};

    // Save: check and store the ticked points; in the Factory and Test releases, once that
    // succeeded, the write-authorisation codes and the two stores.
    bool OnSave();
    // The fixed output (0 to 23 mA); false when refused.
    bool OnOutput();
    void OnExit();

    CObjCaliRtdCH1 m_CaliRtdCH1;
    CObjCaliMVCH1 m_CaliMVCH1;
    CObjCaliRCH1 m_CaliRCH1;
    CObjCali4mACH1 m_Cali4mACH1;
    CObjCali20mACH1 m_Cali20mACH1;
    CObjCaliRtdCH2 m_CaliRtdCH2;
    CObjCaliMVCH2 m_CaliMVCH2;
    CObjCali4mACH2 m_Cali4mACH2;
    CObjCali20mACH2 m_Cali20mACH2;

    CObjGetValueRTDCH1 m_GetValueRTDCH1;
    CObjGetValueCH1AD1 m_GetValueCH1AD1;
    CObjGetValueCH1AD2 m_GetValueCH1AD2;
    CObjGetValueOutCH1 m_GetValueOutCH1;
    CObjGetValueMVCH1 m_GetValueMVCH1;
    CObjGetValueCJCCH1 m_GetValueCJCCH1;
    CObjGetValueRTDCH2 m_GetValueRTDCH2;
    CObjGetValueCH2AD1 m_GetValueCH2AD1;
    CObjGetValueCH2AD2 m_GetValueCH2AD2;
    CObjGetValueOutCH2 m_GetValueOutCH2;
    CObjGetValueMVCH2 m_GetValueMVCH2;
    CObjGetValueCJCCH2 m_GetValueCJCCH2;

    // The mean of the second CH1 RTD series (register 408). It counts only after a complete
    // CH1 RTD measurement since the page was built: never 0.0 or another device's mean.
    float m_HeldSecondMean = 0.0f;
    bool m_HeldMeanValid = false;

    SelectionToggle m_SetPointToggle{true};
    SelectionToggle m_ValueToggle{false};

    QComboBox* m_pRangeCH1 = nullptr;
    QComboBox* m_pRangeCH2 = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;
};
