/*
 * Sets up the shared register input page for this line by handing it a constant table of addresses
 * and the sensor encoding; the base class does the rest.
 */
#include "lines/dorsalo/CfgDorsaloInputInfoDlg.h"

#include "lines/dorsalo/DorsaloRegisters.h"

namespace {

constexpr InputPageSpec kSpec{
    SensorEncoding::Dorsalo, dorsalo::kPvUnit, dorsalo::kTemOffset, dorsalo::kTemUpper, dorsalo::kTemLower,
    dorsalo::kResisOffset, dorsalo::kSwitchCJC, false,
};

}  // namespace

CfgDorsaloInputInfoDlg::CfgDorsaloInputInfoDlg(QWidget* parent) : CRegisterInputPage(220, kSpec, parent) {}

CfgDorsaloInputInfoDlg::~CfgDorsaloInputInfoDlg() = default;
