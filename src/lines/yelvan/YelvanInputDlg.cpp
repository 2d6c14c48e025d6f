/*
 * Builds the input page and converts its sensor, range, alarm, dead-band and offset values between
 * text and 16-bit registers. The sensor returned by YelvanSensor() is shared state: it decides the
 * units, the conversion and several limits, so it must be set before a value is converted or
 * checked. Choosing, reading or showing a sensor updates it. CValueItem runs the common read,
 * check and write steps, while its subclasses supply ToRaw, FromRaw and Check. ValidateAll checks
 * the items singly first and then compares them with one another.
 */
#include "lines/yelvan/YelvanInputDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegularItems.h"
#include "lines/yelvan/YelvanRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

using namespace yelvan;

namespace {

// Compared with the names in the sensor table, so it must stay the table's spelling; the user sees
// language string 3162 instead.
const QString kPotentiometer = QStringLiteral("Potentiometer");
const QString kCelsius = QString::fromUtf8("℃");

// Accepts 0 to 65535 and leaves *raw untouched otherwise, so callers may use the result only after
// true.
bool FitsRegister(std::int64_t r, int* raw)
{
    if (!(r >= 0 && r <= 0xFFFF))
        return false;
    *raw = static_cast<int>(r);
    return true;
}

// The number a whole value text is, exactly scaled.
bool ScaledRaw(const QString& text, const DecimalScale& scale, std::int64_t* raw)
{
    return DecimalToRaw(text, scale, raw, DecimalText::Whole);
}

// The µA form of a current: rounded to the register's resolution, so what was shown (one
// decimal) is what is kept.
bool MicroampRaw(const QString& text, int* raw)
{
    // 12.3456 mA becomes 12345.6 and is kept as 12346; a negative current fails in FitsRegister.
    std::int64_t r = 0;
    return ScaledRaw(text, {1000, 0, 1, DecimalRounding::Nearest}, &r) && FitsRegister(r, raw);
}

// The whole part of the number a value text starts with, then offset and scaled.
bool WholePartRaw(const QString& text, int offset, int scale, int* raw)
{
    std::int64_t whole = 0;
    // The bound of 100000 keeps the sum and product far from 64-bit overflow before FitsRegister
    // judges the result. With offset 300 and scale 10, 25 gives 3250, while -301 gives -10 and is
    // refused.
    return ScaledRaw(text, {1}, &whole) && whole > -100000 && whole < 100000
           && FitsRegister((whole + offset) * scale, raw);
}

QString MicroampText(std::uint16_t raw, Places places)
{
    return RawToDecimal(raw, {1, 0, 1000, 1}, places);
}

// Texts of the cross-field bounds: one decimal on a current line, else the whole part.
QString BoundText(double value)
{
    if (YelvanMilliampLine())
        return CFormat("%.1f", value);
    return CFormat("%d", static_cast<int>(std::trunc(value)));
}

float ValueOf(const CConfigObjProcess& item)
{
    return static_cast<float>(CParseDouble(item.m_Value));
}

}  // namespace

YelvanInputDlg::YelvanInputDlg(QWidget* parent) : CMyDlgVP(191, parent)
{
    // The sensor item needs the page to change the units of the other items when a sensor is read
    // or shown.
    m_Graduation.m_pPage = this;
}

YelvanInputDlg::~YelvanInputDlg() = default;

const GraduationGroup* YelvanInputDlg::SensorGroup()
{
    // The first group whose type equals the model's input type is taken. Without one the result is
    // null, and UsedSensors then returns an empty list.
    for (const GraduationGroup& group : g_GradOstraQarv)
        if (group.proType == YelvanFeature().inputType)
            return &group;
    return nullptr;
}

std::vector<const GraduationEntry*> YelvanInputDlg::UsedSensors()
{
    std::vector<const GraduationEntry*> used;
    if (const GraduationGroup* group = SensorGroup())
        for (std::size_t i = 0; i < group->entries.size() / 2; ++i)
            used.push_back(&group->entries[2 * i]);
    return used;
}

