/*
 * Lays out the three information items in one group. Each item already knows its register from the
 * header, so only key, caption, control and filter are given here.
 */
#include "lines/brennik/CfgBrennikDevInfoDlg.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"

CfgBrennikDevInfoDlg::CfgBrennikDevInfoDlg(QWidget* parent) : CMyDlgVP(147, parent) {}

CfgBrennikDevInfoDlg::~CfgBrennikDevInfoDlg() = default;

bool CfgBrennikDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    // Emptied before the items are laid out, so nothing from an earlier initialisation stays in
    // the group.
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevType, ItemDecl("DevType", 3153, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits).ReadOnly());
    layout.Add(this, m_DevSoftVer, ItemDecl("DevSoftVer", 3169, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    SelectAll(true);
    return true;
}
