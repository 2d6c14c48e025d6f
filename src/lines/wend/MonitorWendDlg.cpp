/*
 * Shows live values of one or two channels and lets the user edit each channel's range limits.
 * OnInitDialog picks rows, captions and first units from the configured sensor type, and every
 * item then fetches its own value through ReadFromDevice, using the registers of the Channel
 * record it was built with. Because the type and unit bytes are read from the device again with
 * each value, a label can change after the page is built. ReadUnits refreshes the unit labels as a
 * group, and ColdJunctionUnit keeps a non-temperature unit off the cold-junction row.
 */
#include "lines/wend/MonitorWendDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/UnitTables.h"
#include "lines/common/CodeTables.h"
#include "lines/wend/ConfigWendInputInfoDlg.h"
#include "lines/wend/WendRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QLabel>

// Static, so the state of the select-all choice is shared by every instance and outlives a closed
// page.
bool MonitWendValueDlg::s_SelectAll = false;

// Channel 2 has no cold-junction conversion: its float is in ℃.
const MonitWendValueDlg::Channel MonitWendValueDlg::kCH1{
    wend::kLive1.pv, wend::kLive1.alarm, wend::kInput1.sensorLow, wend::kInput1.pvUnit, wend::kInput1.sensorHigh,
    wend::kLive1.rtd0, wend::kLive1.rtd1, wend::kLive1.mv, wend::kLive1.cjc, wend::kLive1.out,
    wend::kInput1.temUpper, wend::kInput1.temLower, 4242};
const MonitWendValueDlg::Channel MonitWendValueDlg::kCH2{
    wend::kLive2.pv, wend::kLive2.alarm, wend::kInput2.sensorLow, wend::kInput2.pvUnit, wend::kInput2.sensorHigh,
    wend::kLive2.rtd0, wend::kLive2.rtd1, wend::kLive2.mv, wend::kLive2.cjc, wend::kLive2.out,
    wend::kInput2.temUpper, wend::kInput2.temLower, 4243};

namespace {

// MaySave's sensor check and the range limit points both use this slot, so they refer to the same
// selected sensor.
constexpr int kSensorSlot = 4;
// Compared with the type byte read from the device, not with the configured sensortype, so the
// values follow what the input is set to at the moment of reading.
constexpr int kMillivoltInput = 8;

const QString& SensorType() { return g_Selection.version.SWend.sensortype; }
bool TwoInputs() { return g_Selection.version.SWend.inputcount == 2; }
bool Is(const char* type) { return SensorType() == QLatin1String(type); }
bool Temperature() { return Is("RTD") || Is("TC") || Is("RTDTC"); }
bool Thermocouple() { return Is("TC") || Is("RTDTC"); }
const GraduationEntry& Sensor() { return g_Selection.version.selectedSensor[kSensorSlot]; }

QString Pick(const char* english, const char* chinese)
{
    return LanguageIsEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

// *value is written only on success, and a null comm counts as a failed read.
bool ReadByte(CDeviceComm* comm, int address, int* value)
{
    std::uint8_t byte = 0;
    if (!comm || !comm->ReadU8(address, 12, &byte))
        return false;
    *value = byte;
    return true;
}

bool ReadFloat(CDeviceComm* comm, int address, float* value)
{
    return comm && comm->ReadFloat(address, 32, value);
}

// Does nothing when the widget is null or is not a QLabel, so callers may pass the unit widget of
// a row that was never laid out, provided its pointer is null.
void SetLabel(QWidget* label, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(label))
        l->setText(text);
}

// The range limits' unit before any unit code is read.
QString InitialUnit()
{
    // These units hold until ReadUnits or a limit's own ReadFromDevice replaces them with the unit
    // the device reports.
    if (Temperature())
        return QString::fromUtf8("℃");
    if (Is("mA"))
        return QStringLiteral("mA");
    if (Is("V"))
        return QStringLiteral("V");
    if (Is("R"))
        return QString::fromUtf8("Ω");
    if (Is("mV"))
        return QStringLiteral("mV");
    return QString::fromUtf8("℃");
}

}  // namespace

QString MonitWendValueDlg::UnitText(int code)
{
    return UnitCodeText(ConverterUnitCodes(), code);
}

