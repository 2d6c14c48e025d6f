#pragma once
// Combos of the register-framing pages whose value is a code or a number in a register: a code
// table (byte or 16-bit) or a list of numbers (16 or 32 bits). A value outside the table reads
// "Unknown"; a text that is not an entry of the combo's list is refused (3187), typed, from a
// file or from a remote command, and nothing is written for it.
#include "framework/ParamObjects.h"
#include "framework/UnitTables.h"

#include <QString>
#include <QStringList>
#include <vector>

// One code of a code table and its text.
using CodeText = UnitCode;

// A combo whose value is a code in a byte or 16-bit register. A code of the table reads as its
// text; any other reads "Unknown" (the combo then refuses a download until an entry is chosen).
// A text that is not an entry of the combo's list is refused (3187), typed or from a file,
// and nothing is written.
class CCodeComboItem : public CObjComboProcess
{
public:
    enum class Width { Byte, Word };
    void SetRegister(int address, Width width, std::vector<CodeText> table)
    {
        m_Address = address;
        m_Width = width;
        m_Table = std::move(table);
    }
    // The list in table order (or a part of it).
    void FillList(const QStringList& texts);
    void FillList();
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    bool CodeOf(const QString& text, int* code) const;
    QString TextOf(int code) const;
    // The value is one of the combo's entries.
    bool InList() const;

protected:
    int m_Address = 0;
    Width m_Width = Width::Byte;
    std::vector<CodeText> m_Table;
};

// A combo of numbers held as such in a register ("9600", "8"): read "%d"; a number outside the
// list shows "Unknown" in the combo; written only when it is an entry of the list.
class CNumberComboItem : public CObjComboProcess
{
public:
    enum class Width { Word, Long };
    void SetRegister(int address, Width width)
    {
        m_Address = address;
        m_Width = width;
    }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

private:
    bool InList() const;
    int m_Address = 0;
    Width m_Width = Width::Word;
};

// The list's entries of a combo item.
QStringList ComboEntries(const CConfigObjProcess& item);
// Refuses a combo value that is not one of its entries (3187, focus to the combo).
bool RefuseOutsideList(CConfigObjProcess& item);
