#pragma once
// The Wend monitoring page: live values of one or two channels, the input alarm shown in place
// of the process value, the device's units, and the range limits of each channel taken from its
// live input.
#include "lines/common/MonitorPage.h"
#include "lines/common/RegisterMonitorItems.h"

class MonitWendValueDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitWendValueDlg(QWidget* parent = nullptr);
    ~MonitWendValueDlg() override;

    bool OnInitDialog() override;
    bool VerifyChecked() override;

    // Registers of one input channel.
    struct Channel
    {
        int pv, alarm, typeCode, unitCode, rtdMode, rtd0, rtd1, mv, cjc, out, upper, lower;
        int pvMillivoltText;  // box text of the PV on a millivolt input
    };
    static const Channel kCH1;
    static const Channel kCH2;

    class CObjCaliTem : public CRangeLimitPoint
    {
    public:
        CObjCaliTem(const Channel& channel, bool upper);
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        const Channel& m_Channel;
    };
    enum class Quantity { PV, Out, RTD, MV, CJC };
    class CObjValue : public CObjEditProcess
    {
    public:
        CObjValue(const Channel& channel, Quantity quantity) : m_Channel(channel), m_Quantity(quantity) {}
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        bool ReadPV(CDeviceComm* comm);
        bool ReadRTD(CDeviceComm* comm);
        bool ReadCJC(CDeviceComm* comm);
        const Channel& m_Channel;
        Quantity m_Quantity;
    };

    CObjCaliTem m_UpperCH1{kCH1, true};
    CObjCaliTem m_LowerCH1{kCH1, false};
    CObjCaliTem m_UpperCH2{kCH2, true};
    CObjCaliTem m_LowerCH2{kCH2, false};
    CObjValue m_PVCH1{kCH1, Quantity::PV};
    CObjValue m_OutCH1{kCH1, Quantity::Out};
    CObjValue m_RTDCH1{kCH1, Quantity::RTD};
    CObjValue m_MVCH1{kCH1, Quantity::MV};
    CObjValue m_CJCCH1{kCH1, Quantity::CJC};
    CObjValue m_PVCH2{kCH2, Quantity::PV};
    CObjValue m_OutCH2{kCH2, Quantity::Out};
    CObjValue m_RTDCH2{kCH2, Quantity::RTD};
    CObjValue m_MVCH2{kCH2, Quantity::MV};
    CObjValue m_CJCCH2{kCH2, Quantity::CJC};

    static bool s_SelectAll;

    // The text of a unit code; unlisted codes read "℃".
    static QString UnitText(int code);
    // The unit channel 1's cold junction is shown in for a unit code: the code's temperature
    // unit, else ℃ (the device's own).
    static QString ColdJunctionUnit(int code);

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    void AfterSelectAll() override;
    bool MaySave() override;
    void ReadUnits() override;
};
