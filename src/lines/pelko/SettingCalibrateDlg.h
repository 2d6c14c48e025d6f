#pragma once
// The Nabbit-Pelko calibration page: the output is calibrated by raw converter values (drive a
// value, adjust it with the arrows until the meter shows the point, save it), with the output
// kind and the device number, the device's backup and its load-defaults command. Save first
// rewrites six fixed converter parameters.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/pelko/PelkoRegisters.h"

class QComboBox;
class QPushButton;
class QToolButton;

class SettingCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 216;

    explicit SettingCalibrateDlg(QWidget* parent = nullptr);
    ~SettingCalibrateDlg() override;

    bool OnInitDialog() override;

    // A raw calibration value: the button (or an arrow) drives the output with it (command
    // 12); Save stores it (command 1).
    class CPoint : public CSetObjProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;

        int m_Register = 0;
    };
    class CObjCalib0mA : public CPoint {};
    class CObjCalib4mA : public CPoint {};
    class CObjCalib20mA : public CPoint {};
    // The output kind in the low byte of 655 (1 current, 2 voltage), high byte kept.
    class CObjCalibOutType : public CSetObjProcess
    {
    public:
        bool WriteToDevice(CDeviceComm* comm) override;
    };
    // The device number, 0 to 60000.
    class CObjDevID : public CSetObjProcess
    {
    public:
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
    };

    // The buttons; each is one page operation. False when refused or a device access failed.
    bool OnSave();
    bool OnRead();
    bool OnBackup();
    bool OnLoadDefaults();
    // An arrow of a point: up (+1) raises the value by one, down lowers it, then drives it.
    bool OnSpin(CPoint& point, int step);

    CObjCalib0mA m_Calib0mA;
    CObjCalib4mA m_Calib4mA;
    CObjCalib20mA m_Calib20mA;
    CObjCalibOutType m_OutType;
    CObjDevID m_DevID;

    // Kept for the whole run, not reset when the page is built again.
    SelectionToggle m_SetPointToggle{true};

    QComboBox* m_pOutKind = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pLoadDefaults = nullptr;
    QPushButton* m_pRead = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pBackup = nullptr;
    QToolButton* m_pUp[3] = {};
    QToolButton* m_pDown[3] = {};

protected:
    void OnDestroyPage() override;

private:
    void CaptionPointButtons(bool voltage);
};
