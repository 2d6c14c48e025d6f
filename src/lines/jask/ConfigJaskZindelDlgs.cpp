/*
 * Runs the two Jask-Zindel pages over Modbus: one shows a read-only version and date, the other
 * edits an input type, two range limits and an output type and ends with a save. The input type
 * steers the second page: showing it fills the shared selection slot and relabels the limits,
 * while reading or writing it updates the separate held type. Limits are checked against the type
 * being written, else against the held one, so the type must have been read or written before
 * limits can be checked alone. Both types live in g_Selection rather than in the page, and
 * LineStateNow captures them together.
 */
#include "lines/jask/ConfigJaskZindelDlgs.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/RegularItems.h"
#include "lines/jask/JaskRegisters.h"
#include "lines/jask/JaskSave.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QComboBox>
#include <QLabel>

using namespace jask;

namespace {

constexpr int kMsgZindelTypeNotKnown = 9941;  // no type read or written: upload first
constexpr int kMsgZindelOutOfRange = 9942;    // %1 caption, %2 the type's range
constexpr int kMsgZindelSpan = 9943;          // %1 type, %2 smallest span, %3 unit

// The default function 3 suits the holding registers; the version and date items pass 4 because
// theirs are input registers.
ModbusSite ZindelSite(int reg, int readFunction = 3)
{
    ModbusSite site;
    site.slave = kZindelSlave;
    site.readFunction = readFunction;
    site.other = {reg};
    return site;
}

}  // namespace

// ---- Device information ----

CfgJaskZindelDevInfoDlg::CObjFirmVer::CObjFirmVer()
{
    m_Site = ZindelSite(kZindelVersion, 4);
}

CfgJaskZindelDevInfoDlg::CObjDatePickerFirmDate::CObjDatePickerFirmDate()
{
    m_Site = ZindelSite(kZindelDate, 4);
}

CfgJaskZindelDevInfoDlg::CfgJaskZindelDevInfoDlg(QWidget* parent) : CMyDlgVP(174, parent) {}
CfgJaskZindelDevInfoDlg::~CfgJaskZindelDevInfoDlg() = default;

bool CfgJaskZindelDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_FirmVer, ItemDecl("FirmVer", 3156, ItemControl::Edit, kFilterReadOnly));
    m_FirmVer.EnableItemControls(false);
    layout.Add(this, m_FirmDate, ItemDecl("DatePickerFirmDate", 3222, ItemControl::Date, kFilterReadOnly));
    m_FirmDate.EnableItemControls(false);
    SelectAll(true);
    return true;
}

// ---- Input ----

const GraduationGroup* CfgJaskZindelInputInfoDlg::InputTypes()
{
    // Points into g_GradJaskZindel itself, so the group and its entries are good only while that
    // catalogue stays unchanged. Callers have to test for null.
    return g_GradJaskZindel.empty() ? nullptr : &g_GradJaskZindel.front();
}

GraduationEntry& CfgJaskZindelInputInfoDlg::SelectedType()
{
    return g_Selection.version.selectedSensor[3];
}

std::optional<GraduationEntry>& CfgJaskZindelInputInfoDlg::HeldType()
{
    return g_Selection.version.zindelHeldType;
}

const GraduationEntry* CfgJaskZindelInputInfoDlg::TypeNamed(const QString& text)
{
    // The match is exact, and the first entry wins if two share a display text.
    if (const GraduationGroup* types = InputTypes())
        for (const GraduationEntry& entry : types->entries)
            if (entry.strDisplay == text)
                return &entry;
    return nullptr;
}

const GraduationEntry* CfgJaskZindelInputInfoDlg::TypeForLimits() const
{
    // The combo's entry before any read is no type the unit holds: the item's value counts
    // only when this operation writes it (the checks take the value before the limits).
    if (m_InputType.IsSelected() || m_CheckingFile)
        if (const GraduationEntry* written = TypeNamed(m_InputType.m_Value))
            return written;
    return HeldType() ? &*HeldType() : nullptr;
}

void CfgJaskZindelInputInfoDlg::CObjInputType::FillList()
{
    // Type names read alike in both languages.
    std::vector<ListEntry> entries;
    if (const GraduationGroup* types = InputTypes())
        for (const GraduationEntry& entry : types->entries)
            entries.emplace_back(entry.strDisplay);
    FillEntries(std::move(entries), 0);
}

