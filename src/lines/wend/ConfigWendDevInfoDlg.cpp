/*
 * Shows two read-only rows, the device type as a text and the version, and ticks both for reading.
 */
#include "lines/wend/ConfigWendDevInfoDlg.h"

#include "comm/DeviceComm.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"

ConfigWendDevInfoDlg::ConfigWendDevInfoDlg(QWidget* parent) : CMyDlgVP(203, parent) {}

ConfigWendDevInfoDlg::~ConfigWendDevInfoDlg() = default;

QString ConfigWendDevInfoDlg::CObjDevType::TypeText(int code)
{
    static const int ids[] = {3159, 3160, 3163, 3162, 3167, 3168};
    // The code is an index into the table: 3 gives string 3162. A code outside 0 to 5 gets string
    // 3164 instead of reading past the end.
    return LoadLangString(code >= 0 && code < 6 ? ids[code] : 3164);
}

bool ConfigWendDevInfoDlg::CObjDevType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t code = 0;
    if (!RegisterChannel(comm)->ReadU8(wend::kDevType, 12, &code))
        return false;
    // Set only after a successful read; a failed one keeps the old text.
    m_Value = TypeText(code);
    return true;
}

bool ConfigWendDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevType, ItemDecl("DevType", 3153, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_DevHardVer, ItemDecl("DevHardVer", 3156, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    SelectAll(true);
    return true;
}
