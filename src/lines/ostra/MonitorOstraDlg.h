#pragma once
// The Ostra monitoring page: the ticked live values of one or two channels, each replaced by
// the output state's text while its output sits at a configured special current, and the range
// set points taken from the live input.
#include "comm/DeviceComm.h"
#include "framework/DecimalValues.h"
#include "lines/common/MonitorPage.h"
#include "comm/HeldValues.h"

#include <QString>
#include <vector>

class MonitOstraValueDlg : public CMonitorPage
{
    Q_OBJECT
public:
    explicit MonitOstraValueDlg(QWidget* parent = nullptr);
    ~MonitOstraValueDlg() override;

    bool OnInitDialog() override;
    bool VerifyChecked() override;

    // Read before every poll; the values of a channel show its state's text while the output
    // sits at the break, short-circuit, maximum or minimum current.
    class CObjUploadVI : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;

        int m_InputClass = 0;  // "UniV": 1 low byte 0x40-0x42, 2 low byte 0x80-0x87
        float m_OutCH1 = 0;
        float m_OutCH2 = 0;
        float m_OutMax = 0;
        float m_OutMin = 0;
        float m_OutBreak = 0;
        float m_OutShort = 0;
        int m_StateCH1 = 0;  // 10 normal, 11 break, 12 short, 13 maximum, 14 minimum
        int m_StateCH2 = 0;  // 20 to 24
    };

    enum class Quantity { PV, Out, RTD, MV, CJC };
    class CObjValue : public CObjEditProcess
    {
    public:
        CObjValue(CObjUploadVI& state, Quantity quantity, int channel)
            : m_State(state), m_Quantity(quantity), m_Channel(channel)
        {
        }
        bool ReadFromDevice(CDeviceComm* comm) override;

    private:
        bool ReadPV(CDeviceComm* comm);
        bool ReadRTD(CDeviceComm* comm);
        bool ReadMV(CDeviceComm* comm);
        bool ReadCJC(CDeviceComm* comm);
        // 0 normal, 1 to 4 a special output current, anything else no state yet.
        int State() const { return m_Channel == 1 ? m_State.m_StateCH1 - 10 : m_State.m_StateCH2 - 20; }

        CObjUploadVI& m_State;
        Quantity m_Quantity;
        int m_Channel;
    };

    class CObjRange : public CSetObjProcess
    {
    public:
        CObjRange(int address, int channel) : m_Address(address), m_Channel(channel) {}
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool CheckLimits() override;
        // The register form of the value text for the identified sensor; false when it is
        // not a number or does not fit the register.
        bool Raw(long long* raw) const;
        // The limit the device holds now, in the identified sensor's unit.
        bool ReadStored(CDeviceComm* comm, double* value) const;
        // The register form of the identified sensor's range.
        static DecimalScale Scale();

        int m_Address;
        int m_Channel;
    };

    CObjUploadVI m_UploadVI;
    CObjValue m_PVCH1{m_UploadVI, Quantity::PV, 1};
    CObjValue m_PVCH2{m_UploadVI, Quantity::PV, 2};
    CObjValue m_OutCH1{m_UploadVI, Quantity::Out, 1};
    CObjValue m_OutCH2{m_UploadVI, Quantity::Out, 2};
    CObjValue m_RTDCH1{m_UploadVI, Quantity::RTD, 1};
    CObjValue m_RTDCH2{m_UploadVI, Quantity::RTD, 2};
    CObjValue m_MVCH1{m_UploadVI, Quantity::MV, 1};
    CObjValue m_MVCH2{m_UploadVI, Quantity::MV, 2};
    CObjValue m_CJCCH1{m_UploadVI, Quantity::CJC, 1};
    CObjValue m_CJCCH2{m_UploadVI, Quantity::CJC, 2};
    CObjRange m_UpperCH1;
    CObjRange m_LowerCH1;
    CObjRange m_UpperCH2;
    CObjRange m_LowerCH2;

    // The select-all toggle's flag, for the whole run.
    static bool s_SelectAll;

protected:
    bool& SelectAllFlag() override { return s_SelectAll; }
    void AfterSelectAll() override;
    bool MaySave() override;
    bool StoreAfterPoints(CHeldValues::ChangeRecord& record) override;
};

// Reads the range code (register 272) and keeps the first matching sensor type of the input
// type's class in selected-sensor slot 0; false when the read fails.
bool OstraSensorLookup(CDeviceComm* comm);
