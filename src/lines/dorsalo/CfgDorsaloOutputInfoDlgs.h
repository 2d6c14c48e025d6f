#pragma once
// The two Dorsalo output pages, one per current output. They share their keys; CH2 is the last
// page of the line and ends the download with the codes (registers 1 and 2) and the commit, or
// the question; CH1's hidden items do nothing.
#include "lines/common/RegisterOutputPage.h"

class CfgDorsaloOutputInfoCH1Dlg : public CRegisterOutputPage
{
    Q_OBJECT
public:
    explicit CfgDorsaloOutputInfoCH1Dlg(QWidget* parent = nullptr);
    ~CfgDorsaloOutputInfoCH1Dlg() override;
};

class CfgDorsaloOutputInfoCH2Dlg : public CRegisterOutputPage
{
    Q_OBJECT
public:
    explicit CfgDorsaloOutputInfoCH2Dlg(QWidget* parent = nullptr);
    ~CfgDorsaloOutputInfoCH2Dlg() override;
};
