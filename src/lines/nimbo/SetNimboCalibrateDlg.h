#pragma once
// The Nimbo calibration page: the resistance point (RTD 300.1 ohm or a 10 k / 1 k
// potentiometer), the millivolt point and the 4 and 20 mA output points; read-backs by sensor
// class; the fixed output from 3 to 23 mA.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/CodeTables.h"
#include "lines/common/RegisterCalibration.h"

class CMySliderCtrl;
class QComboBox;
class QLineEdit;
class QPushButton;

class SetNimboCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 176;

    explicit SetNimboCalibrateDlg(QWidget* parent = nullptr);
    ~SetNimboCalibrateDlg() override;

    bool OnInitDialog() override;
    QStringList KindsNotCalibrated(const std::set<QString>& saved) const override;
    // A flow's resistance step is written for the first kind (300.1 Ω): in another kind it
    // would measure and store that kind's point.
    QString FlowStepRefusal(const QString& key) const override;

    // Resistance: the input kind chosen in its combo decides the measuring mode (bytes 2 and 3)
    // and where Save stores the value (92, 88 or 132).
    class CObjCaliRtd : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        SetNimboCalibrateDlg* m_Page = nullptr;
    };
    class CObjCaliMV : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    // The output points: the button drives the output to the point (55 or 56); Save clears byte
    // 128 (the output's only range is current), then stores the reading.
    class CObjCali4mA : public CRegisterOutputPoint {};
    class CObjCali20mA : public CRegisterOutputPoint {};

    class CObjGetValueCH1AD : public CSignedCountReadBack {};
    class CObjGetValueCH2AD : public CSignedCountReadBack {};
    class CObjGetValueAlarm : public CAlarmCodeItem {};
    // The process value with the unit its unit byte names.
    class CObjGetValuePV : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
    };
    // By the sensor class, byte 2.
    class CObjGetValueRTD : public CModeReadBack {};
    class CObjGetValueMV : public CModeReadBack {};
    class CObjGetValueCJC : public CModeReadBack {};
    class CObjGetValueOut : public CRegisterFloatReadBack {};

    // The fixed output (3.0 to 23.0 mA); false when refused.
    bool OnOutput();
    void OnExit();

    CObjCaliRtd m_CaliRtd;
    CObjCaliMV m_CaliMV;
    CObjCali4mA m_Cali4mA;
    CObjCali20mA m_Cali20mA;

    CObjGetValueCH1AD m_GetValueCH1AD;
    CObjGetValueCH2AD m_GetValueCH2AD;
    CObjGetValueAlarm m_GetValueAlarm;
    CObjGetValuePV m_GetValuePV;
    CObjGetValueRTD m_GetValueRtd;
    CObjGetValueMV m_GetValueMV;
    CObjGetValueCJC m_GetValueCJC;
    CObjGetValueOut m_GetValueOut;

    SelectionToggle m_SetPointToggle{true};
    SelectionToggle m_ValueToggle{false};

    QComboBox* m_pInputKind = nullptr;
    QComboBox* m_pRange = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;
    QPushButton* m_pOutput = nullptr;
    QPushButton* m_pExit = nullptr;
    CMySliderCtrl* m_pSlider = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pCurrent = nullptr;

protected:
    void OnDestroyPage() override;

    // The input kind chosen for the resistance point: 0 RTD/TC, 1 0-10 k, 2 0-1 k.
    int InputKind() const;

private:
    void OnInputKindChanged(int index);
};
