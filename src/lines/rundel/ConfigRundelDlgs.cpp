/*
 * Builds three configuration pages whose OnInitDialog methods share one sequence: base setup,
 * group name, emptied item list, then one layout.Add for each value. The output page's items leave
 * the arithmetic between text and raw value to OutputValueFromRaw and OutputValueToRaw, and
 * themselves supply the unit and the permitted range. What a page shows is settled while it is
 * built, from the release kind and the feature record, so a change in either appears only after
 * OnInitDialog runs again.
 */
#include "lines/rundel/ConfigRundelDlgs.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"

#include <QLineEdit>

// ---- Device information ----

ConfigRundelDevInfoDlg::ConfigRundelDevInfoDlg(QWidget* parent) : CMyDlgVP(230, parent) {}
ConfigRundelDevInfoDlg::~ConfigRundelDevInfoDlg() = default;

bool ConfigRundelDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits));
    layout.Add(this, m_DevFirmVer, ItemDecl("DevFirmVer", 3156, ItemControl::Edit, kFilterReadOnly));
    // In a user release the device number can be seen but not edited.
    if (IsUserRelease())
        m_DevID.MakeReadOnly();
    SelectAll(true);
    return true;
}

// ---- Input ----

ConfigRundelInputDlg::ConfigRundelInputDlg(QWidget* parent) : CMyDlgVP(231, parent) {}
ConfigRundelInputDlg::~ConfigRundelInputDlg() = default;

bool ConfigRundelInputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    return true;
}

// ---- Output ----

ConfigRundelOutputDlg::ConfigRundelOutputDlg(QWidget* parent) : CMyDlgVP(233, parent) {}
ConfigRundelOutputDlg::~ConfigRundelOutputDlg() = default;

bool ConfigRundelOutputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_OutBreak, ItemDecl("OutBreak", 4466, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("V")));
    // Only the exact text "Looppower" drops this row; with any other text m_OutShort is laid out.
    if (RundelFeature().isLoopPower != QLatin1String("Looppower"))
        layout.Add(this, m_OutShort, ItemDecl("OutShort", 4467, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("mA")));
    // Added behind both values so that the commit comes last in the page's order.
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden));
    SelectAll(true);
    return true;
}

bool ConfigRundelOutputDlg::ValidateAll()
{
    return CMyDlgVP::ValidateAll();
}

QString ConfigRundelOutputDlg::CFaultOutputItem::FromRaw(int raw, Places places) const
{
    // m_Voltage selects volts or milliamperes. ToRaw must pass the same flag, or a value read in
    // one unit would be written in the other.
    return OutputValueFromRaw(raw, m_Voltage, places);
}

bool ConfigRundelOutputDlg::CFaultOutputItem::ToRaw(const QString& text, long long* raw) const
{
    return OutputValueToRaw(text, m_Voltage, raw);
}

bool ConfigRundelOutputDlg::CFaultOutputItem::CheckLimits(double value)
{
    // The value is in the item's own unit. For m_OutBreak, 12.0 lies outside 0 to 11.5, so
    // m_Message is shown and the value is refused.
    if (OutsideRange(value, 0.0, m_Maximum)) {
        ShowItemError(*this, QString::fromLatin1(m_Message));
        return false;
    }
    return true;
}
