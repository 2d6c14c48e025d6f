/*
 * Describes two output channels to the shared output page, which does the work. Each constructor
 * passes its channel's register block through Spec.
 */
#include "lines/dorsalo/CfgDorsaloOutputInfoDlgs.h"

#include "lines/dorsalo/DorsaloRegisters.h"

namespace {

// Holds what the two channels have in common; the title, registers, upper-limit hint and position
// are passed in. The final field is the inverse of last: false for CH2, true for CH1.
constexpr OutputPageSpec Spec(int titleId, const dorsalo::OutputRegisters& r, const char* outMaxText, bool last)
{
    return {
        titleId,
        r.damping, r.outHigh, r.outLow, r.outMax, r.outMin, r.outBreak, r.outShort, r.outputCurse, r.outputGain,
        "Damping",
        "8.000~23.500mA", "0.000~16.000mA", outMaxText, "0.000~16.000mA", "0.000~23.500mA", "0.000~23.500mA",
        AuthorisationVariant::A2, dorsalo::kCodeFirst, dorsalo::kCodeSecond,
        CommitVariant::AfterCodes, !last,
    };
}

}  // namespace

CfgDorsaloOutputInfoCH1Dlg::CfgDorsaloOutputInfoCH1Dlg(QWidget* parent)
    : CRegisterOutputPage(221, Spec(3489, dorsalo::kCh1, "8.000~23.5mA", false), parent)
{
}

CfgDorsaloOutputInfoCH1Dlg::~CfgDorsaloOutputInfoCH1Dlg() = default;

CfgDorsaloOutputInfoCH2Dlg::CfgDorsaloOutputInfoCH2Dlg(QWidget* parent)
    : CRegisterOutputPage(222, Spec(3490, dorsalo::kCh2, "8.000~23.500mA", true), parent)
{
}

CfgDorsaloOutputInfoCH2Dlg::~CfgDorsaloOutputInfoCH2Dlg() = default;
