#pragma once
// The item kind of the Modbus RTU lines (Jask-Pruvo, Jask-Zindel): every access is one Modbus
// primitive on the line's slave (the channel makes the line's pause before it). A line with two register
// maps gives the item both places; which one holds is asked of the current version's Jask type
// at each access, so a page follows the device that is connected now.
#include "framework/DecimalValues.h"
#include "framework/ParamObjects.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Where a value lives on one register map: its register (-1: this map has none).
struct ModbusPlace
{
    int reg = -1;
};

// The current version's Jask type is exactly this name (case-sensitive, whole text).
bool JaskTypeIs(const char* name);

struct ModbusSite
{
    int slave = 0;
    int readFunction = 3;
    int writeFunction = 6;
    // The Jask type that selects `matched`; null: one map (`other` only).
    const char* variant = nullptr;
    ModbusPlace matched;
    ModbusPlace other;

    bool Matched() const { return variant && JaskTypeIs(variant); }
    const ModbusPlace& Current() const { return Matched() ? matched : other; }
};

// One access at the site's current place: the primitive (which retries and shows its own
// message). count > 1 reads a block.
bool ModbusReadAt(const ModbusSite& site, CDeviceComm* comm, std::uint16_t* value);
bool ModbusReadBlockAt(const ModbusSite& site, CDeviceComm* comm, int count,
                       std::vector<std::uint16_t>* values);
bool ModbusWriteAt(const ModbusSite& site, CDeviceComm* comm, int value);

// What an edit item shows now (its value text when it has no edit): the partner of a
// cross-field check counts with it whether it is ticked or not.
QString ShownText(const CConfigObjProcess& item);

// The texts of a code the device does not list: "Unkown" in English, "未知" otherwise.
QString JaskUnknownText();
// The Chinese unknown text, whatever the language (the Pruvo sensor and wiring items).
QString JaskUnknownChinese();

// A register holding the shown value times a scale (1000 for seconds held as milliseconds, 10
// for tenths), shown with one decimal ("%d" at scale 1). A typed value is written at the
// register's resolution, rounded; a value left as read or written goes back as the register it
// came from. Validation refuses a value whose register form does not fit the register (signed
// or unsigned 16 bits).
class CModbusScaledItem : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;

    // The register form of a shown value text, rounded exactly on its digits; false when it
    // does not fit.
    bool RawOf(const QString& shown, int* raw) const;
    QString TextOf(std::uint16_t raw, Places places = Places::Shown) const;
    bool ShowRaw(std::int64_t raw) override;
    QString RawText(std::int64_t raw) const override;

    ModbusSite m_Site;
    bool m_Signed = false;
    int m_Scale = 1;

protected:
    virtual int Scale() const { return m_Scale; }
    // The range check with its message (after the empty and number checks); true when none.
    virtual bool CheckLimits(double value);

private:
    QString Conversion() const;
};

// A register holding a code shown as a text of a list. The list and the reads take the codes
// `Listed` says, in the language's texts. Validation takes the list's entries only (the
// framework's rule for list-only combos); a write takes either language's text of a listed
// code and refuses any other (3187), never writing a default.
class CModbusCodeItem : public CObjComboProcess
{
public:
    struct Code
    {
        int code;
        ListEntry text;
    };

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;

    // The language's texts of the listed codes, in table order.
    QStringList Texts() const;
    void FillList();
    // The code a text writes; false for a text of no listed code.
    bool CodeOf(const QString& text, int* code) const;

    ModbusSite m_Site;
    std::vector<Code> m_Codes;

protected:
    virtual bool Listed(const Code&) const { return true; }
    virtual QString UnknownText() const { return JaskUnknownText(); }
};

// The firmware date: year, month and day in three input registers from the site's register,
// accepted when month 1 to 12, day 1 to 31 and year 2000 to 2100 (else message 3250, "error").
// Never written.
class CModbusDateItem : public CObjDatePickerProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;

    ModbusSite m_Site;
};

// The firmware version in hundredths ("%.2f"): one input register, or where `m_Composite`
// holds for the current map three registers giving hundreds, tens and units. Never written.
class CModbusVersionItem : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;

    ModbusSite m_Site;
    // The map whose version comes in three registers: the matched or the other one.
    enum class Composite { Never, OnMatched, OnOther };
    Composite m_Composite = Composite::Never;
};
