/*
 * Translates between the device's registers and the texts a page shows. ReadFromDevice() fills
 * m_Value from a register, ValidateValue() and WriteToDevice() turn the text back into a register
 * value or refuse it, and ShownTextOf() makes the same translation from a WriteBack record, giving
 * an empty entry when the record does not concern the item. The sensor is special: its code is
 * spread over several registers, its names come from the table group of the selected model, and
 * the sensor in use is published to a shared slot from which range checks and unit lists take it.
 */
#include "lines/common/RegisterItems.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <charconv>
#include <system_error>
#include <cmath>
#include <utility>
#include <vector>

namespace {

void ShowMessage3182(CConfigObjProcess& item)
{
    RefuseValue(item.ValueControl(), LoadLangString(3182), QStringLiteral("Error"));
}

}  // namespace

// A null channel stands for the shared g_DeviceComm, so the items may be read and written without
// naming one.
CDeviceComm* RegisterChannel(CDeviceComm* comm)
{
    return comm ? comm : &g_DeviceComm;
}

const BrennikFeatureRecord& BrennikFeature()
{
    return g_Selection.version.SBrennik;
}

// This is a reference to shared state: Publish() assigns through it, and the range and unit checks
// then see the new sensor.
GraduationEntry& RegisterSensor()
{
    return g_Selection.version.selectedSensor[2];
}

bool TextDecimal(const QString& text, double* value)
{
    return CParseDoubleComplete(text, value);
}

// Takes an integer followed by nothing but white space: "12 " gives 12, while "12.5" and "12a"
// fail because text remains after the digits. On failure *value is left untouched.
bool TextInteger(const QString& text, long long* value)
{
    int end = 0;
    const long long v = CParseInteger(text, &end);
    if (end == 0 || !text.mid(end).trimmed().isEmpty())
        return false;
    *value = v;
    return true;
}

// Drops the decimals toward zero: "12.9" gives 12 and "-12.9" gives -12.
bool TextIntegerPart(const QString& text, long long* value)
{
    double v = 0;
    if (!TextDecimal(text, &v))
        return false;
    // Converting a double beyond the range of long long is undefined, so the value is clamped
    // first; 9.0e18 lies just below the upper end of about 9.22e18.
    constexpr double kLimit = 9.0e18;
    *value = static_cast<long long>(std::trunc(std::clamp(v, -kLimit, kLimit)));
    return true;
}

// Compares as floats, with both ends included. A minimum of 0.1 that was stored as a float is
// slightly more than 0.1 when widened to double, so a typed 0.1 would fall below it; as floats the
// two are equal.
bool InsideRange(double value, double minimum, double maximum)
{
    const float v = static_cast<float>(value);
    return std::isfinite(value) && v >= static_cast<float>(minimum) && v <= static_cast<float>(maximum);
}

void ShowRangeError(CConfigObjProcess& item, const QString& text)
{
    RefuseValue(item.ValueControl(), text, QStringLiteral("error"));
}

// Parses the item's text and reports a failure itself, so callers need only return false.
bool ItemDecimal(CConfigObjProcess& item, double* value)
{
    if (TextDecimal(item.m_Value, value))
        return true;
    ShowMessage3182(item);
    return false;
}

bool ItemInteger(CConfigObjProcess& item, long long* value)
{
    if (TextInteger(item.m_Value, value))
        return true;
    ShowMessage3182(item);
    return false;
}

// ---- Device number ----

bool CRegisterDeviceNumberItem::Number(std::uint32_t* number)
{
    long long value = 0;
    if (!ItemInteger(*this, &value))
        return false;
    // The register holds 32 unsigned bits, so 0 to 4294967295 is allowed; the wider long long lets
    // larger entries be seen and refused instead of wrapping.
    if (value < 0 || value > 4294967295LL) {
        if (QWidget* control = ValueControl())
            FocusControl(control);
        MessageBox(nullptr, QStringLiteral("Wrong DeviceID!"), QStringLiteral("Error"));
        return false;
    }
    *number = static_cast<std::uint32_t>(value);
    return true;
}

