/*
 * Shows the live Brennik readings and lets the two range limits be set and saved. The constructor
 * ties most items to their registers, while the resistance item chooses its own at each read.
 * OnInitDialog then lays the items out by input type, and ReadUnits replaces the starting ℃ labels
 * of the process value and the limits with the device's unit. Saving is guarded by MaySave and
 * VerifyChecked.
 */
#include "lines/brennik/MonitorBrennikDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "lines/brennik/BrennikRegisters.h"

bool MonitBrennikValueDlg::s_SelectAll = false;

namespace {

// Registers (float 32, 16-bit 22; range limits written with 31, then the store).
constexpr int kAlarm = 178;
constexpr int kDiagnosis = 180;
constexpr int kPV = 148;
constexpr int kRtdOfRtd = 140;
constexpr int kRtdOfTc = 144;
constexpr int kMV = 164;
constexpr int kCJC = 160;
constexpr int kOut = 168;
// The same addresses as kTemUpper and kTemLower in BrennikRegisters.h, which the input page uses;
// the two pairs must stay equal.
constexpr int kRangeUpper = 58;
constexpr int kRangeLower = 62;
constexpr int kSensorSlot = 2;

const QString& InputType() { return g_Selection.version.SBrennik.inputType; }
const GraduationEntry& Sensor() { return g_Selection.version.selectedSensor[kSensorSlot]; }

}  // namespace

MonitBrennikValueDlg::MonitBrennikValueDlg(QWidget* parent) : CMonitorPage(168, parent)
{
    m_CaliTemUpper.SetRegisters(kPV, kRangeUpper, kSensorSlot);
    m_CaliTemLower.SetRegisters(kPV, kRangeLower, kSensorSlot);
    m_Diagnosis.SetRegister(kDiagnosis, DiagnosisTable::Brennik);
    m_Alarm.SetRegister(kAlarm, AlarmTable::Main);
    m_PV.SetRegister(kPV, kAlarm);
    m_MV.SetRegister(kMV, kAlarm);
    m_CJC.SetRegister(kCJC, kAlarm);
    // The output current is given no alarm register here, unlike the process value, millivolts and
    // cold junction above.
    m_Out.SetRegister(kOut);
}

MonitBrennikValueDlg::~MonitBrennikValueDlg() = default;

bool MonitBrennikValueDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_SetPoints.m_Name = LoadLangString(3800);
    m_SetPoints.m_Items.clear();
    m_Values.m_Items.clear();
    m_Values.m_NameCn = QString::fromUtf8("变量上传");

    const QString celsius = QString::fromUtf8("℃");
    PageLayout layout(this);
    AddTitle(layout, 3601);
    const auto value = [&](CConfigObjProcess& item, const char* key, int boxText, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(key, boxText, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.ShowItemControls(true);
    };
    value(m_Diagnosis, "GetValueDiagnosis", 3632, QString());
    value(m_Alarm, "GetValueAlarm", 4086, QString());
    value(m_PV, "GetValuePV", 4089, celsius);
    value(m_RTD, "GetValueRtd", 3634, QString::fromUtf8("Ω"));
    // RTD inputs get no millivolt or cold-junction field; any other type, not just TC, gets both.
    if (InputType() != QLatin1String("RTD")) {
        value(m_MV, "GetValueMV", 3635, QStringLiteral("mV"));
        value(m_CJC, "GetValueCJC", 3638, celsius);
    }
    value(m_Out, "GetValueOut", 3314, QStringLiteral("mA"));
    SelectValues(&m_Values, false);
    EnableValues(&m_Values, false);

    AddTitle(layout, 3631);
    layout.AddSetPoint(this, m_CaliTemUpper, SetPointDecl("CaliTemUpper", 0, kFilterSignedDecimal, celsius, 3303));
    layout.AddSetPoint(this, m_CaliTemLower, SetPointDecl("CaliTemLower", 0, kFilterSignedDecimal, celsius, 3304));
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        point->ShowItemControls(true);
    SelectSetPoints(&m_SetPoints, true);
    EnableSetPoints(&m_SetPoints, true);
    FinishLayout(layout, true, 4080);
    return true;
}

void MonitBrennikValueDlg::ReadUnits()
{
    // The process value and the range limits are in the device's PV unit; the cold junction
    // stays in ℃, as the device holds it.
    ReadPvUnitLabels(m_pComm, brennik::kPvUnit, {&m_PV}, {&m_CaliTemUpper, &m_CaliTemLower});
}

bool MonitBrennikValueDlg::MaySave()
{
    return !RefuseWithoutSensor(Sensor().strDisplay);
}

bool MonitBrennikValueDlg::VerifyChecked()
{
    // The base class's check is handed over as a callback, together with a way to read the units
    // again, because the typed limits are numbers in the device's PV unit and mean nothing without
    // it.
    return VerifyRangeByUnitSensor(this, m_pComm, m_CaliTemUpper, m_CaliTemLower, [this] { ReadUnits(); },
                                   [this] { return CMonitorPage::VerifyChecked(); }, LoadLangString(3553));
}

bool MonitBrennikValueDlg::CObjGetValueRTD::ReadFromDevice(CDeviceComm* comm)
{
    // The two input types keep their resistance in different registers, 140 and 144. The type is
    // looked up at each read, so a changed selection takes effect without rebuilding the page.
    if (InputType() == QLatin1String("RTD"))
        return ReadFloatWithAlarm(comm, kRtdOfRtd, kAlarm, &m_Value);
    if (InputType() == QLatin1String("TC"))
        return ReadFloatWithAlarm(comm, kRtdOfTc, kAlarm, &m_Value);
    // No resistance on this input: only the alarm state.
    std::uint16_t alarm = 0;
    // A missing channel counts as a failed read here; there is no fallback to the global channel
    // as in the calibration page's items. On failure m_Value keeps its previous text.
    if (!comm || !comm->ReadU16(kAlarm, 22, &alarm))
        return false;
    m_Value = alarm != 0 ? kAlarmDashes : LoadLangString(3830);
    return true;
}
