#pragma once
// The Lumbo calibration page: the input's full-scale sample, the 4/20 mA (1/10 V) points of up
// to four outputs stored from the meter readings typed in, the read-backs polled while
// calibrating and the fixed output. Each channel's range is what its points' unit labels say.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/lumbo/LumboRegisters.h"

class CMySliderCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class SetLumboCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 160;

    explicit SetLumboCalibrateDlg(QWidget* parent = nullptr);
    ~SetLumboCalibrateDlg() override;

    bool OnInitDialog() override;

    // The input's full-scale point: the device samples the applied signal; Save stores the
    // sample as it stands in the edit.
    class CInputPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
    };
    // An output point: the button drives the channel with the point's converter code, the
    // technician types the meter reading and Save stores it in µA or mV.
    class COutputPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;

        int m_Channel = 0;  // 0 to 3
        bool m_High = false;

    private:
        int Register() const;
    };
    // A read-back: the type bit of the channel picks the current or the voltage register.
    class CReadBack : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }

        int m_FlagRegister = lumbo::kTypes;
        int m_Bit = 0;
        lumbo::ReadBackRegisters m_Registers{0, 0};
    };

    class CObjCalibInput20mA : public CInputPoint {};
    class CObjCalibOutput20mACH1 : public COutputPoint {};
    class CObjCalibOutput4mACH1 : public COutputPoint {};
    class CObjCalibOutput20mACH2 : public COutputPoint {};
    class CObjCalibOutput4mACH2 : public COutputPoint {};
    class CObjCalibOutput20mACH3 : public COutputPoint {};
    class CObjCalibOutput4mACH3 : public COutputPoint {};
    class CObjCalibOutput20mACH4 : public COutputPoint {};
    class CObjCalibOutput4mACH4 : public COutputPoint {};
    class CObjGetValueInput : public CReadBack {};
    class CObjGetValueOutputCH1 : public CReadBack {};
    class CObjGetValueOutputCH2 : public CReadBack {};
    class CObjGetValueOutputCH3 : public CReadBack {};
    class CObjGetValueOutputCH4 : public CReadBack {};

    // The output channels the version's layout offers (1 to 4).
    static int OutputChannels();

    // The fixed output: the current typed, in µA, to 352 with command 14. False when refused.
    bool OnOutput();
    // The exit button: 352, command 13.
    void OnExit();

    CObjCalibInput20mA m_CalibInput20mA;
    CObjCalibOutput20mACH1 m_CalibOutput20mACH1;
    CObjCalibOutput4mACH1 m_CalibOutput4mACH1;
    CObjCalibOutput20mACH2 m_CalibOutput20mACH2;
    CObjCalibOutput4mACH2 m_CalibOutput4mACH2;
    CObjCalibOutput20mACH3 m_CalibOutput20mACH3;
    CObjCalibOutput4mACH3 m_CalibOutput4mACH3;
    CObjCalibOutput20mACH4 m_CalibOutput20mACH4;
    CObjCalibOutput4mACH4 m_CalibOutput4mACH4;
    CObjGetValueInput m_GetValueInput;
    CObjGetValueOutputCH1 m_GetValueOutputCH1;
    CObjGetValueOutputCH2 m_GetValueOutputCH2;
    CObjGetValueOutputCH3 m_GetValueOutputCH3;
    CObjGetValueOutputCH4 m_GetValueOutputCH4;

    // Kept for the whole run, not reset when the page is built again.
    SelectionToggle m_SetPointToggle{true};

    // Controls of the page's window (null while it is down).
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueSelectAll = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    QComboBox* m_pRangeInput = nullptr;
    QComboBox* m_pRange[lumbo::kMaxOutputs] = {};
    CMySliderCtrl* m_pSlider = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;

private:
    // The points of output channel n (0 to 3): high, low.
    std::pair<COutputPoint*, COutputPoint*> ChannelPoints(int n);
    void SwitchInputRange(int index);
    void SwitchChannelRange(int n, int index);
};
