/*
 * Implements one input page that serves both inputs, told apart by its register set and m_Second.
 * A sensor that is read, loaded or chosen goes through Publish into the page's own m_Sensor, which
 * the range checks use, and into a slot shared with the rest of the line. ValidateAll runs the
 * base checks first and then the rules for the pair of range ends, which differ between the
 * inputs. The pages also register themselves in a list, through which UnitSensor finds the sensor
 * of the page on screen.
 */
#include "lines/wend/ConfigWendInputInfoDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/ComboItems.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RangeRules.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace {

// Single characters, compared as whole texts: ValidateFirst recognises U+2109 but not a degree
// sign followed by "F". The ohm text is the Greek capital omega, not U+2126.
const QString kCelsius = QString(QChar(0x2103));
const QString kFahrenheit = QString(QChar(0x2109));
const QString kOhm = QString(QChar(0x03A9));

// A page rule reads the text as it stands; no leading number counts as 0.
float PlainDecimal(const CConfigObjProcess& item)
{
    double value = 0;
    return TextDecimal(item.m_Value, &value) ? static_cast<float>(value) : 0.0f;
}

float PlainWhole(const CConfigObjProcess& item)
{
    // The number passes through a long long, so a fraction has no part in the comparison for input
    // 2.
    long long value = 0;
    return TextIntegerPart(item.m_Value, &value) ? static_cast<float>(value) : 0.0f;
}

// The sensor's name: its display text before a "(" among the first ten characters.
QString SensorName(const QString& display)
{
    // "Pt100(x)" gives "Pt100". A bracket at the very start, after the tenth character or missing
    // gives an empty name.
    const int bracket = display.left(10).indexOf(QLatin1Char('('));
    return bracket > 0 ? display.left(bracket) : QString();
}

}  // namespace

const std::vector<CodeText>& CWendInputPage::UnitCodes()
{
    return ConverterUnitCodes();
}

QStringList CWendInputPage::UnitList()
{
    // Three sensor types measure temperature and share its units; each of the others has a single
    // unit. A type not named here falls back to degrees Celsius.
    if (WendSensorTypeIs("RTD") || WendSensorTypeIs("TC") || WendSensorTypeIs("RTDTC"))
        return UnitsByCode(UnitCodes(), UnitQuantity::Temperature);
    if (WendSensorTypeIs("mA"))
        return {QStringLiteral("mA")};
    if (WendSensorTypeIs("V"))
        return {QStringLiteral("V")};
    if (WendSensorTypeIs("R"))
        return {kOhm};
    if (WendSensorTypeIs("mV"))
        return {QStringLiteral("mV")};
    return {kCelsius};
}

// ---- Sensor ----

const GraduationEntry* CWendInputPage::CObjGraduation::EntryNamed(const QString& text) const
{
    // Only the first group of the sensor type is listed, so only its entries are taken.
    if (const GraduationGroup* group = WendSensorGroup())
        for (const GraduationEntry& entry : group->entries)
            if (entry.strDisplay == text)
                return &entry;
    return nullptr;
}

const GraduationEntry* CWendInputPage::CObjGraduation::EntryOfCode(int code)
{
    // The first entry with the code wins. Null means that the code is not listed or that the
    // sensor type has no group.
    if (const GraduationGroup* group = WendSensorGroup())
        for (const GraduationEntry& entry : group->entries)
            if (entry.inputTypeCode == code)
                return &entry;
    return nullptr;
}

bool CWendInputPage::CObjGraduation::ReadCode(CDeviceComm* comm, int* code) const
{
    CDeviceComm* channel = RegisterChannel(comm);
    std::uint8_t high = 0, low = 0;
    // Both bytes must arrive before the code is set, so a failed read leaves the caller's value
    // alone. High 2 and low 5 make 2 * 256 + 5 = 517.
    if (!channel->ReadU8(m_Page->m_Registers.sensorHigh, 12, &high)
        || !channel->ReadU8(m_Page->m_Registers.sensorLow, 12, &low))
        return false;
    *code = high * 256 + low;
    return true;
}

