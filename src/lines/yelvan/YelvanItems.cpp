/*
 * Helpers and the code item that the Yelvan pages build on. The feature record and the sensor slot
 * are looked up in g_Selection on each call, so a changed selection takes effect at once. Register
 * calls go through the given connection, or through g_DeviceComm when it is null. The code item
 * turns a register or one of its bytes into a list text on read and back into a code on write,
 * with m_Codes as the one table for both directions.
 */
#include "lines/yelvan/YelvanItems.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegularItems.h"
#include "lines/yelvan/YelvanRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QWidget>
#include <cmath>

const YelvanFeatureRecord& YelvanFeature()
{
    return g_Selection.version.SYelvan;
}

GraduationEntry& YelvanSensor()
{
    return g_Selection.version.selectedSensor[0];
}

bool YelvanMilliampLine()
{
    return YelvanFeature().inputType == QLatin1String("mA");
}

bool YelvanRead(CDeviceComm* comm, int reg, std::uint16_t* value)
{
    return (comm ? comm : &g_DeviceComm)->ReadU16(reg, yelvan::kRead, value);
}

// The mask keeps the low 16 bits, so -1 goes out as 65535, while 65536 would go out as 0. Callers
// therefore check the range first.
bool YelvanWrite(CDeviceComm* comm, int reg, int value)
{
    return (comm ? comm : &g_DeviceComm)->WriteU16(reg, yelvan::kWrite, value & 0xFFFF);
}

bool YelvanNumber(CConfigObjProcess& item, double* value)
{
    if (TextAsNumber(item.m_Value, value))
        return true;
    ShowItemError(item, LoadLangString(3182));
    return false;
}

bool YelvanInteger(CConfigObjProcess& item, long long* value)
{
    if (TextAsInteger(item.m_Value, value))
        return true;
    ShowItemError(item, LoadLangString(3182));
    return false;
}

QString YelvanOneDecimal(const QString& text)
{
    // Goes through whole tenths: 12.34 becomes 123 and then 12.3.
    std::int64_t tenths = 0;
    if (!DecimalToRaw(text, {10, 0, 1, DecimalRounding::Nearest}, &tenths))
        return text;
    return RawToDecimal(tenths, {1, 0, 10, 1});
}

QString YelvanWholePart(const QString& text)
{
    std::int64_t whole = 0;
    if (!DecimalToRaw(text, {1}, &whole))
        return text;
    return QString::number(whole);
}

void ShowDoesNotFit(CConfigObjProcess& item)
{
    ShowItemError(item, item.m_Caption + LoadLangString(kMsgRegisterTooSmall));
}

// ---- Code items ----

void CYelvanCodeItem::SetRegister(int reg, Part part)
{
    m_Register = reg;
    m_Part = part;
}

QStringList CYelvanCodeItem::Texts() const
{
    QStringList texts;
    for (const Code& c : m_Codes)
        texts << c.text.Text();
    return texts;
}

void CYelvanCodeItem::FillList(int selected)
{
    std::vector<ListEntry> entries;
    for (const Code& c : m_Codes)
        entries.push_back(c.text);
    FillEntries(std::move(entries), selected);
}

bool CYelvanCodeItem::CodeOf(const QString& text, int* code) const
{
    // The first match wins, so two codes with the same text could not be told apart.
    for (const Code& c : m_Codes) {
        if (c.text.Text() == text) {
            *code = c.code;
            return true;
        }
    }
    return false;
}

bool CYelvanCodeItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, m_Register, &raw))
        return false;
    // A register of 0x0203 gives code 2 for High, 3 for Low and 515 for Whole.
    const int code = m_Part == Part::High ? raw >> 8 : m_Part == Part::Low ? raw & 0xFF : raw;
    // A code missing from the table still counts as a successful read; only a failed register read
    // returns false.
    m_Value = kUnknownValue;
    for (const Code& c : m_Codes) {
        if (c.code == code) {
            m_Value = c.text.Text();
            break;
        }
    }
    return true;
}

bool CYelvanCodeItem::WriteToDevice(CDeviceComm* comm)
{
    int code = 0;
    if (!CodeOf(m_Value, &code)) {
        // Never reached after validation; a text outside the list is not guessed at.
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    if (m_Part == Part::Whole)
        return YelvanWrite(comm, m_Register, code);
    // The other byte must come from the device just before the write. If this read fails, nothing
    // is written.
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, m_Register, &raw))
        return false;
    // With 0x0103 in the register, code 2 gives 0x0203 for High and 0x0102 for Low.
    const int value = m_Part == Part::High ? (code << 8) | (raw & 0xFF) : (raw & 0xFF00) | (code & 0xFF);
    return YelvanWrite(comm, m_Register, value);
}

bool CYelvanCodeItem::ValidateValue()
{
    if (!CObjComboProcess::ValidateValue())
        return false;
    int code = 0;
    if (!CodeOf(m_Value, &code)) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    return true;
}
