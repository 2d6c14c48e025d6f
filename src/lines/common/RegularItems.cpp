/*
 * Converts between the 16-bit registers of the Regular-framing lines and the texts their pages
 * show. The parsing helpers at the top refuse anything that is not one complete number, and the
 * items build on them: reading turns a raw value into text, validation and writing turn the text
 * back and refuse what does not fit. CRegularValueItem also keeps the raw value it read, so that
 * an unedited text need not be converted again. The device number items spread one 32-bit number
 * over two registers.
 */
#include "lines/common/RegularItems.h"

#include "lines/common/DeviceNumberPlaces.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

CDeviceComm* RegularChannel(CDeviceComm* comm)
{
    // A null channel means the program's global one, so the items here can be called without a
    // channel.
    return comm ? comm : &g_DeviceComm;
}

bool IsUserRelease()
{
    return g_FrameInfo.Release == QStringLiteral("User");
}

bool IsFactoryOrTestRelease()
{
    return g_FrameInfo.Release == QStringLiteral("Factory") || g_FrameInfo.Release == QStringLiteral("Test");
}

const AnalogFeatureRecord& OstraFeature()
{
    return g_Selection.version.SOstraQarv;
}

const AnalogFeatureRecord& RundelFeature()
{
    return g_Selection.version.SRundel;
}

GraduationEntry& OstraSensor()
{
    return g_Selection.version.selectedSensor[0];
}

bool TextAsNumber(const QString& text, double* value)
{
    // Infinities and NaN are refused here, before they can reach a range comparison or a
    // conversion.
    return CParseDoubleComplete(text, value) && std::isfinite(*value);
}

bool TextAsInteger(const QString& text, long long* value)
{
    int used = 0;
    const long long parsed = CParseInteger(text, &used);
    // Blanks after the number are accepted, any other remainder is not: "12 " gives 12, while
    // "12a" and "12.5" fail. The output is left untouched on failure.
    if (used == 0 || !text.mid(used).trimmed().isEmpty())
        return false;
    *value = parsed;
    return true;
}

bool ItemNumber(CConfigObjProcess& item, const QString& text, double* value)
{
    if (TextAsNumber(text, value))
        return true;
    ShowItemError(item, LoadLangString(3182));
    return false;
}

bool OutsideRange(double value, double minimum, double maximum)
{
    // NaN compares false with both limits and would otherwise count as inside the range.
    if (!std::isfinite(value))
        return true;
    // Value and limits are compared in single precision. The float nearest 0.1 is slightly above
    // the double 0.1, so a value that went through a float would otherwise fall outside a limit of
    // 0.1 it is meant to equal.
    const float v = static_cast<float>(value);
    return v > static_cast<float>(maximum) || v < static_cast<float>(minimum);
}

void ShowItemError(CConfigObjProcess& item, const QString& text, const QString& caption)
{
    RefuseValue(item.ValueControl(), text, caption);
}

bool TextRaw(const QString& text, const DecimalScale& scale, long long* raw)
{
    std::int64_t value = 0;
    if (!DecimalToRaw(text, scale, &value))
        return false;
    *raw = value;
    return true;
}

// Maps the text linearly: thousandths equal to at4 give base, and those equal to at20 give base +
// span. With at4 4010, at20 20010, span 8000 and base 1000, the text "12.01" gives (96080000 -
// 16080000) / 16000 = 5000, halfway along the span.
bool FixedOutputCode(const QString& text, int at4, int at20, int span, int base, int* code)
{
    // Equal points would make the divisor 0.
    if (at20 == at4)
        return false;
    // (v x 1000 span + base (at20 - at4) - at4 span) / (at20 - at4), its divisor made positive.
    const long long sign = at20 > at4 ? 1 : -1;
    const long long divisor = (static_cast<long long>(at20) - at4) * sign;
    // The products are formed in 64 bits, as two factors near 65535 already exceed a 32-bit int.
    // The sign is applied to factor, addend and divisor alike, which leaves the quotient
    // unchanged.
    const long long addend = (static_cast<long long>(base) * (at20 - at4) - static_cast<long long>(at4) * span) * sign;
    long long raw = 0;
    if (!TextRaw(text, {1000LL * span * sign, addend, divisor}, &raw) || !FitsU16(raw))
        return false;
    *code = static_cast<int>(raw);
    return true;
}

// ---- A 16-bit register through a conversion ----

