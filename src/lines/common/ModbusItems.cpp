/*
 * Items held in Modbus registers: scaled numbers, coded choices, and a date and version that are
 * only read. Each reaches the device through its ModbusSite, whose Current() gives the register,
 * and the three helpers ModbusReadAt, ModbusReadBlockAt and ModbusWriteAt. A scaled item keeps the
 * raw word next to its text, together with a key describing the conversion, so that a write can
 * send that word instead of parsing the text again.
 */
#include "lines/common/ModbusItems.h"

#include "framework/DecimalValues.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/ItemKinds.h"
#include "framework/LangString.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QLineEdit>
#include <cmath>

namespace {

CDeviceComm* Channel(CDeviceComm* comm)
{
    // A null comm stands for the shared g_DeviceComm.
    return comm ? comm : &g_DeviceComm;
}

}  // namespace

bool JaskTypeIs(const char* name)
{
    return g_Selection.version.SModbusJask.Type == QLatin1String(name);
}

bool ModbusReadAt(const ModbusSite& site, CDeviceComm* comm, std::uint16_t* value)
{
    const ModbusPlace& place = site.Current();
    // A negative register fails here with nothing sent and *value unchanged, so the caller sees
    // the same result as for a failed read.
    if (place.reg < 0)
        return false;
    return Channel(comm)->ModbusReadReg(site.slave, site.readFunction, place.reg, value);
}

bool ModbusReadBlockAt(const ModbusSite& site, CDeviceComm* comm, int count,
                       std::vector<std::uint16_t>* values)
{
    const ModbusPlace& place = site.Current();
    if (place.reg < 0)
        return false;
    return Channel(comm)->ModbusReadRegs(site.slave, count, site.readFunction, place.reg, values);
}

bool ModbusWriteAt(const ModbusSite& site, CDeviceComm* comm, int value)
{
    const ModbusPlace& place = site.Current();
    if (place.reg < 0)
        return false;
    // The mask gives a negative value its 16-bit form: -5 goes out as 0xFFFB.
    return Channel(comm)->ModbusWriteReg(site.slave, site.writeFunction, place.reg, value & 0xFFFF);
}

QString ShownText(const CConfigObjProcess& item)
{
    // The edit comes first because its text can be ahead of m_Value.
    return item.m_pEdit ? item.m_pEdit->text() : item.m_Value;
}

QString JaskUnknownText()
{
    return LanguageIsEnglish() ? QStringLiteral("Unkown") : JaskUnknownChinese();
}

QString JaskUnknownChinese()
{
    return QString::fromUtf8("未知");
}

// ---- Scaled values ----

QString CModbusScaledItem::TextOf(std::uint16_t raw, Places places) const
{
    // The register has no sign of its own: 0xFFFB shows as -5 when m_Signed is set and as 65531
    // otherwise.
    const int value = m_Signed ? static_cast<int>(static_cast<std::int16_t>(raw)) : static_cast<int>(raw);
    const int scale = Scale();
    if (scale == 1)
        return CFormat("%d", value);
    return RawToDecimal(value, {1, 0, scale, 1}, places);
}

QString CModbusScaledItem::RawText(std::int64_t raw) const
{
    // raw is the register's bit pattern, not the signed value, so a negative one is refused even
    // for a signed item: -5 has to arrive as 65531.
    return raw < 0 || raw > 0xFFFF ? QString() : TextOf(static_cast<std::uint16_t>(raw), Places::Every);
}

bool CModbusScaledItem::ShowRaw(std::int64_t raw)
{
    if (raw < 0 || raw > 0xFFFF)
        return false;
    m_Value = TextOf(static_cast<std::uint16_t>(raw));
    // Kept with the text so that a later write or validation can use this very word.
    KeepRaw(raw, Conversion());
    return true;
}

QString CModbusScaledItem::Conversion() const
{
    // The key holds what gives a raw word its meaning: register, scale, sign and unit. When the
    // scale goes from 10 to 100 the key changes, and a word kept under the old one must not be
    // sent.
    return QStringLiteral("%1|%2|%3|%4").arg(m_Site.Current().reg).arg(Scale()).arg(m_Signed).arg(UnitText());
}

bool CModbusScaledItem::RawOf(const QString& shown, int* raw) const
{
    std::int64_t scaled = 0;
    // Multiplies the shown number by the scale and rounds to the nearest whole: at scale 10,
    // "12.34" becomes 123.
    if (!DecimalToRaw(shown, {Scale(), 0, 1, DecimalRounding::Nearest}, &scaled))
        return false;
    // Without this range test the mask in ModbusWriteAt would wrap the value: 70000 would go out
    // as 4464.
    if (scaled < (m_Signed ? -32768 : 0) || scaled > (m_Signed ? 32767 : 65535))
        return false;
    *raw = static_cast<int>(scaled);
    return true;
}

bool CModbusScaledItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!ModbusReadAt(m_Site, comm, &raw))
        return false;
    m_Value = TextOf(raw);
    KeepRaw(raw, Conversion());
    return true;
}

