/*
 * Reads, checks and writes the PV unit and each channel's sensor and offset. A successful item
 * write ends in the page's Commit, which sets m_Committed; WriteAll clears that flag first, and
 * the hidden last item looks at it to decide whether a commit is still owed. Sensor choices also
 * go into the shared RegisterSensor slot, from which the offset check takes the unit for its
 * message. The sensors, their texts and their codes come from the catalogue g_GradBrennik.
 */
#include "lines/cavel/ConfigCavelInputDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "lines/common/CommitItems.h"
#include "platform/MessageBox.h"
#include "platform/QuotedText.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>

const std::vector<CodeText>& CavelUnitCodes()
{
    return ConverterUnitCodesWithoutCurrent();
}

namespace {

// The first n entries of catalogue group g, as many as there are.
std::vector<const GraduationEntry*> Entries(std::size_t group, std::size_t n)
{
    std::vector<const GraduationEntry*> entries;
    // A group beyond the end of the catalogue gives an empty list, so callers need no check of
    // their own. The pointers lead into g_GradBrennik itself and hold only while its entries stay
    // in place.
    if (group < g_GradBrennik.size())
        for (const GraduationEntry& e : g_GradBrennik[group].entries)
            if (entries.size() < n)
                entries.push_back(&e);
    return entries;
}

}  // namespace

std::vector<const GraduationEntry*> ConfigCavelInputDlg::ListedSensors()
{
    return Entries(3, 11);
}

std::vector<std::uint8_t> ConfigCavelInputDlg::TypeBytes(int code)
{
    std::vector<std::uint8_t> bytes;
    struct Rule
    {
        std::size_t group, count;
        std::uint8_t byte;
    };
    // Each row is a group, the number of its leading entries to search, and the type byte. A code
    // found only in group 2 gives {2}; one found in neither gives an empty vector, and the sensor
    // write then sends no type byte.
    static const Rule rules[] = {{0, 3, 1}, {2, 8, 2}};
    for (const Rule& rule : rules) {
        for (const GraduationEntry* e : Entries(rule.group, rule.count)) {
            if (e->inputTypeCode == code) {
                bytes.push_back(rule.byte);
                // One match per rule is enough: a code repeated within a group must not add its
                // byte twice.
                break;
            }
        }
    }
    return bytes;
}

bool ConfigCavelInputDlg::Commit(CDeviceComm* comm)
{
    if (!SendCommit(comm))
        return false;
    // Set only after a successful commit, so a failed one still leaves the hidden item with a
    // commit to send.
    m_Committed = true;
    return true;
}

// ---- Items ----

bool ConfigCavelInputDlg::CObjPvUnit::WriteToDevice(CDeviceComm* comm)
{
    return CCodeComboItem::WriteToDevice(comm) && m_Page->Commit(comm);
}

QStringList ConfigCavelInputDlg::CObjPvUnit::OfferedTexts(const FileValueOf&) const
{
    return ComboEntries(*this);
}

bool ConfigCavelInputDlg::CObjGraduation::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t code = 0;
    if (!RegisterChannel(comm)->ReadU16(m_CodeRegister, 22, &code))
        return false;
    // A code that is not listed becomes kUnknownValue and leaves the sensor slot as it was; the
    // read still counts as successful.
    m_Value = TextOf(code);
    for (const GraduationEntry* entry : ListedSensors()) {
        if (entry->inputTypeCode == code) {
            // Both channels fill the same slot, so it holds the listed sensor that was read last.
            RegisterSensor() = *entry;
            break;
        }
    }
    return true;
}

QString ConfigCavelInputDlg::CObjGraduation::TextOf(int code) const
{
    for (const GraduationEntry* entry : ListedSensors())
        if (entry->inputTypeCode == code)
            return entry->strDisplay;
    return kUnknownValue;
}

ListEntry ConfigCavelInputDlg::CObjGraduation::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>& record) const
{
    const WriteBack code{WriteBack::Kind::RegisterU16, m_CodeRegister, 21};
    std::uint32_t raw = 0;
    // Two values get a text: the sensor code itself, used directly, and this channel's type byte,
    // for which the code is looked up in the record. The byte alone cannot name the sensor, since
    // several codes share it. Any other value, or a type byte without a code in the record, gives
    // an empty text.
    if (value.SamePlace(code))
        raw = value.value;
    else if (!(value.kind == WriteBack::Kind::RegisterU8 && value.address == m_TypeRegister) || !ValueAt(record, code, &raw))
        return QString();
    return TextOf(static_cast<int>(raw & 0xFFFF));
}

bool ConfigCavelInputDlg::CObjGraduation::WriteToDevice(CDeviceComm* comm)
{
    const GraduationEntry* chosen = nullptr;
    for (const GraduationEntry* entry : ListedSensors())
        if (!chosen && entry->strDisplay == m_Value)
            chosen = entry;
    // A text that matches no listed sensor is refused before anything is sent, so the device keeps
    // its code and type byte together.
    if (!chosen) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    CDeviceComm* channel = RegisterChannel(comm);
    // The order is code, type bytes, commit. A failure at any step returns without the commit,
    // though the registers already written stay written. A code found by both rules leaves the
    // type register at 2, the byte sent last.
    if (!channel->WriteU16(m_CodeRegister, 21, chosen->inputTypeCode))
        return false;
    for (const std::uint8_t byte : TypeBytes(chosen->inputTypeCode))
        if (!channel->WriteU8(m_TypeRegister, 11, byte))
            return false;
    return m_Page->Commit(comm);
}

