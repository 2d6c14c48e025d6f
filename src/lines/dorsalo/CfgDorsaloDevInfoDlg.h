#pragma once
// The Dorsalo device-information page: device type, software and hardware version, all read
// only; a download of this page sends nothing.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegisterItems.h"
#include "lines/dorsalo/DorsaloRegisters.h"

class CfgDorsaloDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgDorsaloDevInfoDlg(QWidget* parent = nullptr);
    ~CfgDorsaloDevInfoDlg() override;
    bool OnInitDialog() override;

    class CObjDevType : public CDeviceTypeItem
    {
    public:
        CObjDevType() : CDeviceTypeItem(dorsalo::kSensorClass) {}
    };
    class CObjDevSoftVer : public CRegisterVersionItem
    {
    public:
        CObjDevSoftVer() : CRegisterVersionItem(dorsalo::kSoftVersion) {}
    };
    class CObjDevHardVer : public CRegisterVersionItem
    {
    public:
        CObjDevHardVer() : CRegisterVersionItem(dorsalo::kHardVersion) {}
    };

    CObjDevType m_DevType;
    CObjDevSoftVer m_DevSoftVer;
    CObjDevHardVer m_DevHardVer;
};
