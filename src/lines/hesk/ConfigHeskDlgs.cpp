/*
 * Reads, checks, shows and writes one signal type and two range limits for each side of the
 * device. The unit label of a limit is the working state: it selects the register, the scale and
 * the allowed range, and the type item sets it whenever a type is read, chosen or put in. A limit
 * that reads the device finds the type for itself and passes the unit back to the type item.
 * Before a download, a page's ValidateAll checks the items, then the units against the type, then
 * the span. The items reach each other through pointers that OnInitDialog sets.
 */
#include "lines/hesk/ConfigHeskDlgs.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/LimitUnits.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QLabel>
#include <utility>

namespace {

// These texts are compared as well as shown: CHeskLimitItem::Current tests the label against
// kMilliAmps, so another spelling of the label would turn a current limit into a voltage one.
const QString kMilliAmps = QStringLiteral("mA");
const QString kVolts = QStringLiteral("V");

const HeskFeatureRecord& HeskFeature()
{
    return g_Selection.version.SHesk;
}

// Both limits of a page admit one range per unit, whatever the item.
constexpr double kCurrentMin = 0, kCurrentMax = 20;
// ValidateValue spells both ranges out in its message, so a changed bound needs that text changed
// too.
constexpr double kVoltageMin = -10, kVoltageMax = 10;

std::uint8_t SideCode(bool outputSide, std::uint8_t first, std::uint8_t second)
{
    return outputSide ? second : first;
}

// The span check of a page: the integer parts of the limits as the download leaves them, at
// least 2 apart, when either goes to the device.
bool CheckSpan(CConfigObjProcess& upper, CConfigObjProcess& lower, int belowId, int spanId)
{
    QString upperText, lowerText;
    const Partners partners = PartnerValues({{&upper, &upperText}, {&lower, &lowerText}});
    // Skip lets the page pass without a comparison; an outcome other than Known or Skip refuses
    // it, with no message from here.
    if (partners != Partners::Known)
        return partners == Partners::Skip;
    // Limits of 5.9 and 4.1 count as 5 and 4, a span of 1, and are refused; 6.0 and 4.0 count as 2
    // and pass.
    const long long high = CParseInteger(upperText);
    const long long low = CParseInteger(lowerText);
    // Only reversed limits get this message. Equal limits, such as 4 and 4, go on to the span
    // message below.
    if (high < low) {
        RefuseValue(nullptr, LoadLangString(belowId), QStringLiteral("error"));
        return false;
    }
    if (high - low >= 2)
        return true;
    // The 2.0 is only the number shown; the comparison above has its own 2, and the two must
    // change together.
    RefuseValue(nullptr, LoadLangString(spanId) + CFormat("%.3f", 2.0) + lower.UnitText(), QStringLiteral("error"));
    return false;
}

}  // namespace

// ---- Type item ----

std::vector<ListEntry> CHeskTypeItem::Entries(const QString& attribute, bool outputSide)
{
    if (attribute == QLatin1String("I"))
        return {3314};
    if (attribute == QLatin1String("V"))
        return {3315};
    if (attribute == QLatin1String("PV"))
        return {3316};
    // The order matters for display only: CodeOfText finds the code by its text and not by its
    // place in the list.
    if (attribute == QLatin1String("VI"))
        return outputSide ? std::vector<ListEntry>{3314, 3315} : std::vector<ListEntry>{3315, 3314};
    return {};
}

// The index in kTypeTextIds is the code the device stores, so the order of that table must not
// change. Texts are compared with what LoadLangString gives at the time of the call.
int CHeskTypeItem::CodeOfText(const QString& text)
{
    if (text.isEmpty())
        return -1;
    for (int code = 0; code < static_cast<int>(std::size(hesk::kTypeTextIds)); ++code)
        if (text == LoadLangString(hesk::kTypeTextIds[code]))
            return code;
    return -1;
}

