#pragma once
// The Wend device-information page: the device type (the input type byte, which is also the
// high byte of input 1's sensor code) and the firmware version; nothing is written.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegisterItems.h"
#include "lines/wend/WendRegisters.h"

class ConfigWendDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit ConfigWendDevInfoDlg(QWidget* parent = nullptr);
    ~ConfigWendDevInfoDlg() override;
    bool OnInitDialog() override;

    class CObjDevType : public CObjEditProcess
    {
    public:
        bool ReadFromDevice(CDeviceComm* comm) override;
        bool WriteToDevice(CDeviceComm*) override { return true; }
        static QString TypeText(int code);
    };
    class CObjDevHardVer : public CRegisterVersionItem
    {
    public:
        CObjDevHardVer() : CRegisterVersionItem(wend::kHardVersion) {}
    };

    CObjDevType m_DevType;
    CObjDevHardVer m_DevHardVer;
};
