/*
 * Shows live measurements of a device with one or two channels and writes range limits back to it.
 * The hidden state item compares the outputs with the special levels and gives each channel a
 * state; the process, resistance, millivolt and cold-junction items use it to choose between a
 * state text and a measurement, so it has to be read before them. Range points are converted with
 * the scale of the sensor that OstraSensorLookup last put in shared storage, so saving depends on
 * an identified sensor. VerifyChecked screens the ticked points first.
 */
#include "lines/ostra/MonitorOstraDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RangeRules.h"
#include "lines/common/RegisterMonitorItems.h"
#include "lines/common/RegularItems.h"
#include "lines/ostra/OstraRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"
#include "comm/HeldValues.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <cstdint>

using namespace OstraReg;

bool MonitOstraValueDlg::s_SelectAll = false;

namespace {

// Also the base that StateText counts from: states 1 to 4 are the strings 4226 to 4229.
constexpr int kNotApplicable = 4225;

const QString& InputType() { return OstraFeature().inputType; }
const QString& Layout() { return OstraFeature().numOfCH; }
bool Is(const QString& text, const char* value) { return text == QLatin1String(value); }
bool OneInput() { return Is(Layout(), "1In1Out") || Is(Layout(), "1In2Out"); }
bool TwoInTwoOut() { return Is(Layout(), "2In2Out"); }
bool Aducm361() { return Is(OstraFeature().solutionMCU, "Aducm361"); }

bool ReadU16(CDeviceComm* comm, int address, int* value)
{
    return RegularChannel(comm)->RegularReadU16(address, 2, value);
}

// The text of a special output state (1 break, 2 short, 3 maximum, 4 minimum).
QString StateText(int state)
{
    // State 0 would yield the not-applicable text, so callers test for 1 to 4 first.
    return LoadLangString(4225 + state);
}

// Two words holding (value + 300) × 256; the process value keeps only the low byte of its high
// word, the cold junction the whole word.
double TwoWordValue(long long high, long long low)
{
    // For 25 the device holds 325 × 256 = 83200, that is high word 1 and low word 17664. The long
    // long parameters matter: a high word of 32768 or more times 65536 would overflow a 32-bit
    // int.
    return double(high * 65536 + low) / 256.0 - 300.0;
}

// On the Aducm361 the two registers swap roles, so the second one read supplies the high word. The
// remainder by 256 drops that word's upper byte, which would otherwise add a multiple of 65536 to
// the result.
bool DevicePV(CDeviceComm* comm, double* pv)
{
    int a = 0, b = 0;
    if (!ReadU16(comm, kPvHigh, &a) || !ReadU16(comm, kPvLow, &b))
        return false;
    *pv = Aducm361() ? TwoWordValue(b % 256, a) : TwoWordValue(a % 256, b);
    return true;
}

// Swaps the words by chip as DevicePV does, but without the remainder, since here the upper byte
// belongs to the value.
bool DeviceCJC(CDeviceComm* comm, double* cjc)
{
    int a = 0, b = 0;
    if (!ReadU16(comm, kCjcHigh, &a) || !ReadU16(comm, kCjcLow, &b))
        return false;
    *cjc = Aducm361() ? TwoWordValue(b, a) : TwoWordValue(a, b);
    return true;
}

// Channel 2 of a two-input device: its range scaled by its output current.
bool CurrentDerivedPV(CDeviceComm* comm, double* pv)
{
    int current = 0, upperRaw = 0, lowerRaw = 0;
    std::uint8_t high = 0, code = 0;
    if (!ReadU16(comm, kOutputCH2, &current)
        || !RegularChannel(comm)->RegularReadPair(kRangeCode, 2, &high, &code)
        || !ReadU16(comm, kRangeUpperCH2, &upperRaw) || !ReadU16(comm, kRangeLowerCH2, &lowerRaw))
        return false;
    // Turns a limit register into the sensor's unit by the low byte of the range code. A raw 20000
    // means 50 under 0x88 and 20 under 0x43; under other codes a raw 400 means 100. It has to
    // agree with CObjRange::Scale(), which describes the same registers for writing.
    const auto conv = [code](int v) -> float {
        if (code == 0x88)
            return float(v) / 100.0f - 150.0f;
        if (code == 0x43)
            return float(v) / 1000.0f;
        return float(v) - 300.0f;
    };
    // Maps 4 to 20 mA linearly onto the range: with limits 0 and 100, a raw 12000 is 12 mA and
    // gives 100 × 8 / 16 + 0 = 50. Nothing is clamped, so 3.8 mA gives -1.25.
    const double i2 = current / 1000.0;
    const float upper = conv(upperRaw);
    const float lower = conv(lowerRaw);
    *pv = double(upper - lower) * (i2 - 4.0) / 16.0 + double(lower);
    return true;
}

// The range set points' unit before a sensor is identified.
QString InitialRangeUnit()
{
    // These units stand until AfterSelectAll has looked up the sensor and relabels the rows with
    // its own unit.
    if (Is(InputType(), "R"))
        return QString::fromUtf8("kΩ");
    if (Is(InputType(), "mV"))
        return QStringLiteral("mV");
    return QString::fromUtf8("℃");
}

}  // namespace