// Every code but kCurrent gives volts, so the plain and the bipolar voltage types share one unit.
QString CHeskTypeItem::UnitOfText(const QString& text)
{
    const int code = CodeOfText(text);
    if (code < 0)
        return QString();
    return code == hesk::kCurrent ? kMilliAmps : kVolts;
}

// Only the labels change, not the numbers beside them: a limit of 10 stays 10 but is from then on
// checked, scaled and stored in the new unit.
void CHeskTypeItem::Relabel(const QString& text)
{
    const QString unit = UnitOfText(text);
    if (unit.isEmpty())
        return;
    for (CConfigObjProcess* limit : {m_pUpper, m_pLower})
        if (limit)
            limit->SetUnitText(unit);
}

bool CHeskTypeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t first = 0, second = 0;
    if (!RegularChannel(comm)->RegularReadPair(hesk::kTypes, 2, &first, &second))
        return false;
    const int code = SideCode(m_OutputSide, first, second);
    m_Value = code < static_cast<int>(std::size(hesk::kTypeTextIds)) ? LoadLangString(hesk::kTypeTextIds[code])
                                                                     : QStringLiteral("UnKnown");
    // A code outside the table shows as UnKnown, which has no unit, so the unit seen earlier is
    // kept.
    if (!UnitOfText(m_Value).isEmpty())
        m_DeviceUnit = UnitOfText(m_Value);
    return true;
}

bool CHeskTypeItem::WriteToDevice(CDeviceComm* comm)
{
    // The entry validated at the start decides; with none (or a text of no type) nothing is
    // written.
    const int code = CodeOfText(m_Value);
    if (code < 0) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    // Both sides are written together, so the pair is read first and the other side's byte goes
    // back as it was. Without the read its initial 0 would be written over the other type.
    CDeviceComm* channel = RegularChannel(comm);
    std::uint8_t first = 0, second = 0;
    if (!channel->RegularReadPair(hesk::kTypes, 2, &first, &second))
        return false;
    if (m_OutputSide)
        second = static_cast<std::uint8_t>(code);
    else
        first = static_cast<std::uint8_t>(code);
    if (!channel->RegularWritePair(hesk::kTypes, 1, first, second))
        return false;
    // Set only after the write succeeded: after a failed one, the unit check still compares with
    // the type last seen in the device.
    m_DeviceUnit = UnitOfText(m_Value);
    m_JustWritten = true;
    return true;
}

// The exchange clears the mark as it tests it, so just one showing after a write skips the
// relabelling.
bool CHeskTypeItem::ShowValue()
{
    // The labels follow a type that is read, chosen or put in; the download that wrote it
    // has checked that they show its unit already, and unticked limits keep what they show.
    if (!std::exchange(m_JustWritten, false))
        Relabel(m_Value);
    return CObjComboProcess::ShowValue();
}

// ---- Limits ----

bool CHeskLimitItem::Current() const
{
    // Any label other than mA, an empty one included, counts as voltage.
    return UnitText() == kMilliAmps;
}

QString CHeskLimitItem::CurrentText(int raw, Places places)
{
    return RawToDecimal(raw, {1, 0, hesk::kCurrentScale, 3}, places);
}

// Words above the threshold are negative: 63036 becomes -2500, which at 2500 counts per volt is -1
// V.
QString CHeskLimitItem::VoltageText(int raw, Places places)
{
    const int value = raw > hesk::kVoltageSignThreshold ? raw - 65536 : raw;
    return RawToDecimal(value, {1, 0, hesk::kVoltageScale, 3}, places);
}

QString CHeskLimitItem::RawText(std::int64_t raw) const
{
    if (raw < 0 || raw > 0xFFFF)
        return QString();
    const int word = static_cast<int>(raw);
    return Current() ? CurrentText(word, Places::Every) : VoltageText(word, Places::Every);
}

// A word has a meaning only with its unit: 5000 is 5 mA but 2 V. Keeping it under the label stops
// it from being reused after the unit has changed.
QString CHeskLimitItem::Conversion() const
{
    return UnitText();
}

