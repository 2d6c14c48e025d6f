#pragma once
// The Brennik input page: sensor (class at 1, code at 2 or 3), PV unit, range and offsets; the
// range limits must not cross and must keep the sensor's minimum span.
#include "lines/common/RegisterInputPage.h"

class CfgBrennikInputInfoDlg : public CRegisterInputPage
{
    Q_OBJECT
public:
    explicit CfgBrennikInputInfoDlg(QWidget* parent = nullptr);
    ~CfgBrennikInputInfoDlg() override;
};
