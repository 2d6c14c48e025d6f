/*
 * Declares a page of three device items, type, number and version, that differ from their base
 * classes only in the register each constructor passes on; their reading, display and any writing
 * are inherited, so a changed register map needs changes only in the constants.
 */
#pragma once
// The Nimbo device-information page: the Brennik page's three rows on the Nimbo registers.
#include "framework/ConfigPageBase.h"
#include "lines/common/RegisterItems.h"
#include "lines/nimbo/NimboRegisters.h"

class CfgNimboDevInfoDlg : public CMyDlgVP
{
    Q_OBJECT
public:
    explicit CfgNimboDevInfoDlg(QWidget* parent = nullptr);
    ~CfgNimboDevInfoDlg() override;
    bool OnInitDialog() override;

    class CObjDevType : public CDeviceTypeItem
    {
    public:
        CObjDevType() : CDeviceTypeItem(nimbo::kSensorCodeHigh) {}
    };
    class CObjDevID : public CRegisterDeviceNumberItem
    {
    public:
        CObjDevID() : CRegisterDeviceNumberItem(nimbo::kDeviceNumber) {}
    };
    class CObjDevSoftVer : public CRegisterVersionItem
    {
    public:
        CObjDevSoftVer() : CRegisterVersionItem(nimbo::kSoftVersion) {}
    };

    CObjDevType m_DevType;
    CObjDevID m_DevID;
    CObjDevSoftVer m_DevSoftVer;
};
