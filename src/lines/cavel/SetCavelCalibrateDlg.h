#pragma once
// The Cavel calibration page: the RTD (300.1 ohm) and millivolt (100 mV) points of both
// channels, read as the device reports them and stored as floats, each with a store; the
// stored values and the raw conversion counts as read-backs.
#include "framework/CalibrationControls.h"
#include "framework/SettingPageBase.h"
#include "lines/common/RegisterCalibration.h"

class QPushButton;

class SetCavelCalibrateDlg : public CMySettingDlgVP
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 189;

    explicit SetCavelCalibrateDlg(QWidget* parent = nullptr);
    ~SetCavelCalibrateDlg() override;

    bool OnInitDialog() override;

    // A reference point of a channel: measuring reads the channel's value (register 148 or
    // 200), whichever reference is connected.
    class CReferencePoint : public CRegisterFloatPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        int m_Measure = 0;
    };
    class CObjCaliRtdCH1 : public CReferencePoint {};
    class CObjCaliMVCH1 : public CReferencePoint {};
    class CObjCaliRtdCH2 : public CReferencePoint {};
    class CObjCaliMVCH2 : public CReferencePoint {};

    class CObjRefRtdCH1 : public CRegisterFloatReadBack {};
    class CObjRefmVCH1 : public CRegisterFloatReadBack {};
    class CObjRefRtdCH2 : public CRegisterFloatReadBack {};
    class CObjRefmVCH2 : public CRegisterFloatReadBack {};
    class CObjGetValueCH1RTDADCH1 : public CSignedCountReadBack {};
    class CObjGetValueCH1RTDADCH2 : public CSignedCountReadBack {};
    class CObjGetValueCH2RTDADCH1 : public CSignedCountReadBack {};
    class CObjGetValueCH2RTDADCH2 : public CSignedCountReadBack {};

    CObjCaliRtdCH1 m_CaliRtdCH1;
    CObjCaliMVCH1 m_CaliMVCH1;
    CObjCaliRtdCH2 m_CaliRtdCH2;
    CObjCaliMVCH2 m_CaliMVCH2;

    CObjRefRtdCH1 m_RefRtdCH1;
    CObjRefmVCH1 m_RefmVCH1;
    CObjRefRtdCH2 m_RefRtdCH2;
    CObjRefmVCH2 m_RefmVCH2;
    CObjGetValueCH1RTDADCH1 m_CH1AD1;
    CObjGetValueCH1RTDADCH2 m_CH1AD2;
    CObjGetValueCH2RTDADCH1 m_CH2AD1;
    CObjGetValueCH2RTDADCH2 m_CH2AD2;

    // Kept for the whole run, not reset when the page is built again.
    SelectionToggle m_SetPointToggle{true};
    SelectionToggle m_ValueToggle{false};

    QPushButton* m_pSave = nullptr;
    QPushButton* m_pSetPointToggle = nullptr;
    QPushButton* m_pValueToggle = nullptr;

protected:
    void OnDestroyPage() override;
};