bool CRegisterDeviceNumberItem::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!RegisterChannel(comm)->ReadInt32(m_Address, 32, &raw))
        return false;
    // The channel delivers a signed int. The cast restores numbers above 2147483647: a raw -1
    // shows as 4294967295.
    m_Value = QString::number(static_cast<std::uint32_t>(raw));
    return true;
}

ListEntry CRegisterDeviceNumberItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterInt32 || value.address != m_Address)
        return QString();
    return QString::number(value.value);
}

bool CRegisterDeviceNumberItem::WriteToDevice(CDeviceComm* comm)
{
    std::uint32_t number = 0;
    if (!Number(&number))
        return false;
    // The cast keeps the bit pattern, so 4294967295 is sent as -1 and ReadFromDevice() turns it
    // back.
    return RegisterChannel(comm)->WriteInt32(m_Address, 31, static_cast<int>(number));
}

bool CRegisterDeviceNumberItem::ValidateValue()
{
    std::uint32_t number = 0;
    return CObjEditProcess::ValidateValue() && Number(&number);
}

// ---- Versions and device type ----

bool CRegisterVersionItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!RegisterChannel(comm)->ReadU16(m_Address, 22, &raw))
        return false;
    // The register counts hundredths: 123 shows as 1.23.
    m_Value = CFormat("%4.2f", static_cast<double>(static_cast<float>(raw) / 100.0f));
    return true;
}

// A version can only be read. Returning true without touching the device keeps a download from
// failing on it.
bool CRegisterVersionItem::WriteToDevice(CDeviceComm*) { return true; }

QString CDeviceTypeItem::TypeText(std::uint8_t byte)
{
    // Several codes share a text, so the byte cannot be recovered from it; any code other than 0
    // to 3 gets the text 3164 and is not treated as a read failure.
    switch (byte) {
    case 0:
    case 3:
        return LoadLangString(3159);
    case 1:
    case 2:
        return LoadLangString(3160);
    default:
        return LoadLangString(3164);
    }
}

bool CDeviceTypeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    if (!RegisterChannel(comm)->ReadU8(m_Address, 12, &byte))
        return false;
    m_Value = TypeText(byte);
    return true;
}

bool CDeviceTypeItem::WriteToDevice(CDeviceComm*) { return true; }

// ---- Floats ----

void CRegisterFloatItem::SetLimits(double minimum, double maximum, int messageId, const QString& literal,
                                   bool withUnit)
{
    // Until this is set, CheckLimits() accepts any number.
    m_HasLimits = true;
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_MessageId = messageId;
    m_Literal = literal;
    m_WithUnit = withUnit;
}

QString CRegisterFloatItem::TextOf(float value) const
{
    int decimals = 0, width = 0;
    QString text;
    // Falls back to plain printf formatting when the format cannot be split into decimals and
    // width, or the float cannot be converted.
    if (!DecimalFormat(m_Format, &decimals, &width) || !FloatToDecimal(value, decimals, &text))
        return CFormat(m_Format, static_cast<double>(value));
    // Pads with spaces on the left as a printf width would, which is why ShownTextOf() trims the
    // result.
    return text.rightJustified(width);
}

ListEntry CRegisterFloatItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterFloat || value.address != m_Address)
        return QString();
    // The record holds the float as its 32-bit pattern: 0x3F800000 is 1.0 and reads "1.00" with
    // the format "%.2f".
    return TextWithDeviceUnit(TextOf(std::bit_cast<float>(value.value)).trimmed());
}

// Describes the circumstances in which raw bits were shown: address, format, unit label and the
// selected sensors. FloatToWrite() asks for the kept bits with the present description, so a
// change in one of these makes the text count instead.
QString CRegisterFloatItem::Conversion() const
{
    // A sensor chosen since (on any page of the line) makes the text a new value.
    QString conversion = QString::number(m_Address) + QLatin1Char('|') + QLatin1String(m_Format) + QLatin1Char('|') + UnitText();
    for (const GraduationEntry& sensor : g_Selection.version.selectedSensor)
        conversion += QLatin1Char('|') + sensor.strDisplay;
    return conversion;
}