bool CRegularValueItem::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!RegularChannel(comm)->RegularReadU16(m_Address, 2, &raw))
        return false;
    m_Value = FromRaw(raw, Places::Shown);
    // The raw value is kept together with the conversion it was shown in. RawValue asks for it
    // first, so the limited places of the shown text do not alter the register when the value is
    // written back.
    KeepRaw(raw, Conversion());
    return true;
}

bool CRegularValueItem::ShowRaw(std::int64_t raw)
{
    // A value beyond 16 bits is refused before the shown text or the kept raw value changes.
    if (!FitsU16(raw))
        return false;
    m_Value = FromRaw(static_cast<int>(raw), Places::Shown);
    KeepRaw(raw, Conversion());
    return true;
}

QString CRegularValueItem::RawText(std::int64_t raw) const
{
    return FitsU16(raw) ? FromRaw(static_cast<int>(raw), Places::Every) : QString();
}

QString CRegularValueItem::Conversion() const
{
    // The key joins register address and unit text, so a raw value kept under one unit is not
    // taken for the same number in another.
    return QString::number(m_Address) + QLatin1Char('|') + UnitText();
}

bool CRegularValueItem::RawValue(long long* raw)
{
    std::int64_t kept = 0;
    // The kept raw value wins over the text; parsing is needed only when none is kept for the
    // present conversion.
    if (KeptRaw(Conversion(), &kept)) {
        *raw = kept;
        return true;
    }
    double value = 0;
    if (!TextAsNumber(m_Value, &value)) {
        ShowItemError(*this, LoadLangString(3182));
        return false;
    }
    // A proper number whose register form leaves 16 bits gets its own message, distinct from the
    // one for a text that is no number.
    if (!ToRaw(m_Value, raw) || !FitsU16(*raw)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    return true;
}

bool CRegularValueItem::WriteToDevice(CDeviceComm* comm)
{
    // A value that reached here without validation (a one-parameter transfer) is still never
    // sent wrapped.
    long long raw = 0;
    if (!RawValue(&raw))
        return false;
    if (!RegularChannel(comm)->RegularWriteU16(m_Address, 1, static_cast<int>(raw)))
        return false;
    // The text is rebuilt from the raw value that was sent, so a typed value lying between two
    // register steps changes to the one the device received.
    m_Value = FromRaw(static_cast<int>(raw), Places::Shown);
    KeepRaw(raw, Conversion());
    return true;
}

ListEntry CRegularValueItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    // An empty text tells that the written value does not belong to this item's register.
    if (value.kind != WriteBack::Kind::RegularU16 || value.address != m_Address)
        return QString();
    return TextWithDeviceUnit(FromRaw(static_cast<int>(value.value & 0xFFFF), Places::Shown));
}

bool CRegularValueItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    // A text that is not one number is named as such, before any range.
    double value = 0;
    if (!ItemNumber(*this, m_Value, &value) || !CheckLimits(value))
        return false;
    long long raw = 0;
    // Called for its check and messages alone; WriteToDevice works the raw value out again.
    return RawValue(&raw);
}

bool CRegularValueItem::CheckLimits(double)
{
    // Sets no range, which leaves the 16-bit fit in ValidateValue as the remaining bound.
    return true;
}

QString OutputValueFromRaw(int raw, bool voltage, Places places)
{
    // A voltage has 2000 raw steps to the unit and a current 1000: raw 5000 is 2.5 as a voltage
    // and 5 as a current.
    return RawToDecimal(raw, {1, 0, voltage ? 2000 : 1000, 3}, places);
}

bool OutputValueToRaw(const QString& text, bool voltage, long long* raw)
{
    std::int64_t thousandths = 0;
    // The 32-bit bound guards the doubling below, but the result can still exceed a 16-bit
    // register, so it needs a separate check. As a voltage, "2.5" becomes 2500 and then 5000.
    if (!DecimalToRaw(text, {1000}, &thousandths) || thousandths > INT32_MAX || thousandths < INT32_MIN)
        return false;
    *raw = voltage ? thousandths * 2 : thousandths;
    return true;
}

// ---- Device number ----

CDeviceNumberItem::CDeviceNumberItem(const char* line)
{
    const UnitNumberPlace place = DeviceNumberPlaceOf(QLatin1String(line));
    m_LowAddress = place.low;
    m_HighAddress = place.high;
}

namespace {
// The items' numbers are made of two Regular words as the lines' number places are.
const UnitNumberPlace kTwoWords{UnitNumberPlace::Kind::RegularWords, 0, 1, 2};
}  // namespace

std::int32_t CDeviceNumberItem::Combine(int low, int high)
{
    // Combine and Split use the same place object, so a number is put together by the rule that
    // took it apart.
    return kTwoWords.Compose(static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high));
}

