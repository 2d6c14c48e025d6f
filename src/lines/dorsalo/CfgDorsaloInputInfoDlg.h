#pragma once
// The Dorsalo input page: the Brennik input page on registers 20 to 36, sensor class and code
// sharing 20 and 21, and no check between the two range limits.
#include "lines/common/RegisterInputPage.h"

class CfgDorsaloInputInfoDlg : public CRegisterInputPage
{
    Q_OBJECT
public:
    explicit CfgDorsaloInputInfoDlg(QWidget* parent = nullptr);
    ~CfgDorsaloInputInfoDlg() override;
};
