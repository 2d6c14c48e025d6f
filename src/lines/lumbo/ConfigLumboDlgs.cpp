/*
 * Handles the current or voltage types of a Lumbo splitter's input and outputs, with an upper and
 * a lower limit for each. A type item sets the unit labels of its two limits, and a limit picks
 * both its register and its allowed range by that label, so the label must be right before the
 * limit is read, checked or written. Types are bits in a shared byte pair, which is read before
 * each write so that the neighbouring settings survive. Page validation ends by comparing each
 * type's unit with the labels of its limits.
 */
#include "lines/lumbo/ConfigLumboDlgs.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/LimitUnits.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QLabel>
#include <utility>

namespace {

const QString kMilliAmps = QStringLiteral("mA");
const QString kVolts = QStringLiteral("V");

// The order matters: AddType takes index 0 as current and any other as voltage.
std::vector<ListEntry> TypeEntries()
{
    return {3314, 3315};
}

// Ranges of an upper and a lower limit, per unit; the texts follow the message string.
struct LimitRange
{
    double min, max;
    const char* text;
};
// Upper and lower ranges overlap, for example from 8 to 16 mA, so passing them does not put the
// limits in order. The text is shown as written here and has to be changed together with the
// numbers.
constexpr LimitRange kUpperCurrent{8, 22, "8~22mA"};
constexpr LimitRange kUpperVoltage{4, 11, "4~11V"};
constexpr LimitRange kLowerCurrent{0, 16, "0~16mA"};
constexpr LimitRange kLowerVoltage{0, 8, "0~8V"};

// Lays out a type combo with entry 0 chosen, its unit labels following the user's choice.
void AddType(CMyDlgVP* page, PageLayout& layout, CLumboTypeItem& item, const QString& key, int captionId)
{
    layout.Add(page, item, ItemDecl(key, captionId, ItemControl::Combo, kFilterReadOnly).ListEntries(TypeEntries()));
    item.m_pCombo->setCurrentIndex(0);
    // The limit pointers are looked up when the user chooses, so the pages may set them after this
    // call. The item is held by reference and must live as long as the page, which is the
    // connection's context.
    QObject::connect(item.m_pCombo, &QComboBox::activated, page, [&item](int index) {
        for (CConfigObjProcess* limit : {item.m_pHigh, item.m_pLow})
            if (limit)
                limit->SetUnitText(index == 0 ? kMilliAmps : kVolts);
    });
}

}  // namespace

// ---- Type items ----

bool CLumboTypeItem::VoltageOf(const QString& text, bool* voltage)
{
    // An empty text is turned away first, so it cannot match a string that loaded empty. On false,
    // *voltage is left untouched.
    if (text.isEmpty())
        return false;
    if (text == LoadLangString(3314))
        *voltage = false;
    else if (text == LoadLangString(3315))
        *voltage = true;
    else
        return false;
    return true;
}

QString CLumboTypeItem::UnitOf(const QString& text)
{
    bool voltage = false;
    if (!VoltageOf(text, &voltage))
        return QString();
    return voltage ? kVolts : kMilliAmps;
}

void CLumboTypeItem::Relabel(const QString& text)
{
    const QString unit = UnitOf(text);
    if (unit.isEmpty())
        return;
    // Changing a label also moves the limit to its other register and range, because Current()
    // reads the label.
    for (CConfigObjProcess* limit : {m_pHigh, m_pLow})
        if (limit)
            limit->SetUnitText(unit);
}

void CLumboTypeItem::Seen(const QString& text)
{
    // A text of neither type empties the unit, so an earlier one is not mistaken for the present
    // state.
    m_DeviceUnit = UnitOf(text);
}

// Returns true so that it can be chained behind a register write with &&; a failed write then
// skips it and leaves the device unit as it was.
bool CLumboTypeItem::Written()
{
    Seen(m_Value);
    m_JustWritten = true;
    return true;
}

bool CLumboTypeItem::CheckLimits(CConfigObjProcess& high, CConfigObjProcess& low) const
{
    return CheckLimitUnits(*this, UnitOf(m_Value), m_DeviceUnit, {&high, &low});
}

bool CLumboTypeItem::ShowValue()
{
    // The labels follow a type that is read, chosen or put in; a download that wrote it has
    // checked that they show its unit already, and unticked limits keep what they show.
    if (!std::exchange(m_JustWritten, false))
        Relabel(m_Value);
    return CObjComboProcess::ShowValue();
}

bool CfgLumboInputInfoDlg::CObjInputType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t first = 0, second = 0;
    if (!RegularChannel(comm)->RegularReadPair(lumbo::kTypes, 2, &first, &second))
        return false;
    // Bit 0 alone decides: a byte of 3 still means voltage, a byte of 2 current.
    m_Value = LoadLangString((first & 1) != 0 ? 3315 : 3314);
    // This notes the device's unit but does not touch the labels; they change in ShowValue, and
    // until then a limit read still uses the register of the old label.
    Seen(m_Value);
    return true;
}

