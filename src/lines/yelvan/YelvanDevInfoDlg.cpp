/*
 * Builds a page of device items, each of which turns one setting into text and back through
 * YelvanRead and YelvanWrite. OnInitDialog binds the items to the page and adds the serial ones
 * only when the model record reports Modbus. An item's read or write returns false as soon as a
 * transfer fails or its text is refused. The serial list items hold only a code table and the
 * register half they use, both set in their constructors, and leave the transfer to their base
 * class. Which type code is written depends on the model record, not on the text on the page.
 */
#include "lines/yelvan/YelvanDevInfoDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/RegularItems.h"
#include "lines/yelvan/YelvanRegisters.h"
#include "platform/Numbers.h"

#include <QLineEdit>

using namespace yelvan;

namespace {

// Device-type codes of the input types and their captions.
struct TypeRow
{
    const char* inputType;
    int code;
    int caption;
};
// Used for writing only; CaptionOfCode has its own switch for reading, so a new code needs an
// entry in both places. An input type not listed here falls through to the last line of
// CObjDevType::WriteToDevice.
constexpr TypeRow kTypeRows[] = {{"RTD", 1, 3159}, {"TC", 2, 3160}, {"UniV", 3, 3161}, {"mA", 4, 3167}};

// Shared by ValidateValue and WriteToDevice, so both refuse the same numbers.
constexpr long long kLargestDeviceNumber = 9999999;

}  // namespace

YelvanDevInfoDlg::YelvanDevInfoDlg(QWidget* parent) : CMyDlgVP(195, parent) {}
YelvanDevInfoDlg::~YelvanDevInfoDlg() = default;

bool YelvanDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevType, ItemDecl("DevType", 3153, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits));
    // A user release may show the device number but not edit it; other builds leave the field open
    // to digits.
    if (IsUserRelease())
        m_DevID.MakeReadOnly();
    layout.Add(this, m_DevFirmVer, ItemDecl("DevFirmVer", 3156, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    if (YelvanFeature().IsHaveModbus) {
        // Typing is allowed in these lists, as in the device's own tool; validation takes list
        // texts only.
        layout.Add(this, m_Baud, ItemDecl("485Baud", 3170, ItemControl::Combo));
        m_Baud.FillList(-1);
        layout.Add(this, m_Parity, ItemDecl("485Parity", 3172, ItemControl::Combo));
        m_Parity.FillList(-1);
        layout.Add(this, m_Databit, ItemDecl("485Databit", 3171, ItemControl::Combo));
        m_Databit.FillList(-1);
        layout.Add(this, m_StopBit, ItemDecl("485StopBit", 3173, ItemControl::Combo));
        m_StopBit.FillList(-1);
        layout.Add(this, m_SlaveID, ItemDecl("SlaveID", 3158, ItemControl::Edit, kFilterSignedInteger));
    }
    SelectAll(true);
    return true;
}

// ---- Device type ----

int YelvanDevInfoDlg::CObjDevType::CaptionOfCode(int code)
{
    // Code 5 has a caption although kTypeRows never writes it, and an unknown code gets the
    // default caption instead of failing the read.
    switch (code) {
    case 1: return 3159;
    case 2: return 3160;
    case 3: return 3161;
    case 4: return 3167;
    case 5: return 3168;
    default: return 3164;
    }
}

bool YelvanDevInfoDlg::CObjDevType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, kDevType, &raw))
        return false;
    // Only the low byte carries the type: 0x0102 gives code 2 and caption 3160.
    m_Value = LoadLangString(CaptionOfCode(raw & 0xFF));
    return true;
}

bool YelvanDevInfoDlg::CObjDevType::WriteToDevice(CDeviceComm* comm)
{
    // The type comes from the model's catalogue entry, whatever the field shows. A resistance or
    // millivolt device's code is not settled (its reads show other types): leave it alone.
    const QString& inputType = YelvanFeature().inputType;
    // Returning true skips the item without reporting a failure.
    if (inputType == QLatin1String("R") || inputType == QLatin1String("mV"))
        return true;
    for (const TypeRow& row : kTypeRows) {
        if (inputType == QLatin1String(row.inputType)) {
            // The field is changed to the caption of the code about to be sent, so page and device
            // agree after a successful write.
            m_Value = LoadLangString(row.caption);
            return YelvanWrite(comm, kDevType, row.code);
        }
    }
    // Any other input type is written as code 1, and the text of the field stays as it was.
    return YelvanWrite(comm, kDevType, 1);
}

// ---- Device number ----