QString YelvanInputDlg::ListText(const GraduationEntry& entry)
{
    // Every lookup by text must use this same form, or a translated potentiometer would not be
    // found.
    return entry.strDisplay == kPotentiometer ? LoadLangString(3162) : entry.strDisplay;
}

bool YelvanInputDlg::SensorChosen()
{
    const GraduationEntry& sensor = YelvanSensor();
    // Code and name must both match, because a code of 0 alone would also fit an empty sensor
    // slot.
    for (const GraduationEntry* entry : UsedSensors())
        if (entry->inputTypeCode == sensor.inputTypeCode && entry->strDisplay == sensor.strDisplay)
            return true;
    return false;
}

// Chooses the register form for all value items. It is wider than YelvanMilliampLine(), since a
// chosen sensor with code 0 also stores thousandths; the Check methods look at the line alone.
bool YelvanInputDlg::MicroampForms()
{
    // An empty slot also holds code 0; it chooses nothing.
    return YelvanMilliampLine() || (SensorChosen() && YelvanSensor().inputTypeCode == 0);
}

bool YelvanInputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    // Left out of the group on a fixed-range line, so the page's take-down does not forget its
    // controls of an earlier model.
    ForgetControls(&m_Graduation);
    const YelvanFeatureRecord& feature = YelvanFeature();
    if (feature.IsIOConst) {
        // A fixed-range line has no sensor choice: its sensor is the first of its group.
        if (const GraduationGroup* group = SensorGroup(); group && !group->entries.empty())
            YelvanSensor() = group->entries.front();
    }
    // Decimals may be typed only on a current line; elsewhere the values are typed as whole
    // numbers.
    const unsigned char filter = YelvanMilliampLine() ? kFilterSignedDecimal : kFilterSignedInteger;
    // A sensor with a blank unit falls back to degrees Celsius.
    const QString unit = YelvanSensor().unit.trimmed().isEmpty() ? kCelsius : YelvanSensor().unit;

    PageLayout layout(this);
    if (!feature.IsIOConst) {
        layout.Add(this, m_Graduation, ItemDecl("Graduation", 3301, ItemControl::Combo, kFilterReadOnly));
        m_Graduation.FillList();
        // The activated signal comes from a user's choice only, not from code that sets the index.
        // Values read or loaded therefore set the sensor in ReadFromDevice or ShowValue instead.
        QObject::connect(m_Graduation.m_pCombo, &QComboBox::activated, this, [this] { OnSensorChosen(); });
    }
    layout.Add(this, m_TemOffset, ItemDecl("TemOffset", 3302, ItemControl::Edit, filter, unit));
    layout.Add(this, m_TemUpper, ItemDecl("TemUpper", 3303, ItemControl::Edit, filter, unit));
    layout.Add(this, m_TemLower, ItemDecl("TemLower", 3304, ItemControl::Edit, filter, unit));
    layout.Add(this, m_AlarmHigh, ItemDecl("AlarmHigh", 3329, ItemControl::Edit, filter, unit));
    layout.Add(this, m_AlarmLow, ItemDecl("AlarmLow", 3330, ItemControl::Edit, filter, unit));
    layout.Add(this, m_DeadHigh, ItemDecl("DeadHigh", 3331, ItemControl::Edit, filter, unit));
    layout.Add(this, m_DeadLow, ItemDecl("DeadLow", 3332, ItemControl::Edit, filter, unit));
    SelectAll(true);
    // The range of such a line comes from the model record, so its edits only display it.
    if (feature.IsIOConst) {
        m_TemUpper.m_pEdit->setEnabled(false);
        m_TemLower.m_pEdit->setEnabled(false);
    }
    return true;
}

void YelvanInputDlg::SetUnits(const QString& unit)
{
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_TemOffset),
                                    static_cast<CConfigObjProcess*>(&m_TemUpper),
                                    static_cast<CConfigObjProcess*>(&m_TemLower),
                                    static_cast<CConfigObjProcess*>(&m_AlarmHigh),
                                    static_cast<CConfigObjProcess*>(&m_AlarmLow),
                                    static_cast<CConfigObjProcess*>(&m_DeadHigh),
                                    static_cast<CConfigObjProcess*>(&m_DeadLow)})
        item->SetUnitText(unit);
}

