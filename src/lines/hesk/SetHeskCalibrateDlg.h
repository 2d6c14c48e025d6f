#pragma once
// The Hesk calibration page: the input's low and high points sampled by the device, the
// output's points stored from the meter readings typed in. Which points exist follows the
// version's input and output types; the "PV" types calibrate at 1 V and 10 V through registers
// of their own. Every Save ends with the device's exit command.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/hesk/HeskRegisters.h"

struct HeskFeatureRecord;
class QPushButton;

class SetHeskCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 184;

    explicit SetHeskCalibrateDlg(QWidget* parent = nullptr);
    ~SetHeskCalibrateDlg() override;

    bool OnInitDialog() override;

    using Limit = double HeskFeatureRecord::*;
    // An input point: two samples one second apart, the second one shown and stored.
    class CInputPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;

        hesk::InputPoint m_Point{0, 0};
        Limit m_Max = nullptr;
        Limit m_Min = nullptr;
    };
    // An output point: driven with its converter code; Save stores the typed reading times the
    // point's factor.
    class COutputPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;

        hesk::OutputPoint m_Point{0, 0, 0, 0};
        Limit m_Max = nullptr;
        Limit m_Min = nullptr;
    };
    class CObjCalibInput4mA : public CInputPoint {};
    class CObjCalibInput20mA : public CInputPoint {};
    class CObjCalibInput1V : public CInputPoint {};
    class CObjCalibInput10V : public CInputPoint {};
    class CObjCalibOutput4mA : public COutputPoint {};
    class CObjCalibOutput20mA : public COutputPoint {};
    class CObjCalibOutput1V : public COutputPoint {};
    class CObjCalibOutput10V : public COutputPoint {};

    // Save: checks and stores the ticked points, then always the exit command.
    bool OnSave();

    CObjCalibInput4mA m_CalibInput4mA;
    CObjCalibInput20mA m_CalibInput20mA;
    CObjCalibInput1V m_CalibInput1V;
    CObjCalibInput10V m_CalibInput10V;
    CObjCalibOutput4mA m_CalibOutput4mA;
    CObjCalibOutput20mA m_CalibOutput20mA;
    CObjCalibOutput1V m_CalibOutput1V;
    CObjCalibOutput10V m_CalibOutput10V;

    // Kept for the whole run, not reset when the page is built again.
    SelectionToggle m_SetPointToggle{true};

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueSelectAll = nullptr;

protected:
    void OnDestroyPage() override;
};