MonitWendValueDlg::MonitWendValueDlg(QWidget* parent) : CMonitorPage(205, parent) {}

MonitWendValueDlg::~MonitWendValueDlg() = default;

bool MonitWendValueDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_SetPoints.m_Name = QString::fromUtf8("监控上传");
    m_SetPoints.m_Items.clear();
    // Both lists are emptied before the layout calls below, so a repeated initialisation does not
    // start from old entries.
    m_Values.m_Items.clear();

    PageLayout layout(this);
    AddTitle(layout, 3601);
    const QString celsius = QString::fromUtf8("℃");
    // The box text can be set only after AddValue, which comes first here because m_pSelectBox is
    // used without a null check.
    const auto value = [&](CObjValue& item, const char* key, int caption, const QString& boxText, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(key, caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.m_pSelectBox->setText(boxText);
        item.ShowItemControls(true);
    };
    // The first value's label and unit by the sensor type.
    QString pvText = LoadLangString(3602);
    // Temperature types keep this caption and unit; the branches below replace both for the
    // electrical inputs.
    QString pvUnit = celsius;
    if (Is("mA")) {
        pvText = Pick("CH1 Current", "测量电流CH1");
        pvUnit = QStringLiteral("mA");
    } else if (Is("V")) {
        pvText = Pick("CH1 V", "测量电压CH1");
        pvUnit = QStringLiteral("V");
    } else if (Is("R")) {
        pvText = Pick("CH1 R", "测量电位器CH1");
        pvUnit = QString::fromUtf8("Ω");
    } else if (Is("mV")) {
        pvText = LoadLangString(4242);
        pvUnit = QStringLiteral("mV");
    }
    value(m_PVCH1, "GetValuePVCH1", 0, pvText, pvUnit);
    value(m_OutCH1, "GetValueOutCH1", 4213, LoadLangString(4232), QStringLiteral("mA"));
    if (Temperature())
        value(m_RTDCH1, "GetValueRTDCH1", 4219, LoadLangString(4244), QString::fromUtf8("Ω"));
    if (Thermocouple()) {
        value(m_MVCH1, "GetValueMVCH1", 4221, LoadLangString(4221), QStringLiteral("mV"));
        value(m_CJCCH1, "GetValueCJCCH1", 4223, LoadLangString(4246), celsius);
    }
    // Channel 2's process value, output and resistance rows depend on the input count alone; only
    // its mV and cold-junction rows also need a thermocouple type.
    if (TwoInputs()) {
        value(m_PVCH2, "GetValuePVCH2", 4218, LoadLangString(4218), celsius);
        value(m_OutCH2, "GetValueOutCH2", 4214, LoadLangString(4233), QStringLiteral("mA"));
        value(m_RTDCH2, "GetValueRTDCH2", 4220, LoadLangString(4245), QString::fromUtf8("Ω"));
        if (Thermocouple()) {
            value(m_MVCH2, "GetValueMVCH2", 4222, LoadLangString(4222), QStringLiteral("mV"));
            value(m_CJCCH2, "GetValueCJCCH2", 4224, LoadLangString(4247), celsius);
        }
    }

    AddTitle(layout, 3631);
    // Channel 1's limits start in the unit of the sensor type, channel 2's in ℃.
    const QString unit = InitialUnit();
    layout.AddSetPoint(this, m_UpperCH1, SetPointDecl("CaliTemUpperCH1", 3220, kFilterSignedDecimal, unit, 3609));
    layout.AddSetPoint(this, m_LowerCH1, SetPointDecl("CaliTemLowerCH1", 3615, kFilterSignedDecimal, unit, 3611));
    if (TwoInputs()) {
        layout.AddSetPoint(this, m_UpperCH2, SetPointDecl("CaliTemUpperCH2", 3616, kFilterSignedDecimal, celsius, 3609));
        layout.AddSetPoint(this, m_LowerCH2, SetPointDecl("CaliTemLower", 3221, kFilterSignedDecimal, celsius, 3611));
    }
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        point->ShowItemControls(true);
    SelectSetPoints(&m_SetPoints, true);
    EnableSetPoints(&m_SetPoints, true);
    FinishLayout(layout, true, 4080);
    return true;
}

