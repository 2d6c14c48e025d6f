#pragma once
// The Nimbo monitoring page: the alarm text, the live values read by the device's own sensor
// class with the unit codes it reports, and the range limits taken from the live process value.
#include "lines/common/CodeTables.h"
#include "lines/common/MonitorPage.h"
#include "lines/common/RegisterMonitorItems.h"

class MonitNimboValueDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitNimboValueDlg(QWidget* parent = nullptr);
    ~MonitNimboValueDlg() override;

    bool OnInitDialog() override;
    bool VerifyChecked() override;

    // The range limits also label their unit from the device's unit code.
    class CObjCaliTem : public CRangeLimitPoint
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
    };
    enum class Row { PV, RTD, MV, CJC };
    // A value whose register depends on the sensor class of the device (register 2).
    class CObjClassValue : public CObjEditProcess
    {
    public:
        explicit CObjClassValue(Row row) : m_Row(row) {}
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        Row m_Row;
    };

    CObjCaliTem m_CaliTemUpper;
    CObjCaliTem m_CaliTemLower;
    CAlarmCodeItem m_Alarm;
    CObjClassValue m_PV{Row::PV};
    CObjClassValue m_RTD{Row::RTD};
    CObjClassValue m_MV{Row::MV};
    CObjClassValue m_CJC{Row::CJC};
    CLiveFloatItem m_Out;

    static bool s_SelectAll;

    // The unit texts of a unit code: the range limits' and the process value's.
    static QString SetPointUnit(int code);
    static QString ValueUnit(int code);

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    bool MaySave() override;
};