bool CWendInputPage::CObjGraduation::ReadFromDevice(CDeviceComm* comm)
{
    int code = 0;
    if (!ReadCode(comm, &code))
        return false;
    // What is read is the page's sensor, none when the code names no listed one: a sensor
    // chosen before does not outlive the read.
    const GraduationEntry* entry = EntryOfCode(code);
    m_Value = entry ? entry->strDisplay : kUnknownValue;
    m_Page->Publish(entry ? *entry : GraduationEntry{});
    return true;
}

ListEntry CWendInputPage::CObjGraduation::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const
{
    std::uint8_t high = 0, low = 0;
    const int highAt = m_Page->m_Registers.sensorHigh, lowAt = m_Page->m_Registers.sensorLow;
    // A sensor is written as two bytes, and either of them shows the name of the whole sensor.
    // That needs both bytes from the record; if one is absent, or the value is another register,
    // the text is empty.
    if (value.kind != WriteBack::Kind::RegisterU8 || (value.address != highAt && value.address != lowAt) ||
        !ByteAt(record, value, highAt, &high) || !ByteAt(record, value, lowAt, &low))
        return QString();
    const GraduationEntry* entry = EntryOfCode(high * 256 + low);
    return entry ? entry->strDisplay : kUnknownValue;
}

bool CWendInputPage::CObjGraduation::WriteToDevice(CDeviceComm* comm)
{
    const GraduationEntry* entry = EntryNamed(m_Value);
    // A text that names no listed sensor is refused before anything is sent, which includes the
    // unknown text left by a read unless the list holds it.
    if (!entry) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    CDeviceComm* channel = RegisterChannel(comm);
    const int code = entry->inputTypeCode;
    // Code 517 goes out as 2 and then 5; the low byte is sent only if the write of the high byte
    // succeeded.
    return channel->WriteU8(m_Page->m_Registers.sensorHigh, 11, static_cast<std::uint8_t>((code / 256) & 0xFF))
           && channel->WriteU8(m_Page->m_Registers.sensorLow, 11, static_cast<std::uint8_t>(code % 256));
}

bool CWendInputPage::CObjGraduation::ShowValue()
{
    // A sensor from a file or a remote command is the one this page's checks and the relay
    // pages use; a text that names none leaves none.
    if (m_Value != m_Page->m_Sensor.strDisplay) {
        // After a listed sensor was read or chosen the two texts already agree, and this lookup is
        // skipped.
        const GraduationEntry* entry = EntryNamed(m_Value);
        m_Page->Publish(entry ? *entry : GraduationEntry{});
    }
    return CObjComboProcess::ShowValue();
}

void CWendInputPage::CObjGraduation::OnChoose()
{
    const GraduationGroup* group = WendSensorGroup();
    // The index is used directly on the group's entries, which works because OnInitDialog fills
    // the list in that same order. It is -1 while nothing is chosen.
    const int index = m_pCombo ? m_pCombo->currentIndex() : -1;
    if (!group || index < 0 || index >= static_cast<int>(group->entries.size()))
        return;
    const GraduationEntry& entry = group->entries[static_cast<std::size_t>(index)];
    m_Value = entry.strDisplay;
    m_Page->Publish(entry);
}

// ---- Unit and range ----

bool CWendInputPage::CObjPvUnit::ShowValue()
{
    int code = 0;
    // A text without a unit code leaves the labels as they were.
    if (CodeOf(m_Value, &code))
        m_Page->Relabel(m_Value);
    return CCodeComboItem::ShowValue();
}

QStringList CWendInputPage::CObjPvUnit::OfferedTexts(const FileValueOf&) const
{
    return ComboEntries(*this);
}

