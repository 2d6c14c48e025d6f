/*
 * Binds the serial settings of a Modbus connection to device registers and lays them out as one
 * page. Four settings are list items that get their register and width in their constructors and
 * leave the transfer to their base classes. The slave address is typed freely, so it reads, checks
 * and writes its register itself. OnInitDialog then gives each item its key, caption and list, and
 * the row order on the page follows the order of those calls.
 */
#include "lines/wend/ConfigWendModbusInfoDlg.h"

#include "comm/DeviceComm.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/wend/WendRegisters.h"

namespace {

// The refusal text in ValidateValue spells out 1~255 on its own, so a change of either bound has
// to be made there too.
constexpr long long kSlaveMin = 1;
constexpr long long kSlaveMax = 255;

}  // namespace

ConfigWendModbusInfoDlg::CObjBaudRate::CObjBaudRate()
{
    // 115200 and 128000 exceed 65535, the most a 16-bit word holds, hence Long here and Word for
    // the other lists.
    SetRegister(wend::kBaudRate, Width::Long);
}

ConfigWendModbusInfoDlg::CObjCheckBit::CObjCheckBit()
{
    // OnInitDialog lists the same three texts again; a text changed in one place only would no
    // longer match its code.
    SetRegister(wend::kCheckBit, Width::Word,
                {{0, QStringLiteral("Even")}, {1, QStringLiteral("Odd")}, {2, QStringLiteral("None")}});
}

ConfigWendModbusInfoDlg::CObjDataBit::CObjDataBit()
{
    SetRegister(wend::kDataBit, Width::Word);
}

ConfigWendModbusInfoDlg::CObjStopBit::CObjStopBit()
{
    SetRegister(wend::kStopBit, Width::Word);
}

bool ConfigWendModbusInfoDlg::CObjSlaveAddress::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t address = 0;
    // A failed read leaves the value as it was.
    if (!RegisterChannel(comm)->ReadU16(wend::kSlaveAddress, 22, &address))
        return false;
    m_Value = QString::number(address);
    return true;
}

ListEntry ConfigWendModbusInfoDlg::CObjSlaveAddress::ShownTextOf(const WriteBack& value,
                                                                 const std::vector<WriteBack>&) const
{
    // An empty entry means that the write belongs to another item.
    if (value.kind != WriteBack::Kind::RegisterU16 || value.address != wend::kSlaveAddress)
        return QString();
    return QString::number(value.value & 0xFFFF);
}

bool ConfigWendModbusInfoDlg::CObjSlaveAddress::ValidateValue()
{
    long long address = 0;
    if (!ItemInteger(*this, &address))
        return false;
    // Both ends are allowed: 1 and 255 pass, 0 and 256 are refused.
    if (address < kSlaveMin || address > kSlaveMax) {
        ShowRangeError(*this, LoadLangString(3255) + QStringLiteral("1~255"));
        return false;
    }
    return true;
}

bool ConfigWendModbusInfoDlg::CObjSlaveAddress::WriteToDevice(CDeviceComm* comm)
{
    // The check runs before the write, so a refused address sends nothing, and the cast below gets
    // a small number.
    if (!ValidateValue())
        return false;
    long long address = 0;
    TextInteger(m_Value, &address);
    return RegisterChannel(comm)->WriteU16(wend::kSlaveAddress, 21, static_cast<int>(address));
}

ConfigWendModbusInfoDlg::ConfigWendModbusInfoDlg(QWidget* parent) : CMyDlgVP(208, parent) {}

ConfigWendModbusInfoDlg::~ConfigWendModbusInfoDlg() = default;

bool ConfigWendModbusInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = QString::fromUtf8("Modbus通讯");
    m_Group.m_NameEn = QStringLiteral("Modbus");
    m_Group.m_Items.clear();
    PageLayout layout(this);
    const auto combo = [&](CConfigObjProcess& item, const char* key, int caption, QStringList entries) {
        layout.Add(this, item, ItemDecl(key, caption, ItemControl::Combo, kFilterReadOnly).Entries(std::move(entries)));
    };
    combo(m_BaudRate, "BaudRate", 3000,
          {"2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200", "128000"});
    combo(m_CheckBit, "CheckBit", 3002, {"Even", "Odd", "None"});
    combo(m_DataBit, "DataBit", 3001, {"7", "8", "9"});
    combo(m_StopBit, "StopBit", 3003, {"1", "2"});
    layout.Add(this, m_SlaveAddress, ItemDecl("Slave Address", 3158, ItemControl::Edit, kFilterDigits));
    SelectAll(true);
    return true;
}
