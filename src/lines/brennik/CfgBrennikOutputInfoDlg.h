#pragma once
// The Brennik output page: the last page of the line, ending the download with the codes and the
// commit ("Factory", "Test") or the commit-or-discard question (elsewhere).
#include "lines/common/RegisterOutputPage.h"

class CfgBrennikOutputInfoDlg : public CRegisterOutputPage
{
    Q_OBJECT
public:
    explicit CfgBrennikOutputInfoDlg(QWidget* parent = nullptr);
    ~CfgBrennikOutputInfoDlg() override;
};