// True means the range code was read, not that a sensor matched. With an unlisted code the shared
// entry keeps its earlier content, so callers that need a sensor have to check the entry itself.
bool OstraSensorLookup(CDeviceComm* comm)
{
    std::uint8_t high = 0, low = 0;
    if (!RegularChannel(comm)->RegularReadPair(kRangeCode, 2, &high, &low))
        return false;
    // The high byte counts too: bytes 0x01 and 0x02 form 258, and an entry matches only on the
    // full number.
    const int code = high * 256 + low;
    for (const GraduationGroup& group : g_GradOstraQarv) {
        if (group.proType != InputType())
            continue;
        for (const GraduationEntry& entry : group.entries)
            if (entry.inputTypeCode == code) {
                OstraSensor() = entry;
                break;
            }
        break;  // only the first class of the input type
    }
    return true;
}

MonitOstraValueDlg::MonitOstraValueDlg(QWidget* parent)
    : CMonitorPage(150, parent), m_UpperCH1(kRangeUpperCH1, 1), m_LowerCH1(kRangeLowerCH1, 1),
      m_UpperCH2(kRangeUpperCH2, 2), m_LowerCH2(kRangeLowerCH2, 2)
{
}

MonitOstraValueDlg::~MonitOstraValueDlg() = default;

bool MonitOstraValueDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_SetPoints.m_Name = LoadLangString(3601);
    m_SetPoints.m_Items.clear();
    m_Values.m_Items.clear();
    m_Values.m_NameCn = m_Values.m_NameEn = LoadLangString(4200);

    const QString& type = InputType();
    const bool oneInput = OneInput();
    const bool oneOutput = Is(Layout(), "1In1Out");
    const bool rtd = Is(type, "RTD");
    const bool volt = OstraFeature().IsVolOut;
    const QString outUnit = volt ? QStringLiteral("V") : QStringLiteral("mA");
    const QString ohm = Is(type, "R") ? QString::fromUtf8("kΩ") : QString::fromUtf8("Ω");
    const QString celsius = QString::fromUtf8("℃");

    PageLayout layout(this);
    AddTitle(layout, 3601);
    // Added ahead of the value rows because their readers rely on the channel states and input
    // class that this item fills in.
    layout.AddValue(this, m_UploadVI, ItemDecl("MonUploadVI", 0, ItemControl::Hidden));
    const auto value = [&](CObjValue& item, const char* key, int caption, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(key, caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.ShowItemControls(true);
    };
    value(m_PVCH1, "GetValuePVCH1", 4217, celsius);
    if (!oneInput)
        value(m_PVCH2, "GetValuePVCH2", 4218, celsius);
    value(m_OutCH1, "GetValueOutCH1", 4213, outUnit);
    if (volt)
        m_OutCH1.m_pSelectBox->setText(LoadLangString(4230));
    if (!oneOutput)
        value(m_OutCH2, "GetValueOutCH2", 4214, outUnit);
    value(m_RTDCH1, "GetValueRTDCH1", 4219, ohm);
    if (!oneInput)
        value(m_RTDCH2, "GetValueRTDCH2", 4220, ohm);
    // RTD is the one type without these rows. Other types get them even where the quantity does
    // not exist, and the readers then show the not-applicable text.
    if (!rtd) {
        value(m_MVCH1, "GetValueMVCH1", 4221, QStringLiteral("mV"));
        if (!oneInput)
            value(m_MVCH2, "GetValueMVCH2", 4222, QStringLiteral("mV"));
        value(m_CJCCH1, "GetValueCJCCH1", 4223, celsius);
        if (!oneInput)
            value(m_CJCCH2, "GetValueCJCCH2", 4224, celsius);
    }

    AddTitle(layout, 3648);
    const QString unit = InitialRangeUnit();
    layout.AddSetPoint(this, m_UpperCH1, SetPointDecl("CaliTemUpperCH1", 3616, kFilterSignedDecimal, unit,
                                                      oneOutput ? 3606 : 3621));
    layout.AddSetPoint(this, m_LowerCH1, SetPointDecl("CaliTemLowerCH1", 3615, kFilterSignedDecimal, unit,
                                                      oneOutput ? 3607 : 3622));
    // The channel 2 limits belong to the second output, so 1In2Out has them too. In other layouts
    // they are not laid out, and VerifyChecked recognises that by their missing edit control.
    if (Is(Layout(), "2In2Out") || Is(Layout(), "1In2Out")) {
        layout.AddSetPoint(this, m_UpperCH2, SetPointDecl("CaliTemUpperCH2", 3616, kFilterSignedDecimal, unit, 3322));
        layout.AddSetPoint(this, m_LowerCH2, SetPointDecl("CaliTemLowerCH2", 3616, kFilterSignedDecimal, unit, 3323));
    }
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        point->ShowItemControls(true);
    SelectSetPoints(&m_SetPoints, true);
    EnableSetPoints(&m_SetPoints, true);
    FinishLayout(layout, true, 3647);
    return true;
}