bool CModbusScaledItem::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t kept = 0;
    int raw = 0;
    // The kept word goes out as it is, because a rounded text need not lead back to the same word.
    if (KeptRaw(Conversion(), &kept)) {
        raw = static_cast<int>(kept);
    } else {
        double shown = 0;
        // Only the verdict counts here; RawOf converts from the text, not from this double.
        if (!ValueAsNumber(*this, &shown))
            return false;
        if (!RawOf(m_Value, &raw)) {
            ShowItemError(*this, m_Caption + LoadLangString(kMsgRegisterTooSmall));
            return false;
        }
    }
    if (!ModbusWriteAt(m_Site, comm, raw))
        return false;
    // Rebuilds the text from the word sent, so a typed value takes on the register's precision.
    // The mask restores the bit pattern that ReadFromDevice would keep, 65531 for -5. A failed
    // write returns before this and changes neither.
    m_Value = TextOf(static_cast<std::uint16_t>(raw & 0xFFFF));
    KeepRaw(raw & 0xFFFF, Conversion());
    return true;
}

bool CModbusScaledItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    double shown = 0;
    if (!ValueAsNumber(*this, &shown))
        return false;
    // Limits are judged on the shown number, before the test against the register's range.
    if (!CheckLimits(shown))
        return false;
    std::int64_t kept = 0;
    int raw = 0;
    // The same choice as in WriteToDevice: a kept word passes, and only a typed text has to fit
    // the register. This brings the refusal before the download starts.
    if (!KeptRaw(Conversion(), &kept) && !RawOf(m_Value, &raw)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRegisterTooSmall));
        return false;
    }
    return true;
}

bool CModbusScaledItem::CheckLimits(double)
{
    // This class sets no limits of its own; the register's range is tested by ValidateValue
    // afterwards.
    return true;
}

// ---- Codes ----

QStringList CModbusCodeItem::Texts() const
{
    QStringList texts;
    for (const Code& c : m_Codes)
        if (Listed(c))
            texts << c.text.Text();
    return texts;
}

void CModbusCodeItem::FillList()
{
    std::vector<ListEntry> entries;
    for (const Code& c : m_Codes)
        if (Listed(c))
            entries.push_back(c.text);
    FillEntries(std::move(entries), 0);
}

bool CModbusCodeItem::CodeOf(const QString& text, int* code) const
{
    for (const Code& c : m_Codes) {
        // Either of the entry's two texts finds the code, but a row that is not listed is never
        // matched.
        if (Listed(c) && (text == c.text.Text() || text == c.text.OtherText())) {
            *code = c.code;
            return true;
        }
    }
    return false;
}

bool CModbusCodeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!ModbusReadAt(m_Site, comm, &raw))
        return false;
    // Set before the search, so a code without a listed row shows as unknown and the read still
    // succeeds.
    m_Value = UnknownText();
    for (const Code& c : m_Codes)
        if (c.code == raw && Listed(c)) {
            m_Value = c.text.Text();
            break;
        }
    return true;
}

bool CModbusCodeItem::WriteToDevice(CDeviceComm* comm)
{
    // No default for a text nobody chose (a remote command writes without the page's check).
    int code = 0;
    if (!CodeOf(m_Value, &code)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    return ModbusWriteAt(m_Site, comm, code);
}

// ---- Firmware date and version ----

bool CModbusDateItem::ReadFromDevice(CDeviceComm* comm)
{
    std::vector<std::uint16_t> block;
    // The three words come in one request; the size test protects the indexing below.
    if (!ModbusReadBlockAt(m_Site, comm, 3, &block) || block.size() < 3)
        return false;
    const int year = block[0], month = block[1], day = block[2];
    // Each field is tested on its own, not the day against the month. A refused date leaves
    // m_Value as it was.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 2000 || year > 2100) {
        MessageBox(nullptr, LoadLangString(3250), QStringLiteral("error"));
        return false;
    }
    m_Value = FormatDate(year, month, day);
    return true;
}

// Success without a write lets a page's download pass over this item.
bool CModbusDateItem::WriteToDevice(CDeviceComm*)
{
    return true;
}

bool CModbusVersionItem::ReadFromDevice(CDeviceComm* comm)
{
    const bool matched = m_Site.Matched();
    // Composite says on which side of the site's match the version is spread over three registers;
    // otherwise one register holds it times 100.
    const bool composite = (m_Composite == Composite::OnMatched && matched)
                           || (m_Composite == Composite::OnOther && !matched);
    std::uint16_t version = 0;
    if (composite) {
        std::vector<std::uint16_t> block;
        if (!ModbusReadBlockAt(m_Site, comm, 3, &block) || block.size() < 3)
            return false;
        // Joins the three words as digits: 1, 2 and 3 give 123, shown as 1.23 below.
        version = static_cast<std::uint16_t>(block[0] * 100 + block[1] * 10 + block[2]);
    } else if (!ModbusReadAt(m_Site, comm, &version)) {
        return false;
    }
    m_Value = CFormat("%.2f", static_cast<double>(static_cast<float>(version) / 100.0f));
    return true;
}

bool CModbusVersionItem::WriteToDevice(CDeviceComm*)
{
    return true;
}