QString MonitWendValueDlg::ColdJunctionUnit(int code)
{
    // A channel measuring in mV, for example, has a unit code that makes no sense for a cold
    // junction, so any unit that is not a temperature falls back to ℃.
    const QString unit = UnitText(code);
    return QuantityOfUnit(unit) == UnitQuantity::Temperature ? unit : QString::fromUtf8("℃");
}

void MonitWendValueDlg::AfterSelectAll()
{
    RefreshUnits();
}

void MonitWendValueDlg::ReadUnits()
{
    // Each channel's process value and range limits in its own unit byte; channel 1's cold
    // junction in the unit the page converts it to, channel 2's in ℃ as the device holds it.
    int code = 0;
    // The page may be gone by the time a read returns, so the guard is asked after each read and
    // before any member is touched.
    const PageGuard guard(this);
    // A failure here ends the whole refresh, so channel 2's labels also keep their old text.
    if (!ReadByte(m_pComm, kCH1.unitCode, &code) || !guard.Alive())
        return;
    const QString text = UnitText(code);
    SetLabel(m_UpperCH1.m_pUnit, text);
    SetLabel(m_LowerCH1.m_pUnit, text);
    SetLabel(m_PVCH1.m_pUnit, text);
    SetLabel(m_CJCCH1.m_pUnit, ColdJunctionUnit(code));
    // The input count is tested first, so a device with one input is never asked for the second
    // unit byte.
    if (!TwoInputs() || !ReadByte(m_pComm, kCH2.unitCode, &code) || !guard.Alive())
        return;
    const QString second = UnitText(code);
    SetLabel(m_UpperCH2.m_pUnit, second);
    SetLabel(m_LowerCH2.m_pUnit, second);
    SetLabel(m_PVCH2.m_pUnit, second);
}

bool MonitWendValueDlg::MaySave()
{
    return !RefuseWithoutSensor(Sensor().strDisplay, 3414);
}

bool MonitWendValueDlg::VerifyChecked()
{
    // Each channel's pair by the input page's rule, against the sensor its input holds; a
    // channel with neither point ticked is not saved, so nothing of it is checked or read.
    return VerifyRangesByUnitSensor(
        this, m_pComm,
        {{m_UpperCH1, m_LowerCH1, [](CDeviceComm* comm) { return CWendInputPage::UnitSensor(comm, false); }},
         {m_UpperCH2, m_LowerCH2, [](CDeviceComm* comm) { return CWendInputPage::UnitSensor(comm, true); }}},
        {}, [this] { return CMonitorPage::VerifyChecked(); }, LoadLangString(3553));
}

MonitWendValueDlg::CObjCaliTem::CObjCaliTem(const Channel& channel, bool upper) : m_Channel(channel)
{
    // The point is tied to its channel's process value register as well as to the limit register
    // it edits.
    SetRegisters(channel.pv, upper ? channel.upper : channel.lower, kSensorSlot);
}

bool MonitWendValueDlg::CObjCaliTem::ReadFromDevice(CDeviceComm* comm)
{
    int code = 0;
    // The unit label is brought up to date before the limit itself is read, so the number does not
    // appear beside a unit from an earlier setting. If the unit byte cannot be read, the limit is
    // not read either.
    if (!ReadByte(comm, m_Channel.unitCode, &code))
        return false;
    SetLabel(m_pUnit, UnitText(code));
    return CRangeLimitPoint::ReadFromDevice(comm);
}