bool ConfigCavelInputDlg::CObjGraduation::ShowValue()
{
    // A sensor from a file or a remote command is the one the offset checks name.
    if (m_Value != RegisterSensor().strDisplay)
        for (const GraduationEntry* entry : ListedSensors())
            if (entry->strDisplay == m_Value) {
                RegisterSensor() = *entry;
                break;
            }
    return CObjComboProcess::ShowValue();
}

void ConfigCavelInputDlg::CObjGraduation::OnChoose()
{
    const auto listed = ListedSensors();
    // The combo is filled from ListedSensors in the same order, so its index is also the position
    // in that list. The range check below catches -1, which means no combo or no selection.
    const int index = m_pCombo ? m_pCombo->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(listed.size()))
        return;
    m_Value = listed[static_cast<std::size_t>(index)]->strDisplay;
    // Updated at once, so that an offset refused after this choice is reported with the new
    // sensor's unit.
    RegisterSensor() = *listed[static_cast<std::size_t>(index)];
}

ConfigCavelInputDlg::CObjTemOffset::CObjTemOffset(ConfigCavelInputDlg* page, int address) : m_Page(page)
{
    SetRegister(address, "%.2f");
}

bool ConfigCavelInputDlg::CObjTemOffset::CheckLimits(double value)
{
    if (InsideRange(value, -10, 10))
        return true;
    RefuseValue(ValueControl(), LoadLangString(3403) + QStringLiteral("-10~10") + QuotedText(RegisterSensor().unit),
               QStringLiteral("Error"));
    return false;
}

bool ConfigCavelInputDlg::CObjTemOffset::WriteToDevice(CDeviceComm* comm)
{
    return CRegisterFloatItem::WriteToDevice(comm) && m_Page->Commit(comm);
}

bool ConfigCavelInputDlg::CObjCommit::WriteToDevice(CDeviceComm* comm)
{
    // True when an item has committed since WriteAll cleared the flag; nothing more is sent then,
    // and this item counts as written.
    if (m_Page->m_Committed)
        return true;
    if (SendCommit(comm))
        return true;
    DeviceHeldValues().TellAfterPutBack(LoadLangString(3261), QStringLiteral("Info"));
    return false;
}

// ---- Page ----

ConfigCavelInputDlg::ConfigCavelInputDlg(QWidget* parent) : CMyDlgVP(188, parent)
{
    // Done in the constructor, so the item knows its register and codes before the page is built.
    m_PvUnit.SetRegister(cavel::kPvUnit, CCodeComboItem::Width::Byte, CavelUnitCodes());
}

ConfigCavelInputDlg::~ConfigCavelInputDlg() = default;

bool ConfigCavelInputDlg::WriteAll()
{
    // A flag left over from the previous download would make the hidden item skip its commit.
    m_Committed = false;
    return CMyDlgVP::WriteAll();
}

bool ConfigCavelInputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    const QString celsius = QString(QChar(0x2103));
    QStringList sensors;
    for (const GraduationEntry* entry : ListedSensors())
        sensors << entry->strDisplay;
    PageLayout layout(this);
    layout.Add(this, m_PvUnit, ItemDecl("Unit", 3166, ItemControl::Combo, kFilterReadOnly));
    m_PvUnit.FillList(UnitsByCode(CavelUnitCodes(), UnitQuantity::Temperature));
    const auto channel = [&](CObjGraduation& sensor, const char* sensorKey, int sensorCaption, CObjTemOffset& offset,
                             const char* offsetKey, int offsetCaption) {
        layout.Add(this, sensor, ItemDecl(sensorKey, sensorCaption, ItemControl::Combo, kFilterReadOnly).Entries(sensors));
        const QString key = QString::fromLatin1(sensorKey);
        // QComboBox::activated comes from the user's choice, not from setting the index in code,
        // so showing a value that was read does not run OnChoose. The key is copied because it is
        // local to this call; the sensor is a page member, so a reference to it stays good.
        QObject::connect(sensor.m_pCombo, &QComboBox::activated, this, [this, &sensor, key] {
            sensor.OnChoose();
            UpdateTreeItemText(key);
        });
        layout.Add(this, offset, ItemDecl(offsetKey, offsetCaption, ItemControl::Edit, kFilterSignedDecimal, celsius));
    };
    channel(m_CH1Graduation, "CH1Graduation", 3211, m_TemOffsetCH1, "TemOffsetCH1", 3213);
    channel(m_CH2Graduation, "CH2Graduation", 3212, m_TemOffsetCH2, "TemOffsetCH2", 3214);
    // Has to stay the last item: its write can judge m_Committed only after the others have had
    // their turn.
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}
