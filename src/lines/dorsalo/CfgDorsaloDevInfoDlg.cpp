/*
 * Builds a page of three read-only fields when the dialog is initialised. Each item got its
 * register in its constructor, so the layout adds just the key, caption and control. The item list
 * is emptied before the fields are laid out.
 */
#include "lines/dorsalo/CfgDorsaloDevInfoDlg.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"

CfgDorsaloDevInfoDlg::CfgDorsaloDevInfoDlg(QWidget* parent) : CMyDlgVP(219, parent) {}

CfgDorsaloDevInfoDlg::~CfgDorsaloDevInfoDlg() = default;

bool CfgDorsaloDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevType, ItemDecl("DevType", 3153, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_DevSoftVer, ItemDecl("DevSoftVer", 3169, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_DevHardVer, ItemDecl("DevHardVer", 3157, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    SelectAll(true);
    return true;
}