bool MonitWendValueDlg::CObjValue::ReadFromDevice(CDeviceComm* comm)
{
    switch (m_Quantity) {
    case Quantity::PV:
        return ReadPV(comm);
    case Quantity::RTD:
        return ReadRTD(comm);
    case Quantity::CJC:
        return ReadCJC(comm);
    case Quantity::MV:
        // Channels are told apart by address, which works because m_Channel is a reference to kCH1
        // or kCH2 themselves; a copied Channel would match neither. On a millivolt input channel 1
        // shows a fixed text here instead of a number.
        if (&m_Channel == &kCH1) {
            int type = 0;
            if (!ReadByte(comm, m_Channel.typeCode, &type))
                return false;
            if (type == kMillivoltInput) {
                m_Value = LoadLangString(4225);
                return true;
            }
        }
        break;
    case Quantity::Out:
        break;
    }
    // Only Out and MV arrive here, since the other quantities have returned, so one test is enough
    // to choose the register.
    float value = 0;
    if (!ReadFloat(comm, m_Quantity == Quantity::Out ? m_Channel.out : m_Channel.mv, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    return true;
}

bool MonitWendValueDlg::CObjValue::ReadPV(CDeviceComm* comm)
{
    float pv = 0;
    int alarm = 0, type = 0;
    // All three reads must succeed before anything is shown, so a value never appears without its
    // alarm state having been checked.
    if (!ReadFloat(comm, m_Channel.pv, &pv) || !ReadByte(comm, m_Channel.alarm, &alarm)
        || !ReadByte(comm, m_Channel.typeCode, &type))
        return false;
    // The device's type byte overrides the caption and unit chosen in OnInitDialog, and the
    // caption differs by channel through pvMillivoltText.
    if (type == kMillivoltInput) {
        if (m_pSelectBox)
            m_pSelectBox->setText(LoadLangString(m_Channel.pvMillivoltText));
        SetLabel(m_pUnit, QStringLiteral("mV"));
    }
    // A null text means the alarm code has no entry and the number is shown. The test is isNull
    // rather than isEmpty, because in Qt an empty string need not be null.
    const QString text = AlarmCodeText(AlarmTable::Wend, unsigned(alarm));
    m_Value = text.isNull() ? CFormat("%.3f", double(pv)) : text;
    return true;
}

bool MonitWendValueDlg::CObjValue::ReadRTD(CDeviceComm* comm)
{
    if (&m_Channel == &kCH1) {
        int type = 0;
        if (!ReadByte(comm, m_Channel.typeCode, &type))
            return false;
        if (type == kMillivoltInput) {
            m_Value = LoadLangString(4225);
            return true;
        }
    }
    // The mode byte says which of two registers holds the resistance: mode 0 reads rtd0 and mode 1
    // reads rtd1. In any other mode no float is read and the value stays 0.
    int mode = 0;
    if (!ReadByte(comm, m_Channel.rtdMode, &mode))
        return false;
    float value = 0;
    if ((mode == 0 || mode == 1) && !ReadFloat(comm, mode == 0 ? m_Channel.rtd0 : m_Channel.rtd1, &value))
        return false;
    // Channel 1 shows three decimals and channel 2 two, so 100.125 on channel 1 reads "100.125".
    m_Value = CFormat(&m_Channel == &kCH1 ? "%.3f" : "%.2f", double(value));
    return true;
}

bool MonitWendValueDlg::CObjValue::ReadCJC(CDeviceComm* comm)
{
    float celsius = 0;
    // This branch needs neither the type nor the unit byte, so it returns after a single read.
    if (&m_Channel == &kCH2) {
        if (!ReadFloat(comm, m_Channel.cjc, &celsius))
            return false;
        m_Value = CFormat("%.3f", double(celsius));
        return true;
    }
    int type = 0;
    if (!ReadByte(comm, m_Channel.typeCode, &type))
        return false;
    if (type == kMillivoltInput) {
        m_Value = LoadLangString(3830);
        return true;
    }
    int unit = 0;
    if (!ReadFloat(comm, m_Channel.cjc, &celsius) || !ReadByte(comm, m_Channel.unitCode, &unit))
        return false;
    // The conversion runs in double and starts from ℃. For 25 ℃, code 33 gives 25 * 1.8 + 32 = 77,
    // code 34 gives 298.15 * 1.8 = 536.67 and code 35 gives 298.15; every other code leaves 25. A
    // new temperature code needs a case here, or the label would name a unit the number is not in.
    double c = celsius;
    switch (unit) {
    case 33: c = c * 1.8 + 32; break;
    case 34: c = (c + 273.15) * 1.8; break;
    case 35: c = c + 273.15; break;
    default: break;
    }
    m_Value = CFormat("%.3f", c);
    // The label says the unit the value was converted to, whatever the sensor type.
    SetLabel(m_pUnit, ColdJunctionUnit(unit));
    return true;
}