void CDeviceNumberItem::Split(std::int32_t number, int* low, int* high)
{
    *low = static_cast<int>(kTwoWords.Word(number, false));
    *high = static_cast<int>(kTwoWords.Word(number, true));
}

QString CDeviceNumberItem::ShownNumber(std::int32_t number) const
{
    return CFormat("%ld", static_cast<long>(number));
}

ListEntry CDeviceNumberItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const
{
    if (value.kind != WriteBack::Kind::RegularU16 || (value.address != m_LowAddress && value.address != m_HighAddress))
        return QString();
    const bool low = value.address == m_LowAddress;
    std::uint32_t other = 0;
    // One word alone does not give the number. The other half is looked up in the same record, and
    // without it no text is shown.
    if (!ValueAt(record, {WriteBack::Kind::RegularU16, low ? m_HighAddress : m_LowAddress, 1}, &other))
        return QString();
    const int word = static_cast<int>(value.value & 0xFFFF);
    return ShownNumber(low ? Combine(word, static_cast<int>(other)) : Combine(static_cast<int>(other), word));
}

bool CDeviceNumberItem::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegularChannel(comm);
    int low = 0, high = 0;
    if (!channel->RegularReadU16(m_LowAddress, 2, &low))
        return false;
    if (!channel->RegularReadU16(m_HighAddress, 2, &high))
        return false;
    // Set only after both words arrived, so a failed read leaves the previous number standing.
    m_Value = ShownNumber(Combine(low, high));
    return true;
}

bool CDeviceNumberItem::NumberToWrite(std::int32_t* number)
{
    // A whole number, saturating at the 32-bit limits; any other text is refused, never 0.
    long long parsed = 0;
    if (!TextAsInteger(m_Value, &parsed)) {
        ShowItemError(*this, LoadLangString(3182));
        return false;
    }
    // Clamping keeps the later cast within 32 bits. A number above the upper limit still meets the
    // check below and is refused.
    parsed = std::clamp<long long>(parsed, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    // The largest number accepted is 9999999.
    if (parsed >= 10000000) {
        ShowItemError(*this, QStringLiteral("Wrong DeviceID!"));
        return false;
    }
    *number = static_cast<std::int32_t>(parsed);
    return true;
}

bool CDeviceNumberItem::ValidateValue()
{
    long long number = 0;
    if (!CObjEditProcess::ValidateValue())
        return false;
    if (TextAsInteger(m_Value, &number))
        return true;
    ShowItemError(*this, LoadLangString(3182));
    return false;
}

bool CDeviceNumberItem::WriteToDevice(CDeviceComm* comm)
{
    std::int32_t number = 0;
    // The text is judged before the first write, so a refused number changes neither register.
    if (!NumberToWrite(&number))
        return false;
    int low = 0, high = 0;
    Split(number, &low, &high);
    CDeviceComm* channel = RegularChannel(comm);
    if (!channel->RegularWriteU16(m_LowAddress, 1, low))
        return false;
    return channel->RegularWriteU16(m_HighAddress, 1, high);
}

bool CDeviceNumber32Item::NumberToWrite(std::int32_t* number)
{
    long long parsed = 0;
    if (!TextAsInteger(m_Value, &parsed)) {
        ShowItemError(*this, LoadLangString(3182));
        return false;
    }
    // Unlike the base item, this one takes the whole signed 32-bit range and does not clamp:
    // 3000000000 is refused instead of being stored as 2147483647.
    if (parsed < std::numeric_limits<std::int32_t>::min() || parsed > std::numeric_limits<std::int32_t>::max()) {
        ShowItemError(*this, QStringLiteral("Wrong DeviceID!"));
        return false;
    }
    *number = static_cast<std::int32_t>(parsed);
    return true;
}

bool CDeviceNumber32Item::ValidateValue()
{
    std::int32_t number = 0;
    // Runs the same conversion as the write, so a number outside the range is already refused at
    // validation.
    return CObjEditProcess::ValidateValue() && NumberToWrite(&number);
}

// ---- Firmware version ----

bool CFirmwareVersionItem::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!RegularChannel(comm)->RegularReadU16(m_Address, 2, &raw))
        return false;
    // The register holds hundredths: raw 123 is shown as "1.23".
    m_Value = CFormat("%4.2f", static_cast<double>(static_cast<float>(raw) / 100.0f));
    return true;
}

bool CFirmwareVersionItem::WriteToDevice(CDeviceComm*)
{
    // The device's own: a ticked firmware version never blocks a download.
    return true;
}