// The text is rounded, so the exact bits are kept beside it: with "%.2f", 1.2345 shows as 1.23 but
// can still go back to the device as 1.2345.
void CRegisterFloatItem::Show(float value)
{
    m_Value = TextOf(value);
    KeepRaw(std::bit_cast<std::uint32_t>(value), Conversion());
}

bool CRegisterFloatItem::ShowRaw(std::int64_t raw)
{
    // Only a value that fits 32 bits can be the pattern of a float; anything else is turned down
    // before the cast would cut it.
    if (raw < 0 || raw > 0xFFFFFFFFLL)
        return false;
    Show(std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
    return true;
}

QString CRegisterFloatItem::RawText(std::int64_t raw) const
{
    // The shortest decimal that reads back as this float: what the device compares.
    char digits[64];
    // Without a precision argument to_chars gives the shortest digits that round-trip. Fixed
    // notation avoids an exponent; the largest float takes 39 digits, which fits the buffer.
    const auto end = std::to_chars(digits, digits + sizeof digits, std::bit_cast<float>(static_cast<std::uint32_t>(raw)),
                                   std::chars_format::fixed);
    if (end.ec != std::errc())
        return QString();
    return QString::fromLatin1(digits, static_cast<int>(end.ptr - digits));
}

bool CRegisterFloatItem::ReadFromDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!RegisterChannel(comm)->ReadFloat(m_Address, 32, &value))
        return false;
    Show(value);
    return true;
}

// Prefers the bits kept by Show(), so a value that was only displayed is written exactly as it was
// read. The text is parsed only when those bits no longer apply, and then it has to be a number as
// a whole.
bool CRegisterFloatItem::FloatToWrite(float* value)
{
    std::int64_t kept = 0;
    if (KeptRaw(Conversion(), &kept)) {
        *value = std::bit_cast<float>(static_cast<std::uint32_t>(kept));
        return true;
    }
    double leading = 0;
    if (!ItemDecimal(*this, &leading))
        return false;
    // The value sent comes from the text itself; the double parsed above serves only to refuse
    // text that is no number.
    if (!DecimalToFloat(m_Value, value, DecimalText::Whole)) {
        ShowMessage3182(*this);
        return false;
    }
    return true;
}

bool CRegisterFloatItem::WriteToDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!FloatToWrite(&value) || !RegisterChannel(comm)->WriteFloat(m_Address, 31, value))
        return false;
    // Shown again after a successful write, so the text takes the item's format ("1.5" becomes
    // "1.50" with "%.2f") and the kept bits are the ones just sent.
    Show(value);
    return true;
}

// Compares the number as typed, in the unit of its label and without conversion. CSensorRangeItem
// replaces this check with one that converts.
bool CRegisterFloatItem::CheckLimits(double value)
{
    if (!m_HasLimits || InsideRange(value, m_Minimum, m_Maximum))
        return true;
    ShowRangeError(*this, LoadLangString(m_MessageId) + m_Literal + (m_WithUnit ? QuotedText(UnitText()) : QString()));
    return false;
}

bool CRegisterFloatItem::ValidateValue()
{
    double value = 0;
    // The order matters: CheckLimits() needs the number ItemDecimal() parsed, and a failure stops
    // the chain.
    return CObjEditProcess::ValidateValue() && ItemDecimal(*this, &value) && CheckLimits(value);
}

CDampingItem::CDampingItem(int address)
{
    SetRegister(address, "%.1f");
    SetLimits(0, 10, 3402, QStringLiteral("0~10"));
}

// ---- Byte number ----

bool CRegisterByteNumberItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    if (!RegisterChannel(comm)->ReadU8(m_Address, 12, &byte))
        return false;
    m_Value = QString::number(byte);
    return true;
}