void YelvanInputDlg::OnSensorChosen()
{
    const std::vector<const GraduationEntry*> used = UsedSensors();
    // The index is used on a newly built UsedSensors list, which works because FillList fills the
    // combo from the same list in the same order. An index of -1 leaves the sensor and units as
    // they are.
    const int index = m_Graduation.m_pCombo ? m_Graduation.m_pCombo->currentIndex() : -1;
    if (index >= 0 && index < static_cast<int>(used.size())) {
        YelvanSensor() = *used[static_cast<std::size_t>(index)];
        SetUnits(YelvanSensor().unit);
    }
    UpdateTreeItemText(QStringLiteral("Graduation"));
}

int YelvanInputDlg::ExtraDownloadCount()
{
    // The tables are counted in the progress but not sent: how the device would take them is
    // not known.
    if (!m_Graduation.IsChecked() || YelvanFeature().solutionMCU == QLatin1String("Aducm361"))
        return 0;
    const GraduationEntry& sensor = YelvanSensor();
    return static_cast<int>(sensor.table.size() + sensor.invTable.size() + sensor.cjcTable.size());
}

// ---- Sensor ----

void YelvanInputDlg::CObjGraduation::FillList()
{
    // The potentiometer's text is a language string; sensor names read alike in both.
    std::vector<ListEntry> entries;
    for (const GraduationEntry* entry : UsedSensors())
        entries.push_back(entry->strDisplay == kPotentiometer ? ListEntry(3162) : ListEntry(entry->strDisplay));
    // One entry is added per used sensor, with no sorting or filtering; OnSensorChosen relies on
    // positions matching.
    FillEntries(std::move(entries), -1);
}

const GraduationEntry* YelvanInputDlg::CObjGraduation::EntryOf(const QString& text)
{
    // Reverses ListText; the first match wins, and an unknown text gives null.
    for (const GraduationEntry* entry : UsedSensors())
        if (ListText(*entry) == text)
            return entry;
    return nullptr;
}

bool YelvanInputDlg::CObjGraduation::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, kGraduation, &raw))
        return false;
    // Stays in place when no used sensor has the code. The read still succeeds then, and the
    // shared sensor keeps its earlier value.
    m_Value = kUnknownValue;
    for (const GraduationEntry* entry : UsedSensors()) {
        if (entry->inputTypeCode == (raw & 0xFF)) {
            m_Value = ListText(*entry);
            // Values converted after this use the sensor found in the device, and their units
            // change with it.
            YelvanSensor() = *entry;
            if (m_pPage)
                m_pPage->SetUnits(entry->unit);
            break;
        }
    }
    return true;
}

bool YelvanInputDlg::CObjGraduation::WriteToDevice(CDeviceComm* comm)
{
    const GraduationEntry* entry = EntryOf(m_Value);
    if (!entry) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    // The register is read first because only its low byte belongs to the sensor. With 0x1203 in
    // the device and code 5, 0x1205 is written.
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, kGraduation, &raw))
        return false;
    return YelvanWrite(comm, kGraduation, (raw & 0xFF00) | (entry->inputTypeCode & 0xFF));
}

bool YelvanInputDlg::CObjGraduation::ValidateValue()
{
    if (!CObjComboProcess::ValidateValue())
        return false;
    if (!EntryOf(m_Value)) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    return true;
}

bool YelvanInputDlg::CObjGraduation::ShowValue()
{
    // The shared sensor is set before the text is shown, so a value that came from elsewhere than
    // the device also selects its sensor. An unknown text leaves the sensor alone.
    if (const GraduationEntry* entry = EntryOf(m_Value)) {
        YelvanSensor() = *entry;
        if (m_pPage)
            m_pPage->SetUnits(entry->unit);
    }
    return CObjComboProcess::ShowValue();
}

// ---- Values ----

bool YelvanInputDlg::CValueItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, m_Register, &raw))
        return false;
    Show(raw);
    return true;
}