bool CfgLumboInputInfoDlg::CObjInputType::WriteToDevice(CDeviceComm* comm)
{
    bool voltage = false;
    if (!VoltageOf(m_Value, &voltage)) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    CDeviceComm* channel = RegularChannel(comm);
    std::uint8_t first = 0, second = 0;
    // The write covers both bytes, so the second one is fetched first; without it the output types
    // stored there would be lost.
    if (!channel->RegularReadPair(lumbo::kTypes, 2, &first, &second))
        return false;
    return channel->RegularWritePair(lumbo::kTypes, 1, voltage ? 1 : 0, second) && Written();
}

bool CfgLumboOutputInfoDlg::CObjOutputType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t types = 0, next = 0;
    if (!RegularChannel(comm)->RegularReadPair(lumbo::kOutputTypes, 2, &types, &next))
        return false;
    // The shift binds tighter than the mask. With types at 6, channels 2 and 3 are voltage and
    // channels 1 and 4 are current.
    m_Value = LoadLangString((types >> (m_Channel - 1) & 1) != 0 ? 3315 : 3314);
    Seen(m_Value);
    return true;
}

bool CfgLumboOutputInfoDlg::CObjOutputType::WriteToDevice(CDeviceComm* comm)
{
    bool voltage = false;
    if (!VoltageOf(m_Value, &voltage)) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    CDeviceComm* channel = RegularChannel(comm);
    std::uint8_t first = 0, types = 0;
    // Read afresh for each channel, so that a bit just written for another channel is included and
    // not undone.
    if (!channel->RegularReadPair(lumbo::kTypes, 2, &first, &types))
        return false;
    const auto bit = static_cast<std::uint8_t>(1u << (m_Channel - 1));
    // Channel 3 has bit 4: a byte of 1 becomes 5 for voltage, and 5 goes back to 1 for current.
    types = static_cast<std::uint8_t>(voltage ? types | bit : types & ~bit);
    return channel->RegularWritePair(lumbo::kTypes, 1, first, types) && Written();
}

// ---- Limits ----

void CLumboLimitItem::SetRegisters(int currentAddress, int voltageAddress, bool upper, int messageId)
{
    m_CurrentAddress = currentAddress;
    m_VoltageAddress = voltageAddress;
    m_Upper = upper;
    m_MessageId = messageId;
}

bool CLumboLimitItem::Current() const
{
    // Goes by the label, not by the type item; any text other than mA, even an empty one, counts
    // as voltage.
    return UnitText() == kMilliAmps;
}

bool CLumboLimitItem::RawOf(const QString& text, int* word)
{
    long long raw = 0;
    // A word counts thousandths, so 20 mA is 20000 and nothing above 65.535 fits. On failure *word
    // is not changed.
    if (!TextRaw(text, {lumbo::kScale}, &raw) || !FitsU16(raw))
        return false;
    *word = static_cast<int>(raw);
    return true;
}

QString CLumboLimitItem::TextOf(int word, Places places)
{
    return RawToDecimal(word, {1, 0, lumbo::kScale, 3}, places);
}

QString CLumboLimitItem::RawText(std::int64_t raw) const
{
    return raw < 0 || raw > 0xFFFF ? QString() : TextOf(static_cast<int>(raw), Places::Every);
}

void CLumboLimitItem::Show(int word)
{
    m_Value = TextOf(word);
    // The word is kept with its unit, so that a later write can ask for it by the unit then shown.
    KeepRaw(word, UnitText());
}

bool CLumboLimitItem::ShowRaw(std::int64_t raw)
{
    if (raw < 0 || raw > 0xFFFF)
        return false;
    Show(static_cast<int>(raw));
    return true;
}

bool CLumboLimitItem::ReadFromDevice(CDeviceComm* comm)
{
    int raw = 0;
    if (!RegularChannel(comm)->RegularReadU16(Current() ? m_CurrentAddress : m_VoltageAddress, 2, &raw))
        return false;
    Show(raw);
    return true;
}

bool CLumboLimitItem::WriteToDevice(CDeviceComm* comm)
{
    double value = 0;
    // The number itself is not used below; the call stops a text that does not parse before a word
    // is chosen.
    if (!ItemNumber(*this, m_Value, &value))
        return false;
    std::int64_t kept = 0;
    int word = 0;
    // A word kept for the present unit is sent as it is, which avoids a detour through the
    // displayed text. Otherwise the word is worked out from the text.
    if (KeptRaw(UnitText(), &kept)) {
        word = static_cast<int>(kept);
    } else if (!RawOf(m_Value, &word)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    if (!RegularChannel(comm)->RegularWriteU16(Current() ? m_CurrentAddress : m_VoltageAddress, 1, word))
        return false;
    // Brings the text and the kept word into line with what was just written.
    Show(word);
    return true;
}

bool CLumboLimitItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    double value = 0;
    if (!ItemNumber(*this, m_Value, &value))
        return false;
    // The label picks the range here too: an upper limit of 20 passes as mA but is refused as V.
    const LimitRange& range =
        m_Upper ? (Current() ? kUpperCurrent : kUpperVoltage) : (Current() ? kLowerCurrent : kLowerVoltage);
    if (OutsideRange(value, range.min, range.max)) {
        ShowItemError(*this, LoadLangString(m_MessageId) + QString::fromLatin1(range.text), QStringLiteral("error"));
        return false;
    }
    return true;
}