ListEntry CRegisterByteNumberItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != m_Address)
        return QString();
    // One byte register is shown, so only the low eight bits of the recorded value count.
    return TextWithDeviceUnit(QString::number(value.value & 0xFF));
}

bool CRegisterByteNumberItem::ValidateValue()
{
    long long value = 0;
    if (!CObjEditProcess::ValidateValue() || !ItemInteger(*this, &value))
        return false;
    // Without this test the cast in WriteToDevice() would wrap: 256 would be sent as 0.
    if (value < 0 || value > 255) {
        ShowRangeError(*this, LoadLangString(kMsgByteOutOfRange));
        return false;
    }
    return true;
}

bool CRegisterByteNumberItem::WriteToDevice(CDeviceComm* comm)
{
    // Validates again before sending. This also makes sure that the parse below succeeds and that
    // the cast to a byte loses nothing.
    if (!ValidateValue())
        return false;
    long long value = 0;
    TextInteger(m_Value, &value);
    return RegisterChannel(comm)->WriteU8(m_Address, 11, static_cast<std::uint8_t>(value));
}

// ---- Switches ----

void CSwitchCjcItem::FillList()
{
    FillEntries({3058, 3059}, 0);
}

bool CSwitchCjcItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    if (!RegisterChannel(comm)->ReadU8(m_Address, 12, &byte))
        return false;
    m_Value = EntryOf(byte).Text();
    return true;
}

ListEntry CSwitchCjcItem::EntryOf(std::uint8_t byte)
{
    // Only 1 selects 3059; any other byte, such as 2, shows like 0.
    return byte == 1 ? 3059 : 3058;
}

ListEntry CSwitchCjcItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != m_Address)
        return QString();
    return EntryOf(static_cast<std::uint8_t>(value.value));
}

namespace {

// The byte of a two-entry switch text in either language (closed: the 1 entry), or false.
bool SwitchByte(const QString& text, const char* zeroEn, const char* zeroCn, const char* oneEn,
                const char* oneCn, std::uint8_t* byte)
{
    // Both languages are tried, so the result does not depend on the one in use. The match is
    // exact, and *byte is left untouched when no text fits.
    if (text == QLatin1String(oneEn) || text == QString::fromUtf8(oneCn))
        *byte = 1;
    else if (text == QLatin1String(zeroEn) || text == QString::fromUtf8(zeroCn))
        *byte = 0;
    else
        return false;
    return true;
}

// The result is false by design, so callers can return it directly or put it last in an || chain.
bool RefuseText(CConfigObjProcess& item)
{
    RefuseValue(item.m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}

}  // namespace

bool CSwitchCjcItem::Byte(std::uint8_t* byte) const
{
    // Open is sent as 0 and Close as 1.
    return SwitchByte(m_Value, "Open", "开启", "Close", "关闭", byte);
}

bool CSwitchCjcItem::ValidateValue()
{
    std::uint8_t byte = 0;
    return CObjComboProcess::ValidateValue() && (Byte(&byte) || RefuseText(*this));
}

bool CSwitchCjcItem::WriteToDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    // The text is translated before anything is sent, so an unknown one leaves the register as it
    // was.
    if (!Byte(&byte))
        return RefuseText(*this);
    return RegisterChannel(comm)->WriteU8(m_Address, 11, byte);
}

bool FillOutputCurseList(CObjComboProcess& item)
{
    // The entries are listed in byte order, as EntryOf() maps them: 3570 for 0, then 3569 for 1.
    // The message ids run the other way.
    item.FillEntries({3570, 3569}, 0);
    return item.m_pCombo != nullptr;
}

bool COutputCurseItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    if (!RegisterChannel(comm)->ReadU8(m_Address, 12, &byte))
        return false;
    m_Value = EntryOf(byte).Text();
    return true;
}

ListEntry COutputCurseItem::EntryOf(std::uint8_t byte)
{
    return byte == 1 ? 3569 : 3570;
}

