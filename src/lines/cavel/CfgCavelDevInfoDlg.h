#pragma once
// The Cavel device-information page: the device number, which the user may edit and download,
// and the firmware version. The calibration-date row is shown but takes part in nothing.
#include "framework/ConfigPageBase.h"
#include "lines/cavel/CavelRegisters.h"
#include "lines/common/RegisterItems.h"

class QDateEdit;

class CfgCavelDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgCavelDevInfoDlg(QWidget* parent = nullptr);
    ~CfgCavelDevInfoDlg() override;
    bool OnInitDialog() override;

    class CObjDevID : public CRegisterDeviceNumberItem
    {
    public:
        CObjDevID() : CRegisterDeviceNumberItem(cavel::kDeviceNumber) {}
    };
    class CObjDevSoftVer : public CRegisterVersionItem
    {
    public:
        CObjDevSoftVer() : CRegisterVersionItem(cavel::kSoftVersion) {}
    };

    CObjDevID m_DevID;
    CObjDevSoftVer m_DevSoftVer;
    QDateEdit* m_pCalibrationDate = nullptr;
};