bool CfgJaskZindelInputInfoDlg::CObjInputType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t code = 0;
    // A failed read returns before anything changes, so the shown text and the held type both stay
    // as they were.
    if (!ModbusReadAt(ZindelSite(kInputType), comm, &code))
        return false;
    // Set before the search, so a code without an entry leaves this text showing and no held type.
    // The read still succeeds, but the limits then have no type to be checked against unless one
    // is being written.
    m_Value = JaskUnknownText();
    // A code the catalogue lacks is a type nobody can check against.
    HeldType().reset();
    if (const GraduationGroup* types = InputTypes()) {
        for (const GraduationEntry& entry : types->entries) {
            if (entry.inputTypeCode == code) {
                m_Value = entry.strDisplay;
                HeldType() = entry;
                break;
            }
        }
    }
    return true;
}

bool CfgJaskZindelInputInfoDlg::CObjInputType::ShowValue()
{
    // A text that names no type (a code the catalogue lacks) leaves the slot as it was.
    if (const GraduationEntry* entry = TypeNamed(m_Value))
        SelectedType() = *entry;
    const bool shown = CObjComboProcess::ShowValue();
    // The labels go by m_Value, so they follow the new type even when the slot was left alone.
    if (m_pPage)
        m_pPage->LabelLimits();
    return shown;
}

bool CfgJaskZindelInputInfoDlg::CObjInputType::WriteToDevice(CDeviceComm* comm)
{
    if (!InputTypes())
        return false;
    // The text is resolved before the held type is cleared, so a refused text does not lose what
    // is known about the unit.
    const GraduationEntry* entry = TypeNamed(m_Value);
    if (!entry) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    // Unanswered, the unit may hold either type.
    HeldType().reset();
    // A holding register is 16 bits wide, so just the low word of the code is sent.
    if (!ModbusWriteAt(ZindelSite(kInputType), comm, entry->inputTypeCode & 0xFFFF))
        return false;
    HeldType() = *entry;
    return true;
}

CfgJaskZindelInputInfoDlg::CInputValueItem::CInputValueItem(int reg)
{
    m_Site = ZindelSite(reg);
    // Registers hold tenths: 12.5 is 125, and -10 is -100, which travels as 65436.
    m_Scale = 10;
    // Negative ranges (-10 to 10 V) are held as two's complement.
    m_Signed = true;
}

bool CfgJaskZindelInputInfoDlg::CInputValueItem::CheckLimits(double value)
{
    // An item without a page is treated like an unknown type, so its value is refused rather than
    // let through unchecked.
    const GraduationEntry* type = m_pPage ? m_pPage->TypeForLimits() : nullptr;
    if (!type) {
        ShowItemError(*this, LoadLangString(kMsgZindelTypeNotKnown));
        return false;
    }
    // Narrowing to float gives a decimal such as 0.1 the same rounding as a limit held as float,
    // so a value typed exactly at the limit passes. Both ends are included.
    const float v = static_cast<float>(value);
    if (v >= type->min && v <= type->max)
        return true;
    ShowItemError(*this, LoadLangString(kMsgZindelOutOfRange).arg(m_Caption, QuotedText(type->strDisplay)));
    return false;
}

CfgJaskZindelInputInfoDlg::CObjInputUpper::CObjInputUpper() : CInputValueItem(kInputUpper) {}
CfgJaskZindelInputInfoDlg::CObjInputLower::CObjInputLower() : CInputValueItem(kInputLower) {}

CfgJaskZindelInputInfoDlg::CObjOutputType::CObjOutputType()
{
    m_Site = ZindelSite(kOutputType);
    // The codes are not list positions: the third entry is 16, so the register value has to go
    // through this table both ways.
    m_Codes = {{0, "4-20 mA"}, {1, "0-10 V"}, {16, "0-20 mA"}};
}

bool CfgJaskZindelInputInfoDlg::CObjDownloadConfirm::ReadFromDevice(CDeviceComm*)
{
    // A command has no value to read back, so reading reports success without using the channel.
    return true;
}

bool CfgJaskZindelInputInfoDlg::CObjDownloadConfirm::WriteToDevice(CDeviceComm* comm)
{
    // Without a channel from the caller the save goes out on the global one. SaveAndTell also
    // returns true when the unit stays silent, so success here does not prove that the values were
    // stored.
    CDeviceComm* channel = comm ? comm : &g_DeviceComm;
    return SaveAndTell(channel, kZindelSlave, kZindelSave, kZindelSaveValue);
}

CfgJaskZindelInputInfoDlg::CfgJaskZindelInputInfoDlg(QWidget* parent) : CMyDlgVP(170, parent)
{
    // The items need their page: without it the labels would not follow the type and both limits
    // would refuse every value.
    m_InputType.m_pPage = this;
    m_InputUpper.m_pPage = m_InputLower.m_pPage = this;
}
CfgJaskZindelInputInfoDlg::~CfgJaskZindelInputInfoDlg() = default;

