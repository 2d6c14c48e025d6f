/*
 * Hands the Brennik output registers, range texts and commit settings to the shared register
 * output page.
 */
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"

#include "lines/brennik/BrennikRegisters.h"

namespace {

// The fields are filled by position, so the order must follow OutputPageSpec: two swapped
// addresses would still compile.
constexpr OutputPageSpec kSpec{
    3450,
    brennik::kDamp, brennik::kOutHigh, brennik::kOutLow, brennik::kOutMax, brennik::kOutMin,
    brennik::kOutBreak, brennik::kOutShort, brennik::kOutputCurse, brennik::kOutputGain,
    "Damp",
    "8~23.500mA", "0~16.000mA", "8~23.5mA", "0~16mA", "0~23.5mA", "0~23.5mA",
    AuthorisationVariant::A2, brennik::kCodeFirst, brennik::kCodeSecond,
    CommitVariant::AfterCodes, false,
};

}  // namespace

CfgBrennikOutputInfoDlg::CfgBrennikOutputInfoDlg(QWidget* parent) : CRegisterOutputPage(145, kSpec, parent) {}

CfgBrennikOutputInfoDlg::~CfgBrennikOutputInfoDlg() = default;
