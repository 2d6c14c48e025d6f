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

using namespace jask;

namespace {

ModbusSite ZindelSite(int reg, unsigned pauseMs, int readFunction = 3)
{
    ModbusSite site;
    site.slave = kZindelSlave;
    site.readFunction = readFunction;
    site.other = {reg, pauseMs};
    return site;
}

}  // namespace

// ---- Device information ----

CfgJaskZindelDevInfoDlg::CObjFirmVer::CObjFirmVer()
{
    m_Site = ZindelSite(kZindelVersion, kZindelPauseMs, 4);
}

CfgJaskZindelDevInfoDlg::CObjDatePickerFirmDate::CObjDatePickerFirmDate()
{
    m_Site = ZindelSite(kZindelDate, 0, 4);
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
    return g_GradJaskZindel.empty() ? nullptr : &g_GradJaskZindel.front();
}

GraduationEntry& CfgJaskZindelInputInfoDlg::SelectedType()
{
    return g_Selection.version.selectedSensor[3];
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
    if (!ModbusReadAt(ZindelSite(kInputType, kZindelPauseMs), comm, &code))
        return false;
    m_Value = JaskUnknownText();
    if (const GraduationGroup* types = InputTypes()) {
        for (const GraduationEntry& entry : types->entries) {
            if (entry.inputTypeCode == code) {
                m_Value = entry.strDisplay;
                break;
            }
        }
    }
    return true;
}

bool CfgJaskZindelInputInfoDlg::CObjInputType::ShowValue()
{
    // A text that names no type (a code the catalogue lacks) leaves the slot as it was.
    if (const GraduationGroup* types = InputTypes())
        for (const GraduationEntry& entry : types->entries)
            if (entry.strDisplay == m_Value) {
                SelectedType() = entry;
                break;
            }
    return CObjComboProcess::ShowValue();
}

bool CfgJaskZindelInputInfoDlg::CObjInputType::WriteToDevice(CDeviceComm* comm)
{
    const GraduationGroup* types = InputTypes();
    if (!types)
        return false;
    for (const GraduationEntry& entry : types->entries)
        if (entry.strDisplay == m_Value)
            return ModbusWriteAt(ZindelSite(kInputType, kZindelPauseMs), comm, entry.inputTypeCode & 0xFFFF);
    MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}

CfgJaskZindelInputInfoDlg::CInputValueItem::CInputValueItem(int reg)
{
    m_Site = ZindelSite(reg, kZindelPauseMs);
    m_Scale = 10;
    // Negative ranges (-10 to 10 V) are held as two's complement.
    m_Signed = true;
}

bool CfgJaskZindelInputInfoDlg::CInputValueItem::CheckLimits(double value)
{
    const GraduationEntry& type = SelectedType();
    const float v = static_cast<float>(value);
    if (v >= type.min && v <= type.max)
        return true;
    const QString text = LanguageIsEnglish()
                             ? m_Caption + QStringLiteral("Out of range!Expected range") + QuotedText(type.strDisplay)
                             : m_Caption + QString::fromUtf8("超限，期望范围") + QuotedText(type.strDisplay);
    ShowItemError(*this, text);
    return false;
}

CfgJaskZindelInputInfoDlg::CObjInputUpper::CObjInputUpper() : CInputValueItem(kInputUpper) {}
CfgJaskZindelInputInfoDlg::CObjInputLower::CObjInputLower() : CInputValueItem(kInputLower) {}

CfgJaskZindelInputInfoDlg::CObjOutputType::CObjOutputType()
{
    m_Site = ZindelSite(kOutputType, kZindelPauseMs);
    m_Codes = {{0, "4-20 mA"}, {1, "0-10 V"}, {16, "0-20 mA"}};
}

bool CfgJaskZindelInputInfoDlg::CObjDownloadConfirm::ReadFromDevice(CDeviceComm*)
{
    return true;
}

bool CfgJaskZindelInputInfoDlg::CObjDownloadConfirm::WriteToDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = comm ? comm : &g_DeviceComm;
    return SaveAndTell(channel, kZindelSlave, kZindelSave, kZindelSaveValue);
}

CfgJaskZindelInputInfoDlg::CfgJaskZindelInputInfoDlg(QWidget* parent) : CMyDlgVP(170, parent) {}
CfgJaskZindelInputInfoDlg::~CfgJaskZindelInputInfoDlg() = default;

bool CfgJaskZindelInputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_InputType, ItemDecl("InputType", 3309, ItemControl::Combo, kFilterReadOnly));
    m_InputType.FillList();
    QObject::connect(m_InputType.m_pCombo, &QComboBox::activated, this, [this] { OnInputTypeChosen(); });
    layout.Add(this, m_InputUpper, ItemDecl("InputUpper", 3310, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("V")));
    layout.Add(this, m_InputLower, ItemDecl("InputLower", 3311, ItemControl::Edit, kFilterSignedDecimal, QStringLiteral("V")));
    layout.Add(this, m_OutputType, ItemDecl("OutputType", 4077, ItemControl::Combo, kFilterReadOnly));
    m_OutputType.FillList();
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}

void CfgJaskZindelInputInfoDlg::OnInputTypeChosen()
{
    if (m_InputType.m_pCombo && m_InputType.m_pCombo->currentIndex() >= 0) {
        m_InputType.FetchValue();
        m_InputType.ShowValue();
    }
    UpdateTreeItemText(QStringLiteral("InputType"));
}

std::function<void()> CfgJaskZindelInputInfoDlg::LineStateNow()
{
    return [type = SelectedType()] { SelectedType() = type; };
}

bool CfgJaskZindelInputInfoDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    // With neither input limit going to the device there is nothing to compare; otherwise an
    // unticked partner counts as the device holds it.
    QString upperText, lowerText;
    const Partners partners = PartnerValues({{&m_InputUpper, &upperText}, {&m_InputLower, &lowerText}});
    if (partners != Partners::Known)
        return partners == Partners::Skip;
    const float upper = static_cast<float>(CParseDouble(upperText));
    const float lower = static_cast<float>(CParseDouble(lowerText));
    if (lower > upper) {
        MessageBox(nullptr, LoadLangString(3553), QStringLiteral("Error"));
        return false;
    }
    const GraduationEntry& type = SelectedType();
    if (upper - lower < type.rangeMin) {
        MessageBox(nullptr,
                   QuotedText(type.strDisplay) + LoadLangString(3420)
                       + QString::number(static_cast<long long>(type.rangeMin)) + QuotedText(type.unit),
                   QStringLiteral("Error"));
        return false;
    }
    return true;
}
