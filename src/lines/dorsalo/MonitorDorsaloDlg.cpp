/*
 * Monitors live values and offers the two range limits as set points. The constructor binds items
 * to registers, and OnInitDialog then lays out those that suit the selected input type. The set
 * points start selected and the values do not. Before a save, the checks read the PV unit labels
 * and compare the limits with each other and with the sensor in slot 2.
 */
#include "lines/dorsalo/MonitorDorsaloDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "lines/dorsalo/DorsaloRegisters.h"

bool MonitDorsaloValueDlg::s_SelectAll = false;

namespace {

constexpr int kDiagnosis = 310;
constexpr int kAlarm = 308;
constexpr int kOutCH1 = 300;
constexpr int kOutCH2 = 304;
constexpr int kPV = 260;
constexpr int kRtdOfRtd = 264;
constexpr int kRtdOfTc = 272;
constexpr int kCJC = 276;
constexpr int kMV = 268;
// The same addresses as dorsalo::kTemUpper and dorsalo::kTemLower, the limits the input page
// configures; the two pairs must stay equal.
constexpr int kRangeUpper = 28;
constexpr int kRangeLower = 32;
constexpr int kSensorSlot = 2;

// Returns a reference into the global selection, so each call sees the type selected at that
// moment.
const QString& InputType() { return g_Selection.version.SBrennik.inputType; }
const GraduationEntry& Sensor() { return g_Selection.version.selectedSensor[kSensorSlot]; }

}  // namespace

MonitDorsaloValueDlg::MonitDorsaloValueDlg(QWidget* parent) : CMonitorPage(223, parent)
{
    m_Diagnosis.SetRegister(kDiagnosis, DiagnosisTable::Dorsalo);
    // Each limit point gets two registers, the live process value and the limit itself, together
    // with the sensor slot.
    m_CaliTemUpper.SetRegisters(kPV, kRangeUpper, kSensorSlot);
    m_CaliTemLower.SetRegisters(kPV, kRangeLower, kSensorSlot);
    m_OutCH1.SetRegister(kOutCH1);
    m_OutCH2.SetRegister(kOutCH2);
    m_PV.SetRegister(kPV);
    m_Alarm.SetRegister(kAlarm, AlarmTable::TwoChannel);
    m_CJC.SetRegister(kCJC);
    m_MV.SetRegister(kMV);
}

MonitDorsaloValueDlg::~MonitDorsaloValueDlg() = default;

bool MonitDorsaloValueDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();
    m_Values.m_Items.clear();

    const QString celsius = QString::fromUtf8("℃");
    PageLayout layout(this);
    AddTitle(layout, 3601);
    const auto value = [&](CConfigObjProcess& item, const char* key, int boxText, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(key, boxText, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.ShowItemControls(true);
    };
    value(m_Diagnosis, "GetValueDiagnosis", 3632, QString());
    value(m_OutCH1, "GetValueOut", 4240, QStringLiteral("mA"));
    value(m_OutCH2, "GetValueOut", 4241, QStringLiteral("mA"));
    value(m_PV, "GetValuePV", 4089, celsius);
    value(m_Alarm, "GetValueAlarm", 3618, QString());
    value(m_RTD, "GetValueRtd", 4087, QString::fromUtf8("Ω"));
    // On an RTD input these two items are not laid out, although the constructor has already given
    // them registers.
    if (InputType() != QLatin1String("RTD")) {
        value(m_CJC, "GetValueCJC", 3638, celsius);
        value(m_MV, "GetValueMV", 3163, QStringLiteral("mV"));
    }
    // Values start unselected and disabled, while the set points below start selected and enabled.
    SelectValues(&m_Values, false);
    EnableValues(&m_Values, false);

    AddTitle(layout, 3605);
    layout.AddSetPoint(this, m_CaliTemUpper, SetPointDecl("CaliTemUpper", 3614, kFilterSignedDecimal, celsius, 3303));
    layout.AddSetPoint(this, m_CaliTemLower, SetPointDecl("CaliTemLower", 3613, kFilterSignedDecimal, celsius, 3304));
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        point->ShowItemControls(true);
    SelectSetPoints(&m_SetPoints, true);
    EnableSetPoints(&m_SetPoints, true);
    FinishLayout(layout, true, 3608);
    return true;
}

void MonitDorsaloValueDlg::ReadUnits()
{
    // The process value and the range limits are in the device's PV unit; the cold junction
    // stays in ℃, as the device holds it.
    ReadPvUnitLabels(m_pComm, dorsalo::kPvUnit, {&m_PV}, {&m_CaliTemUpper, &m_CaliTemLower});
}

// The helper answers true when it refuses, so its result is inverted here.
bool MonitDorsaloValueDlg::MaySave()
{
    return !RefuseWithoutSensor(Sensor().strDisplay);
}

bool MonitDorsaloValueDlg::VerifyChecked()
{
    // Chosen at each check, so the message follows the current language.
    const QString order = LanguageIsEnglish()
                              ? QStringLiteral("Input upper limit of range shall not be less than input lower limit of range!")
                              : QString::fromUtf8("输入量程上限不得低于输入量程下限！");
    // The unit reading and the base page's own check are passed as callbacks, because the helper
    // decides when each one runs.
    return VerifyRangeByUnitSensor(this, m_pComm, m_CaliTemUpper, m_CaliTemLower, [this] { ReadUnits(); },
                                   [this] { return CMonitorPage::VerifyChecked(); }, order);
}

// Reads register 264 for an RTD and 272 for a thermocouple. With another type it puts a fixed text
// in the value and still returns true, so the missing resistance does not count as a failed read.
bool MonitDorsaloValueDlg::CObjGetValueRTD::ReadFromDevice(CDeviceComm* comm)
{
    if (InputType() == QLatin1String("RTD"))
        return ReadFloatWithAlarm(comm, kRtdOfRtd, -1, &m_Value);
    if (InputType() == QLatin1String("TC"))
        return ReadFloatWithAlarm(comm, kRtdOfTc, -1, &m_Value);
    // No resistance on this input.
    m_Value = LoadLangString(3830);
    return true;
}
