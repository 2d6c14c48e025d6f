/*
 * Shows live device values and lets the range limits be taken from the process value. The
 * constructor binds the items with fixed registers, and OnInitDialog lays out the rows the
 * selected input type needs. The PV, RTD, mV and CJC items instead pick their source at each read:
 * they fetch the sensor class byte first, then read the register for that class or show a text.
 * Unit labels come from the device's unit code, so they can change with a read.
 */
#include "lines/nimbo/MonitorNimboDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/UnitTables.h"

#include <QLabel>

bool MonitNimboValueDlg::s_SelectAll = false;

namespace {

// The addresses repeat those in NimboRegisters.h under other names (kClass is kSensorCodeHigh
// there), so a change to the map must be made in both places.
constexpr int kClass = 2;      // byte: sensor class 0 to 3
constexpr int kUnitCode = 125; // byte
constexpr int kPV = 212;
constexpr int kAlarm = 202;
constexpr int kRtdClass0 = 164;
constexpr int kRtdClass1 = 168;
constexpr int kRtdClass3 = 176;
constexpr int kMvClass1 = 188;
constexpr int kMvClass2 = 180;
constexpr int kCjcClass1 = 184;
constexpr int kOut = 192;
constexpr int kRangeUpper = 76;
constexpr int kRangeLower = 80;
// An index into selectedSensor, not a register, although it has the same number as kClass.
constexpr int kSensorSlot = 2;
constexpr int kNotMeasured = 3830;

const QString& InputType() { return g_Selection.version.SBrennik.inputType; }
const GraduationEntry& Sensor() { return g_Selection.version.selectedSensor[kSensorSlot]; }

bool ReadByte(CDeviceComm* comm, int address, int* value)
{
    // With no channel or a failed read, *value keeps what the caller put there, so callers must
    // test the result before they use it.
    std::uint8_t byte = 0;
    if (!comm || !comm->ReadU8(address, 12, &byte))
        return false;
    *value = byte;
    return true;
}

void SetUnit(QWidget* label, const QString& text)
{
    // qobject_cast gives null for a null widget or one that is not a label, and the call then does
    // nothing.
    if (auto* l = qobject_cast<QLabel*>(label))
        l->setText(text);
}

}  // namespace

QString MonitNimboValueDlg::SetPointUnit(int code)
{
    // Range limits use the table without current units, while ValueUnit looks the same code up in
    // the full table.
    return UnitCodeText(ConverterUnitCodesWithoutCurrent(), code);
}

QString MonitNimboValueDlg::ValueUnit(int code)
{
    return UnitCodeText(ConverterUnitCodes(), code);
}

MonitNimboValueDlg::MonitNimboValueDlg(QWidget* parent) : CMonitorPage(168, parent)
{
    // Both limits are taken from the same live register, kPV; they differ in the register they
    // belong to, 76 or 80.
    m_CaliTemUpper.SetRegisters(kPV, kRangeUpper, kSensorSlot);
    m_CaliTemLower.SetRegisters(kPV, kRangeLower, kSensorSlot);
    m_Alarm.SetRegister(kAlarm, AlarmTable::Main);
    m_Out.SetRegister(kOut);
}

MonitNimboValueDlg::~MonitNimboValueDlg() = default;

bool MonitNimboValueDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_SetPoints.m_Name = QString::fromUtf8("参数标定");
    m_SetPoints.m_Items.clear();
    m_Values.m_Items.clear();
    m_Values.m_NameCn = QString::fromUtf8("变量上传");

    const QString celsius = QString::fromUtf8("℃");
    PageLayout layout(this);
    AddTitle(layout, 3601);
    const auto value = [&](CConfigObjProcess& item, const char* key, int caption, int boxText, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(QString::fromUtf8(key), caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.m_pSelectBox->setText(LoadLangString(boxText));
        item.ShowItemControls(true);
    };
    value(m_Alarm, "GetValueAlarm", 3618, 4086, QString());
    value(m_PV, "GetValuePV", 3619, 3619, celsius);
    value(m_RTD, "RTD上传", 3620, 4087, QString::fromUtf8("Ω"));
    // An RTD-only input type gets no mV and CJC rows, so these two items stay without controls
    // there.
    if (InputType() != QLatin1String("RTD")) {
        value(m_MV, "GetValueMV", 3623, 3623, QStringLiteral("mV"));
        value(m_CJC, "GetValueCJC", 3624, 3624, celsius);
    }
    value(m_Out, "GetValueOut", 4234, 3314, QStringLiteral("mA"));
    SelectValues(&m_Values, false);
    EnableValues(&m_Values, false);

    AddTitle(layout, 3631);
    layout.AddSetPoint(this, m_CaliTemUpper, SetPointDecl("CaliTemUpper", 3614, kFilterSignedDecimal, celsius, 3303));
    layout.AddSetPoint(this, m_CaliTemLower, SetPointDecl("CaliTemLower", 3613, kFilterSignedDecimal, celsius, 3304));
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        point->ShowItemControls(true);
    SelectSetPoints(&m_SetPoints, true);
    EnableSetPoints(&m_SetPoints, true);
    FinishLayout(layout, true, 4080);
    return true;
}

