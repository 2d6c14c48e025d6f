#pragma once
// What the three Yelvan pages share: register access (commands 2 and 1), the feature record and
// sensor slot, number parsing with the pages' refusal of text without a number, and the code
// item that shows a register (or one byte of it) as a text of a list.
#include "framework/ParamObjects.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct GraduationEntry;
struct GraduationGroup;
struct YelvanFeatureRecord;

const YelvanFeatureRecord& YelvanFeature();
// Selected-sensor slot 0: the sensor of the input page.
GraduationEntry& YelvanSensor();
// The input type is a current ("mA" line).
bool YelvanMilliampLine();

bool YelvanRead(CDeviceComm* comm, int reg, std::uint16_t* value);
bool YelvanWrite(CDeviceComm* comm, int reg, int value);

// The number the item's whole value text is (the pages' decimal and integer conversions);
// false, after message 3182 and with the focus on the item's control, for any other text.
bool YelvanNumber(CConfigObjProcess& item, double* value);
bool YelvanInteger(CConfigObjProcess& item, long long* value);

// The texts the pages' checks rewrite a value to, from the exact decimal of the text: one
// decimal (halves away from zero) and the whole part (toward zero). The text as it stands when
// it is no number within 64 bits (the later checks refuse it).
QString YelvanOneDecimal(const QString& text);
QString YelvanWholePart(const QString& text);

// A value whose register form does not fit: caption + kMsgRegisterTooSmall, focus, "Error".
void ShowDoesNotFit(CConfigObjProcess& item);

// A code item: the register's whole value or one byte of it is a code shown as a text. Reads
// of a code without a text give "Unknown"; a byte is written read-modify-write, so the other
// byte keeps what the device holds. Validation refuses any text outside the list (typed or from
// a file) with 3187.
class CYelvanCodeItem : public CObjComboProcess
{
public:
    enum class Part { Whole, High, Low };
    struct Code
    {
        int code;
        ListEntry text;
    };

    void SetRegister(int reg, Part part = Part::Whole);
    void SetCodes(std::vector<Code> codes) { m_Codes = std::move(codes); }
    // The codes' texts in the interface language.
    QStringList Texts() const;
    void FillList(int selected = 0);
    // The code of a text in the list (exact); false when there is none.
    bool CodeOf(const QString& text, int* code) const;

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;

protected:
    int m_Register = 0;
    Part m_Part = Part::Whole;
    std::vector<Code> m_Codes;
};