QString YelvanInputDlg::CValueItem::Conversion() const
{
    // This text names the conversion a raw number was kept under. A change of form, sensor code or
    // unit gives a different text, so a number kept under the earlier sensor is not taken for the
    // new one.
    return QStringLiteral("%1|%2|%3").arg(MicroampForms()).arg(YelvanSensor().inputTypeCode).arg(UnitText());
}

void YelvanInputDlg::CValueItem::Show(std::uint16_t raw)
{
    // The text is rounded for display, so the exact register number is kept beside it for
    // WriteToDevice.
    m_Value = FromRaw(raw, Places::Shown);
    KeepRaw(raw, Conversion());
}

QString YelvanInputDlg::CValueItem::RawText(std::int64_t raw) const
{
    // Gives the value with every decimal place, unlike the displayed text; a number outside the
    // register range gives an empty string.
    return raw < 0 || raw > 0xFFFF ? QString() : FromRaw(static_cast<std::uint16_t>(raw), Places::Every);
}

bool YelvanInputDlg::CValueItem::ShowRaw(std::int64_t raw)
{
    if (raw < 0 || raw > 0xFFFF)
        return false;
    Show(static_cast<std::uint16_t>(raw));
    return true;
}

bool YelvanInputDlg::CValueItem::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t kept = 0;
    int raw = 0;
    // An untouched value goes back as the exact number read. A dead band of 300 in 1/256 steps is
    // shown as 1, and converting that text would send 256 instead.
    if (KeptRaw(Conversion(), &kept)) {
        raw = static_cast<int>(kept);
    } else {
        double value = 0;
        // This only tests that the text is a number; the conversion below works on the text
        // itself, not on the parsed double.
        if (!YelvanNumber(*this, &value))
            return false;
        if (!ToRaw(m_Value, &raw)) {
            ShowDoesNotFit(*this);
            return false;
        }
    }
    if (!YelvanWrite(comm, m_Register, raw))
        return false;
    // The text is rebuilt from the number sent, and that number becomes the kept one. After a
    // failed write both stay as they were.
    Show(static_cast<std::uint16_t>(raw));
    return true;
}

bool YelvanInputDlg::CValueItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    // A value as read or written goes back as it came: the check does not rewrite its text.
    std::int64_t kept = 0;
    // Asked before Check runs, because Check may rewrite m_Value.
    const bool unchanged = KeptRaw(Conversion(), &kept);
    const QString shown = m_Value;
    double value = 0;
    // A refused value stays as typed, for correction.
    if (!YelvanNumber(*this, &value) || !Check(value)) {
        m_Value = shown;
        return false;
    }
    // An unchanged value has still passed Check; only the rewriting of its text is undone.
    if (unchanged) {
        m_Value = shown;
        return true;
    }
    // What will be written is the (possibly rewritten) text: it must fit the register.
    int raw = 0;
    if (!ToRaw(m_Value, &raw)) {
        m_Value = shown;
        ShowDoesNotFit(*this);
        return false;
    }
    // The page, a saved file and the device then hold the same text.
    if (m_Value != shown)
        ShowValue();
    return true;
}

// Offset: sign and magnitude, in µA or in 1/256.
YelvanInputDlg::CObjTemOffset::CObjTemOffset() : CValueItem(kTemOffset) {}

bool YelvanInputDlg::CObjTemOffset::ToRaw(const QString& text, int* raw) const
{
    std::int64_t scaled = 0;
    // Bit 15 is the sign and the lower 15 bits are the size, hence the limit of 32767 either way.
    // At 1/256 steps, 1.5 gives 384 and -1.5 gives 32768 + 384 = 33152.
    if (!ScaledRaw(text, {MicroampForms() ? 1000 : 256, 0, 1, DecimalRounding::Nearest}, &scaled)
        || scaled < -32767 || scaled > 32767)
        return false;
    *raw = scaled < 0 ? 32768 + static_cast<int>(-scaled) : static_cast<int>(scaled);
    return true;
}