bool MonitNimboValueDlg::MaySave()
{
    // Saving is refused while the selected sensor of this slot fails the RefuseWithoutSensor
    // check.
    return !RefuseWithoutSensor(Sensor().strDisplay);
}

bool MonitNimboValueDlg::VerifyChecked()
{
    // A lower limit above the upper one gets the same message as on the Brennik page.
    const auto readUnits = [this] {
        int unit = 0;
        // A failed unit read leaves both labels as they were; the lambda has no result with which
        // to report it.
        if (!ReadByte(m_pComm, kUnitCode, &unit))
            return;
        for (CObjCaliTem* point : {&m_CaliTemUpper, &m_CaliTemLower})
            SetUnit(point->m_pUnit, SetPointUnit(unit));
    };
    // The base check is passed in as a qualified call, because a plain VerifyChecked() would
    // dispatch back to this override and recurse.
    return VerifyRangeByUnitSensor(this, m_pComm, m_CaliTemUpper, m_CaliTemLower, readUnits,
                                   [this] { return CMonitorPage::VerifyChecked(); }, LoadLangString(3553));
}

bool MonitNimboValueDlg::CObjCaliTem::ReadFromDevice(CDeviceComm* comm)
{
    int unit = 0;
    // The unit comes first: if its byte can't be read, the limit is not read either, so no new
    // value appears beside a label of unknown age.
    if (!ReadByte(comm, kUnitCode, &unit))
        return false;
    SetUnit(m_pUnit, SetPointUnit(unit));
    return CRangeLimitPoint::ReadFromDevice(comm);
}

bool MonitNimboValueDlg::CObjClassValue::ReadFromDevice(CDeviceComm* comm)
{
    int sensorClass = 0;
    // Each item reads the class for itself at every read, so the page follows a class changed on
    // the device without being laid out again.
    if (!ReadByte(comm, kClass, &sensorClass))
        return false;
    const auto notMeasured = [this] {
        // Returning true makes this a successful read whose value is a text, unlike a
        // communication failure, which returns false.
        m_Value = LoadLangString(kNotMeasured);
        return true;
    };
    // A class the page does not know: the device's answer is not a state of ours.
    const auto unknownClass = [this] {
        m_Value = UnknownCodeText();
        return true;
    };
    switch (m_Row) {
    case Row::PV: {
        if (sensorClass == 2 || sensorClass == 3)
            return notMeasured();
        int unit = 0;
        if (!ReadByte(comm, kUnitCode, &unit))
            return false;
        SetUnit(m_pUnit, ValueUnit(unit));
        return ReadFloatWithAlarm(comm, kPV, kAlarm, &m_Value);
    }
    case Row::RTD:
        switch (sensorClass) {
        case 0: return ReadFloatWithAlarm(comm, kRtdClass0, kAlarm, &m_Value);
        case 1: return ReadFloatWithAlarm(comm, kRtdClass1, kAlarm, &m_Value);
        case 2: return notMeasured();
        case 3: {
            int unit = 0;
            if (!ReadByte(comm, kUnitCode, &unit))
                return false;
            // Only class 3 takes its unit from the device. For example, class 3 reads the unit
            // byte at 125, sets the label, then reads the float at 176; class 0 goes straight to
            // 164.
            SetUnit(m_pUnit, ResistanceReadingUnit(ConverterUnitCodes(), unit));
            return ReadFloatWithAlarm(comm, kRtdClass3, kAlarm, &m_Value);
        }
        default: return unknownClass();
        }
    case Row::MV:
        switch (sensorClass) {
        case 1: return ReadFloatWithAlarm(comm, kMvClass1, kAlarm, &m_Value);
        case 2: return ReadFloatWithAlarm(comm, kMvClass2, kAlarm, &m_Value);
        // Class 1 is the one class here with values in all four rows: PV, resistance at 168, mV at
        // 188 and CJC at 184.
        case 0:
        case 3: return notMeasured();
        default: return unknownClass();
        }
    case Row::CJC:
        switch (sensorClass) {
        case 1: return ReadFloatWithAlarm(comm, kCjcClass1, kAlarm, &m_Value);
        case 0:
        case 2:
        case 3: return notMeasured();
        default: return unknownClass();
        }
    }
    // Reached only if m_Row holds none of the four enumerators, since every case above returns.
    return false;
}
