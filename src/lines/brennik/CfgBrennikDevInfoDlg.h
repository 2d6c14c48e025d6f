/*
 * Ties three shared register items to the Brennik addresses. Each nested class only passes its
 * constant to the base constructor, so the page can hold the items as plain members and the .cpp
 * only has to place them. An address change in BrennikRegisters.h needs no edit here.
 */
#pragma once
// The Brennik device-information page: device type, device number (the only value written) and
// software version.
#include "framework/ConfigPageBase.h"
#include "lines/brennik/BrennikRegisters.h"
#include "lines/common/RegisterItems.h"

class CfgBrennikDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgBrennikDevInfoDlg(QWidget* parent = nullptr);
    ~CfgBrennikDevInfoDlg() override;
    bool OnInitDialog() override;

    class CObjDevType : public CDeviceTypeItem
    {
    public:
        CObjDevType() : CDeviceTypeItem(brennik::kSensorClass) {}
    };
    class CObjDevID : public CRegisterDeviceNumberItem
    {
    public:
        CObjDevID() : CRegisterDeviceNumberItem(brennik::kDeviceNumber) {}
    };
    class CObjDevSoftVer : public CRegisterVersionItem
    {
    public:
        CObjDevSoftVer() : CRegisterVersionItem(brennik::kSoftVersion) {}
    };

    CObjDevType m_DevType;
    CObjDevID m_DevID;
    CObjDevSoftVer m_DevSoftVer;
};