QString YelvanInputDlg::CObjTemOffset::FromRaw(std::uint16_t raw, Places places) const
{
    // Reverses the sign form: 33152 becomes -384, shown as -1.5. The pattern 32768, a negative
    // zero, reads as 0.
    const int v = raw <= 32767 ? raw : -(raw - 32768);
    return RawToDecimal(v, {1, 0, MicroampForms() ? 1000 : 256, 1}, places);
}

bool YelvanInputDlg::CObjTemOffset::Check(double)
{
    // Off a current line the offset keeps its digits: it converts at 1/256 degree, so what an
    // upload showed (1.5 = 384) goes back as itself.
    if (YelvanMilliampLine())
        m_Value = YelvanOneDecimal(m_Value);
    return true;
}

// Range.
YelvanInputDlg::CRangeItem::CRangeItem(int reg, bool upper) : CValueItem(reg), m_Upper(upper) {}
YelvanInputDlg::CObjTemUpper::CObjTemUpper() : CRangeItem(kTemUpper, true) {}
YelvanInputDlg::CObjTemLower::CObjTemLower() : CRangeItem(kTemLower, false) {}

bool YelvanInputDlg::CRangeItem::ReadFromDevice(CDeviceComm* comm)
{
    // The device is not asked for a fixed range; both ends come from the model record.
    if (YelvanFeature().IsIOConst) {
        const int fixed = m_Upper ? YelvanFeature().constHigh : YelvanFeature().constLow;
        m_Value = CFormat("%d", fixed & 0xFFFF);
        return true;
    }
    return CValueItem::ReadFromDevice(comm);
}

bool YelvanInputDlg::CRangeItem::ToRaw(const QString& text, int* raw) const
{
    if (MicroampForms())
        return MicroampRaw(text, raw);
    // Adding 300 keeps temperatures down to -300 non-negative in the register: -50 is stored as
    // 250.
    return WholePartRaw(text, 300, 1, raw);
}

QString YelvanInputDlg::CRangeItem::FromRaw(std::uint16_t raw, Places places) const
{
    if (MicroampForms())
        return MicroampText(raw, places);
    return CFormat("%d", static_cast<int>(raw) - 300);
}

bool YelvanInputDlg::CRangeItem::Check(double value)
{
    if (YelvanMilliampLine())
        return true;
    m_Value = YelvanWholePart(m_Value);
    const GraduationEntry& sensor = YelvanSensor();
    // The number as typed is compared, not the shortened text: with a maximum of 850, 850.5 is
    // refused although its whole part would fit.
    const float v = static_cast<float>(value);
    if (v < sensor.min || v > sensor.max) {
        ShowItemError(*this, SensorChosen() ? LoadLangString(m_Upper ? 3400 : 3401) + QuotedText(sensor.strDisplay)
                                            : LoadLangString(kMsgChooseSensorFirst));
        return false;
    }
    return true;
}

// Alarm points.
YelvanInputDlg::CAlarmItem::CAlarmItem(int reg, bool high) : CValueItem(reg), m_High(high) {}
YelvanInputDlg::CObjAlarmHigh::CObjAlarmHigh() : CAlarmItem(kAlarmHigh, true) {}
YelvanInputDlg::CObjAlarmLow::CObjAlarmLow() : CAlarmItem(kAlarmLow, false) {}

bool YelvanInputDlg::CAlarmItem::ToRaw(const QString& text, int* raw) const
{
    if (MicroampForms())
        return MicroampRaw(text, raw);
    // Alarm points are stored in tenths above -300, finer than the range: 25 gives (25 + 300) x 10
    // = 3250.
    return WholePartRaw(text, 300, 10, raw);
}

QString YelvanInputDlg::CAlarmItem::FromRaw(std::uint16_t raw, Places places) const
{
    if (MicroampForms())
        return MicroampText(raw, places);
    return RawToDecimal(raw, {1, -300 * 10, 10, 0}, places);  // raw / 10 - 300
}