// The device read, the write and ShowRaw all end here, so the text and the kept word come from the
// same word. The label must be right before the call.
void CHeskLimitItem::Show(int word)
{
    m_Value = Current() ? CurrentText(word) : VoltageText(word);
    KeepRaw(word, Conversion());
}

bool CHeskLimitItem::ShowRaw(std::int64_t raw)
{
    if (raw < 0 || raw > 0xFFFF)
        return false;
    Show(static_cast<int>(raw));
    return true;
}

bool CHeskLimitItem::WordToWrite(int* word)
{
    std::int64_t kept = 0;
    if (KeptRaw(Conversion(), &kept)) {
        *word = static_cast<int>(kept);
        return true;
    }
    return RawOf(m_Value, word);
}

bool CHeskLimitItem::RawOf(const QString& text, int* word) const
{
    long long raw = 0;
    if (Current()) {
        if (!TextRaw(text, {hesk::kCurrentScale}, &raw) || !FitsU16(raw))
            return false;
        *word = static_cast<int>(raw);
        return true;
    }
    // At 2500 counts per volt, 10 V gives 25000, while -10 V gives -25000 and is stored as 40536.
    if (!TextRaw(text, {hesk::kVoltageScale}, &raw))
        return false;
    // What reads back as the same number: up to the sign threshold, down to -32768.
    if (raw < -32768 || raw > hesk::kVoltageSignThreshold)
        return false;
    *word = raw < 0 ? static_cast<int>(raw + 65536) : static_cast<int>(raw);
    return true;
}

bool CHeskLimitItem::ReadFromDevice(CDeviceComm* comm)
{
    // The type is read afresh because it decides which register holds the limit; the label on the
    // page may still show another unit.
    CDeviceComm* channel = RegularChannel(comm);
    std::uint8_t first = 0, second = 0;
    if (!channel->RegularReadPair(hesk::kTypes, 2, &first, &second))
        return false;
    const int code = SideCode(m_OutputSide, first, second);
    if (code != hesk::kCurrent && code != hesk::kVoltage && code != hesk::kBipolarVoltage)
        return true;  // a type of no unit: the value stays as it was
    const bool current = code == hesk::kCurrent;
    // The label has to be set before Show, which scales the word by it.
    SetUnitText(current ? kMilliAmps : kVolts);
    if (m_pType)
        m_pType->m_DeviceUnit = current ? kMilliAmps : kVolts;
    int raw = 0;
    if (!channel->RegularReadU16(current ? m_CurrentAddress : m_VoltageAddress, 2, &raw))
        return false;
    Show(raw);
    return true;
}

// The type is not read here: the label alone picks the register, so the page's unit check must
// have passed before. The parsed number is not used further; the call only refuses a text that is
// no number.
bool CHeskLimitItem::WriteToDevice(CDeviceComm* comm)
{
    double value = 0;
    if (!ItemNumber(*this, m_Value, &value))
        return false;
    int word = 0;
    if (!WordToWrite(&word)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    if (!RegularChannel(comm)->RegularWriteU16(Current() ? m_CurrentAddress : m_VoltageAddress, 1, word))
        return false;
    // Shows the word as stored, so that digits too fine for the scale do not stay on the page.
    Show(word);
    return true;
}

bool CHeskLimitItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    double value = 0;
    if (!ItemNumber(*this, m_Value, &value))
        return false;
    // The label decides the range: 15 passes as mA but not as V, and -5 passes as V but not as mA.
    const bool current = Current();
    const bool outside = current ? OutsideRange(value, kCurrentMin, kCurrentMax)
                                 : OutsideRange(value, kVoltageMin, kVoltageMax);
    if (outside) {
        ShowItemError(*this, LoadLangString(m_MessageId) + (current ? QStringLiteral("0~20mA") : QStringLiteral("-10~10V")),
                      QStringLiteral("error"));
        return false;
    }
    return true;
}

// ---- Input page ----

