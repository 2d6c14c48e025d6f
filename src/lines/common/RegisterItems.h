#pragma once
// Item kinds shared by the register-framing configuration pages (Brennik, Nimbo, Cavel, Dorsalo,
// Wend ...): device number, versions, device type, floats with their formats and limits, the
// sensor selection with its three register encodings, the PV unit, the CJC switch and the
// current reversal. Every value text is taken by its leading number; a text without one is
// refused (3182) before anything is sent, never written as 0.
#include "framework/ParamObjects.h"
#include "framework/UnitTables.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct BrennikFeatureRecord;
struct GraduationEntry;
struct GraduationGroup;

// Program-own message: a byte item's value outside 0 to 255.
constexpr int kMsgByteOutOfRange = 9106;

// The channel an item talks through: the page's, else the program's device channel.
CDeviceComm* RegisterChannel(CDeviceComm* comm);
// The "SBrennik" record of the current version (the Brennik, Nimbo, Cavel and Dorsalo lines).
const BrennikFeatureRecord& BrennikFeature();
// Selected-sensor slot 2: the sensor of the Brennik, Nimbo and Dorsalo input pages.
GraduationEntry& RegisterSensor();

// The decimal number a whole text is (blanks around, sign, digits, fraction, exponent); false
// for any other text, so "12,5" or "5V" is never taken as 12 or 5.
bool TextDecimal(const QString& text, double* value);
// The integer a whole text is (blanks around, sign, places); false for any other text.
bool TextInteger(const QString& text, long long* value);
// The integer part (toward zero) of the decimal a whole text is, for the page rules that
// compare whole numbers ("12.7" gives 12); false for any other text.
bool TextIntegerPart(const QString& text, long long* value);
// Bounds inclusive, compared in single precision.
bool InsideRange(double value, double minimum, double maximum);
// Focus to the item's value control, then the message in a box captioned "error".
void ShowRangeError(CConfigObjProcess& item, const QString& text);
// The decimal of the item's whole value text, or message 3182 ("Error") and false.
bool ItemDecimal(CConfigObjProcess& item, double* value);
bool ItemInteger(CConfigObjProcess& item, long long* value);

// The device number: a 32-bit register (read 32, write 31) shown unsigned. Any number from 0 to
// 4294967295 is written as those 32 bits, so what was read goes back unchanged; a number
// outside is refused with "Wrong DeviceID!".
class CRegisterDeviceNumberItem : public CObjEditProcess
{
public:
    explicit CRegisterDeviceNumberItem(int address) : m_Address(address) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

private:
    bool Number(std::uint32_t* number);
    int m_Address;
};

// A version: a 16-bit register (read 22) shown as hundredths with "%4.2f"; never written.
class CRegisterVersionItem : public CObjEditProcess
{
public:
    explicit CRegisterVersionItem(int address) : m_Address(address) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;

private:
    int m_Address;
};

// The device type: the sensor-class byte (read 12) as a text, 0 and 3 RTD, 1 and 2 thermocouple,
// others unknown; never written.
class CDeviceTypeItem : public CObjEditProcess
{
public:
    explicit CDeviceTypeItem(int address) : m_Address(address) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    static QString TypeText(std::uint8_t byte);

private:
    int m_Address;
};

// A float register (read 32, write 31) shown with a printf format's places, from the float's
// exact value. The limits' message is a language string followed by a literal (and, where
// asked, the unit label's text).
class CRegisterFloatItem : public CObjEditProcess
{
public:
    void SetRegister(int address, const char* format)
    {
        m_Address = address;
        m_Format = format;
    }
    void SetLimits(double minimum, double maximum, int messageId, const QString& literal,
                   bool withUnit = false);

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    // The value text of a float: its exact value to the format's places, halves away from zero.
    QString TextOf(float value) const;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    bool ShowRaw(std::int64_t raw) override;
    QString RawText(std::int64_t raw) const override;

    int m_Address = 0;

protected:
    // The item's own check of the value; true when it has none.
    virtual bool CheckLimits(double value);
    // The float a download writes: the one read or written last while the text, the format
    // and the unit stay, else the text's; false after the item's message.
    bool FloatToWrite(float* value);
    // Shows a float the device holds and keeps it.
    void Show(float value);
    QString Conversion() const;

    const char* m_Format = "%.2f";
    bool m_HasLimits = false;
    double m_Minimum = 0;
    double m_Maximum = 0;
    int m_MessageId = 0;
    QString m_Literal;
    bool m_WithUnit = false;
};

// Damping: 0 to 10 s, "%.1f", checked on the decimal value that is written (2.5 passes, 10.9
// does not), message 3402 "0~10".
class CDampingItem : public CRegisterFloatItem
{
public:
    explicit CDampingItem(int address);
    void SetAddress(int address) { m_Address = address; }
};

