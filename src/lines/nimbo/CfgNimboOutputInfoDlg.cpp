/*
 * Sets up the shared register output page for this line. The table kSpec hands the base its
 * registers, range texts and authorisation and commit variants; the constructor then replaces some
 * of the base items' limits and rule messages. The reading, checking and committing stay with
 * CRegisterOutputPage.
 */
#include "lines/nimbo/CfgNimboOutputInfoDlg.h"

#include "lines/nimbo/NimboRegisters.h"

namespace {

constexpr OutputPageSpec kSpec{
    3450,
    nimbo::kDamp, nimbo::kOutHigh, nimbo::kOutLow, nimbo::kOutMax, nimbo::kOutMin,
    nimbo::kOutBreak, nimbo::kOutShort, nimbo::kOutputCurse, nimbo::kOutputGain,
    "Damp",
    "8.000~23.500mA", "3.500~16.000mA", "8.000~23.500mA", "3.000~16.000mA", "3.000~23.500mA", "3.000~23.500mA",
    AuthorisationVariant::A2, nimbo::kCodeFirst, nimbo::kCodeSecond,
    CommitVariant::C3, false,
};

}  // namespace

CfgNimboOutputInfoDlg::CfgNimboOutputInfoDlg(QWidget* parent) : CRegisterOutputPage(145, kSpec, parent)
{
    // The Nimbo output goes no lower than 3.5 mA (alarms 3 mA), and its messages differ.
    m_Damp.SetLimits(0, 10, 3572, QStringLiteral("0~10"));
    m_OutLow.SetLimits(3.5, 16, 3552, QString::fromLatin1(kSpec.outLowText));
    // These numbers repeat the range texts in kSpec (here 3.0 and 16 for "3.000~16.000mA"), so
    // change both together.
    m_OutMin.SetLimits(3.0, 16, 3565, QString::fromLatin1(kSpec.outMinText));
    m_OutBreak.SetLimits(3.0, 23.5, 3566, QString::fromLatin1(kSpec.outBreakText));
    m_OutShort.SetLimits(3.0, 23.5, 3567, QString::fromLatin1(kSpec.outShortText));
    m_RuleMessages[0] = 3421;
    m_RuleMessages[1] = 3416;
    m_RuleMessages[2] = 3417;
}

CfgNimboOutputInfoDlg::~CfgNimboOutputInfoDlg() = default;