void MonitOstraValueDlg::AfterSelectAll()
{
    // The guard is asked again after the device read, before member labels are touched, in case
    // the page went away during the exchange.
    const PageGuard guard(this);
    if (!OstraSensorLookup(m_pComm) || !guard.Alive())
        return;
    const QString unit = OstraSensor().unit;
    // qobject_cast gives null for a null pointer or a widget that is not a label, so rows that
    // were not laid out or have no unit label are passed over.
    const auto relabel = [&unit](QWidget* label) {
        if (auto* l = qobject_cast<QLabel*>(label))
            l->setText(unit);
    };
    const QString& type = InputType();
    const bool thermocouple = Is(type, "TC") || Is(type, "JK");
    if (OneInput()) {
        relabel(m_UpperCH1.m_pUnit);
        relabel(m_LowerCH1.m_pUnit);
        relabel(m_PVCH1.m_pUnit);
        if (thermocouple || Is(type, "UniV"))
            relabel(m_CJCCH1.m_pUnit);
    } else if (TwoInTwoOut()) {
        for (CSetObjProcess* point : m_SetPoints.m_Items)
            relabel(point->m_pUnit);
        relabel(m_PVCH1.m_pUnit);
        relabel(m_PVCH2.m_pUnit);
        if (thermocouple) {
            relabel(m_CJCCH1.m_pUnit);
            relabel(m_CJCCH2.m_pUnit);
        }
    }
}

// Scale() and CheckLimits() take their numbers from the identified sensor; without one, a limit
// could not be converted to its register form.
bool MonitOstraValueDlg::MaySave()
{
    return !RefuseWithoutSensor(OstraSensor().strDisplay);
}

bool MonitOstraValueDlg::StoreAfterPoints(CHeldValues::ChangeRecord&)
{
    // The store command is a register write of its own, and its failure is what this step reports.
    return RegularChannel(m_pComm)->RegularWriteU16(kStoreAddress, kStoreCommand, 0);
}

