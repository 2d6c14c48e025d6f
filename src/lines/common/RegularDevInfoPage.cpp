/*
 * Shows the device number and the read-only firmware version on one page: the constructor hands
 * each item its register addresses, and OnInitDialog names the group, empties its item list,
 * places both items and then selects them.
 */
#include "lines/common/RegularDevInfoPage.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"

RegularDevInfoPage::RegularDevInfoPage(int templateId, int idLowAddress, int idHighAddress, int firmwareAddress,
                                       QWidget* parent)
    : CMyDlgVP(templateId, parent), m_DevID(idLowAddress, idHighAddress), m_DevFirmVer(firmwareAddress)
{
}

RegularDevInfoPage::~RegularDevInfoPage() = default;

bool RegularDevInfoPage::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits));
    layout.Add(this, m_DevFirmVer, ItemDecl("DevFirmVer", 3156, ItemControl::Edit, kFilterReadOnly));
    SelectAll(true);
    return true;
}