bool CWendInputPage::CObjRange::CheckLimits(double value)
{
    // Input 1 is not judged value by value: its limits depend on the chosen unit, so ValidateFirst
    // converts them and checks both ends.
    if (!m_Page->m_Second)
        return true;
    const GraduationEntry& sensor = m_Page->m_Sensor;
    if (InsideRange(value, sensor.min, sensor.max))
        return true;
    // An empty sensor name means that none is published, so the message asks for a sensor instead
    // of naming a range.
    ShowRangeError(*this, sensor.strDisplay.trimmed().isEmpty() ? LoadLangString(kMsgChooseSensorFirst)
                                                                : m_Caption + LoadLangString(3422) + QuotedText(sensor.strDisplay));
    return false;
}

// ---- Page ----

namespace {

// The input pages in being; the one with controls is the shown page of its input.
std::vector<CWendInputPage*>& InputPages()
{
    // Plain pointers that own nothing: the constructor adds a page and the destructor takes it
    // out.
    static std::vector<CWendInputPage*> pages;
    return pages;
}

}  // namespace

const GraduationEntry* CWendInputPage::UnitSensor(CDeviceComm* comm, bool second)
{
    // Searched from the back, so the page created last wins. A null combo marks a page without
    // controls.
    const auto shown = std::find_if(InputPages().rbegin(), InputPages().rend(), [second](const CWendInputPage* page) {
        return page->m_Second == second && page->m_Graduation.m_pCombo != nullptr;
    });
    // With no page on screen the shared slot answers. This result is not null, but the entry may
    // be an empty one.
    if (shown == InputPages().rend())
        return &WendSensorSlot();
    const CObjGraduation& item = (*shown)->m_Graduation;
    QString seen;
    // A listed sensor known to the item spares the device read; otherwise the two sensor bytes are
    // fetched. Null then means that the read failed or the code is not listed.
    if (item.DeviceValue(&seen))
        if (const GraduationEntry* entry = item.EntryNamed(seen))
            return entry;
    int code = 0;
    if (!item.ReadCode(comm, &code))
        return nullptr;
    return CObjGraduation::EntryOfCode(code);
}

CWendInputPage::CWendInputPage(const wend::Input& registers, bool second, QWidget* parent)
    : CMyDlgVP(204, parent), m_SwitchCJC(registers.switchCJC), m_Registers(registers), m_Second(second)
{
    InputPages().push_back(this);
    m_PvUnit.SetRegister(registers.pvUnit, CCodeComboItem::Width::Byte, UnitCodes());
    m_TemOffset.SetRegister(registers.temOffset, "%.2f");
    // The text repeats the limits for the message, so both must be changed together.
    m_TemOffset.SetLimits(second ? -10 : -20, second ? 10 : 20, 3403,
                          QString::fromLatin1(second ? "-10~+10" : "-20~+20"), true);
    m_ResisOffset.SetRegister(registers.resisOffset, "%.2f");
    m_ResisOffset.SetLimits(0, 20, 3418, QStringLiteral("0~+20"), true);
    m_TemUpper.SetRegister(registers.temUpper, second ? "%.3f" : "%.2f");
    m_TemLower.SetRegister(registers.temLower, "%.2f");
}

// Without this, UnitSensor would follow a pointer to a destroyed page.
CWendInputPage::~CWendInputPage() { std::erase(InputPages(), this); }

void CWendInputPage::Publish(const GraduationEntry& entry)
{
    // The page keeps its own copy because both input pages write the shared slot, which holds
    // whichever sensor was published last.
    m_Sensor = entry;
    WendSensorSlot() = entry;
}

void CWendInputPage::Relabel(const QString& unit)
{
    // The casts give the list one element type. The resistance offset is left out, since its unit
    // stays the ohm.
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_TemOffset),
                                    static_cast<CConfigObjProcess*>(&m_TemUpper),
                                    static_cast<CConfigObjProcess*>(&m_TemLower)})
        item->SetUnitText(unit);
}

