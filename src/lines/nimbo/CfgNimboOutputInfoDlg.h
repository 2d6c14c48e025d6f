#pragma once
// The Nimbo output page: the last page of the line. In "Factory" and "Test" the codes go to
// registers 130 and 131 with a commit, and the commit item commits again; in "User" the user is
// asked to commit or discard.
#include "lines/common/RegisterOutputPage.h"

class CfgNimboOutputInfoDlg : public CRegisterOutputPage
{
    Q_OBJECT
public:
    explicit CfgNimboOutputInfoDlg(QWidget* parent = nullptr);
    ~CfgNimboOutputInfoDlg() override;
};
