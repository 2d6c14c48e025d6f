/*
 * Edits the analog output settings of a transmitter, with one page class serving both outputs. The
 * constructor uses the page flag to choose number formats, limits, messages and the kind of
 * authorisation and commit; OnInitDialog adds the rows and puts those two hidden items last. The
 * current reversal is held as text, so it is turned into a byte again for each check and write.
 * ValidateAll first runs the checks of the single items and then compares the currents with each
 * other, because the single limits overlap.
 */
#include "lines/wend/ConfigWendOutputInfoDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <tuple>

namespace {

// Text that is no number becomes 0 and still takes part in the comparison: an unreadable OutMax
// counts as 0, so an OutHigh of 20 is refused against it.
float PlainDecimal(const QString& text)
{
    double value = 0;
    return TextDecimal(text, &value) ? static_cast<float>(value) : 0.0f;
}

}  // namespace

void CWendOutputPage::CObjOutputCurse::FillList()
{
    if (!m_Second) {
        FillOutputCurseList(*this);
        return;
    }
    // The order follows the byte: 9488 stands for 0 and 9489 for 1, as in EntryOf.
    FillEntries({9488, 9489}, 0);
}

bool CWendOutputPage::CObjOutputCurse::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    if (!RegisterChannel(comm)->ReadU8(m_Address, 12, &byte))
        return false;
    // Only the text is kept, not the byte, so a later write has to find the byte again through
    // Byte().
    m_Value = EntryOf(byte).Text();
    return true;
}

// Reading and ShownTextOf share this mapping, so both name a byte alike. A byte such as 255 shows
// as the entry for 0, and writing that text back sends 0.
ListEntry CWendOutputPage::CObjOutputCurse::EntryOf(std::uint8_t byte) const
{
    if (m_Second)
        return byte == 1 ? 9489 : 9488;
    return byte == 1 ? 3569 : 3570;
}

ListEntry CWendOutputPage::CObjOutputCurse::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    // Kind and address must both match; another item's write gets an empty entry.
    if (value.kind != WriteBack::Kind::RegisterU8 || value.address != m_Address)
        return QString();
    return EntryOf(static_cast<std::uint8_t>(value.value));
}

bool CWendOutputPage::CObjOutputCurse::Byte(std::uint8_t* byte) const
{
    // The text may have been stored before the language was switched, so it is compared with the
    // string in the current language and in the other one.
    const auto reads = [this](int id) {
        return m_Value == LoadLangString(id) || m_Value == LoadOtherLangStrings({id}).value(0);
    };
    // Output 2 also accepts the two texts of output 1. When no text matches, the caller's byte
    // stays untouched.
    if (reads(3569) || (m_Second && reads(9489)))
        *byte = 1;
    else if (reads(3570) || (m_Second && reads(9488)))
        *byte = 0;
    else
        return false;
    return true;
}

bool CWendOutputPage::CObjOutputCurse::ValidateValue()
{
    std::uint8_t byte = 0;
    // The base check goes first; message 3187 is for a text that passes it but stands for no byte.
    if (!CObjComboProcess::ValidateValue())
        return false;
    if (Byte(&byte))
        return true;
    RefuseValue(m_pCombo, LoadLangString(3187), QStringLiteral("Error"));
    return false;
}

bool CWendOutputPage::CObjOutputCurse::WriteToDevice(CDeviceComm* comm)
{
    std::uint8_t byte = 0;
    // The text is mapped afresh instead of relying on an earlier ValidateValue, so a text without
    // a byte sends nothing.
    if (!Byte(&byte)) {
        MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
        return false;
    }
    return RegisterChannel(comm)->WriteU8(m_Address, 11, byte);
}

CWendOutputPage::CWendOutputPage(const wend::Output& r, bool second, QWidget* parent)
    : CMyDlgVP(206, parent), m_OutputCurse(r.outputCurse, second), m_Second(second)
{
    const QString mA = QStringLiteral("~23.500mA");
    // Damping: the decimal that is written is checked (10.9 does not pass).
    m_Damp.SetRegister(r.damp, second ? "%.1f" : "%.0f");
    m_Damp.SetLimits(0, 10, 3572, QStringLiteral("0~10"));
    m_OutHigh.SetRegister(r.outHigh, "%.3f");
    // The limits of OutHigh and OutLow overlap from 8 to 16: OutHigh 8 and OutLow 16 each pass
    // here, and only the comparison in ValidateAll refuses the pair.
    m_OutHigh.SetLimits(8, 23.5, 3551, QStringLiteral("8.000") + mA);
    m_OutLow.SetRegister(r.outLow, "%.3f");
    m_OutLow.SetLimits(0, 16, 3552, QStringLiteral("0.000~16.000mA"));
    m_OutMax.SetRegister(r.outMax, "%.3f");
    m_OutMax.SetLimits(8, 23.5, 3564, QStringLiteral("8.000") + mA);
    m_OutMin.SetRegister(r.outMin, "%.3f");
    m_OutMin.SetLimits(0, 16, 3565, QStringLiteral("0.000~16.000mA"));
    m_OutBreak.SetRegister(r.outBreak, "%.3f");
    m_OutBreak.SetLimits(0, 23.5, 3566, QStringLiteral("0.000") + mA);
    m_OutShort.SetRegister(r.outShort, "%.3f");
    m_OutShort.SetLimits(0, 23.5, 3567, QStringLiteral("0.000") + mA);
    if (second) {
        m_OutputGain.SetRegister(r.outputGain, "%.2f");
        m_OutputGain.SetLimits(0.1, 4, 3568, QStringLiteral("0.1~4mA"));
        m_ElectricityCurrentOffset.SetRegister(r.currentOffset, "%.2f");
        m_ElectricityCurrentOffset.SetLimits(0, 4, 3551, QStringLiteral("0.0~4.0mA"));
        m_DownloadPassword.SetVariant(AuthorisationVariant::A1, wend::kCodeFirst, wend::kCodeSecond, &WendCodes);
        m_DownloadConfirm.SetVariant(CommitVariant::C2);
    } else {
        // Whole numbers only, in step with the digits filter that OnInitDialog gives this row on
        // output 1.
        m_OutputGain.SetRegister(r.outputGain, "%.0f");
        m_OutputGain.SetLimits(1, 4, 3568, QStringLiteral("1~4"));
        m_ElectricityCurrentOffset.SetRegister(r.currentOffset, "%.3f");
        m_ElectricityCurrentOffset.SetLimits(-4, 4, 3403, QStringLiteral("-4.000~4.000mA"));
        m_DownloadPassword.SetVariant(AuthorisationVariant::A0);
        m_DownloadConfirm.SetVariant(CommitVariant::C1);
    }
}