bool CWendInputPage::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    // The page starts without a sensor; the shared slot is left as it is.
    m_Sensor = GraduationEntry{};
    // One input is named without a number, two are numbered, and a count other than these leaves
    // input 1's group without a name.
    const int inputs = WendFeature().inputcount;
    if (m_Second) {
        m_Group.m_NameCn = QString::fromUtf8("输入2");
        m_Group.m_NameEn = QStringLiteral("Input2");
    } else if (inputs == 1 || inputs == 2) {
        m_Group.m_NameCn = QString::fromUtf8(inputs == 1 ? "输入" : "输入1");
        m_Group.m_NameEn = QString::fromLatin1(inputs == 1 ? "Input" : "Input1");
    } else {
        m_Group.m_NameCn.clear();
        m_Group.m_NameEn.clear();
    }
    m_Group.m_Items.clear();

    PageLayout layout(this);
    layout.Add(this, m_Graduation, ItemDecl("Graduation", 3301, ItemControl::Combo, kFilterReadOnly));
    // Sensor names read alike in both languages.
    std::vector<ListEntry> sensors;
    if (const GraduationGroup* group = WendSensorGroup())
        for (const GraduationEntry& entry : group->entries)
            sensors.emplace_back(entry.strDisplay);
    // The -1 leaves the list without a choice, so no sensor appears to be set before a read or a
    // click.
    m_Graduation.FillEntries(std::move(sensors), -1);
    // Activated is sent for a user's choice only, so filling the list does not publish a sensor.
    // OnChoose comes first because it sets the value that the tree text is to show.
    QObject::connect(m_Graduation.m_pCombo, &QComboBox::activated, this, [this] {
        m_Graduation.OnChoose();
        UpdateTreeItemText(QStringLiteral("Graduation"));
    });

    layout.Add(this, m_PvUnit, ItemDecl("pvUnit", 3328, ItemControl::Combo, kFilterReadOnly));
    if (m_Second)
        m_PvUnit.FillList();
    else
        m_PvUnit.FillList(UnitList());
    // Only the unit labels follow at once; the item's value is not set here.
    QObject::connect(m_PvUnit.m_pCombo, &QComboBox::activated, this,
                     [this] { Relabel(m_PvUnit.m_pCombo->currentText()); });

    // Just one of the two offset rows is added: in ohms for a resistance sensor on input 1, else
    // the temperature offset.
    const bool resistance = !m_Second && WendSensorTypeIs("R");
    if (resistance)
        layout.Add(this, m_ResisOffset, ItemDecl("ResisOffset", 3318, ItemControl::Edit, kFilterSignedDecimal, kOhm));
    else
        layout.Add(this, m_TemOffset, ItemDecl("TemOffset", 3317, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_TemUpper, ItemDecl("TemUpper", 3606, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    layout.Add(this, m_TemLower, ItemDecl("TemLower", 3607, ItemControl::Edit, kFilterSignedDecimal, kCelsius));
    if (m_Second || WendSensorTypeIs("TC") || WendSensorTypeIs("RTDTC")) {
        layout.Add(this, m_SwitchCJC, ItemDecl("SwitchCJC", 3319, ItemControl::Combo, kFilterReadOnly));
        m_SwitchCJC.FillList();
        // Nothing is chosen until a read or the user says so.
        m_SwitchCJC.m_pCombo->setCurrentIndex(-1);
        // Input 2's switch is transferred with the others but its row stays out of sight.
        if (m_Second)
            m_SwitchCJC.ShowItemControls(false);
    }
    SelectAll(true);
    return true;
}

bool CWendInputPage::ValidateAll()
{
    // The pair rules run only once the base check has passed.
    if (!CMyDlgVP::ValidateAll())
        return false;
    return m_Second ? ValidateSecond() : ValidateFirst();
}

bool CWendInputPage::ValidateFirst()
{
    const float upper = PlainDecimal(m_TemUpper);
    const float lower = PlainDecimal(m_TemLower);
    const GraduationEntry& sensor = m_Sensor;
    UpdateTreeItemText(QStringLiteral("pvUnit"));
    // Both go with the range, so the unit is the value its item holds for the download.
    const QString& unit = m_PvUnit.m_Value;
    if (!m_PvUnit.IsChecked() || !m_Graduation.IsChecked()) {
        RefuseValue(nullptr, LoadLangString(3554), QStringLiteral("error"));
        return false;
    }
    // The conversions below start from limits in degrees Celsius. For a sensor of -200 to 850 with
    // a least span of 10, Fahrenheit gives -328 to 1562 and 18: the span is a difference, so it is
    // scaled but not shifted by 32.
    double minimum = sensor.min, maximum = sensor.max, span = sensor.rangeMin;
    if (unit == kFahrenheit) {
        minimum = minimum * 1.8 + 32;
        maximum = maximum * 1.8 + 32;
        span = span * 1.8;
    } else if (unit == QLatin1String("R")) {
        // "R" is a temperature unit here, not the sensor type of the same name: 0 degrees Celsius
        // becomes 491.67.
        minimum = (minimum + 273.15) * 1.8;
        maximum = (maximum + 273.15) * 1.8;
        span = span * 9 / 5;
    } else if (unit == QLatin1String("K")) {
        // Kelvin only shifts the limits, so the span stays as it is.
        minimum += 273.15;
        maximum += 273.15;
    }
    // Rounded to float like the two range ends, so that an end typed exactly at the limit is not
    // refused for a rounding difference.
    const float min = static_cast<float>(minimum), max = static_cast<float>(maximum);
    const float minSpan = static_cast<float>(span);
    if (min > upper || upper > max || min > lower || lower > max) {
        RefuseValue(nullptr,
                   m_Graduation.m_Caption + LoadLangString(3422) + QuotedText(SensorName(sensor.strDisplay)) + QStringLiteral("(")
                       + CFormat("%.3f", double(min)) + QStringLiteral("~") + CFormat("%.3f", double(max))
                       + QStringLiteral(")") + QuotedText(unit),
                   QStringLiteral("error"));
        return false;
    }
    // The judge gets the unit and the unconverted sensor; the span converted above serves only the
    // message.
    const RangePairFault fault = JudgeRangePair(upper, lower, unit, sensor);
    if (fault == RangePairFault::Inverted) {
        RefuseValue(nullptr, LoadLangString(3553), QStringLiteral("error"));
        return false;
    }
    if (fault == RangePairFault::BelowMinimumSpan) {
        RefuseValue(nullptr, QuotedText(sensor.strDisplay) + LoadLangString(3254) + CFormat("%.2f", double(minSpan)) + QuotedText(unit),
                   QStringLiteral("error"));
        return false;
    }
    return true;
}

bool CWendInputPage::ValidateSecond()
{
    // Each end has its sensor limits checked in CheckLimits, so only the order and the span of the
    // pair are left to judge here.
    const float upper = PlainWhole(m_TemUpper);
    const float lower = PlainWhole(m_TemLower);
    const GraduationEntry& sensor = m_Sensor;
    // The second channel's range is kept in the sensor's own unit.
    const RangePairFault fault = JudgeRangePair(upper, lower, sensor.unit, sensor);
    if (fault == RangePairFault::Inverted) {
        RefuseValue(nullptr, LoadLangString(3553), QStringLiteral("error"));
        return false;
    }
    if (fault == RangePairFault::BelowMinimumSpan) {
        // The least span is shown unconverted, since this range is in the sensor's own unit.
        RefuseValue(nullptr,
                   QuotedText(sensor.strDisplay) + LoadLangString(3420) + CFormat("%.3f", double(sensor.rangeMin))
                       + QuotedText(sensor.unit),
                   QStringLiteral("error"));
        return false;
    }
    return true;
}

ConfigWendInputInfoDlg::ConfigWendInputInfoDlg(QWidget* parent) : CWendInputPage(wend::kInput1, false, parent) {}
ConfigWendInputInfoDlg::~ConfigWendInputInfoDlg() = default;

// The true sets m_Second, which selects the offset limits of 10, the check in CheckLimits,
// ValidateSecond and the hidden switch row.
ConfigWendInputInfoDlg2::ConfigWendInputInfoDlg2(QWidget* parent) : CWendInputPage(wend::kInput2, true, parent) {}
ConfigWendInputInfoDlg2::~ConfigWendInputInfoDlg2() = default;