// Three stages, each ending the save on failure: the base class checks, the register fit of each
// ticked point, then the upper and lower limits of each channel together. The guard is checked
// after the steps that may outlive the page.
bool MonitOstraValueDlg::VerifyChecked()
{
    const PageGuard guard(this);
    if (!CMonitorPage::VerifyChecked() || !guard.Alive())
        return false;
    // A value that the register cannot hold is refused, also after the user accepted it
    // outside the sensor's range.
    for (CSetObjProcess* point : m_SetPoints.m_Items) {
        // The cast holds because OnInitDialog adds nothing but CObjRange items to this group. With
        // the common scale, -301 becomes -301 + 300 = -1, which an unsigned register cannot hold.
        long long raw = 0;
        if (point->IsChecked() && !static_cast<CObjRange*>(point)->Raw(&raw)) {
            if (point->m_pEdit)
                FocusControl(point->m_pEdit);
            MessageBox(nullptr, point->m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
            return false;
        }
    }
    // Each channel's pair by the input page's rule, a lone point against the limit the device
    // keeps; a channel with neither point ticked is not saved, so nothing of it is checked.
    const std::pair<CObjRange*, CObjRange*> pairs[] = {{&m_UpperCH1, &m_LowerCH1}, {&m_UpperCH2, &m_LowerCH2}};
    for (const auto& [upper, lower] : pairs) {
        // A null edit control means that the layout has no such channel.
        if (!upper->m_pEdit || (!upper->IsChecked() && !lower->IsChecked()))
            continue;
        // Supplies the partner of a lone ticked point from the device, already converted to the
        // sensor's unit, so that both limits are compared on the same scale.
        const StoredLimit stored = [comm = m_pComm](const CSetObjProcess& point, float* value) {
            double held = 0;
            if (!static_cast<const CObjRange&>(point).ReadStored(comm, &held))
                return false;
            *value = float(held);
            return true;
        };
        float up = 0, low = 0;
        const bool got = RangePairToSave(*upper, *lower, stored, &up, &low);
        if (!got || !guard.Alive())
            return false;
        const GraduationEntry& sensor = OstraSensor();
        switch (JudgeRangePair(up, low, sensor.unit, sensor)) {
        case RangePairFault::None:
            // Inside the switch this continues the loop over the pairs, so a good channel 1 still
            // leaves channel 2 to be judged.
            continue;
        case RangePairFault::Inverted:
            MessageBox(nullptr, LoadLangString(3419), QStringLiteral("error"));
            return false;
        case RangePairFault::BelowMinimumSpan:
            MessageBox(nullptr, QuotedText(sensor.strDisplay) + LoadLangString(3420) + CFormat("%.3f", double(sensor.rangeMin))
                                    + QuotedText(sensor.unit),
                       QStringLiteral("error"));
            return false;
        }
    }
    return true;
}

// ---- Output state ----

bool MonitOstraValueDlg::CObjUploadVI::ReadFromDevice(CDeviceComm* comm)
{
    // The class tells a UniV input's resistance sensors from its voltage ones: with 1 the
    // millivolt and cold-junction rows are not applicable, with 2 the resistance row. Other input
    // types leave it at 0 and are told apart by type alone.
    if (Is(InputType(), "UniV")) {
        std::uint8_t high = 0, low = 0;
        if (!RegularChannel(comm)->RegularReadPair(kRangeCode, 2, &high, &low))
            return false;
        if (low >= 0x40 && low <= 0x42)
            m_InputClass = 1;
        else if (low >= 0x80 && low <= 0x87)
            m_InputClass = 2;
    }
    // Outputs and levels pass through this same conversion, so equal register values give equal
    // floats. The exact comparison below relies on that.
    const auto current = [comm](int address, float* value) {
        int raw = 0;
        if (!ReadU16(comm, address, &raw))
            return false;
        *value = float(raw) / 1000.0f;
        return true;
    };
    if (!current(kOutputCH1, &m_OutCH1))
        return false;
    if ((TwoInTwoOut() || Is(Layout(), "1In2Out")) && !current(kOutputCH2, &m_OutCH2))
        return false;
    // The states are set only after these reads succeed; a failure returns early and keeps the
    // states of the previous poll.
    if (!current(kOutMax, &m_OutMax) || !current(kOutMin, &m_OutMin) || !current(kOutBreak, &m_OutBreak)
        || !current(kOutShort, &m_OutShort))
        return false;
    // Exact equality; the first match wins, so a current equal to two levels counts as break.
    const auto state = [this](float out) {
        if (out == m_OutBreak)
            return 1;
        if (out == m_OutShort)
            return 2;
        if (out == m_OutMax)
            return 3;
        if (out == m_OutMin)
            return 4;
        return 0;
    };
    // The tens carry the channel and the units the state: a short on channel 1 is 12, which
    // State() turns back into 2. The starting value 0 becomes -10 there, meaning not yet
    // classified.
    m_StateCH1 = 10 + state(m_OutCH1);
    // With a single output the channel 2 state stays 0, so State() gives -20 and counts as no
    // state.
    if (!Is(Layout(), "1In1Out"))
        m_StateCH2 = 20 + state(m_OutCH2);
    return true;
}

// ---- Values ----

bool MonitOstraValueDlg::CObjValue::ReadFromDevice(CDeviceComm* comm)
{
    switch (m_Quantity) {
    case Quantity::PV:
        return ReadPV(comm);
    case Quantity::Out: {
        int raw = 0;
        // The output row shows the measured value even at a special level; the state text is left
        // to the other quantities.
        if (!ReadU16(comm, m_Channel == 1 ? kOutputCH1 : kOutputCH2, &raw))
            return false;
        m_Value = OutputValueFromRaw(raw, OstraFeature().IsVolOut);
        return true;
    }
    case Quantity::RTD:
        return ReadRTD(comm);
    case Quantity::MV:
        return ReadMV(comm);
    case Quantity::CJC:
        return ReadCJC(comm);
    }
    return false;
}

bool MonitOstraValueDlg::CObjValue::ReadPV(CDeviceComm* comm)
{
    // The lookup comes first because the unit tested next belongs to the selected sensor, which
    // may have changed on the device since the last poll.
    if (!OstraSensorLookup(comm))
        return false;
    if (OstraSensor().unit == QLatin1String("mV") || Is(InputType(), "R") || Is(InputType(), "mV")) {
        m_Value = LoadLangString(kNotApplicable);
        return true;
    }
    const int state = State();
    if (state >= 1 && state <= 4) {
        m_Value = StateText(state);
        return true;
    }
    // No state has been determined yet, so the row stays blank, and still counts as read, instead
    // of showing a number that might belong to a break or short.
    if (state != 0) {
        m_Value.clear();
        return true;
    }
    double pv = 0;
    // The process value registers serve channel 1; the second input of a 2In2Out device is worked
    // back from its output current and its range limits.
    const bool read = m_Channel == 2 && TwoInTwoOut() ? CurrentDerivedPV(comm, &pv) : DevicePV(comm, &pv);
    if (!read)
        return false;
    m_Value = CFormat("%.2f", pv);
    return true;
}

bool MonitOstraValueDlg::CObjValue::ReadRTD(CDeviceComm* comm)
{
    const QString& type = InputType();
    // Class 2 stands for the UniV codes 0x80 to 0x87, which have no resistance to show.
    if (Is(type, "mV") || Is(type, "TC") || Is(type, "JK") || m_State.m_InputClass == 2) {
        m_Value = LoadLangString(kNotApplicable);
        return true;
    }
    const int state = State();
    if (state >= 1 && state <= 4) {
        m_Value = StateText(state);
        return true;
    }
    if (state != 0) {
        m_Value.clear();
        return true;
    }
    int raw = 0;
    if (!ReadU16(comm, m_Channel == 2 && TwoInTwoOut() ? kRtdCH2 : kRtdCH1, &raw))
        return false;
    // The register counts hundredths, so 30010 shows as 300.100 and the third decimal is always 0.
    m_Value = CFormat("%.3f", raw / 100.0);
    return true;
}

bool MonitOstraValueDlg::CObjValue::ReadMV(CDeviceComm* comm)
{
    const QString& type = InputType();
    // The second channel of a two-input TC device has no millivolt reading here, while the same
    // channel of a JK device does.
    if (Is(type, "R") || Is(type, "RTD") || m_State.m_InputClass == 1
        || (m_Channel == 2 && Is(type, "TC") && TwoInTwoOut())) {
        m_Value = LoadLangString(kNotApplicable);
        return true;
    }
    const int state = State();
    if (state >= 1 && state <= 4) {
        m_Value = StateText(state);
        return true;
    }
    if (state != 0) {
        m_Value = m_Channel == 1 ? LoadLangString(3481) : QString();
        return true;
    }
    int raw = 0;
    if (!ReadU16(comm, m_Channel == 2 && TwoInTwoOut() ? kMvCH2 : kMvCH1, &raw))
        return false;
    // The offset of 15000 lets the unsigned register carry negative values: 25000 is 100 mV, 15000
    // is 0 and 5000 is -100 mV.
    m_Value = CFormat(m_Channel == 1 ? "%.3f" : "%.2f", (raw - 15000) / 100.0);
    return true;
}

bool MonitOstraValueDlg::CObjValue::ReadCJC(CDeviceComm* comm)
{
    if (!OstraSensorLookup(comm))
        return false;
    const QString& type = InputType();
    // A cold junction applies to thermocouple types, and to UniV unless a class 1 code is set. A
    // sensor measured in mV needs none, and the second input of a 2In2Out device shows none.
    if (OstraSensor().unit == QLatin1String("mV") || !(Is(type, "TC") || Is(type, "JK") || Is(type, "UniV"))
        || m_State.m_InputClass == 1 || (m_Channel == 2 && TwoInTwoOut())) {
        m_Value = LoadLangString(kNotApplicable);
        return true;
    }
    const int state = State();
    if (state >= 1 && state <= 4) {
        m_Value = StateText(state);
        return true;
    }
    if (state != 0) {
        m_Value.clear();
        return true;
    }
    double cjc = 0;
    if (!DeviceCJC(comm, &cjc))
        return false;
    m_Value = CFormat("%.2f", cjc);
    return true;
}

// ---- Range set points ----

bool MonitOstraValueDlg::CObjRange::ReadFromDevice(CDeviceComm* comm)
{
    // Channel 2 takes no live value as its limit, so nothing is read from the device for it.
    if (m_Channel == 2) {
        m_Value = LoadLangString(kNotApplicable);
        return true;
    }
    // The process value first; a resistance or millivolt input then replaces it with its own
    // measurement.
    double pv = 0;
    // Read for resistance and millivolt inputs as well, so its failure fails them too, although
    // their text is replaced below.
    if (!DevicePV(comm, &pv))
        return false;
    QString value = CFormat("%.2f", pv);
    const QString& type = InputType();
    if (Is(type, "R")) {
        int raw = 0;
        if (!ReadU16(comm, kRtdCH1, &raw))
            return false;
        value = CFormat("%.3f", raw / 100.0);
    } else if (Is(type, "mV")) {
        int raw = 0;
        if (!ReadU16(comm, kMvCH1, &raw))
            return false;
        value = CFormat("%.2f", (raw - 15000) / 100.0);
    }
    m_Value = value;
    return true;
}

// Gives register = value × multiplier + addend. In the wide millivolt range 50 becomes 50 × 100 +
// 15000 = 20000, in the current range 4 becomes 4000, and for other codes 100 becomes 400. Raw()
// and ReadStored() both use it, so the two directions stay in step.
DecimalScale MonitOstraValueDlg::CObjRange::Scale()
{
    const int code = OstraSensor().inputTypeCode;
    return code == kCodeMillivoltWide ? DecimalScale{100, 150 * 100}
           : code == kCodeCurrent     ? DecimalScale{1000}
                                      : DecimalScale{1, 300};
}

bool MonitOstraValueDlg::CObjRange::ReadStored(CDeviceComm* comm, double* value) const
{
    int raw = 0;
    if (!ReadU16(comm, m_Address, &raw))
        return false;
    // Undoes the scale: in the wide millivolt range 20000 gives (20000 - 15000) / 100 = 50. The
    // product is formed in 64 bits.
    const DecimalScale scale = Scale();
    *value = double(std::int64_t(raw) * scale.divisor - scale.addend) / double(scale.multiplier);
    return true;
}

bool MonitOstraValueDlg::CObjRange::Raw(long long* raw) const
{
    std::int64_t value = 0;
    // Text that does not convert leaves the caller's raw untouched. A number that does not fit is
    // still handed back, so the result has to be tested before raw is used.
    if (!DecimalToRaw(m_Value, Scale(), &value))
        return false;
    *raw = value;
    return FitsU16(*raw);
}

bool MonitOstraValueDlg::CObjRange::WriteToDevice(CDeviceComm* comm)
{
    long long raw = 0;
    // Repeats the fit test of VerifyChecked at the moment of writing, because the cast to int
    // below is sound only for a value that fits the register.
    if (!Raw(&raw)) {
        MessageBox(nullptr, m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    return RegularChannel(comm)->RegularWriteU16(m_Address, 1, int(raw));
}

bool MonitOstraValueDlg::CObjRange::CheckLimits()
{
    // The bounds follow the sensor selected last, so they change with the range code read from the
    // device.
    const GraduationEntry& sensor = OstraSensor();
    return CheckRange(sensor.max, sensor.min);
}