CWendOutputPage::~CWendOutputPage() = default;

bool CWendOutputPage::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    const int outputs = WendFeature().outputcount;
    if (m_Second) {
        // Both names take the one string of the language in use now, while output 1 sets a
        // separate name for each language.
        m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3490);
    } else if (outputs == 1 || outputs == 2) {
        // The number appears only when there is a second output to tell apart. With a count other
        // than 1 or 2 the names stay as they were.
        m_Group.m_NameCn = QString::fromUtf8(outputs == 1 ? "输出" : "输出1");
        m_Group.m_NameEn = QString::fromLatin1(outputs == 1 ? "Output" : "Output1");
    }
    m_Group.m_Items.clear();
    const QString mA = QStringLiteral("mA");
    PageLayout layout(this);
    layout.Add(this, m_Damp, ItemDecl("Damp", 3451, ItemControl::Edit, kFilterDigits, QStringLiteral("s")));
    layout.Add(this, m_OutHigh, ItemDecl("OutHigh", 3452, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutLow, ItemDecl("OutLow", 3453, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutMax, ItemDecl("OutMax", 3454, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutMin, ItemDecl("OutMin", 3455, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutBreak, ItemDecl("OutBreak", 3456, ItemControl::Edit, kFilterSignedDecimal, mA));
    layout.Add(this, m_OutShort, ItemDecl("OutShort", 3457, ItemControl::Edit, kFilterSignedDecimal, mA));
    // A resistance input has no short circuit to report: the row goes, the item stays.
    if (!m_Second)
        m_OutShort.ShowItemControls(!WendSensorTypeIs("R"));
    layout.Add(this, m_OutputCurse, ItemDecl("OutputCurse", 3458, ItemControl::Combo, kFilterReadOnly));
    m_OutputCurse.FillList();
    // Output 2 needs the decimal filter because its gain starts at 0.1; the gain of output 1 runs
    // from 1 to 4 in whole steps.
    layout.Add(this, m_OutputGain,
               ItemDecl("OutputGain", 3459, ItemControl::Edit, m_Second ? kFilterSignedDecimal : kFilterDigits));
    layout.Add(this, m_ElectricityCurrentOffset,
               ItemDecl("ElectricityCurrentOffset", 3215, ItemControl::Edit, kFilterSignedDecimal));
    layout.Add(this, m_DownloadPassword, ItemDecl("DownloadPassword", 0, ItemControl::Hidden, kFilterSignedDecimal));
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}

bool CWendOutputPage::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    // Each rule as the download leaves it: the first item may not exceed the second.
    const std::tuple<CConfigObjProcess*, CConfigObjProcess*, int> rules[] = {
        {&m_OutHigh, &m_OutMax, m_Second ? 3421 : 3417},
        {&m_OutLow, &m_OutHigh, m_Second ? 3419 : 3416},
        {&m_OutMin, &m_OutLow, m_Second ? 3423 : 3574},
    };
    // Together the rules demand OutMin <= OutLow <= OutHigh <= OutMax. The loop stops at the first
    // broken one, so the user sees one message at a time.
    for (const auto& [first, second, message] : rules) {
        QString a, b;
        const Partners partners = PartnerValues({{first, &a}, {second, &b}});
        // Without usable values for the pair the whole check fails, and no message is shown here.
        if (partners == Partners::Unknown)
            return false;
        // Equal values pass: 20 against 20 is accepted, 20.5 against 20 is refused. A result other
        // than Known or Unknown skips the rule.
        if (partners == Partners::Known && PlainDecimal(a) > PlainDecimal(b)) {
            RefuseValue(nullptr, LoadLangString(message), QStringLiteral("error"));
            return false;
        }
    }
    return true;
}

// Register set and flag belong together: the flag picks formats and limits, so a mixed pair would
// check one output by the rules of the other.
ConfigWendOutputInfoDlg::ConfigWendOutputInfoDlg(QWidget* parent) : CWendOutputPage(wend::kOutput1, false, parent) {}
ConfigWendOutputInfoDlg::~ConfigWendOutputInfoDlg() = default;

ConfigWendOutputInfoDlg2::ConfigWendOutputInfoDlg2(QWidget* parent) : CWendOutputPage(wend::kOutput2, true, parent) {}
ConfigWendOutputInfoDlg2::~ConfigWendOutputInfoDlg2() = default;
