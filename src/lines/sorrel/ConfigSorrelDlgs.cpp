/*
 * Implements three configuration pages: device information, channel values in milliamperes and
 * serial settings. Constructors bind items to registers, OnInitDialog lays them out, and the
 * serial items transfer themselves through the channel that RegisterChannel returns. Each list
 * setting translates between shown text and device code by its own table. TextOf serves both a
 * device read and ShownTextOf, which turns a recorded write into the text to show, while CodeOf
 * serves both validation and writing.
 */
#include "lines/sorrel/ConfigSorrelDlgs.h"

#include "comm/DeviceComm.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/sorrel/SorrelRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QComboBox>

using namespace sorrel;

// ---- Device information ----

CfgSorrelDevInfo::CObjDevID::CObjDevID() : CRegisterDeviceNumberItem(kDevId) {}
CfgSorrelDevInfo::CObjDevHardwareVer::CObjDevHardwareVer() : CRegisterVersionItem(kVersion) {}
CfgSorrelDevInfo::CObjDevFirmwareVer::CObjDevFirmwareVer() : CRegisterVersionItem(kVersion) {}

CfgSorrelDevInfo::CfgSorrelDevInfo(QWidget* parent) : CMyDlgVP(177, parent) {}
CfgSorrelDevInfo::~CfgSorrelDevInfo() = default;

bool CfgSorrelDevInfo::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterDigits));
    layout.Add(this, m_HardwareVer, ItemDecl("HardwareVer", 3157, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    layout.Add(this, m_FirmwareVer, ItemDecl("FirmwareVer", 3156, ItemControl::Edit, kFilterReadOnly).ReadOnly());
    SelectAll(true);
    return true;
}

// ---- Input and output ----

CfgSorrelInputInfo::CfgSorrelInputInfo(QWidget* parent) : CMyDlgVP(178, parent)
{
    // The same index walks m_Values and kChannelValues, here and in OnInitDialog, so the table
    // needs an entry for each value and its order decides which register a row stands for.
    for (std::size_t i = 0; i < m_Values.size(); ++i) {
        m_Values[i].SetRegister(kChannelValues[i].reg, "%.3f");
        m_Values[i].SetLimits(0, 23, kChannelValues[i].message, QStringLiteral("0.000~23.000mA"));
    }
}

CfgSorrelInputInfo::~CfgSorrelInputInfo() = default;

bool CfgSorrelInputInfo::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("输入输出");
    m_Group.m_NameEn = QStringLiteral("InputOutput");
    m_Group.m_Items.clear();
    PageLayout layout(this);
    for (std::size_t i = 0; i < m_Values.size(); ++i)
        layout.Add(this, m_Values[i],
                   ItemDecl(QString::fromLatin1(kChannelValues[i].key), kChannelValues[i].caption, ItemControl::Edit,
                            kFilterSignedDecimal, QStringLiteral("mA")));
    SelectAll(true);
    return true;
}

// ---- Serial settings ----

bool CfgSorrelComInfo::CObjComSlaveAddr::Address(long long* address)
{
    // Both ValidateValue and WriteToDevice come through here, so a write applies the limits again
    // and does not rely on an earlier validation.
    if (!ItemInteger(*this, address))
        return false;
    // 128 parses as a number but is refused here. *address still holds 128 then, so a caller must
    // test the result before using it.
    if (*address < 1 || *address > 127) {
        ShowRangeError(*this, LoadLangString(3255) + QStringLiteral("1~127"));
        return false;
    }
    return true;
}

bool CfgSorrelComInfo::CObjComSlaveAddr::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t address = 0;
    // A failed read returns before m_Value is touched, so the previous text stays.
    if (!RegisterChannel(comm)->ReadU8(kSlaveAddress, 12, &address))
        return false;
    m_Value = CFormat("%d", static_cast<int>(address));
    return true;
}

ListEntry CfgSorrelComInfo::CObjComSlaveAddr::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    // Kind and address must both match; the empty result means that the write does not belong to
    // this item.
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != kSlaveAddress)
        return QString();
    // Only the low byte counts, as WriteToDevice sends a single byte: a recorded 261 would show as
    // 5.
    return CFormat("%d", static_cast<int>(value.value & 0xFF));
}

bool CfgSorrelComInfo::CObjComSlaveAddr::ValidateValue()
{
    long long address = 0;
    // The address is parsed only if the base check passes, and only the verdict is used; the
    // number is discarded.
    return CObjEditProcess::ValidateValue() && Address(&address);
}

bool CfgSorrelComInfo::CObjComSlaveAddr::WriteToDevice(CDeviceComm* comm)
{
    long long address = 0;
    if (!Address(&address))
        return false;
    return RegisterChannel(comm)->WriteU8(kSlaveAddress, 11, static_cast<std::uint8_t>(address));
}

QStringList CfgSorrelComInfo::CSettingItem::Texts() const
{
    QStringList texts;
    for (const Code& c : m_Codes)
        texts << QString::fromLatin1(c.text);
    return texts;
}

bool CfgSorrelComInfo::CSettingItem::CodeOf(const QString& text, int* code) const
{
    for (const Code& c : m_Codes) {
        // The match is exact, including case. If no entry fits, *code keeps its old value and the
        // caller gets false.
        if (text == QLatin1String(c.text)) {
            *code = c.code;
            return true;
        }
    }
    return false;
}

