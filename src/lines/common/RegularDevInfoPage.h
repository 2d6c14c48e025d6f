#pragma once

#include "framework/ConfigPageBase.h"
#include "lines/common/RegularItems.h"

// A device-information page that holds only the 32-bit device number (two words) and the
// firmware version, as the Regular-framing lines without a type or serial block have it.
class RegularDevInfoPage : public CMyDlgVP
{
    Q_OBJECT
public:
    RegularDevInfoPage(int templateId, int idLowAddress, int idHighAddress, int firmwareAddress,
                       QWidget* parent = nullptr);
    ~RegularDevInfoPage() override;
    bool OnInitDialog() override;

    CDeviceNumber32Item m_DevID;
    CFirmwareVersionItem m_DevFirmVer;
};
