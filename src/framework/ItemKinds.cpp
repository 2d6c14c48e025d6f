/*
 * Implements reading, writing, checking and wording for the shared parameter kinds. A read turns
 * the register's value into the item's text; a write turns the text back, and a text that does not
 * convert ends the write before anything is sent. ShownTextOf words a recorded value with the same
 * TextOf as a read, so both look alike, and it gives an empty entry for a record of another kind
 * or address. Registers must be set before any traffic, since addresses start at 0.
 */
#include "framework/ItemKinds.h"

#include "comm/ChannelJournal.h"
#include "comm/DeviceComm.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QWidget>
#include <bit>
#include <cmath>

bool ValueAsNumber(CConfigObjProcess& item, double* value)
{
    if (CParseDoubleComplete(item.m_Value, value) && std::isfinite(*value))
        return true;
    RefuseValue(item.ValueControl(), LoadLangString(3182), QStringLiteral("Error"));
    return false;
}

void CFloatItem::SetRegister(int address, std::uint8_t readCommand, std::uint8_t writeCommand)
{
    m_Address = address;
    m_ReadCommand = readCommand;
    m_WriteCommand = writeCommand;
}

void CFloatItem::SetLimits(double minimum, double maximum, const QString& minimumText,
                           const QString& maximumText)
{
    m_HasLimits = true;
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_MinimumText = minimumText;
    m_MaximumText = maximumText;
}

bool CFloatItem::ReadFromDevice(CDeviceComm* comm)
{
    float device = 0;
    if (!comm || !comm->ReadFloat(m_Address, m_ReadCommand, &device))
        return false;
    // Reached only after a good read, so a failed one leaves the previous text in place.
    m_Value = TextOf(device);
    return true;
}

QString CFloatItem::TextOf(float device) const
{
    return CFormat(m_Format, ToShown(double(device)));
}

ListEntry CFloatItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterFloat || value.address != m_Address)
        return QString();
    // The record holds the float as its raw 32 bits, so they are reinterpreted, not converted:
    // 0x3F800000 gives 1.0, where a numeric cast would give 1065353216. Trimming removes the
    // blanks that a field width in the format puts in front.
    return TextWithDeviceUnit(TextOf(std::bit_cast<float>(value.value)).trimmed());
}

bool CFloatItem::WriteToDevice(CDeviceComm* comm)
{
    double shown = 0;
    if (!comm || !ValueAsNumber(*this, &shown))
        return false;
    // The conversion runs in double and is narrowed to single precision only at the end, for the
    // register.
    return comm->WriteFloat(m_Address, m_WriteCommand, float(ToDevice(shown)));
}

bool CFloatItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    // CheckRange takes the maximum before the minimum, the reverse of SetLimits. All four
    // arguments come in pairs of one type, so a swap would compile unnoticed.
    if (m_HasLimits)
        return CheckRange(m_Maximum, m_Minimum, m_MaximumText, m_MinimumText);
    double value = 0;
    return ValueAsNumber(*this, &value);
}

void CByteCodeItem::SetRegister(int address, std::uint8_t readCommand, std::uint8_t writeCommand)
{
    m_Address = address;
    m_ReadCommand = readCommand;
    m_WriteCommand = writeCommand;
}

QStringList CByteCodeItem::Texts() const
{
    QStringList texts;
    for (const Code& c : m_Codes)
        texts << c.text;
    return texts;
}

bool CByteCodeItem::CodeOf(const QString& text, std::uint8_t* code) const
{
    for (const Code& c : m_Codes) {
        if (c.text.compare(text, Qt::CaseInsensitive) == 0) {
            *code = c.code;
            return true;
        }
    }
    return false;
}

bool CByteCodeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t code = 0;
    if (!comm || !comm->ReadU8(m_Address, m_ReadCommand, &code))
        return false;
    m_Value = TextOf(code);
    return true;
}

QString CByteCodeItem::TextOf(std::uint8_t code) const
{
    // The loop runs to the end, so among entries sharing a code the last text wins, whereas CodeOf
    // stops at the first matching text. With {1, "A"} and {1, "B"}, code 1 reads as "B", and both
    // texts write 1.
    QString text = kUnknownValue;
    for (const Code& c : m_Codes)
        if (c.code == code)
            text = c.text;
    return text;
}

ListEntry CByteCodeItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != m_Address)
        return QString();
    return TextOf(static_cast<std::uint8_t>(value.value));
}

bool CByteCodeItem::WriteToDevice(CDeviceComm* comm)
{
    std::uint8_t code = 0;
    if (!comm)
        return false;
    // This also catches the placeholder a read leaves for a code without a text: unless the list
    // has an entry of that name, it cannot be written back.
    if (!CodeOf(m_Value, &code)) {
        // A text from a file or a remote command that names no entry is not written.
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    return comm->WriteU8(m_Address, m_WriteCommand, code);
}

void CRegularU16Item::SetRegister(int address, double scale, const char* format)
{
    m_Address = address;
    m_Scale = scale;
    m_Format = format;
}

void CRegularU16Item::SetLimits(double minimum, double maximum, const QString& minimumText,
                                const QString& maximumText)
{
    m_HasLimits = true;
    m_Minimum = minimum;
    m_Maximum = maximum;
    m_MinimumText = minimumText;
    m_MaximumText = maximumText;
}

bool CRegularU16Item::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!comm || !comm->RegularReadU16(m_Address, 2, &raw))
        return false;
    m_Value = TextOf(raw);
    return true;
}

QString CRegularU16Item::TextOf(int raw) const
{
    // The quotient is narrowed to float before it is formatted: raw 4020 with scale 1000 and
    // "%.3f" shows "4.020". The scale is a divisor here, so it must not be 0.
    return CFormat(m_Format, double(float(raw / m_Scale)));
}

ListEntry CRegularU16Item::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegularU16 || value.address != m_Address)
        return QString();
    // Only the low 16 bits of the recorded value are the register's content.
    return TextWithDeviceUnit(TextOf(static_cast<int>(value.value & 0xFFFF)));
}

bool CRegularU16Item::WriteToDevice(CDeviceComm* comm)
{
    double shown = 0;
    if (!comm || !ValueAsNumber(*this, &shown))
        return false;
    return comm->RegularWriteU16(m_Address, 1, int(std::trunc(shown * m_Scale)));
}

bool CRegularU16Item::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    if (m_HasLimits)
        return CheckRange(m_Maximum, m_Minimum, m_MaximumText, m_MinimumText);
    double value = 0;
    return ValueAsNumber(*this, &value);
}

bool CRegularCommitItem::ReadFromDevice(CDeviceComm* comm)
{
    // Reading sends the same write as a download does. No value is fetched and the item's text
    // stays as it was; the result only tells whether the command succeeded.
    return comm && comm->RegularWriteU16(511, 13, 0);
}

bool CRegularCommitItem::WriteToDevice(CDeviceComm* comm)
{
    return comm && comm->RegularWriteU16(511, 13, 0);
}
