/*
 * Combo items whose value is a code or a plain number in a device register. A read turns the
 * register into the text in m_Value. Validation and write both go back to the entries the combo
 * shows, so a text outside them is refused with 3187 and no write is sent. ShownTextOf serves a
 * recorded write instead: it gives the text this item would show for it. A code item needs
 * SetRegister before FillList, because the list is built from m_Table.
 */
#include "lines/common/ComboItems.h"

#include "comm/DeviceComm.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/common/RegisterItems.h"
#include "platform/MessageBox.h"

#include <QComboBox>

QStringList ComboEntries(const CConfigObjProcess& item)
{
    QStringList texts;
    // An item without a combo gives an empty list, so RefuseOutsideList then refuses every value.
    for (int i = 0; item.m_pCombo && i < item.m_pCombo->count(); ++i)
        texts << item.m_pCombo->itemText(i);
    return texts;
}

bool RefuseOutsideList(CConfigObjProcess& item)
{
    if (ComboEntries(item).contains(item.m_Value))
        return true;
    RefuseValue(item.m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}

// ---- Code tables ----

void CCodeComboItem::FillList(const QStringList& texts)
{
    // The whole table is the item's list; the combo may show a part of it.
    std::vector<ListEntry> entries;
    for (const CodeText& c : m_Table)
        entries.emplace_back(c.text);
    SetEntries(std::move(entries));
    if (!m_pCombo)
        return;
    m_pCombo->clear();
    m_pCombo->addItems(texts);
    // Qt makes the first entry current when a list is added to an empty combo; -1 keeps the combo
    // from showing a choice nobody made.
    m_pCombo->setCurrentIndex(-1);
}

void CCodeComboItem::FillList()
{
    QStringList texts;
    for (const CodeText& c : m_Table)
        texts << c.text;
    FillList(texts);
}

bool CCodeComboItem::CodeOf(const QString& text, int* code) const
{
    // The first row with the text wins. Without a match *code stays untouched, so callers must
    // test the result.
    for (const CodeText& c : m_Table) {
        if (c.text == text) {
            *code = c.code;
            return true;
        }
    }
    return false;
}

QString CCodeComboItem::TextOf(int code) const
{
    for (const CodeText& c : m_Table)
        if (c.code == code)
            return c.text;
    return kUnknownValue;
}

ListEntry CCodeComboItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    // A recorded write belongs to this item only if both its width and its address fit; an empty
    // entry says it does not.
    const WriteBack::Kind kind = m_Width == Width::Byte ? WriteBack::Kind::RegisterU8 : WriteBack::Kind::RegisterU16;
    if (value.kind != kind || value.address != m_Address)
        return QString();
    return TextOf(static_cast<int>(value.value & (m_Width == Width::Byte ? 0xFFu : 0xFFFFu)));
}

bool CCodeComboItem::InList() const
{
    int code = 0;
    // The combo may show only part of m_Table, so a text can have a code and still not be on
    // offer. Without a combo the table alone decides.
    return CodeOf(m_Value, &code) && (!m_pCombo || ComboEntries(*this).contains(m_Value));
}

bool CCodeComboItem::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegisterChannel(comm);
    int code = 0;
    if (m_Width == Width::Byte) {
        std::uint8_t byte = 0;
        if (!channel->ReadU8(m_Address, 12, &byte))
            return false;
        code = byte;
    } else {
        std::uint16_t word = 0;
        if (!channel->ReadU16(m_Address, 22, &word))
            return false;
        code = word;
    }
    // Reached only after a successful read; a failed one returns earlier and leaves the old text.
    m_Value = TextOf(code);
    return true;
}

bool CCodeComboItem::WriteToDevice(CDeviceComm* comm)
{
    // A remote command writes without the page's check: no code for a text nobody chose.
    int code = 0;
    // CodeOf runs again because InList does not hand out the code it found.
    if (!InList() || !CodeOf(m_Value, &code)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    CDeviceComm* channel = RegisterChannel(comm);
    if (m_Width == Width::Byte)
        return channel->WriteU8(m_Address, 11, static_cast<std::uint8_t>(code));
    return channel->WriteU16(m_Address, 21, code);
}

bool CCodeComboItem::ValidateValue()
{
    return CObjComboProcess::ValidateValue() && RefuseOutsideList(*this);
}

// ---- Number lists ----

bool CNumberComboItem::InList() const
{
    // There is no table to fall back on here: without a combo, no value is in the list.
    return ComboEntries(*this).contains(m_Value);
}

bool CNumberComboItem::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegisterChannel(comm);
    // The 32-bit form is signed and the 16-bit form is not: all bits set reads -1 in the first and
    // 65535 in the second.
    if (m_Width == Width::Long) {
        int value = 0;
        if (!channel->ReadInt32(m_Address, 32, &value))
            return false;
        m_Value = QString::number(value);
        return true;
    }
    std::uint16_t word = 0;
    if (!channel->ReadU16(m_Address, 22, &word))
        return false;
    m_Value = QString::number(word);
    return true;
}

ListEntry CNumberComboItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.address != m_Address)
        return QString();
    // The cast gives the same sign as ReadFromDevice, so a recorded 0xFFFFFFFF shows -1.
    if (m_Width == Width::Long && value.kind == WriteBack::Kind::RegisterInt32)
        return QString::number(static_cast<std::int32_t>(value.value));
    if (m_Width == Width::Word && value.kind == WriteBack::Kind::RegisterU16)
        return QString::number(value.value & 0xFFFF);
    return QString();
}

bool CNumberComboItem::WriteToDevice(CDeviceComm* comm)
{
    long long value = 0;
    // Being an entry is not enough: the text must also parse as an integer before it can be sent.
    if (!InList() || !TextInteger(m_Value, &value)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    CDeviceComm* channel = RegisterChannel(comm);
    if (m_Width == Width::Long)
        return channel->WriteInt32(m_Address, 31, static_cast<int>(value));
    return channel->WriteU16(m_Address, 21, static_cast<int>(value));
}

bool CNumberComboItem::ValidateValue()
{
    return CObjComboProcess::ValidateValue() && RefuseOutsideList(*this);
}