ListEntry COutputCurseItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != m_Address)
        return QString();
    return EntryOf(static_cast<std::uint8_t>(value.value));
}

bool COutputCurseItem::Byte(std::uint8_t* byte) const
{
    // Passive is sent as 0 and Active as 1.
    return SwitchByte(m_Value, "Passive", "不翻转", "Active", "翻转", byte);
}

bool COutputCurseItem::ValidateValue()
{
    std::uint8_t byte = 0;
    return CObjComboProcess::ValidateValue() && (Byte(&byte) || RefuseText(*this));
}

bool COutputCurseItem::WriteToDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    if (!Byte(&byte))
        return RefuseText(*this);
    return RegisterChannel(comm)->WriteU8(m_Address, 11, byte);
}

// ---- PV unit ----

bool CPvUnitItem::CodeOf(const QString& text, std::uint8_t* code) const
{
    int found = 0;
    // Fails for a text the table lacks and leaves *code unset; several callers use this only to
    // ask whether a unit is known.
    if (!UnitCodeOf(*m_Table, text, &found))
        return false;
    *code = static_cast<std::uint8_t>(found);
    return true;
}

ListEntry CPvUnitItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != m_Address)
        return QString();
    return TextOf(static_cast<std::uint8_t>(value.value));
}

QString CPvUnitItem::TextOf(std::uint8_t code) const
{
    return UnitCodeText(*m_Table, code);
}

void CPvUnitItem::SetList(const QStringList& texts)
{
    // The whole table is the item's list; the combo shows a part of it.
    std::vector<ListEntry> entries;
    for (const UnitCode& c : *m_Table)
        entries.emplace_back(c.text);
    SetEntries(std::move(entries));
    if (!m_pCombo)
        return;
    m_pCombo->clear();
    m_pCombo->addItems(texts);
    // Filling an empty combo selects its first entry, which would look like a real value. Clearing
    // the index leaves nothing chosen until ShowValue() is called.
    m_pCombo->setCurrentIndex(-1);
}

bool CPvUnitItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t code = 0;
    if (!RegisterChannel(comm)->ReadU8(m_Address, 12, &code))
        return false;
    m_Value = TextOf(code);
    // Tells the next ShowValue() that the text comes from the device and not from a choice or a
    // file.
    m_ShowingRead = true;
    return true;
}

