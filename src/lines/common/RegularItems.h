#pragma once
// Item kinds shared by the Regular-framing configuration pages (Ostra, Rundel, Hesk, Lumbo,
// Nabbit-Pelko), beside the
// framework's (ItemKinds.h: the commit item): a 16-bit register shown through any conversion
// (an offset as well as a scale), the device number split over two registers, the firmware
// version, and the conversions several items use.
//
// Every value is converted to its raw register form before it is written; a value whose raw
// form does not fit the 16 bits of the register is refused, in validation and again at write
// time, instead of being sent wrapped.
#include "framework/DecimalValues.h"
#include "framework/ItemKinds.h"
#include "framework/ParamObjects.h"

#include <QString>
#include <cstdint>

struct AnalogFeatureRecord;
struct GraduationEntry;

// String ids of the Regular pages' own messages.
constexpr int kMsgRawDoesNotFit = 9103;   // caption + this: the register cannot hold the value
constexpr int kMsgTableTooLong = 9104;    // the sensor's tables exceed the device's table memory

// The channel an item talks through: the page's, else the program's device channel.
CDeviceComm* RegularChannel(CDeviceComm* comm);

// The running release is "User" (device number read-only, channel type checked not written).
bool IsUserRelease();
bool IsFactoryOrTestRelease();
// The current version's feature records.
const AnalogFeatureRecord& OstraFeature();
const AnalogFeatureRecord& RundelFeature();
// Selected-sensor slot 0: the sensor of the Ostra input page.
GraduationEntry& OstraSensor();

// The value text as a number: the whole text must be one number (white space around allowed),
// so "12,5" or "12-5" is never taken as 12.
bool TextAsNumber(const QString& text, double* value);
// The whole text as an integer (white space around allowed); false for anything else.
bool TextAsInteger(const QString& text, long long* value);
// The same as TextAsNumber, or message 3182 on the item (caption "Error") and false.
bool ItemNumber(CConfigObjProcess& item, const QString& text, double* value);
// Bounds inclusive, compared in single precision; a value that is not a number is outside.
bool OutsideRange(double value, double minimum, double maximum);
// Focus to the item's value control, then a box owned by the main window.
void ShowItemError(CConfigObjProcess& item, const QString& text,
                   const QString& caption = QStringLiteral("Error"));

// The raw form of a value text that is one number, exact on its digits; false for any other
// text and when the result leaves 64 bits.
bool TextRaw(const QString& text, const DecimalScale& scale, long long* raw);
constexpr bool FitsU16(long long raw) { return raw >= 0 && raw <= 0xFFFF; }
// The drive code of a fixed output of the value text (mA) between the output's stored 4 mA and
// 20 mA values (thousandths): base + span x (v x 1000 - at4) / (at20 - at4), truncated, as one
// exact fraction; false when at4 equals at20 or the code does not fit 16 bits.
bool FixedOutputCode(const QString& text, int at4, int at20, int span, int base, int* code);

// A 16-bit Regular register (read with command 2, written with command 1) whose value text is a
// conversion of the raw register. Subclasses give the conversion and, where there is one, the
// range check; validation adds the check that the raw form fits the register.
class CRegularValueItem : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    // The raw form of a value text, exact on its digits; false when it leaves 64 bits.
    virtual bool ToRaw(const QString& text, long long* raw) const = 0;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    bool ShowRaw(std::int64_t raw) override;
    QString RawText(std::int64_t raw) const override;

    int m_Address = 0;

    virtual QString FromRaw(int raw, Places places = Places::Shown) const = 0;

protected:
    // The item's range check with its own message; true when there is none.
    virtual bool CheckLimits(double value);
    // What joins a raw to its text besides the scale: the register and the unit shown, and
    // whatever else a conversion follows (a sensor).
    virtual QString Conversion() const;

private:
    // The raw form of the value text, or false after the item's message.
    bool RawValue(long long* raw);
};

// Output values in units of 0.001 mA, or of 0.0005 V on a voltage output: written as the value
// times 1000 (truncated), doubled for a voltage; read back halved, to the thousandth.
QString OutputValueFromRaw(int raw, bool voltage, Places places = Places::Shown);
bool OutputValueToRaw(const QString& text, bool voltage, long long* raw);

// The device number: the low word at one address, the high word at another, shown with "%ld".
// Numbers of 10000000 and more are refused at write time with "Wrong DeviceID!".
class CDeviceNumberItem : public CObjEditProcess
{
public:
    CDeviceNumberItem(int lowAddress, int highAddress) : m_LowAddress(lowAddress), m_HighAddress(highAddress) {}
    // At the line's place in the device-number table.
    explicit CDeviceNumberItem(const char* line);
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    // A text that is not one whole number is refused (3182) before anything is written.
    bool ValidateValue() override;
    // Either word: the number both words make, the other as recorded.
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

    // The number the device holds as both words give it (signed 32-bit).
    static std::int32_t Combine(int low, int high);
    // The two words of a number; a negative number (a device whose high word has its top bit
    // set) splits into the same two words it was read from.
    static void Split(std::int32_t number, int* low, int* high);

protected:
    // What an upload shows: the device's number (the base), or a fixed text.
    virtual QString ShownNumber(std::int32_t number) const;
    // The number of the value text, or false after the item's message.
    virtual bool NumberToWrite(std::int32_t* number);

private:
    int m_LowAddress;
    int m_HighAddress;
};

// The device number over the whole signed 32-bit range: a negative number read from the device
// writes back unchanged; text without a leading number (3182) or outside the range
// ("Wrong DeviceID!") is refused in validation and again at write time, never saturated.
class CDeviceNumber32Item : public CDeviceNumberItem
{
public:
    using CDeviceNumberItem::CDeviceNumberItem;
    bool ValidateValue() override;

protected:
    bool NumberToWrite(std::int32_t* number) override;
};

// The firmware version: a 16-bit register shown as hundredths with "%4.2f"; never written.
class CFirmwareVersionItem : public CObjEditProcess
{
public:
    explicit CFirmwareVersionItem(int address) : m_Address(address) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;

private:
    int m_Address;
};