// A byte register shown as a decimal ("%d"); outside 0 to 255 refused (9106).
class CRegisterByteNumberItem : public CObjEditProcess
{
public:
    explicit CRegisterByteNumberItem(int address) : m_Address(address) {}
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

private:
    int m_Address;
};

// The cold-junction switch (a byte): list 3058 (0), 3059 (1); 1 reads as 3059, any other byte as
// 3058; "关闭"/"Close" are written as 1, "开启"/"Open" as 0, and any other text is refused
// (3187) in validation and in the write.
class CSwitchCjcItem : public CObjComboProcess
{
public:
    explicit CSwitchCjcItem(int address) : m_Address(address) {}
    void FillList();
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    static ListEntry EntryOf(std::uint8_t byte);

private:
    bool Byte(std::uint8_t* byte) const;
    int m_Address;
};

// The current reversal (a byte): list 3570 (0), 3569 (1); 1 reads as 3569, any other byte as
// 3570; "翻转"/"Active" are written as 1, "不翻转"/"Passive" as 0, and any other text is refused
// (3187) in validation and in the write.
class COutputCurseItem : public CObjComboProcess
{
public:
    explicit COutputCurseItem(int address = 0) : m_Address(address) {}
    void SetAddress(int address) { m_Address = address; }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    static ListEntry EntryOf(std::uint8_t byte);

private:
    bool Byte(std::uint8_t* byte) const;
    int m_Address;
};

// Fills a current-reversal combo with 3570 and 3569 and selects the first.
bool FillOutputCurseList(CObjComboProcess& item);

// The PV unit (a byte) by a code table. A code of the table reads as its text, which joins the
// list (as does a table text from a file or remote command) and is written back as its code; a
// code outside the table reads "Unknown" and the item then fails validation (3187), so no unit
// is written that nobody chose.
class CPvUnitItem : public CObjComboProcess
{
public:
    CPvUnitItem(int address, const UnitCodeTable& table) : m_Address(address), m_Table(&table) {}
    // The list at initialisation.
    void SetList(const QStringList& texts);
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ShowValue() override;
    bool ValidateValue() override;
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;
    bool CodeOf(const QString& text, std::uint8_t* code) const;
    QString TextOf(std::uint8_t code) const;
    bool LetterCaseMatters() const override { return true; }

    // Runs after a read or a value from elsewhere changed the unit (the Nimbo labels follow
    // it); read is true when the unit shown is the one just read from the device.
    std::function<void(const QString& unit, bool read)> m_OnUnit;

private:
    bool m_ShowingRead = false;
    int m_Address;
    const UnitCodeTable* m_Table;
};

// How an input page keeps its sensor in device registers.
enum class SensorEncoding {
    Brennik,  // class at 1; code of class 0 at 2, of class 1 at 3; class 2 has no code byte
    Nimbo,    // code high byte at 2, low byte at 3
    Dorsalo,  // class at 20, code at 21 (read twice); class 2 has no code byte
};

// The sensor (graduation) of a register-framing input page, from the model's matching group of
// the catalogue. Slot 2 holds the sensor of a matching read, of the user's choice or of a value
// from a file or remote command, so the range checks use the sensor that is written.
class CSensorItem : public CObjComboProcess
{
public:
    CSensorItem();
    ~CSensorItem() override;
    // The sensor the unit holds, for what another tab stores against it (the monitoring range):
    // as the shown input page last saw it (an upload, a confirmed download), else read from the
    // unit now; null when that read fails or names no sensor of the list. With no input page
    // shown, the sensor slot as it stands.
    static const GraduationEntry* UnitSensor(CDeviceComm* comm);
    void SetEncoding(SensorEncoding encoding) { m_Encoding = encoding; }
    // The first group whose name is the model's input type, or null.
    static const GraduationGroup* MatchingGroup();
    // The unit of the sensor a file or step names under "Graduation", else the given one.
    static QString UnitOfNamedSensor(const FileValueOf& file, QString unit);
    // The listed entries: the matching group, without its last two when IsHaveMV is "Yes"
    // (except on Nimbo, which lists them all).
    QStringList ListTexts() const;
    void FillSensorList();
    // The user's choice in the list: the entry at its index goes to slot 2.
    void OnChoose();

    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool ShowValue() override;
    bool ValidateValue() override;
    // Any of its bytes: the sensor its bytes make, the others as recorded.
    ListEntry ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const override;

    // Runs after slot 2 took a new sensor (the Nimbo unit list and labels follow it).
    std::function<void(const GraduationEntry&)> m_OnSensor;

private:
    bool ReadCode(CDeviceComm* comm, int* code, bool* hasCode);
    // The code its bytes make (class, then the code byte of the class).
    bool CodeOfBytes(const std::function<bool(int address, std::uint8_t*)>& byteAt, int* code, bool* hasCode) const;
    const GraduationEntry* EntryOfCode(int code) const;
    bool WriteCode(CDeviceComm* comm, int code);
    void Publish(const GraduationEntry& entry);
    SensorEncoding m_Encoding = SensorEncoding::Brennik;
};