bool YelvanInputDlg::CAlarmItem::Check(double value)
{
    // Off a current line only the text is cut to its whole part here; CheckAcrossItems sets the
    // limits, which depend on the range.
    if (!YelvanMilliampLine()) {
        m_Value = YelvanWholePart(m_Value);
        return true;
    }
    m_Value = YelvanOneDecimal(m_Value);
    const GraduationEntry& sensor = YelvanSensor();
    const float v = static_cast<float>(value);
    if (v < sensor.min || v > sensor.max) {
        ShowItemError(*this, SensorChosen() ? LoadLangString(m_High ? 3424 : 3425) + QStringLiteral(" 3.0~21.3mA")
                                            : LoadLangString(kMsgChooseSensorFirst));
        return false;
    }
    return true;
}

// Dead bands.
YelvanInputDlg::CDeadItem::CDeadItem(int reg, bool high) : CValueItem(reg), m_High(high) {}
YelvanInputDlg::CObjDeadHigh::CObjDeadHigh() : CDeadItem(kDeadHigh, true) {}
YelvanInputDlg::CObjDeadLow::CObjDeadLow() : CDeadItem(kDeadLow, false) {}

bool YelvanInputDlg::CDeadItem::ToRaw(const QString& text, int* raw) const
{
    if (MicroampForms())
        return MicroampRaw(text, raw);
    std::int64_t scaled = 0;
    // One unit is 256 steps, so 2 is stored as 512; 256 would need 65536 and is refused.
    return ScaledRaw(text, {256}, &scaled) && FitsRegister(scaled, raw);
}

QString YelvanInputDlg::CDeadItem::FromRaw(std::uint16_t raw, Places places) const
{
    if (MicroampForms())
        return MicroampText(raw, places);
    return RawToDecimal(raw, {1, 0, 256, 0}, places);
}

bool YelvanInputDlg::CDeadItem::Check(double value)
{
    const GraduationEntry& sensor = YelvanSensor();
    if (YelvanMilliampLine()) {
        m_Value = YelvanOneDecimal(m_Value);
        const float v = static_cast<float>(value);
        // The typed value is narrowed to float before the comparison, so exactly 21.3 equals the
        // limit and passes.
        if (v < 0.0f || v > 21.3f) {
            ShowItemError(*this, m_High ? LoadLangString(3580) + QStringLiteral("0.0~21.3") + QuotedText(sensor.unit)
                                 : SensorChosen() ? LoadLangString(3577) + QuotedText(sensor.strDisplay)
                                                  : LoadLangString(kMsgChooseSensorFirst));
            return false;
        }
        return true;
    }
    // Only the upper limit is tested here, and 200 itself passes. A negative whole number is
    // refused afterwards, when ToRaw finds it does not fit the register.
    if (value > 200) {
        RefuseValue(nullptr, LoadLangString(m_High ? 3580 : 3581) + QStringLiteral(" 0~200"), QStringLiteral("Error"));
        return false;
    }
    m_Value = YelvanWholePart(m_Value);
    return true;
}

// ---- Across the items ----

bool YelvanInputDlg::ValidateAll()
{
    // The items go first because their checks may rewrite the texts that the comparison then
    // reads. One refused item skips the comparison.
    return CMyDlgVP::ValidateAll() && CheckAcrossItems();
}