bool YelvanDevInfoDlg::CObjDevID::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t low = 0, high = 0;
    if (!YelvanRead(comm, kDevIdLow, &low) || !YelvanRead(comm, kDevIdHigh, &high))
        return false;
    // The high register counts in steps of 65536: high 152 and low 38527 give 9961472 + 38527 =
    // 9999999, the largest number accepted.
    m_Value = CFormat("%ld", static_cast<long>(high) * 65536L + static_cast<long>(low));
    return true;
}

bool YelvanDevInfoDlg::CObjDevID::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    long long number = 0;
    if (!YelvanInteger(*this, &number))
        return false;
    if (number < 0 || number > kLargestDeviceNumber) {
        ShowItemError(*this, QStringLiteral("Wrong DeviceID!"));
        return false;
    }
    return true;
}

bool YelvanDevInfoDlg::CObjDevID::WriteToDevice(CDeviceComm* comm)
{
    long long number = 0;
    if (!YelvanInteger(*this, &number))
        return false;
    // The limit is tested again here, so the split below gets a non-negative number whose high
    // part is at most 152.
    if (number < 0 || number > kLargestDeviceNumber) {
        ShowItemError(*this, QStringLiteral("Wrong DeviceID!"));
        return false;
    }
    // The remainder goes to the low register and the quotient to the high one. The low half is
    // sent first, and if that fails the high half is not sent.
    return YelvanWrite(comm, kDevIdLow, static_cast<int>(number % 65536))
           && YelvanWrite(comm, kDevIdHigh, static_cast<int>(number / 65536));
}

// ---- Firmware version ----

bool YelvanDevInfoDlg::CObjDevFirmVer::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, kFirmVer, &raw))
        return false;
    // The register counts hundredths: 123 is shown as 1.23.
    m_Value = CFormat("%4.2f", static_cast<double>(static_cast<float>(raw) / 100.0f));
    return true;
}

bool YelvanDevInfoDlg::CObjDevFirmVer::WriteToDevice(CDeviceComm*)
{
    // True means nothing failed, although nothing is sent.
    return true;
}

// ---- RS-485 settings ----

YelvanDevInfoDlg::CObjBaud::CObjBaud()
{
    // Baud rate and parity share one register, with the rate in the high part and the parity in
    // the low part.
    SetRegister(kBaudParity, Part::High);
    std::vector<Code> codes;
    int code = 0;
    // A rate's code is its position in this list: 300 is 0, 9600 is 5 and 128000 is 12. Inserting
    // or reordering rates would change the codes sent to the device, so keep the order.
    for (const char* rate : {"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                             "57600", "115200", "128000"})
        codes.push_back({code++, QString::fromLatin1(rate)});
    SetCodes(std::move(codes));
}

YelvanDevInfoDlg::CObjParity::CObjParity()
{
    SetRegister(kBaudParity, Part::Low);
    SetCodes({{0, QStringLiteral("Even")}, {1, QStringLiteral("Odd")}, {2, QStringLiteral("None")}});
}

YelvanDevInfoDlg::CObjDatabit::CObjDatabit()
{
    SetRegister(kDataStop, Part::High);
    // The codes run against the order of the list: 7 bits is code 1 and 8 bits is code 0. This
    // item shares its register with the stop bits, which use the low part.
    SetCodes({{1, QStringLiteral("7")}, {0, QStringLiteral("8")}});
}

YelvanDevInfoDlg::CObjStopBit::CObjStopBit()
{
    SetRegister(kDataStop, Part::Low);
    SetCodes({{0, QStringLiteral("1")}, {1, QStringLiteral("2")}});
}

// ---- Slave address ----

bool YelvanDevInfoDlg::CObjSlaveID::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, kSlaveId, &raw))
        return false;
    // The address is shown as read, even outside 1 to 32; the range is tested in ValidateValue.
    m_Value = CFormat("%d", static_cast<int>(raw));
    return true;
}

bool YelvanDevInfoDlg::CObjSlaveID::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    long long address = 0;
    if (!YelvanInteger(*this, &address))
        return false;
    if (address < 1 || address > 32) {
        ShowItemError(*this, LoadLangString(3255) + QStringLiteral("1~32"));
        return false;
    }
    return true;
}

bool YelvanDevInfoDlg::CObjSlaveID::WriteToDevice(CDeviceComm* comm)
{
    long long address = 0;
    if (!YelvanInteger(*this, &address))
        return false;
    // The range is not tested again here, so ValidateValue has to accept the text before this
    // runs.
    return YelvanWrite(comm, kSlaveId, static_cast<int>(address));
}