bool CfgJaskZindelInputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_InputType, ItemDecl("InputType", 3309, ItemControl::Combo, kFilterReadOnly));
    m_InputType.FillList();
    // Connected after Add, which provides the combo. The activated signal comes from a user's
    // choice, not from an index set in code, so ShowValue does not set it off.
    QObject::connect(m_InputType.m_pCombo, &QComboBox::activated, this, [this] { OnInputTypeChosen(); });
    layout.Add(this, m_InputUpper, ItemDecl("InputUpper", 3310, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("V")));
    layout.Add(this, m_InputLower, ItemDecl("InputLower", 3311, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("V")));
    layout.Add(this, m_OutputType, ItemDecl("OutputType", 4077, ItemControl::Combo, kFilterReadOnly));
    m_OutputType.FillList();
    // The hidden save item comes last, behind the values it is meant to store.
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    // The limits were laid out with V; this changes them to the unit of the type item's current
    // text, if that names an entry.
    LabelLimits();
    SelectAll(true);
    return true;
}

void CfgJaskZindelInputInfoDlg::LabelLimits()
{
    const GraduationEntry* type = TypeNamed(m_InputType.m_Value);
    if (!type)
        return;
    // The casts give the list one element type, as the two limits are of different classes.
    // Comparing texts first avoids refreshing the tree when the unit is unchanged.
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_InputUpper), static_cast<CConfigObjProcess*>(&m_InputLower)}) {
        if (item->m_pUnit && item->m_pUnit->text() != type->unit) {
            item->m_pUnit->setText(type->unit);
            UpdateTreeItemText(item->m_Key);
        }
    }
}

void CfgJaskZindelInputInfoDlg::OnInputTypeChosen()
{
    if (m_InputType.m_pCombo && m_InputType.m_pCombo->currentIndex() >= 0) {
        // The fetch has to come first because ShowValue works from m_Value. A choice moves the
        // selected slot and the labels but not the held type, since nothing has reached the unit.
        m_InputType.FetchValue();
        m_InputType.ShowValue();
    }
    UpdateTreeItemText(QStringLiteral("InputType"));
}

std::function<void()> CfgJaskZindelInputInfoDlg::LineStateNow()
{
    // Both types are captured as copies and the page is not captured, so calling the result later
    // brings back the state of this moment.
    return [type = SelectedType(), held = HeldType()] {
        SelectedType() = type;
        HeldType() = held;
    };
}

bool CfgJaskZindelInputInfoDlg::ValidateShownValues()
{
    // The flag makes TypeForLimits use the type item's text even when it is not ticked. The
    // earlier value is put back instead of false, so a nested call does not end the outer one's
    // mode.
    const bool before = m_CheckingFile;
    m_CheckingFile = true;
    const bool valid = CMyDlgVP::ValidateShownValues();
    m_CheckingFile = before;
    return valid;
}

bool CfgJaskZindelInputInfoDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    // With neither input limit going to the device there is nothing to compare; otherwise an
    // unticked partner counts as the device holds it.
    QString upperText, lowerText;
    const Partners partners = PartnerValues({{&m_InputUpper, &upperText}, {&m_InputLower, &lowerText}});
    // Skip passes the page; any other outcome except Known fails it.
    if (partners != Partners::Known)
        return partners == Partners::Skip;
    const float upper = static_cast<float>(CParseDouble(upperText));
    const float lower = static_cast<float>(CParseDouble(lowerText));
    if (lower > upper) {
        RefuseValue(nullptr, LoadLangString(3553), QStringLiteral("Error"));
        return false;
    }
    const GraduationEntry* type = TypeForLimits();
    if (!type) {
        RefuseValue(nullptr, LoadLangString(kMsgZindelTypeNotKnown), QStringLiteral("Error"));
        return false;
    }
    // The smallest span itself is allowed: with a rangeMin of 5, limits 0 and 5 pass while 0 and
    // 4.9 are refused. Equal limits get past the order check above and are refused here if
    // rangeMin is positive.
    if (upper - lower < type->rangeMin) {
        RefuseValue(nullptr,
                   LoadLangString(kMsgZindelSpan)
                       .arg(QuotedText(type->strDisplay), QString::number(static_cast<long long>(type->rangeMin)),
                            QuotedText(type->unit)),
                   QStringLiteral("Error"));
        return false;
    }
    return true;
}