ConfigHeskInputInfoDlg::ConfigHeskInputInfoDlg(QWidget* parent) : CMyDlgVP(183, parent) {}
ConfigHeskInputInfoDlg::~ConfigHeskInputInfoDlg() = default;

bool ConfigHeskInputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    // A current-only input starts in mA, so its limits never go to the voltage registers.
    const QString unit = HeskFeature().inputType == QLatin1String("I") ? kMilliAmps : kVolts;
    PageLayout layout(this);
    layout.Add(this, m_InputType,
               ItemDecl("InputType", 3309, ItemControl::Combo, kFilterReadOnly)
                   .ListEntries(CHeskTypeItem::Entries(HeskFeature().inputType, false)));
    layout.Add(this, m_InputUpper, ItemDecl("InputUpper", 3905, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_InputLower, ItemDecl("InputLower", 3906, ItemControl::Edit, kFilterSignedDecimal, unit));
    // Plain pointers between members of the same page; no item owns another.
    m_InputType.m_pUpper = &m_InputUpper;
    m_InputType.m_pLower = &m_InputLower;
    m_InputUpper.m_pType = m_InputLower.m_pType = &m_InputType;
    // Qt emits activated only when the user picks an entry. A type set by the program is
    // relabelled through ShowValue instead.
    QObject::connect(m_InputType.m_pCombo, &QComboBox::activated, this,
                     [this] { m_InputType.Relabel(m_InputType.GetControlText()); });
    SelectAll(true);
    return true;
}

// The order matters: the first failure ends the chain, and the span is compared only once the
// units have been accepted, since mA and V numbers cannot be set against each other.
bool ConfigHeskInputInfoDlg::ValidateAll()
{
    return CMyDlgVP::ValidateAll()
           && CheckLimitUnits(m_InputType, CHeskTypeItem::UnitOfText(m_InputType.m_Value), m_InputType.m_DeviceUnit,
                              {&m_InputUpper, &m_InputLower})
           && CheckSpan(m_InputUpper, m_InputLower, 3553, 3254);
}

// ---- Output page ----

ConfigHeskOutputDlg::ConfigHeskOutputDlg(QWidget* parent) : CMyDlgVP(185, parent) {}
ConfigHeskOutputDlg::~ConfigHeskOutputDlg() = default;

bool ConfigHeskOutputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    const QString& type = HeskFeature().outputType;
    // A "VI" output starts in mA and a "VI" input in V, each matching the first entry of its own
    // type list.
    const bool voltage = type == QLatin1String("V") || type == QLatin1String("PV");
    const QString unit = voltage ? kVolts : kMilliAmps;
    PageLayout layout(this);
    layout.Add(this, m_OutputType,
               ItemDecl("OutputType", 4077, ItemControl::Combo, kFilterReadOnly)
                   .ListEntries(CHeskTypeItem::Entries(type, true)));
    layout.Add(this, m_OutHigh, ItemDecl("OutHigh", 3452, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_OutLow, ItemDecl("OutLow", 3453, ItemControl::Edit, kFilterSignedDecimal, unit));
    m_OutputType.m_pUpper = &m_OutHigh;
    m_OutputType.m_pLower = &m_OutLow;
    m_OutHigh.m_pType = m_OutLow.m_pType = &m_OutputType;
    QObject::connect(m_OutputType.m_pCombo, &QComboBox::activated, this,
                     [this] { m_OutputType.Relabel(m_OutputType.GetControlText()); });
    SelectAll(true);
    return true;
}

// The same chain as on the input page; the two numbers are the messages for reversed limits and
// for too small a span.
bool ConfigHeskOutputDlg::ValidateAll()
{
    return CMyDlgVP::ValidateAll()
           && CheckLimitUnits(m_OutputType, CHeskTypeItem::UnitOfText(m_OutputType.m_Value), m_OutputType.m_DeviceUnit,
                              {&m_OutHigh, &m_OutLow})
           && CheckSpan(m_OutHigh, m_OutLow, 3416, 3231);
}
