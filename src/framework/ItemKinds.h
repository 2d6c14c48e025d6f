#pragma once
// Shared item kinds: the handful of shapes most device parameters take. A page's nested item
// class derives from one, sets its register in the page's OnInitDialog and overrides only what
// is particular to it (a conversion, an extra check, a second register).
#include "framework/ParamObjects.h"

#include <QStringList>
#include <cstdint>
#include <vector>

// A float of the model's framing (register framing: read 32, write 31), shown with a printf
// format. ToShown/ToDevice convert between the device's value and the shown one.
class CFloatItem : public CObjEditProcess
{
public:
    void SetRegister(int address, std::uint8_t readCommand = 32, std::uint8_t writeCommand = 31);
    void SetFormat(const char* format) { m_Format = format; }
    // Inclusive limits, checked by ValidateValue after the empty check.
    void SetLimits(double minimum, double maximum, const QString& minimumText,
                   const QString& maximumText);

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

protected:
    QString TextOf(float device) const;
    virtual double ToShown(double device) const { return device; }
    virtual double ToDevice(double shown) const { return shown; }

    int m_Address = 0;
    std::uint8_t m_ReadCommand = 32;
    std::uint8_t m_WriteCommand = 31;
    const char* m_Format = "%.3f";
    bool m_HasLimits = false;
    double m_Minimum = 0;
    double m_Maximum = 0;
    QString m_MinimumText;
    QString m_MaximumText;
};

// A byte code of the register framing (read 12, write 11) shown as the text of its code in a
// combo; a code without a text reads as "Unknown".
class CByteCodeItem : public CObjComboProcess
{
public:
    struct Code
    {
        std::uint8_t code;
        QString text;
    };

    void SetRegister(int address, std::uint8_t readCommand = 12, std::uint8_t writeCommand = 11);
    void SetCodes(std::vector<Code> codes) { m_Codes = std::move(codes); }
    const std::vector<Code>& Codes() const { return m_Codes; }
    QStringList Texts() const;
    // The code of a text (letter case ignored, as the list's search); false when none.
    bool CodeOf(const QString& text, std::uint8_t* code) const;
    // The text of a code, "Unknown" for a code without one.
    QString TextOf(std::uint8_t code) const;

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

protected:
    int m_Address = 0;
    std::uint8_t m_ReadCommand = 12;
    std::uint8_t m_WriteCommand = 11;
    std::vector<Code> m_Codes;
};

// A 16-bit register of the Regular framing (read 2, write 1) holding the shown value times
// the scale (1000 for an output in 0.001 mA), shown with a printf format.
class CRegularU16Item : public CObjEditProcess
{
public:
    void SetRegister(int address, double scale = 1, const char* format = "%.3f");
    void SetLimits(double minimum, double maximum, const QString& minimumText,
                   const QString& maximumText);

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

protected:
    QString TextOf(int raw) const;
    int m_Address = 0;
    double m_Scale = 1;
    const char* m_Format = "%.3f";
    bool m_HasLimits = false;
    double m_Minimum = 0;
    double m_Maximum = 0;
    QString m_MinimumText;
    QString m_MaximumText;
};

// The hidden commit item of a Regular-framing page: every upload and download of the page ends
// with the commit command (511, 13, 0).
class CRegularCommitItem : public CConfigObjProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
};

// The shown text as a number, only when the whole text is one finite number. A value that is
// not shows message 3182 (caption "Error") and gives false, so it is never written as 0.
bool ValueAsNumber(CConfigObjProcess& item, double* value);
