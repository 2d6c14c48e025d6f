/*
 * Supplies the shared register input page with the Brennik sensor encoding and register addresses;
 * the page's behaviour itself comes from CRegisterInputPage.
 */
#include "lines/brennik/CfgBrennikInputInfoDlg.h"

#include "lines/brennik/BrennikRegisters.h"

namespace {

constexpr InputPageSpec kSpec{
    SensorEncoding::Brennik, brennik::kPvUnit, brennik::kTemOffset, brennik::kTemUpper, brennik::kTemLower,
    brennik::kResisOffset, brennik::kSwitchCJC, true,
};

}  // namespace

CfgBrennikInputInfoDlg::CfgBrennikInputInfoDlg(QWidget* parent) : CRegisterInputPage(146, kSpec, parent) {}

CfgBrennikInputInfoDlg::~CfgBrennikInputInfoDlg() = default;
