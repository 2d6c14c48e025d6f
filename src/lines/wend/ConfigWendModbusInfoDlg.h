#pragma once
// The Wend Modbus page: baud rate, parity, data bits, stop bits and slave address (1 to 255).
#include "framework/ConfigPageBase.h"
#include "lines/wend/WendItems.h"

class ConfigWendModbusInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigWendModbusInfoDlg(QWidget* parent = nullptr);
    ~ConfigWendModbusInfoDlg() override;
    bool OnInitDialog() override;

    class CObjBaudRate : public CNumberComboItem
    {
    public:
        CObjBaudRate();
    };
    class CObjCheckBit : public CCodeComboItem
    {
    public:
        CObjCheckBit();
    };
    class CObjDataBit : public CNumberComboItem
    {
    public:
        CObjDataBit();
    };
    class CObjStopBit : public CNumberComboItem
    {
    public:
        CObjStopBit();
    };
    // The address is checked as typed, before it is cut to the 16-bit register (65537 is no 1).
    class CObjSlaveAddress : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
        ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    };

    CObjBaudRate m_BaudRate;
    CObjCheckBit m_CheckBit;
    CObjDataBit m_DataBit;
    CObjStopBit m_StopBit;
    CObjSlaveAddress m_SlaveAddress;
};
