#pragma once
// The Yelvan device-information page: device type (written from the model), device number,
// firmware version and, on lines with an RS-485 port, its serial settings and slave address.
#include "framework/ConfigPageBase.h"
#include "lines/yelvan/YelvanItems.h"

class YelvanDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit YelvanDevInfoDlg(QWidget* parent = nullptr);
    ~YelvanDevInfoDlg() override;
    bool OnInitDialog() override;

    // Register 330: read by its low byte; written with the code of the model's input type.
    class CObjDevType : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        static int CaptionOfCode(int code);
    };
    // Registers 274 (low half) and 276 (high half); 0 to 9999999.
    class CObjDevID : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
    };
    // Register 268, hundredths; never written.
    class CObjDevFirmVer : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
    };
    class CObjBaud : public CYelvanCodeItem
    {
    public:
        CObjBaud();
    };
    class CObjParity : public CYelvanCodeItem
    {
    public:
        CObjParity();
    };
    class CObjDatabit : public CYelvanCodeItem
    {
    public:
        CObjDatabit();
    };
    class CObjStopBit : public CYelvanCodeItem
    {
    public:
        CObjStopBit();
    };
    // Register 270, 1 to 32.
    class CObjSlaveID : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm* comm) override;
        bool ValidateValue() override;
    };

    CObjDevType m_DevType;
    CObjDevID m_DevID;
    CObjDevFirmVer m_DevFirmVer;
    CObjBaud m_Baud;
    CObjParity m_Parity;
    CObjDatabit m_Databit;
    CObjStopBit m_StopBit;
    CObjSlaveID m_SlaveID;
};
