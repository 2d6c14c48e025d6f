/*
 * Runs a current-output page from a spec of registers, message texts and commit variants. The
 * constructor binds the items to their registers, formats and limits, OnInitDialog places them in
 * display order, and ValidateAll compares the currents with one another once the items' own checks
 * have passed. The spec is kept as a member because OnInitDialog still needs its title, damping
 * key and choice of hidden items.
 */
#include "lines/common/RegisterOutputPage.h"

#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <tuple>

namespace {

// A value text as a decimal; a text without a leading number counts as 0.
float PlainValue(const QString& text)
{
    double value = 0;
    return TextDecimal(text, &value) ? static_cast<float>(value) : 0.0f;
}

}  // namespace

CRegisterOutputPage::CRegisterOutputPage(int templateId, const OutputPageSpec& spec, QWidget* parent)
    : CMyDlgVP(templateId, parent), m_Spec(spec)
{
    // The spec's texts are UTF-8 bytes, so they are decoded as such before they become part of a
    // limit message.
    const auto literal = [](const char* text) { return QString::fromUtf8(text); };
    m_Damp.SetAddress(spec.damp);
    m_OutHigh.SetRegister(spec.outHigh, "%.3f");
    // The ranges of the paired currents overlap on purpose of the limits alone: a high output of
    // 10 and a low output of 12 both pass here, and only the page rules in ValidateAll refuse the
    // pair.
    m_OutHigh.SetLimits(8, 23.5, 3551, literal(spec.outHighText));
    m_OutLow.SetRegister(spec.outLow, "%.3f");
    m_OutLow.SetLimits(0, 16, 3552, literal(spec.outLowText));
    m_OutMax.SetRegister(spec.outMax, "%.3f");
    m_OutMax.SetLimits(8, 23.5, 3564, literal(spec.outMaxText));
    m_OutMin.SetRegister(spec.outMin, "%.3f");
    m_OutMin.SetLimits(0, 16, 3565, literal(spec.outMinText));
    m_OutBreak.SetRegister(spec.outBreak, "%.3f");
    m_OutBreak.SetLimits(0, 23.5, 3566, literal(spec.outBreakText));
    m_OutShort.SetRegister(spec.outShort, "%.3f");
    m_OutShort.SetLimits(0, 23.5, 3567, literal(spec.outShortText));
    m_OutputCurse.SetAddress(spec.outputCurse);
    m_OutputGain.SetRegister(spec.outputGain, "%.2f");
    m_OutputGain.SetLimits(0.1, 4, 3568, QStringLiteral("0.1~4"));
    m_DownloadPassword.SetVariant(spec.authorisation, spec.codeFirst, spec.codeSecond);
    m_DownloadConfirm.SetVariant(spec.commit);
}

CRegisterOutputPage::~CRegisterOutputPage() = default;

bool CRegisterOutputPage::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(m_Spec.titleId);
    m_Group.m_Items.clear();
    const QString mA = QStringLiteral("mA");
    PageLayout layout(this);
    // The damping is kept in tenths: its point is typed like a digit (a sign is refused by its
    // limits).
    layout.Add(this, m_Damp, ItemDecl(QString::fromLatin1(m_Spec.dampKey), 3451, ItemControl::Edit, kFilterSignedDecimal,
                                      QStringLiteral("s")));
    layout.Add(this, m_OutHigh, ItemDecl("OutHigh", 3452, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutLow, ItemDecl("OutLow", 3453, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutMax, ItemDecl("OutMax", 3454, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutMin, ItemDecl("OutMin", 3455, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutBreak, ItemDecl("OutBreak", 3456, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutShort, ItemDecl("OutShort", 3457, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutputCurse, ItemDecl("OutputCurse", 3458, ItemControl::Combo, kFilterReadOnly));
    FillOutputCurseList(m_OutputCurse);
    layout.Add(this, m_OutputGain, ItemDecl("OutputGain", 3459, ItemControl::Edit, kFilterSignedDecimal));
    // Both branches use the same two item names, so just one pair may be placed. With hiddenIdle
    // set, the real authorisation and commit items are still configured by the constructor but do
    // not join the page.
    if (m_Spec.hiddenIdle) {
        layout.Add(this, m_IdlePassword, ItemDecl("DownloadPassword", 0, ItemControl::Hidden, kFilterSignedDecimal));
        layout.Add(this, m_IdleConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    } else {
        layout.Add(this, m_DownloadPassword,
                   ItemDecl("DownloadPassword", 0, ItemControl::Hidden, kFilterSignedDecimal));
        layout.Add(this, m_DownloadConfirm,
                   ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    }
    SelectAll(true);
    return true;
}

bool CRegisterOutputPage::ValidateAll()
{
    // This goes first because PlainValue turns a text without a number into 0, which the rules
    // below would compare like a real current.
    if (!CMyDlgVP::ValidateAll())
        return false;
    // Each rule: the first item may not exceed the second.
    const std::tuple<CConfigObjProcess*, CConfigObjProcess*, int> rules[] = {
        {&m_OutHigh, &m_OutMax, m_RuleMessages[0]},
        {&m_OutLow, &m_OutHigh, m_RuleMessages[1]},
        {&m_OutMin, &m_OutLow, m_RuleMessages[2]},
    };
    // Together the rules demand OutMin <= OutLow <= OutHigh <= OutMax, and equal values pass. The
    // first broken rule ends the check: OutHigh 21 with OutMax 20.5 shows the first message and
    // the others are not looked at.
    for (const auto& [first, second, message] : rules) {
        QString a, b;
        const Partners partners = PartnerValues({{first, &a}, {second, &b}});
        // An unknown partner value fails the page without a message from here. Only a known pair
        // is compared, and any other outcome skips the rule.
        if (partners == Partners::Unknown)
            return false;
        if (partners == Partners::Known && PlainValue(a) > PlainValue(b)) {
            RefuseValue(nullptr, LoadLangString(message), QStringLiteral("error"));
            return false;
        }
    }
    return true;
}