// ---- Input page ----

CfgLumboInputInfoDlg::CfgLumboInputInfoDlg(QWidget* parent) : CMyDlgVP(162, parent) {}
CfgLumboInputInfoDlg::~CfgLumboInputInfoDlg() = default;

bool CfgLumboInputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    AddType(this, layout, m_InputType, QStringLiteral("InputType"), 3309);
    m_InputUpper.SetRegisters(lumbo::kInputUpperCurrent, lumbo::kInputUpperVoltage, true, 3251);
    m_InputLower.SetRegisters(lumbo::kInputLowerCurrent, lumbo::kInputLowerVoltage, false, 3252);
    // Both limits start as mA to match entry 0, which AddType has chosen.
    layout.Add(this, m_InputUpper, ItemDecl("InputUpper", 3310, ItemControl::Edit, kFilterSignedDecimal, kMilliAmps));
    layout.Add(this, m_InputLower, ItemDecl("InputLower", 3311, ItemControl::Edit, kFilterSignedDecimal, kMilliAmps));
    m_InputType.m_pHigh = &m_InputUpper;
    m_InputType.m_pLow = &m_InputLower;
    SelectAll(true);
    return true;
}

bool CfgLumboInputInfoDlg::ValidateAll()
{
    // No cross-field check: the lower limit may exceed the upper one.
    return CMyDlgVP::ValidateAll() && m_InputType.CheckLimits(m_InputUpper, m_InputLower);
}

// ---- Output page ----

CfgLumboOutputInfoDlg::CfgLumboOutputInfoDlg(QWidget* parent) : CMyDlgVP(161, parent) {}
CfgLumboOutputInfoDlg::~CfgLumboOutputInfoDlg() = default;

// The comparison is exact, so an empty or differently written layout also gives one channel. The
// highest count must not exceed the size of m_Channels, which is indexed by it unchecked.
int CfgLumboOutputInfoDlg::ChannelCount(const QString& layout)
{
    if (layout == QLatin1String("1In4Out"))
        return 4;
    if (layout == QLatin1String("1In3Out"))
        return 3;
    if (layout == QLatin1String("1In2Out"))
        return 2;
    return 1;
}

bool CfgLumboOutputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    m_ChannelCount = ChannelCount(g_Selection.version.SLumbo.numOfCH);
    PageLayout layout(this);
    for (int n = 1; n <= m_ChannelCount; ++n) {
        Channel& channel = m_Channels[static_cast<std::size_t>(n - 1)];
        const lumbo::OutputRegisters& registers = lumbo::kOutput[n - 1];
        const QString suffix = QStringLiteral("CH%1").arg(n);
        // Each channel takes three captions and two messages in a row: channel 3 has captions 3466
        // to 3468 and messages 3560 and 3561.
        const int captions = 3460 + 3 * (n - 1);
        const int messages = 3556 + 2 * (n - 1);
        // Must be set for each channel: with the default of 1, every type would read and write the
        // first channel's bit.
        channel.type.m_Channel = n;
        AddType(this, layout, channel.type, QStringLiteral("OutputType") + suffix, captions);
        channel.high.SetRegisters(registers.highCurrent, registers.highVoltage, true, messages);
        channel.low.SetRegisters(registers.lowCurrent, registers.lowVoltage, false, messages + 1);
        layout.Add(this, channel.high,
                   ItemDecl(QStringLiteral("OutHigh") + suffix, captions + 1, ItemControl::Edit, kFilterSignedDecimal, kMilliAmps));
        layout.Add(this, channel.low,
                   ItemDecl(QStringLiteral("OutLow") + suffix, captions + 2, ItemControl::Edit, kFilterSignedDecimal, kMilliAmps));
        channel.type.m_pHigh = &channel.high;
        channel.type.m_pLow = &channel.low;
    }
    SelectAll(true);
    return true;
}

bool CfgLumboOutputInfoDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    // Covers just the channels laid out for this model; the others have no limits linked to their
    // type.
    for (int n = 0; n < m_ChannelCount; ++n) {
        Channel& channel = m_Channels[static_cast<std::size_t>(n)];
        if (!channel.type.CheckLimits(channel.high, channel.low))
            return false;
    }
    return true;
}