bool YelvanInputDlg::CheckAcrossItems()
{
    // Shows the message and returns false, so the first broken rule ends the check and only one
    // message appears.
    const auto fail = [](const QString& text) {
        RefuseValue(nullptr, text, QStringLiteral("Error"));
        return false;
    };
    const YelvanFeatureRecord& feature = YelvanFeature();
    const GraduationEntry& sensor = YelvanSensor();
    const bool milliamp = YelvanMilliampLine();

    // These limits stand on a fixed-range line; otherwise the typed range replaces them.
    double upper = 21.3, lower = 0.0;
    QString upperText = QStringLiteral("21.3"), lowerText = QStringLiteral("0.0");
    if (!feature.IsIOConst) {
        upper = CParseDouble(m_TemUpper.m_Value);
        lower = CParseDouble(m_TemLower.m_Value);
        upperText = CFormat("%d", static_cast<int>(std::trunc(upper)));
        lowerText = CFormat("%d", static_cast<int>(std::trunc(lower)));
    }
    if (lower > upper)
        return fail(LoadLangString(3553));
    // The range must be at least as wide as the sensor's minimum; a width equal to it passes.
    if (sensor.rangeMin > upper - lower)
        return fail(QuotedText(sensor.strDisplay) + LoadLangString(3254)
                    + CFormat("%.1f", static_cast<double>(sensor.rangeMin)) + QuotedText(sensor.unit));

    // Taken from the item texts even on a fixed-range line, so the span below can differ from
    // upper minus lower.
    const float u = ValueOf(m_TemUpper), l = ValueOf(m_TemLower);
    const float ah = ValueOf(m_AlarmHigh), al = ValueOf(m_AlarmLow);
    const float dh = ValueOf(m_DeadHigh), dl = ValueOf(m_DeadLow);
    const float off = ValueOf(m_TemOffset);
    const double span = static_cast<double>(u) - static_cast<double>(l);
    // The alarm limits reach a little past the range. For 0 to 160 the span is 160, giving a high
    // limit of 160 + 13 = 173 and a low limit of 0 - 10 = -10.
    const double hi = u + span * 1.3 / 16;
    const double lo = l - span / 16;
    // Each dead band is limited by its own alarm point. With range 0 to 160, a high alarm of 150
    // allows 150 + 40 = 190, and a low alarm of 10 allows 150 + 13 = 163.
    const double dhMax = (static_cast<double>(ah) - l) + span / 4;
    const double dlMax = (static_cast<double>(u) - al) + span * 1.3 / 16;
    // The offset may be 5 % of the span on a current line, or 5 % of the sensor's whole range
    // elsewhere. A span of 16 gives 0.8; a sensor from -200 to 850 gives 52.5, shown as 52.
    const double a = milliamp ? span * 0.05 : (static_cast<double>(sensor.max) - sensor.min) * 0.05;
    const QString aText = BoundText(a);
    const QString minusAText = milliamp ? CFormat("%.1f", -a) : CFormat("%d", -static_cast<int>(std::trunc(a)));
    // Off a current line the offset's bounds come from the sensor.
    const QString offsetMessage = !milliamp && !SensorChosen()
                                      ? LoadLangString(kMsgChooseSensorFirst)
                                      : LoadLangString(3403) + minusAText + QStringLiteral(" ~ +") + aText + QuotedText(sensor.unit);

    if (milliamp) {
        // The high alarm less its dead band may not fall below the lower end, so the alarm can
        // clear within the range.
        if (lower > static_cast<double>(ah) - dh)
            return fail(LoadLangString(3426) + lowerText);
        // The low alarm plus its dead band may not pass the upper end. The extra 0.05 is half a
        // step of one decimal and absorbs float rounding.
        if (static_cast<double>(al) + dl > upper + 0.05)
            return fail(LoadLangString(3427) + upperText);
        if (al >= ah)
            return fail(LoadLangString(3428));
        // The margin is needed because 0.8 held as a float lies slightly above 0.8 and would
        // otherwise fail at its own limit.
        if (off < -a - 0.05 || off > a + 0.05)
            return fail(offsetMessage);
        return true;
    }
    if (off < -a - 0.1 || off > a + 0.1)
        return fail(offsetMessage);
    // The alarm points are tested before the dead bands, whose limits are computed from them.
    if (ah > hi || ah < lo)
        return fail(LoadLangString(3424) + BoundText(lo) + QStringLiteral("~") + BoundText(hi));
    if (al > hi || al < lo)
        return fail(LoadLangString(3425) + BoundText(lo) + QStringLiteral("~") + BoundText(hi));
    if (dl > dlMax || dl < 0)
        return fail(LoadLangString(3581) + QStringLiteral("0~") + BoundText(dlMax));
    if (dh > dhMax || dh < 0)
        return fail(LoadLangString(3580) + QStringLiteral("0~") + BoundText(dhMax));
    // Equal alarm points are refused too: the low one must lie strictly below the high one.
    if (al >= ah)
        return fail(LoadLangString(3428));
    return true;
}