void CfgSorrelComInfo::CSettingItem::FillList()
{
    // Kept in a local so that both iterators come from the same list; calling Texts() twice would
    // pair iterators of two separate temporaries.
    const QStringList texts = Texts();
    FillEntries({texts.begin(), texts.end()}, m_Selected);
}

bool CfgSorrelComInfo::CSettingItem::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegisterChannel(comm);
    int code = 0;
    // Both widths end up in the same int, so the table lookup below need not know which one was
    // read.
    if (m_Wide) {
        if (!channel->ReadInt32(m_Register, 32, &code))
            return false;
    } else {
        std::uint8_t byte = 0;
        if (!channel->ReadU8(m_Register, 12, &byte))
            return false;
        code = byte;
    }
    // A code outside the table does not fail the read: for parity, 2 gives "Even", while 3 gives
    // kUnknownValue and the method still returns true.
    m_Value = TextOf(code);
    return true;
}

QString CfgSorrelComInfo::CSettingItem::TextOf(int code) const
{
    QString text = kUnknownValue;
    // The loop does not stop at a match, so the last entry with a code would win, whereas CodeOf
    // takes the first entry with a text. Codes and texts must therefore be unique in a table for
    // the two directions to agree.
    for (const Code& c : m_Codes)
        if (c.code == code)
            text = QString::fromLatin1(c.text);
    return text;
}

ListEntry CfgSorrelComInfo::CSettingItem::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    // The expected kind follows m_Wide, so a write of the other width to the same register is not
    // taken for this setting.
    if (value.address != m_Register ||
        value.kind != (m_Wide ? WriteBack::Kind::RegisterInt32 : WriteBack::Kind::RegisterU8))
        return QString();
    return TextOf(m_Wide ? static_cast<int>(value.value) : static_cast<int>(value.value & 0xFF));
}

bool CfgSorrelComInfo::CSettingItem::ValidateValue()
{
    if (!CObjComboProcess::ValidateValue())
        return false;
    int code = 0;
    // Used purely as a membership test; the code is looked up again when the value is written.
    if (CodeOf(m_Value, &code))
        return true;
    RefuseValue(m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}

bool CfgSorrelComInfo::CSettingItem::WriteToDevice(CDeviceComm* comm)
{
    int code = 0;
    // Validation refuses such a text first; a setting is never guessed at.
    if (!CodeOf(m_Value, &code)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    CDeviceComm* channel = RegisterChannel(comm);
    if (m_Wide)
        return channel->WriteInt32(m_Register, 31, code);
    // The cast loses nothing with the present tables, as the codes of the byte settings lie
    // between 0 and 8. A code above 255 would need the wide form.
    return channel->WriteU8(m_Register, 11, static_cast<std::uint8_t>(code));
}

// The wide form is required here: 115200 is 0x1C200, and its low byte alone would be 0.
CfgSorrelComInfo::CObjComBaud::CObjComBaud()
    : CSettingItem(kBaud, true,
                   {{115200, "115200"}, {57600, "57600"}, {38400, "38400"}, {19200, "19200"}, {9600, "9600"},
                    {4800, "4800"}},
                   0)
{
}

CfgSorrelComInfo::CObjComDatabit::CObjComDatabit() : CSettingItem(kDataBits, false, {{8, "8"}, {7, "7"}}, 0) {}

CfgSorrelComInfo::CObjComStopbit::CObjComStopbit()
    : CSettingItem(kStopBits, false, {{0, "0"}, {1, "1"}, {2, "2"}}, 1)
{
}

// The codes do not follow the list order: "Even" is second with code 2 and "Odd" third with code
// 1. The list index can therefore not stand in for the code.
CfgSorrelComInfo::CObjComParity::CObjComParity()
    : CSettingItem(kParity, false, {{0, "None"}, {2, "Even"}, {1, "Odd"}}, 0)
{
}

CfgSorrelComInfo::CfgSorrelComInfo(QWidget* parent) : CMyDlgVP(179, parent) {}
CfgSorrelComInfo::~CfgSorrelComInfo() = default;

bool CfgSorrelComInfo::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = QStringLiteral("Modbus");
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_SlaveAddress, ItemDecl("SlaveAddress", 3158, ItemControl::Edit, kFilterSignedDecimal));
    layout.Add(this, m_Baud, ItemDecl("ComBaud", 3000, ItemControl::Combo, kFilterReadOnly));
    // FillList has to follow layout.Add, which provides the combo that receives the entries; the
    // same order holds for the settings below.
    m_Baud.FillList();
    layout.Add(this, m_Databit, ItemDecl("ComDatabit", 3001, ItemControl::Combo, kFilterReadOnly));
    m_Databit.FillList();
    layout.Add(this, m_Stopbit, ItemDecl("ComStopbit", 3003, ItemControl::Combo, kFilterReadOnly));
    m_Stopbit.FillList();
    layout.Add(this, m_Parity, ItemDecl("ComParity", 3002, ItemControl::Combo, kFilterReadOnly));
    m_Parity.FillList();
    // Hidden and added behind the five settings, so that it comes after them in the page's order.
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}
