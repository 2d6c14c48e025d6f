#pragma once
// The Sorrel calibration page: the three inputs at 20 mA from the device's own measurement, the
// three outputs at 4 and 20 mA from the meter readings typed in, each point stored with its own
// store command; the converter codes and the input and output currents polled while ticked.
// The limits are those of the version's "SLumbo" record.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/RegisterCalibration.h"

#include <cstdint>

class QPushButton;

class SetSorrelCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 180;

    explicit SetSorrelCalibrateDlg(QWidget* parent = nullptr);
    ~SetSorrelCalibrateDlg() override;

    bool OnInitDialog() override;

    // An input point: the device's measurement of the input (command 32) is shown; Save stores
    // what the edit holds.
    class CInputPoint : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        int m_Measure = 0;
    };
    // An output point: the device drives every output at the point (55 low, 56 high, address
    // 0, value 0); the technician types the meter reading.
    class COutputPoint : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        std::uint8_t m_PrepareCommand = 55;
    };
    class CObjCalibInput20mACH1 : public CInputPoint {};
    class CObjCalibInput20mACH2 : public CInputPoint {};
    class CObjCalibInput20mACH3 : public CInputPoint {};
    class CObjCalibOutput20mACH1 : public COutputPoint {};
    class CObjCalibOutput4mACH1 : public COutputPoint {};
    class CObjCalibOutput20mACH2 : public COutputPoint {};
    class CObjCalibOutput4mACH2 : public COutputPoint {};
    class CObjCalibOutput20mACH3 : public COutputPoint {};
    class CObjCalibOutput4mACH3 : public COutputPoint {};
    class CObjGetValueADCH1 : public CSignedCountReadBack {};
    class CObjGetValueADCH2 : public CSignedCountReadBack {};
    class CObjGetValueADCH3 : public CSignedCountReadBack {};
    class CObjGetValueInputCH1 : public CRegisterFloatReadBack {};
    class CObjGetValueInputCH2 : public CRegisterFloatReadBack {};
    class CObjGetValueInputCH3 : public CRegisterFloatReadBack {};
    class CObjGetValueOutputCH1 : public CRegisterFloatReadBack {};
    class CObjGetValueOutputCH2 : public CRegisterFloatReadBack {};
    class CObjGetValueOutputCH3 : public CRegisterFloatReadBack {};

    CObjCalibInput20mACH1 m_CalibInput20mACH1;
    CObjCalibInput20mACH2 m_CalibInput20mACH2;
    CObjCalibInput20mACH3 m_CalibInput20mACH3;
    CObjCalibOutput20mACH1 m_CalibOutput20mACH1;
    CObjCalibOutput4mACH1 m_CalibOutput4mACH1;
    CObjCalibOutput20mACH2 m_CalibOutput20mACH2;
    CObjCalibOutput4mACH2 m_CalibOutput4mACH2;
    CObjCalibOutput20mACH3 m_CalibOutput20mACH3;
    CObjCalibOutput4mACH3 m_CalibOutput4mACH3;
    CObjGetValueADCH1 m_GetValueADCH1;
    CObjGetValueADCH2 m_GetValueADCH2;
    CObjGetValueADCH3 m_GetValueADCH3;
    CObjGetValueInputCH1 m_GetValueInputCH1;
    CObjGetValueInputCH2 m_GetValueInputCH2;
    CObjGetValueInputCH3 m_GetValueInputCH3;
    CObjGetValueOutputCH1 m_GetValueOutputCH1;
    CObjGetValueOutputCH2 m_GetValueOutputCH2;
    CObjGetValueOutputCH3 m_GetValueOutputCH3;

    // Shared by every instance and kept for the whole run, not reset when the page is built
    // again.
    static SelectionToggle s_SetPointToggle;
    static SelectionToggle s_ValueToggle;

    // Controls of the page's window (null while it is down).
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;

protected:
    void OnDestroyPage() override;
};
