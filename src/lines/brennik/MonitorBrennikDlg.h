#pragma once
// The Brennik monitoring page: diagnosis and alarm texts, the live values (blanked while the
// alarm code is not 0) and the range limits taken from the live process value.
#include "lines/common/CodeTables.h"
#include "lines/common/MonitorPage.h"
#include "lines/common/RegisterMonitorItems.h"

class MonitBrennikValueDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitBrennikValueDlg(QWidget* parent = nullptr);
    ~MonitBrennikValueDlg() override;

    bool OnInitDialog() override;
    bool VerifyChecked() override;

    // The resistance register of the input type; other types read only the alarm code.
    class CObjGetValueRTD : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };

    CRangeLimitPoint m_CaliTemUpper;
    CRangeLimitPoint m_CaliTemLower;
    CDiagnosisCodeItem m_Diagnosis;
    CAlarmCodeItem m_Alarm;
    CLiveFloatItem m_PV;
    CObjGetValueRTD m_RTD;
    CLiveFloatItem m_MV;
    CLiveFloatItem m_CJC;
    CLiveFloatItem m_Out;

    static bool s_SelectAll;

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    bool MaySave() override;
    void ReadUnits() override;
};
