#pragma once
// The Dorsalo monitoring page: diagnosis and two-channel alarm texts, both output currents, the
// live values and the range limits taken from the live process value.
#include "lines/common/CodeTables.h"
#include "lines/common/MonitorPage.h"
#include "lines/common/RegisterMonitorItems.h"

class MonitDorsaloValueDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitDorsaloValueDlg(QWidget* parent = nullptr);
    ~MonitDorsaloValueDlg() override;

    bool OnInitDialog() override;
    bool VerifyChecked() override;

    // The resistance register of the input type; another type reads nothing.
    class CObjGetValueRTD : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };

    CDiagnosisCodeItem m_Diagnosis;
    CRangeLimitPoint m_CaliTemUpper;
    CRangeLimitPoint m_CaliTemLower;
    CLiveFloatItem m_OutCH1;
    CLiveFloatItem m_OutCH2;
    CLiveFloatItem m_PV;
    CAlarmCodeItem m_Alarm;
    CObjGetValueRTD m_RTD;
    CLiveFloatItem m_CJC;
    CLiveFloatItem m_MV;

    static bool s_SelectAll;

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    bool MaySave() override;
    void ReadUnits() override;
};
