#pragma once
// The Cavel monitoring page: the live values of both input channels, the class-dependent rows
// by the sensor class each channel is configured for. No recalibration and no save.
#include "lines/common/MonitorPage.h"

class MonitCavelValueDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitCavelValueDlg(QWidget* parent = nullptr);
    ~MonitCavelValueDlg() override;

    bool OnInitDialog() override;

    // A float of one channel; with a class, shown only while the channel's class byte has it.
    class CObjChannelValue : public CObjEditProcess
    {
    public:
        CObjChannelValue(int address, int classRegister, int sensorClass)
            : m_Address(address), m_ClassRegister(classRegister), m_Class(sensorClass)
        {
        }
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        int m_Address;
        int m_ClassRegister;  // 0: always read
        int m_Class;
    };

    // Channel 2's registers are channel 1's plus 52; both cold junctions read register 104.
    CObjChannelValue m_PVCH1{116, 0, 0};
    CObjChannelValue m_RTDCH1{128, 1, 1};
    CObjChannelValue m_MVCH1{144, 1, 2};
    CObjChannelValue m_CJCCH1{104, 1, 2};
    CObjChannelValue m_PVCH2{168, 0, 0};
    CObjChannelValue m_RTDCH2{180, 2, 1};
    CObjChannelValue m_MVCH2{196, 2, 2};
    CObjChannelValue m_CJCCH2{104, 2, 2};

    static bool s_SelectAll;

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    void ReadUnits() override;
};