bool CPvUnitItem::ShowValue()
{
    // Taken and cleared in one step, before anything else can return, so the mark covers a single
    // display and a later one does not pass for a read.
    const bool read = std::exchange(m_ShowingRead, false);
    std::uint8_t code = 0;
    if (CodeOf(m_Value, &code)) {
        if (m_OnUnit)
            m_OnUnit(m_Value, read);
        // A unit of the table that the list lacks joins it, so it shows and writes back as read.
        if (m_pCombo && m_pCombo->findText(m_Value, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_pCombo->addItem(m_Value);
    }
    return CObjComboProcess::ShowValue();
}

bool CPvUnitItem::ValidateValue()
{
    std::uint8_t code = 0;
    if (CObjComboProcess::ValidateValue() && CodeOf(m_Value, &code))
        return true;
    // Empty and unknown values fail without this message; it is meant for a real text that cannot
    // be accepted.
    if (!m_Value.isEmpty() && m_Value != kUnknownValue) {
        RefuseValue(m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    }
    return false;
}

bool CPvUnitItem::WriteToDevice(CDeviceComm* comm)
{
    std::uint8_t code = 0;
    if (!CodeOf(m_Value, &code)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    if (!RegisterChannel(comm)->WriteU8(m_Address, 11, code))
        return false;
    return true;
}

// ---- Sensor ----

QString CSensorItem::UnitOfNamedSensor(const FileValueOf& file, QString unit)
{
    // The unit passed in is returned unchanged when the file names no sensor, the model has no
    // group, or no entry matches the name.
    const QString* named = file(QStringLiteral("Graduation"));
    if (const GraduationGroup* group = named ? MatchingGroup() : nullptr) {
        for (const GraduationEntry& entry : group->entries) {
            if (SameListText(entry.strDisplay, *named))
                return entry.unit;
        }
    }
    return unit;
}

// Picks the table group by the input type of the selected model. It returns nullptr if none fits,
// so callers have to test the result.
const GraduationGroup* CSensorItem::MatchingGroup()
{
    for (const GraduationGroup& group : g_GradBrennik)
        if (group.proType == BrennikFeature().inputType)
            return &group;
    return nullptr;
}

QStringList CSensorItem::ListTexts() const
{
    QStringList texts;
    const GraduationGroup* group = MatchingGroup();
    if (!group)
        return texts;
    std::size_t count = group->entries.size();
    // Leaves out the last two entries, so 10 become 8, which relies on the order of the table.
    // With fewer than two the count becomes 0, because the unsigned subtraction would wrap.
    // Cutting only the tail keeps list positions equal to positions in group->entries, which
    // OnChoose() needs.
    if (m_Encoding != SensorEncoding::Nimbo && BrennikFeature().IsHaveMV == QLatin1String("Yes"))
        count = count >= 2 ? count - 2 : 0;
    for (std::size_t i = 0; i < count; ++i)
        texts << group->entries[i].strDisplay;
    return texts;
}

void CSensorItem::FillSensorList()
{
    // Sensor names read alike in both languages.
    std::vector<ListEntry> entries;
    for (const QString& text : ListTexts())
        entries.emplace_back(text);
    FillEntries(std::move(entries), 0);
}

namespace {

// The sensor items in being; the one with controls belongs to the shown input page.
std::vector<CSensorItem*>& SensorItems()
{
    // Built on first use, and so in time for the first CSensorItem that enters itself, whenever
    // that is constructed.
    static std::vector<CSensorItem*> items;
    return items;
}

}  // namespace

CSensorItem::CSensorItem() { SensorItems().push_back(this); }

// An item has to leave the list when it is destroyed, or UnitSensor() would follow a dangling
// pointer.
CSensorItem::~CSensorItem() { std::erase(SensorItems(), this); }

// Looks for the device's sensor in three places: the shared slot if no item has controls, then the
// value the item knows from the device, then the registers. The pointer leads into shared data and
// is not the caller's to delete; nullptr means the sensor could not be determined.
const GraduationEntry* CSensorItem::UnitSensor(CDeviceComm* comm)
{
    // Searches from the back, so of several items with controls the one constructed last is used.
    const auto shown = std::find_if(SensorItems().rbegin(), SensorItems().rend(),
                                    [](const CSensorItem* item) { return item->m_pCombo != nullptr; });
    if (shown == SensorItems().rend())
        return &RegisterSensor();
    CSensorItem& item = **shown;
    const GraduationGroup* group = MatchingGroup();
    QString seen;
    // A known device value that names a table entry spares reading the registers.
    if (group && item.DeviceValue(&seen))
        for (const GraduationEntry& entry : group->entries)
            if (entry.strDisplay == seen)
                return &entry;
    int code = 0;
    bool hasCode = false;
    // A failed read and a class byte without a meaning both end here, as neither gives a code to
    // look up.
    if (!item.ReadCode(comm, &code, &hasCode) || !hasCode)
        return nullptr;
    return item.EntryOfCode(code);
}

void CSensorItem::Publish(const GraduationEntry& entry)
{
    // The slot is set before the callback, because handlers may read RegisterSensor() and have to
    // find the new sensor there.
    RegisterSensor() = entry;
    if (m_OnSensor)
        m_OnSensor(entry);
}

void CSensorItem::OnChoose()
{
    const GraduationGroup* group = MatchingGroup();
    const int index = m_pCombo ? m_pCombo->currentIndex() : -1;
    // The bound is the list the combo shows, which can be shorter than the group. As that list is
    // a leading part of the entries, the index is valid for both.
    if (!group || index < 0 || index >= ListTexts().size())
        return;
    const GraduationEntry& entry = group->entries[static_cast<std::size_t>(index)];
    m_Value = entry.strDisplay;
    Publish(entry);
}

namespace {

// The sensor code of the class byte and the code bytes of class 0 (a) and class 1 (b); Nimbo
// keeps the code in two bytes with no class.
void DecodeSensor(SensorEncoding encoding, std::uint8_t c, std::uint8_t a, std::uint8_t b, int* code, bool* hasCode)
{
    *hasCode = true;
    // Nimbo with bytes 1 and 5 gives 1 * 256 + 5 = 261, the same code the others reach with class
    // 1 and code byte 5. Class 2 stands for 512 alone, with no code byte, and a higher class has
    // no code.
    if (encoding == SensorEncoding::Nimbo)
        *code = a * 256 + b;
    else if (c == 0)
        *code = a;
    else if (c == 1)
        *code = 256 + b;
    else if (c == 2)
        *code = 512;
    else
        *hasCode = false;
}

}  // namespace

// The two results differ: false means the channel failed, while true with *hasCode false means the
// bytes were read but their class is unknown.
bool CSensorItem::ReadCode(CDeviceComm* comm, int* code, bool* hasCode)
{
    CDeviceComm* channel = RegisterChannel(comm);
    std::uint8_t c = 0, a = 0, b = 0;
    switch (m_Encoding) {
    case SensorEncoding::Nimbo:
        if (!channel->ReadU8(2, 12, &a) || !channel->ReadU8(3, 12, &b))
            return false;
        break;
    case SensorEncoding::Brennik:
        if (!channel->ReadU8(1, 12, &c) || !channel->ReadU8(2, 12, &a) || !channel->ReadU8(3, 12, &b))
            return false;
        break;
    case SensorEncoding::Dorsalo:
        // Address 21 serves as the code byte of both class 0 and class 1, so it fills a and b
        // alike.
        if (!channel->ReadU8(20, 12, &c) || !channel->ReadU8(21, 12, &a) || !channel->ReadU8(21, 12, &b))
            return false;
        break;
    }
    DecodeSensor(m_Encoding, c, a, b, code, hasCode);
    return true;
}

bool CSensorItem::CodeOfBytes(const std::function<bool(int address, std::uint8_t*)>& byteAt, int* code,
                              bool* hasCode) const
{
    // Only the bytes the class reads from count.
    std::uint8_t c = 0, a = 0, b = 0;
    switch (m_Encoding) {
    case SensorEncoding::Nimbo:
        if (!byteAt(2, &a) || !byteAt(3, &b))
            return false;
        break;
    case SensorEncoding::Brennik:
        // With class 1, byte 2 may be missing and the code is still found; with class 2 neither
        // code byte is asked for. ReadCode(), in contrast, reads all three.
        if (!byteAt(1, &c) || (c == 0 && !byteAt(2, &a)) || (c == 1 && !byteAt(3, &b)))
            return false;
        break;
    case SensorEncoding::Dorsalo:
        if (!byteAt(20, &c) || (c <= 1 && !byteAt(21, &a)))
            return false;
        // One register serves both classes, so DecodeSensor() finds the same byte whichever it
        // picks.
        b = a;
        break;
    }
    DecodeSensor(m_Encoding, c, a, b, code, hasCode);
    return true;
}

// Searches the whole group, including entries ListTexts() leaves out, so a sensor the device holds
// can be named even if it is not offered.
const GraduationEntry* CSensorItem::EntryOfCode(int code) const
{
    if (const GraduationGroup* group = MatchingGroup())
        for (const GraduationEntry& entry : group->entries)
            if (entry.inputTypeCode == code)
                return &entry;
    return nullptr;
}

ListEntry CSensorItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const
{
    if (value.kind != WriteBack::Kind::RegisterU8)
        return QString();
    int code = 0;
    bool hasCode = false;
    // One recorded byte does not make a sensor code, so the other bytes are looked up in the same
    // record.
    if (!CodeOfBytes([&](int address, std::uint8_t* byte) { return ByteAt(record, value, address, byte); }, &code,
                     &hasCode))
        return QString();
    const GraduationEntry* entry = hasCode ? EntryOfCode(code) : nullptr;
    // Complete bytes without a matching entry show as unknown; bytes that could not be gathered
    // have already returned an empty entry.
    return entry ? entry->strDisplay : kUnknownValue;
}

bool CSensorItem::WriteCode(CDeviceComm* comm, int code)
{
    CDeviceComm* channel = RegisterChannel(comm);
    // The reverse of DecodeSensor(): 261 splits into 1 and 5. For Brennik and Dorsalo the high
    // part is the class byte.
    const auto high = static_cast<std::uint8_t>((code >> 8) & 0xFF);
    const auto low = static_cast<std::uint8_t>(code & 0xFF);
    switch (m_Encoding) {
    case SensorEncoding::Nimbo:
        return channel->WriteU8(2, 11, high) && channel->WriteU8(3, 11, low);
    case SensorEncoding::Brennik:
        // The class decides where the code byte goes: address 2 for class 0, address 3 for class
        // 1. For 512 the class is 2 and no code byte is written.
        if (high == 0 && !channel->WriteU8(2, 11, low))
            return false;
        if (high == 1 && !channel->WriteU8(3, 11, low))
            return false;
        // The class byte goes last, so if writing the code byte fails, the device keeps its old
        // class.
        return channel->WriteU8(1, 11, high);
    case SensorEncoding::Dorsalo:
        // Both classes share address 21, and here too the class byte follows only after the code
        // byte has been written.
        if (high <= 1 && !channel->WriteU8(21, 11, low))
            return false;
        return channel->WriteU8(20, 11, high);
    }
    // Reached only if m_Encoding matches none of the cases.
    return false;
}

bool CSensorItem::ReadFromDevice(CDeviceComm* comm)
{
    int code = 0;
    bool hasCode = false;
    if (!ReadCode(comm, &code, &hasCode))
        return false;
    const GraduationGroup* group = MatchingGroup();
    if (hasCode && group) {
        for (const GraduationEntry& entry : group->entries) {
            if (entry.inputTypeCode == code) {
                m_Value = entry.strDisplay;
                // Publishing during the read makes the new sensor available to the checks before
                // the value is displayed.
                Publish(entry);
                break;
            }
        }
    }
    // A code without a table entry is no read failure: an empty value becomes the unknown mark and
    // the result stays true.
    if (m_Value.isEmpty())
        m_Value = kUnknownValue;
    return true;
}

bool CSensorItem::WriteToDevice(CDeviceComm* comm)
{
    const GraduationGroup* group = MatchingGroup();
    if (group) {
        for (const GraduationEntry& entry : group->entries)
            if (entry.strDisplay == m_Value)
                return WriteCode(comm, entry.inputTypeCode);
    }
    // Validation refuses such a text; nothing is sent.
    return false;
}

bool CSensorItem::ShowValue()
{
    // A sensor that came from a file or a remote command is the one the checks use.
    const GraduationGroup* group = MatchingGroup();
    // Comparing with the slot avoids publishing a sensor that is already in use, as is the case
    // after ReadFromDevice() has published it.
    if (group && !m_Value.isEmpty() && m_Value != kUnknownValue && RegisterSensor().strDisplay != m_Value) {
        for (const GraduationEntry& entry : group->entries) {
            if (entry.strDisplay == m_Value) {
                Publish(entry);
                break;
            }
        }
    }
    return CObjComboProcess::ShowValue();
}

bool CSensorItem::ValidateValue()
{
    if (!CObjComboProcess::ValidateValue())
        return false;
    // Tests against the offered list, not the whole group: an entry that ListTexts() cuts off is
    // refused here although WriteToDevice() would find a code for it.
    if (ListTexts().contains(m_Value))
        return true;
    RefuseValue(m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}
