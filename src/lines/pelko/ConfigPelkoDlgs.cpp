/*
 * Shows, checks and writes the device number, the input type with its frequency range, and the
 * output, alarm and relay settings of a Pelko device. The pages share state: InputRange() records
 * the range (in Hz) and unit the device was last seen to hold, g_PelkoUnitState carries a change
 * of unit from the input page to the output page, and g_PelkoOutputTypeCode holds the output kind.
 * Choosing another input type converts the range at once, but the alarm values only when
 * OnPageActivate runs, so the output page calls it before it validates. Values not going to the
 * device are compared as last seen there, and reads and writes keep these records up to date.
 */
#include "lines/pelko/ConfigPelkoDlgs.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace {

const QString kHz = QStringLiteral("Hz");
// These unit texts are compared as well as shown: a range item finds its unit by UnitText() ==
// kRpm, and mA or V marks the kind under which an alarm output's raw value is kept.
const QString kRpm = QStringLiteral("r/min");
const QString kMilliAmps = QStringLiteral("mA");
const QString kVolts = QStringLiteral("V");
const QString kError = QStringLiteral("error");
// The alarm points have no range to fit: the device's was never read (nor written).
constexpr int kMsgRangeNotKnown = 9861;
// Frequencies to write, and the unit the device keeps them in is not known, or not the shown one.
constexpr int kMsgUnitNotKnown = 9951;
constexpr int kMsgUnitDiffers = 9952;

// Output-type texts and the word each writes at 648.
const QString k4To20mA = QStringLiteral("4~20mA");
// The output type is recognised by these texts, in m_Value and in the combo alike, so a changed
// text changes what is accepted from a parameter file.
const QString k0To20mA = QStringLiteral("0~20mA");
const QString k0To5V = QStringLiteral("0~5V");
const QString k1To5V = QStringLiteral("1~5V");
constexpr int kOutTypeFirst = 256;   // 4~20mA, 0~5V
constexpr int kOutTypeSecond = 1;    // 0~20mA, 1~5V

// Returned by reference: assignments through it change the one record all the pages work with.
PelkoInputRange& InputRange()
{
    return g_Selection.version.pelkoInputRange;
}

QStringList InputTypeTexts()
{
    // The position of a text is the code the device uses, so the order of the table must not
    // change. The relay texts follow the same rule.
    QStringList texts;
    for (const char* text : pelko::kInputTypeTexts)
        texts << QString::fromLatin1(text);
    return texts;
}

QStringList RelayModeTexts()
{
    QStringList texts;
    for (const char* text : pelko::kRelayModeTexts)
        texts << QString::fromLatin1(text);
    return texts;
}

bool Rpm(int code)
{
    // Odd codes count in r/min, even ones in Hz: a change from 0 to 2 keeps the unit, one from 0
    // to 1 changes it.
    return code % 2 != 0;
}

QString WithoutCommas(QString text)
{
    // Lets a number typed with separators, such as "1,000.5", be parsed.
    return text.remove(QLatin1Char(','));
}

// Multiplies (or divides) the number an edit shows by 60, as the unit changes, exactly to the
// thousandth the page shows; a text without a number is left as it is.
void ConvertBy60(CConfigObjProcess& item, bool multiply)
{
    item.FetchValue();
    // Both scales yield thousandths of the new unit. 50 Hz becomes 50 * 60000 = 3000000, shown as
    // 3000.000; 100 r/min becomes 100 * 1000 / 60, rounded to 1667 and shown as 1.667.
    const DecimalScale scale = multiply ? DecimalScale{60 * 1000, 0, 1, DecimalRounding::Nearest}
                                        : DecimalScale{1000, 0, 60, DecimalRounding::Nearest};
    long long n = 0;
    if (!TextRaw(WithoutCommas(item.m_Value), scale, &n))
        return;
    // The sign is printed separately because -500 / 1000 is 0 and would lose it; this way -500
    // shows as -0.500. Negating in unsigned arithmetic also holds for the smallest long long,
    // whose negation would overflow.
    const unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    item.m_Value = CFormat("%s%llu.%03llu", n < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
    item.ShowValue();
}

// A hint in red beside the item, from a literal text or a language string.
QLabel* AddHint(QWidget* page, PageLayout& layout, CConfigObjProcess& item, const QString& text)
{
    auto* hint = new QLabel(text, page);
    hint->setTextFormat(Qt::PlainText);
    // The hint goes into the last row of the grid, so this has to be called directly after the
    // item was added and before the next one.
    layout.Grid()->addWidget(hint, layout.Rows() - 1, 4);
    item.m_pHint = hint;
    return hint;
}

// Frequency values are written in the unit the page shows: the device must keep them in that
// unit once this download is through, its input type going with them or already there.
bool UnitFits(bool typeGoesToo, bool shownRpm)
{
    // The input type writes the unit flag itself, so what the device held before does not matter.
    if (typeGoesToo)
        return true;
    const PelkoInputRange& range = InputRange();
    // Not seen means that no read has told the unit, that the code read was not in the list, or
    // that a write of the type failed. Frequencies are then refused, since the same number means
    // sixty times more in Hz than in r/min.
    if (!range.unitSeen) {
        RefuseValue(nullptr, LoadLangString(kMsgUnitNotKnown), kError);
        return false;
    }
    if (range.rpmSeen != shownRpm) {
        RefuseValue(nullptr, LoadLangString(kMsgUnitDiffers).arg(shownRpm ? kRpm : kHz, range.rpmSeen ? kRpm : kHz), kError);
        return false;
    }
    return true;
}

void SeeUnit(bool known, bool rpm)
{
    // rpmSeen has a meaning only while unitSeen is true. Reads of the type, reads of any frequency
    // value and writes of the type all end here, and the latest one counts.
    InputRange().unitSeen = known;
    InputRange().rpmSeen = rpm;
}

void MakeRed(QLabel* label)
{
    if (label)
        label->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
}

bool WriteU16(CDeviceComm* channel, int address, long long value)
{
    // The mask keeps the low 16 bits and drops the rest without notice, so callers check the range
    // or split the value first.
    return channel->RegularWriteU16(address, 1, static_cast<int>(value & 0xFFFF));
}

}  // namespace

// ---- Device information ----

ConfigDevInfoDlg::ConfigDevInfoDlg(QWidget* parent) : CMyDlgVP(213, parent) {}
ConfigDevInfoDlg::~ConfigDevInfoDlg() = default;

bool ConfigDevInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3152);
    m_Group.m_Items.clear();
    PageLayout layout(this);
    layout.Add(this, m_DevID, ItemDecl("DevID", 3154, ItemControl::Edit, kFilterSignedInteger));
    SelectAll(true);
    return true;
}

bool ConfigDevInfoDlg::RestoreDefaults()
{
    const bool restored = RegularChannel(m_pComm)->RegularWriteU16(pelko::kCommandAddress, pelko::kRestoreDefaultsCommand,
                                                                   pelko::kConfirmCode);
    // Confirmed or not, the device may hold its own range and unit again.
    ForgetPelkoDeviceFacts();
    if (restored)
        MessageBox(nullptr, LoadLangString(3114), QStringLiteral("success"));
    else
        MessageBox(nullptr, LoadLangString(3113), kError);
    return restored;
}

bool ConfigDevInfoDlg::CObjDevID::Number(int* number)
{
    // Parsed as a 64-bit number, so a long entry is compared with the limit instead of wrapping
    // into it. Validation and write both come through here and refuse the same texts; *number is
    // set only on success.
    long long parsed = 0;
    if (!TextAsInteger(m_Value, &parsed)) {
        ShowItemError(*this, LoadLangString(3182));
        return false;
    }
    // A negative number is refused too: taken as unsigned it exceeds the range.
    if (parsed < 0 || parsed > 60000) {
        ShowItemError(*this, LoadLangString(3263) + QStringLiteral("0~60000"), kError);
        return false;
    }
    *number = static_cast<int>(parsed);
    return true;
}

bool ConfigDevInfoDlg::CObjDevID::ReadFromDevice(CDeviceComm* comm)
{
    int value = 0;
    if (!RegularChannel(comm)->RegularReadU16(pelko::kDevId, 2, &value))
        return false;
    m_Value = CFormat("%d", value);
    return true;
}

bool ConfigDevInfoDlg::CObjDevID::WriteToDevice(CDeviceComm* comm)
{
    int number = 0;
    return Number(&number) && RegularChannel(comm)->RegularWriteU16(pelko::kDevId, 1, number);
}

bool ConfigDevInfoDlg::CObjDevID::ValidateValue()
{
    int number = 0;
    return CObjEditProcess::ValidateValue() && Number(&number);
}

// ---- Frequency values ----

bool CPelkoFrequencyItem::Number(const QString& text, double* value)
{
    // The double serves for comparisons and range checks. What goes to the device is parsed anew
    // by Encode, in whole thousandths.
    return TextAsNumber(WithoutCommas(text), value);
}

bool CPelkoFrequencyItem::Encode(const QString& text, bool rpm, Encoded* encoded)
{
    // N needs 36 bits (6000000 r/min is 6e9 thousandths), H 32.
    constexpr long long kMaxThousandths = (1LL << 36) - 1;
    constexpr long long kMaxHz10000 = 0xFFFFFFFFLL;
    // 3000 r/min is 3000000 thousandths, and 3000000 * 10 / 60 = 500000 is 50.0000 Hz in
    // ten-thousandths. 50 Hz typed directly gives 50000 * 10 / 1, the same figure.
    const QString number = WithoutCommas(text);
    // r/min to Hz as the exact fraction x / 60, not as a rounded binary quotient.
    if (!TextRaw(number, {1000}, &encoded->thousandths))
        return false;
    // The Hz copy of the value the device keeps (N), so a value shown from N writes the same.
    encoded->hz10000 = encoded->thousandths * 10 / (rpm ? 60 : 1);
    // The Hz copy sets the limit in both units: its 32 bits end at 429496.7295 Hz, about 25.8
    // million r/min, long before 36 bits of thousandths are used up. The fields may be filled even
    // when the result is false, so a caller must not use them then.
    return encoded->thousandths >= 0 && encoded->thousandths <= kMaxThousandths && encoded->hz10000 >= 0
           && encoded->hz10000 <= kMaxHz10000;
}

bool CPelkoFrequencyItem::OldLayoutValue(int raw, int p, int q, long long* thousandths)
{
    // Both tables are multipliers that lead to thousandths. Raw 1234 with p = 2 is 12340 (12.340)
    // when q marks a decimal point, and 12340000 (12340) otherwise. p is checked before it serves
    // as an index, and *thousandths stays as it was when it is refused.
    static constexpr long long kDivisors[] = {1, 10, 100, 1000};
    static constexpr long long kFactors[] = {1000, 10000, 100000, 1000000};
    if (p < 1 || p > 4)
        return false;
    *thousandths = q == pelko::kOldDecimalPoint ? raw * kDivisors[p - 1] : raw * kFactors[p - 1];
    return true;
}

QString CPelkoFrequencyItem::Text(long long thousandths)
{
    return RawToDecimal(thousandths, {1, 0, 1000, 3});
}

bool CPelkoFrequencyItem::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegularChannel(comm);
    // The low byte of the marker register tells which of two layouts the device uses, so it is
    // read before the other words.
    std::uint8_t keep = 0, marker = 0;
    if (!channel->RegularReadPair(m_Words.marker, 2, &keep, &marker))
        return false;
    long long n = 0;
    bool known = true;
    if (marker >= pelko::kFrequencyMark) {
        int lo = 0, mid = 0;
        if (!channel->RegularReadU16(m_Words.lo, 2, &lo) || !channel->RegularReadU16(m_Words.mid, 2, &mid))
            return false;
        // A 36-bit number: the low four bits of the marker are its top, then mid, then lo. 6000000
        // r/min is 6000000000 thousandths, made up of 1, 26016 and 48128.
        n = ((static_cast<long long>(marker & 0x0F) * 65536 + mid) * 65536) + lo;
    } else {
        // In the older layout the same two registers mean something else: lo is the plain number
        // and mid a pair of bytes with its scale.
        int raw = 0;
        std::uint8_t p = 0, q = 0;
        if (!channel->RegularReadU16(m_Words.lo, 2, &raw) || !channel->RegularReadPair(m_Words.mid, 2, &p, &q))
            return false;
        known = OldLayoutValue(raw, p, q, &n);
    }
    // A scale the older layout does not define leaves the text as it was.
    if (known)
        m_Value = Text(n);
    // The unit comes from the device's own flag, not from the type chosen on the page, since the
    // number just read is in that unit. SeeUnit records it for the check before a later download.
    std::uint8_t rpm = 0, second = 0;
    if (!channel->RegularReadPair(pelko::kInputFlags, 2, &rpm, &second))
        return false;
    SetUnitText(rpm != 0 ? kRpm : kHz);
    SeeUnit(true, rpm != 0);
    return true;
}

bool CPelkoFrequencyItem::WriteToDevice(CDeviceComm* comm)
{
    double value = 0;
    // Tested separately from Encode so that a text without a number and a number too large get
    // different messages.
    if (!Number(m_Value, &value)) {
        ShowItemError(*this, LoadLangString(3182));
        return false;
    }
    Encoded words{};
    // The unit is the one the page shows now. Whether the device keeps the same one is checked by
    // UnitFits in the pages' ValidateAll, not here.
    if (!Encode(m_Value, Rpm(g_PelkoUnitState.currentCode), &words)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    CDeviceComm* channel = RegularChannel(comm);
    const long long n = words.thousandths;
    if (!WriteU16(channel, m_Words.lo, n % 65536) || !WriteU16(channel, m_Words.mid, (n / 65536) % 65536))
        return false;
    // The register's other byte is not part of this value, so it is read first and goes back
    // unchanged.
    std::uint8_t keep = 0, old = 0;
    if (!channel->RegularReadPair(m_Words.marker, 2, &keep, &old))
        return false;
    // Encode limits n to 36 bits, so this top part is at most 15 and fits the four bits the read
    // takes out with 0x0F. Setting the mark also moves a device with the older layout to this one.
    const auto marker = static_cast<std::uint8_t>(((n / 65536) / 65536) | pelko::kFrequencyMark);
    if (!channel->RegularWritePair(m_Words.marker, 1, keep, marker))
        return false;
    const long long h = words.hz10000;
    if (!WriteU16(channel, m_Words.hzLo, h % 65536) || !WriteU16(channel, m_Words.hzHi, h / 65536))
        return false;
    // Shows the text of the thousandths just sent, which is what a read of them would show.
    m_Value = Text(n);
    return true;
}

bool CPelkoFrequencyItem::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    double value = 0;
    if (Number(m_Value, &value))
        return true;
    ShowItemError(*this, LoadLangString(3182));
    return false;
}

// ---- Input page ----

ConfigInputInfoDlg::ConfigInputInfoDlg(QWidget* parent) : CMyDlgVP(214, parent) {}
ConfigInputInfoDlg::~ConfigInputInfoDlg() = default;

bool ConfigInputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3300);
    m_Group.m_Items.clear();
    // A new device: nothing read, nothing chosen yet.
    g_PelkoUnitState = PelkoUnitState{};
    g_PelkoInputTypeCode = 0;
    g_PelkoFlags[0] = 0;
    InputRange() = PelkoInputRange{};
    InputRange().unit = kHz;
    PageLayout layout(this);
    m_InputType.m_pPage = this;
    layout.Add(this, m_InputType,
               ItemDecl("InputType", 3309, ItemControl::Combo, kFilterReadOnly).Entries(InputTypeTexts()));
    layout.Add(this, m_RangeHigh, ItemDecl("RangeHigh", 3303, ItemControl::Edit, kFilterSignedDecimal, kHz));
    layout.Add(this, m_RangeLow, ItemDecl("RangeLow", 3304, ItemControl::Edit, kFilterSignedDecimal, kHz));
    // Qt emits activated for a user's choice only. The setCurrentIndex call in ChangeInputType
    // therefore does not come back here and convert the values a second time.
    QObject::connect(m_InputType.m_pCombo, &QComboBox::activated, this, [this] { OnSelchangeInputType(); });
    SelectAll(true);
    return true;
}

void ConfigInputInfoDlg::Relabel(int code)
{
    // Changes the labels alone. A caller whose numbers are still in the old unit has to convert
    // them itself, as ChangeInputType does.
    const QString& unit = Rpm(code) ? kRpm : kHz;
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_RangeHigh), static_cast<CConfigObjProcess*>(&m_RangeLow)})
        item->SetUnitText(unit);
}

void ConfigInputInfoDlg::OnSelchangeInputType()
{
    // An index of -1, no selection, is ignored, as it would be no valid position in the list of
    // types.
    if (m_InputType.m_pCombo && m_InputType.m_pCombo->currentIndex() >= 0)
        ChangeInputType(m_InputType.m_pCombo->currentIndex());
}

void ConfigInputInfoDlg::ChangeInputType(int code)
{
    UpdateTreeItemText(QStringLiteral("InputType"));
    Relabel(code);
    InputRange().unit = Rpm(code) ? kRpm : kHz;
    // Taken before g_PelkoInputTypeCode is overwritten below; afterwards the old unit could no
    // longer be told.
    const bool wasRpm = Rpm(g_PelkoInputTypeCode);
    // Only these two values: the other edits keep whatever is typed in them.
    if (wasRpm != Rpm(code)) {
        ConvertBy60(m_RangeLow, !wasRpm);
        ConvertBy60(m_RangeHigh, !wasRpm);
    }
    g_PelkoInputTypeCode = code;
    // at() needs a valid index. Both callers see to that, one with the combo's index, the other
    // with the position of a text found in the list.
    m_InputType.m_Value = InputTypeTexts().at(code);
    if (m_InputType.m_pCombo)
        m_InputType.m_pCombo->setCurrentIndex(code);
    for (const char* key : {"InputType", "RangeHigh", "RangeLow"})
        UpdateTreeItemText(QString::fromLatin1(key));
    // previousCode is left alone on purpose: it stays the unit the alarm values are in until the
    // output page takes the change over. Changing from 0 to 1 and back to 0 before that leaves
    // them unconverted, as it should.
    g_PelkoUnitState.valid = true;
    g_PelkoUnitState.currentCode = code;
}

void ConfigInputInfoDlg::TakeInputType(int code)
{
    Relabel(code);
    InputRange().unit = Rpm(code) ? kRpm : kHz;
    g_PelkoInputTypeCode = code;
    // Previous and current code are equal, so the output page will relabel its alarm values but
    // not convert them.
    g_PelkoUnitState = PelkoUnitState{true, code, code};
}

bool ConfigInputInfoDlg::ShowAllValues()
{
    // The flag is set only while the base class shows the values. During that time
    // CObjInputType::ShowValue takes a new type without converting the range, because the range
    // values arrive with it.
    m_ShowingAll = true;
    const bool shown = CMyDlgVP::ShowAllValues();
    m_ShowingAll = false;
    return shown;
}

std::function<void()> ConfigInputInfoDlg::LineStateNow()
{
    // The captures are copies, the range included, although InputRange() returns a reference.
    // Calling the returned function later puts back the state of this moment.
    return [state = g_PelkoUnitState, code = g_PelkoInputTypeCode, range = InputRange(), flag = g_PelkoFlags[0]] {
        g_PelkoUnitState = state;
        g_PelkoInputTypeCode = code;
        InputRange() = range;
        g_PelkoFlags[0] = flag;
    };
}

bool ConfigInputInfoDlg::CObjInputType::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t second = 0, code = 0;
    if (!RegularChannel(comm)->RegularReadPair(pelko::kInputSelect, 2, &second, &code))
        return false;
    // A code beyond the list still counts as a successful read, since the device did answer. Its
    // unit is not known, however, so frequencies cannot be sent until a type goes with them; the
    // page keeps the type it had.
    if (static_cast<std::size_t>(code) >= pelko::kInputTypeTexts.size()) {
        m_Value = kUnknownValue;
        SeeUnit(false, false);
        return true;
    }
    m_Value = InputTypeTexts().at(code);
    if (m_pPage)
        m_pPage->TakeInputType(code);
    SeeUnit(true, Rpm(code));
    return true;
}

bool ConfigInputInfoDlg::CObjInputType::WriteToDevice(CDeviceComm* comm)
{
    const int index = m_pCombo ? m_pCombo->currentIndex() : InputTypeTexts().indexOf(m_Value);
    if (index < 0 || index >= static_cast<int>(pelko::kInputTypeTexts.size())) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    // Index 1 writes the pairs (0, 1) and (1, 0), index 3 writes (1, 3) and (1, 1). The flag kept
    // in g_PelkoFlags[0] is the opposite of second.
    const auto second = static_cast<std::uint8_t>(index >= 2 ? 1 : 0);
    const auto rpm = static_cast<std::uint8_t>(Rpm(index) ? 1 : 0);
    g_PelkoFlags[0] = index < 2 ? 1 : 0;
    CDeviceComm* channel = RegularChannel(comm);
    const bool written = channel->RegularWritePair(pelko::kInputSelect, 1, second, static_cast<std::uint8_t>(index))
                         && channel->RegularWritePair(pelko::kInputFlags, 1, rpm, second);
    // Both writes have to succeed for the unit to count as known. After the first alone the type
    // and the unit flag may disagree, and UnitFits then refuses frequencies sent without a type.
    SeeUnit(written, Rpm(index));
    return written;
}

bool ConfigInputInfoDlg::CObjInputType::ShowValue()
{
    // A type put in from outside: from a parameter file it brings its values in its own unit
    // (a read); a lone remote value leaves the others in the old unit (a choice).
    const int code = InputTypeTexts().indexOf(m_Value);
    // A type equal to the current one changes nothing, so showing it again cannot convert the
    // range twice.
    if (code >= 0 && code != g_PelkoInputTypeCode && m_pPage) {
        if (m_pPage->m_ShowingAll)
            m_pPage->TakeInputType(code);
        else
            m_pPage->ChangeInputType(code);
    }
    return CObjComboProcess::ShowValue();
}

void ConfigInputInfoDlg::CRangeItem::Seen(bool known, bool rpm)
{
    double value = 0;
    // The end is stored in Hz whatever unit it was read in: 3000 r/min is kept as 50. That figure
    // may be used only while the seen flag beside it is true.
    known = known && Number(m_Value, &value);
    (m_Upper ? InputRange().upperSeen : InputRange().lowerSeen) = known;
    (m_Upper ? InputRange().upperHz : InputRange().lowerHz) = rpm ? value / 60 : value;
}

bool ConfigInputInfoDlg::CRangeItem::ReadFromDevice(CDeviceComm* comm)
{
    const QString before = m_Value;
    // The base read succeeds without setting a text when the scale is not defined. Emptying the
    // value first is what makes that case visible below; the old text is put back in both failing
    // cases.
    m_Value.clear();
    if (!CPelkoFrequencyItem::ReadFromDevice(comm)) {
        m_Value = before;
        return false;
    }
    // A scale the older layout does not define gives no value: that end is not known.
    const bool known = !m_Value.isEmpty();
    if (!known)
        m_Value = before;
    // The base read has just set the unit text from the device's flag, so it is the unit of this
    // value even if the page's chosen type differs.
    Seen(known, UnitText() == kRpm);
    return true;
}

bool ConfigInputInfoDlg::CRangeItem::WriteToDevice(CDeviceComm* comm)
{
    if (!CPelkoFrequencyItem::WriteToDevice(comm)) {
        // Some of its words may have gone.
        Seen(false, false);
        return false;
    }
    // From here on the device holds this value, so later comparisons on either page use it, even
    // when this end is not sent again.
    Seen(true, Rpm(g_PelkoUnitState.currentCode));
    return true;
}

bool ConfigInputInfoDlg::CRangeItem::ValidateValue()
{
    if (!CPelkoFrequencyItem::ValidateValue())
        return false;
    double value = 0;
    Number(m_Value, &value);
    const bool rpm = Rpm(g_PelkoUnitState.currentCode);
    // The r/min limits are sixty times the Hz ones: 0.1 * 60 = 6 and 100000 * 60 = 6000000.
    const double minimum = rpm ? 6 : 0.1, maximum = rpm ? 6000000 : 100000;
    // The upper end is checked as typed; only the lower end is rounded to single precision.
    const bool outside = m_Upper ? !(value >= minimum && value <= maximum) : OutsideRange(value, minimum, maximum);
    if (!outside)
        return true;
    // The two r/min texts differ in the letter case of their k.
    const QString range = !rpm ? QStringLiteral("0.1~100kHz")
                               : (m_Upper ? QStringLiteral("6.0~6000kr/min") : QStringLiteral("6.0~6000Kr/min"));
    ShowItemError(*this, LoadLangString(m_Upper ? 3400 : 3401) + range, kError);
    return false;
}

bool ConfigInputInfoDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    // Neither end going to the device: the range it holds stays, nothing to compare here.
    if (!m_RangeHigh.IsSelected() && !m_RangeLow.IsSelected())
        return true;
    // Comes before the comparison: if the device keeps another unit, an end it holds and an end
    // typed here would not be comparable.
    if (!UnitFits(m_InputType.IsSelected(), Rpm(g_PelkoUnitState.currentCode)))
        return false;
    // An end not going to the device counts as the device holds it.
    QString upperText, lowerText;
    if (PartnerValues({{&m_RangeHigh, &upperText}, {&m_RangeLow, &lowerText}}) != Partners::Known)
        return false;
    double upper = 0, lower = 0;
    CPelkoFrequencyItem::Number(upperText, &upper);
    CPelkoFrequencyItem::Number(lowerText, &lower);
    // Compared in single precision, so ends that differ only beyond it count as equal and are
    // refused: 99999.998 and 99999.999 both become 100000.
    if (static_cast<float>(lower) >= static_cast<float>(upper)) {
        RefuseValue(nullptr, LoadLangString(3419), kError);
        return false;
    }
    return true;
}

// ---- Output page ----

ConfigOutputInfoDlg::ConfigOutputInfoDlg(QWidget* parent) : CMyDlgVP(215, parent) {}
ConfigOutputInfoDlg::~ConfigOutputInfoDlg() = default;

bool ConfigOutputInfoDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    // The kind belongs to the device, so a newly built page starts without one and has it read
    // again.
    g_PelkoOutputTypeCode = kPelkoKindUnknown;
    const QString s = QStringLiteral("s");
    PageLayout layout(this);
    std::vector<QLabel*> hints;
    layout.Add(this, m_StartDelayTime, ItemDecl("StartDelayTime", 3474, ItemControl::Edit, kFilterSignedInteger, s));
    hints.push_back(AddHint(this, layout, m_StartDelayTime, QString::fromUtf8("0≤X≤9999")));
    layout.Add(this, m_FilterCoeffient, ItemDecl("FilterCoeffient", 3475, ItemControl::Edit, kFilterSignedInteger));
    hints.push_back(AddHint(this, layout, m_FilterCoeffient, QString::fromUtf8("1≤X≤9999")));
    layout.Add(this, m_InputErrorOnTime, ItemDecl("InputErrorOnTime", 3476, ItemControl::Edit, kFilterSignedDecimal, s));
    hints.push_back(AddHint(this, layout, m_InputErrorOnTime, QString::fromUtf8("0.1≤X≤999.9")));
    m_OutType.m_pPage = this;
    layout.Add(this, m_OutType, ItemDecl("OutType", 4077, ItemControl::Combo, kFilterReadOnly));
    // The list shows the device's kind once it is read; a file may name either kind.
    m_OutType.SetEntries({k4To20mA, k0To20mA, k0To5V, k1To5V});
    for (auto [item, key, caption] : {std::tuple<CAlarmOutputItem*, const char*, int>{&m_InputWcurrent, "InputWcurrent", 3480},
                                      {&m_HfullWarn, "HfullWarn", 3481},
                                      {&m_LfullWarn, "LfullWarn", 3482}}) {
        // The items reach LearnOutputKind through this pointer; without it they skip that call and
        // work with the kind already recorded.
        item->m_pPage = this;
        layout.Add(this, *item, ItemDecl(key, caption, ItemControl::Edit, kFilterSignedDecimal, kMilliAmps, 3595));
        hints.push_back(item->m_pHint);
    }
    layout.Add(this, m_Relay1Warn,
               ItemDecl("Relay1Warn", 3483, ItemControl::Combo, kFilterReadOnly).Entries(RelayModeTexts()));
    // The alarm values start in the input page's starting unit.
    for (auto [item, key, caption, hint] : {std::tuple<CConfigObjProcess*, const char*, int, int>{&m_AlarmHigh, "AlarmHigh", 3485, 3596},
                                            {&m_AlarmLow, "AlarmLow", 3486, 3597},
                                            {&m_DeadHigh, "DeadHigh", 3487, 3598},
                                            {&m_DeadLow, "DeadLow", 3488, 3599}}) {
        layout.Add(this, *item, ItemDecl(key, caption, ItemControl::Edit, kFilterSignedDecimal, kHz, hint));
        hints.push_back(item->m_pHint);
    }
    for (QLabel* hint : hints)
        MakeRed(hint);
    // Runs after all the items are added, because it changes the combo's list and the hints and
    // units of the alarm outputs.
    ApplyOutputKind(kPelkoKindUnknown);
    SelectAll(true);
    return true;
}

void ConfigOutputInfoDlg::ApplyOutputKind(int kind)
{
    g_PelkoOutputTypeCode = kind;
    // Until the kind is read every text is offered, so a parameter file's shows; the write
    // checks it against the device's kind.
    QStringList list{k4To20mA, k0To20mA, k0To5V, k1To5V};
    if (kind == pelko::kCurrentOutputKind)
        list = {k4To20mA, k0To20mA};
    else if (kind != kPelkoKindUnknown)
        list = {k0To5V, k1To5V};
    if (QComboBox* combo = m_OutType.m_pCombo) {
        // Filling the list anew would lose the selection, so the text is looked up again. If the
        // new list does not have it, findText gives -1 and the combo shows nothing: "4~20mA"
        // disappears once the device proves to have a voltage output.
        const QString shown = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        combo->clear();
        combo->addItems(list);
        combo->setCurrentIndex(combo->findText(shown));
    }
    // An unknown kind gets the hint for current outputs, but its unit label stays as it is, since
    // the values have not been assigned to a kind yet.
    const bool current = kind == pelko::kCurrentOutputKind || kind == kPelkoKindUnknown;
    for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_InputWcurrent),
                                    static_cast<CConfigObjProcess*>(&m_HfullWarn),
                                    static_cast<CConfigObjProcess*>(&m_LfullWarn)}) {
        if (item->m_pHint)
            item->m_pHint->setText(LoadLangString(current ? 3595 : 3498));
        if (item->m_pUnit && kind != kPelkoKindUnknown)
            item->SetUnitText(current ? kMilliAmps : kVolts);
    }
}

bool ConfigOutputInfoDlg::WriteAll()
{
    CObjOutPutType& type = m_OutType;
    CAlarmOutputItem* outputs[] = {&m_InputWcurrent, &m_HfullWarn, &m_LfullWarn};
    // The kind is needed only for the output type and the three alarm outputs; a download without
    // them does not ask the device for it.
    bool kindMatters = type.IsSelected();
    for (CAlarmOutputItem* item : outputs)
        kindMatters = kindMatters || item->IsSelected();
    if (kindMatters) {
        // The device call can outlast the page, so its items are touched afterwards only if the
        // guard still finds it alive.
        const PageGuard guard(this);
        const bool learned = LearnOutputKind(m_pComm);
        if (!guard.Alive() || !learned)
            return false;
        // All the selected items are checked against the kind before the base class writes the
        // first one. A file made for a voltage output is refused as a whole on a current device,
        // not halfway through.
        if (type.IsSelected() && !type.FitsKind())
            return false;
        for (CAlarmOutputItem* item : outputs)
            if (item->IsSelected() && !item->FitsKind())
                return false;
    }
    return CMyDlgVP::WriteAll();
}

bool ConfigOutputInfoDlg::LearnOutputKind(CDeviceComm* comm)
{
    // The device is asked only while the kind is unknown. A failed read leaves it unknown, so the
    // next call tries again.
    if (g_PelkoOutputTypeCode != kPelkoKindUnknown)
        return true;
    std::uint8_t first = 0, kind = 0;
    if (!RegularChannel(comm)->RegularReadPair(pelko::kOutputKind, 2, &first, &kind))
        return false;
    ApplyOutputKind(kind);
    return true;
}

void ConfigOutputInfoDlg::OnPageActivate()
{
    // With an input page linked, its state replaces whatever the pointer held, so a change of type
    // there is seen here.
    if (m_pInputPage)
        m_pUnitState = &m_pInputPage->UnitState();
    PelkoUnitState& state = *m_pUnitState;
    const bool cur = Rpm(state.currentCode);
    const bool prev = Rpm(state.previousCode);
    if (state.valid) {
        for (CConfigObjProcess* item : {static_cast<CConfigObjProcess*>(&m_AlarmHigh), static_cast<CConfigObjProcess*>(&m_AlarmLow),
                                        static_cast<CConfigObjProcess*>(&m_DeadHigh), static_cast<CConfigObjProcess*>(&m_DeadLow)}) {
            item->SetUnitText(cur ? kRpm : kHz);
            // With codes going from 0 to 1 an alarm value of 50 Hz becomes 3000.000 r/min. From 0
            // to 2 only the label is set again, as both codes count in Hz.
            if (cur != prev)
                ConvertBy60(*item, cur);
        }
    }
    // Makes repeated calls harmless: once the codes are equal, nothing is converted a second time.
    // ValidateAll calls this twice and depends on it.
    state.previousCode = state.currentCode;
    for (const char* key : {"DeadHigh", "DeadLow", "AlarmHigh", "AlarmLow"})
        UpdateTreeItemText(QString::fromLatin1(key));
    state.valid = false;
}

bool ConfigOutputInfoDlg::ValidateAll()
{
    // A download can start without this page having been opened since the type changed. The alarm
    // values have to be in the new unit before they are checked.
    OnPageActivate();
    if (!CMyDlgVP::ValidateAll())
        return false;
    // Converts again only if the type changed during the base class's check.
    OnPageActivate();
    const bool frequencies = m_AlarmHigh.IsSelected() || m_AlarmLow.IsSelected() || m_DeadHigh.IsSelected() || m_DeadLow.IsSelected();
    // Neither the range nor an alarm going to the device: it keeps both as it holds them (in
    // Hz, whatever unit a type written alone makes it show), nothing to compare here.
    const bool rangeGoes = m_pInputPage && (m_pInputPage->m_RangeHigh.IsSelected() || m_pInputPage->m_RangeLow.IsSelected());
    if (!frequencies && !rangeGoes)
        return true;
    if (frequencies && !UnitFits(m_pInputPage && m_pInputPage->m_InputType.IsSelected(), Rpm(m_pUnitState->currentCode)))
        return false;
    double upperValue = 0, lowerValue = 0;
    if (!AlarmRange(Rpm(m_pUnitState->currentCode), &upperValue, &lowerValue)) {
        RefuseValue(nullptr, LoadLangString(kMsgRangeNotKnown), kError);
        return false;
    }
    // The ends are rounded to the three decimals the page shows and then to single precision, like
    // the alarm values below. A product such as 2999.9999999 r/min thus compares as 3000.
    auto roundTrip = [](double value) { return static_cast<float>(CParseDouble(CFormat("%.3f", value))); };
    const float upper = roundTrip(upperValue);
    const float lower = roundTrip(lowerValue);
    // The items' values, as the download takes them or a parameter file's check puts them in;
    // an edit's text nobody took is no value.
    auto number = [](const CConfigObjProcess& item) {
        double value = 0;
        CPelkoFrequencyItem::Number(item.m_Value, &value);
        return static_cast<float>(value);
    };
    const float alarmHigh = number(m_AlarmHigh), alarmLow = number(m_AlarmLow);
    const float deadHigh = number(m_DeadHigh), deadLow = number(m_DeadLow);
    // The first failing test gives the message. For a range of 0 to 1000 the alarm points must lie
    // strictly inside it; a high alarm at 900 allows a dead band up to (1000 - 900) * 2 = 200, and
    // a low alarm at 100 allows the same 200. The two alarm points may be equal.
    const std::pair<bool, int> checks[] = {
        {alarmHigh >= upper || lower >= alarmHigh, 3651},
        {alarmLow >= upper || lower >= alarmLow, 3650},
        {alarmLow > alarmHigh, 3428},
        {deadHigh < 0, 3232},
        {deadHigh > (upper - alarmHigh) * 2, 3652},
        {deadLow < 0, 3233},
        {deadLow > (alarmLow - lower) * 2, 3653},
    };
    for (const auto& [fails, message] : checks) {
        if (fails) {
            RefuseValue(nullptr, LoadLangString(message), kError);
            return false;
        }
    }
    return true;
}

bool ConfigOutputInfoDlg::AlarmRange(bool rpm, double* upper, double* lower)
{
    const PelkoInputRange& seen = InputRange();
    // An item that is null or not selected falls back to what the device was last seen to hold,
    // converted from Hz: 50 becomes 3000 when r/min are shown. The result is false if that end was
    // never seen.
    const auto end = [&](CConfigObjProcess* item, bool known, double hz, double* value) {
        // What the input page passed is what goes to the device, in the unit shown.
        if (item && item->IsSelected())
            return CPelkoFrequencyItem::Number(item->m_Value, value);
        *value = rpm ? hz * 60 : hz;
        return known;
    };
    CConfigObjProcess* high = m_pInputPage ? &m_pInputPage->m_RangeHigh : nullptr;
    CConfigObjProcess* low = m_pInputPage ? &m_pInputPage->m_RangeLow : nullptr;
    const bool upperKnown = end(high, seen.upperSeen, seen.upperHz, upper);
    const bool lowerKnown = end(low, seen.lowerSeen, seen.lowerHz, lower);
    return upperKnown && lowerKnown;
}

// ---- Start delay and filter ----

bool ConfigOutputInfoDlg::CCountItem::Number(long long* number)
{
    // Reports the bad text itself, so callers only have to return.
    if (TextAsInteger(m_Value, number))
        return true;
    ShowItemError(*this, LoadLangString(3182));
    return false;
}

bool ConfigOutputInfoDlg::CCountItem::ReadFromDevice(CDeviceComm* comm)
{
    int value = 0;
    if (!RegularChannel(comm)->RegularReadU16(m_Address, 2, &value))
        return false;
    m_Value = CFormat("%d", value);
    return true;
}

bool ConfigOutputInfoDlg::CCountItem::WriteToDevice(CDeviceComm* comm)
{
    long long a = 0;
    if (!Number(&a))
        return false;
    // Tested before the product is formed, because the first register holds the plain 16-bit
    // number.
    if (!FitsU16(a)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    // The 32-bit form: the whole product (the device's single-precision one is exact for it).
    const long long wide = a * m_Factor;
    CDeviceComm* channel = RegularChannel(comm);
    // Three registers hold one setting: the number, then its product with m_Factor as low and high
    // word. A product of 100000 goes out as 34464 and 1. The read uses the first register alone,
    // so they must be written together.
    return WriteU16(channel, m_Address, a) && WriteU16(channel, m_LongLow, wide % 65536)
           && WriteU16(channel, m_LongHigh, wide / 65536);
}

bool ConfigOutputInfoDlg::CCountItem::ValidateValue()
{
    long long a = 0;
    if (!CObjEditProcess::ValidateValue() || !Number(&a))
        return false;
    // The lower limit belongs to the item, as the hints show (0 for the start delay, 1 for the
    // filter); the upper one is common.
    if (a >= m_Minimum && a <= 9999)
        return true;
    ShowItemError(*this, LoadLangString(m_MessageId) + QString::fromLatin1(m_RangeText),
                  QString::fromLatin1(m_MessageCaption));
    return false;
}

// ---- Input-fault response time ----

bool ConfigOutputInfoDlg::CObjInputErrorOnTime::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegularChannel(comm);
    // Only the 32-bit tick count is read. The tenths the device also holds are derived from it on
    // a write and not needed here.
    int low = 0, high = 0;
    if (!channel->RegularReadU16(pelko::kInputErrorLow, 2, &low) || !channel->RegularReadU16(pelko::kInputErrorHigh, 2, &high))
        return false;
    Show(static_cast<long long>(high) * 65536 + low);
    return true;
}

QString ConfigOutputInfoDlg::CObjInputErrorOnTime::Text(long long ticks)
{
    return RawToDecimal(ticks, {1, 0, pelko::kTicksPerSecond, 1});
}

void ConfigOutputInfoDlg::CObjInputErrorOnTime::Show(long long ticks)
{
    m_Value = Text(ticks);
    // The text has a single decimal, so the exact ticks are kept beside it. WriteToDevice can then
    // send back what was read instead of a number made from the rounded text.
    KeepRaw(ticks, QString());
}

bool ConfigOutputInfoDlg::CObjInputErrorOnTime::ShowRaw(std::int64_t raw)
{
    // Two 16-bit registers hold the ticks, so anything negative or beyond 32 bits is refused and
    // the item stays unchanged.
    if (raw < 0 || raw > 0xFFFFFFFFLL)
        return false;
    Show(raw);
    return true;
}

QString ConfigOutputInfoDlg::CObjInputErrorOnTime::RawText(std::int64_t raw) const
{
    return RawToDecimal(raw, {1, 0, pelko::kTicksPerSecond, 3});
}

bool ConfigOutputInfoDlg::CObjInputErrorOnTime::WriteToDevice(CDeviceComm* comm)
{
    long long tenths = 0, ticks = 0;
    std::int64_t kept = 0;
    if (KeptRaw(QString(), &kept)) {
        // The ticks are what an upload reads; the tenths beside them follow.
        ticks = kept;
        // A whole-number division: ticks short of a full tenth are dropped from the tenths but
        // stay in the tick count.
        tenths = ticks / (pelko::kTicksPerSecond / 10);
    } else {
        double x = 0;
        if (!ItemNumber(*this, m_Value, &x))
            return false;
        // Tenths and ticks are each taken from the text, not one from the other, so rounding to
        // tenths cannot reach the ticks.
        if (!TextRaw(m_Value, {10}, &tenths) || !TextRaw(m_Value, {pelko::kTicksPerSecond}, &ticks)) {
            ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
            return false;
        }
    }
    // All three words are known to fit before the first is written, so a value that does not fit
    // leaves the device as it was.
    if (!FitsU16(tenths) || ticks < 0 || ticks > 0xFFFFFFFFLL) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    CDeviceComm* channel = RegularChannel(comm);
    if (!WriteU16(channel, pelko::kInputErrorTenths, tenths) || !WriteU16(channel, pelko::kInputErrorLow, ticks % 65536)
        || !WriteU16(channel, pelko::kInputErrorHigh, ticks / 65536))
        return false;
    // Keeps the ticks just sent as the new raw value, the way a read of them would.
    Show(ticks);
    return true;
}

bool ConfigOutputInfoDlg::CObjInputErrorOnTime::ValidateValue()
{
    double x = 0;
    if (!CObjEditProcess::ValidateValue() || !ItemNumber(*this, m_Value, &x))
        return false;
    if (!OutsideRange(x, 0.1, 999.9))
        return true;
    ShowItemError(*this, LoadLangString(3582) + QStringLiteral("0.1~999.9s"));
    return false;
}

// ---- Output type ----

bool ConfigOutputInfoDlg::CObjOutPutType::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegularChannel(comm);
    std::uint8_t b0 = 0, b1 = 0, k0 = 0, k1 = 0;
    if (!channel->RegularReadPair(pelko::kOutType, 2, &b0, &b1) || !channel->RegularReadPair(pelko::kOutputKind, 2, &k0, &k1))
        return false;
    // The kind is applied before the text is chosen, so the combo's list already has the text when
    // it is shown.
    if (m_pPage)
        m_pPage->ApplyOutputKind(k1);
    // The bytes are those of the words written: 256 reads back as (1, 0) and 1 as (0, 1). A
    // current output is told by the second byte, a voltage output by the first, and both ways 256
    // is the first text of its pair.
    if (k1 == pelko::kCurrentOutputKind)
        m_Value = b1 == 0 ? k4To20mA : k0To20mA;
    else
        m_Value = b0 == 1 ? k0To5V : k1To5V;
    return true;
}

bool ConfigOutputInfoDlg::CObjOutPutType::WriteToDevice(CDeviceComm* comm)
{
    const bool currentText = m_Value == k4To20mA || m_Value == k0To20mA;
    const bool voltageText = m_Value == k0To5V || m_Value == k1To5V;
    // A text that belongs to neither kind is refused before the device is asked anything.
    if (!currentText && !voltageText) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    // A text of the other output kind (from a file of another device) is not this device's.
    if (m_pPage && !m_pPage->LearnOutputKind(comm))
        return false;
    if (!FitsKind())
        return false;
    const int word = m_Value == k4To20mA || m_Value == k0To5V ? kOutTypeFirst : kOutTypeSecond;
    return RegularChannel(comm)->RegularWriteU16(pelko::kOutType, 1, word);
}

bool ConfigOutputInfoDlg::CObjOutPutType::FitsKind()
{
    const bool currentText = m_Value == k4To20mA || m_Value == k0To20mA;
    const bool voltageText = m_Value == k0To5V || m_Value == k1To5V;
    // The kind has to be learned before this is called. A current text passes only on a current
    // output, a voltage text only on any other.
    if ((currentText || voltageText) && currentText == CurrentKind())
        return true;
    ShowItemError(*this, LoadLangString(3187));
    return false;
}

// ---- Alarm outputs ----

bool ConfigOutputInfoDlg::CAlarmOutputItem::FitsKind()
{
    double x = 0;
    // With the kind known the range is the narrow one: 12 passes while the kind is still unknown,
    // but fails here on a voltage output, which ends at 6.
    return ItemNumber(*this, m_Value, &x) && CheckRange(x);
}

bool ConfigOutputInfoDlg::CAlarmOutputItem::OutputWord(int c4, int c20, long long setting, bool voltage, int* word)
{
    // c4 + (c20 - c4) x (y - 4) / 16 with y = setting / 100, or 4 times that, as one exact
    // fraction truncated toward zero.
    const long long span = c20 - c4;
    // With c4 = 4000, c20 = 20000 and 12.00 mA (1200) this is (6400000 + 16000 * 800) / 1600 =
    // 12000. 3.00 V (300) is multiplied by 4 and gives the same word. Settings below 4 mA extend
    // the line downwards, and one whose result is negative is refused by FitsU16.
    const long long raw = (1600LL * c4 + span * (setting * (voltage ? 4 : 1) - 400)) / 1600;
    if (!FitsU16(raw))
        return false;
    *word = static_cast<int>(raw);
    return true;
}

QString ConfigOutputInfoDlg::CAlarmOutputItem::Text(long long setting)
{
    return RawToDecimal(setting, {1, 0, 100, 2});
}

void ConfigOutputInfoDlg::CAlarmOutputItem::Show(long long setting, bool current)
{
    m_Value = Text(setting);
    // The unit is kept with the raw value because 500 reads as 5.00 in mA and in V; a write asks
    // for it under the kind that then applies.
    KeepRaw(setting, current ? kMilliAmps : kVolts);
}

bool ConfigOutputInfoDlg::CAlarmOutputItem::ShowRaw(std::int64_t raw)
{
    // Kept under the kind the device was last found to have, as a read keeps it.
    if (!FitsU16(raw) || g_PelkoOutputTypeCode == kPelkoKindUnknown)
        return false;
    Show(raw, CurrentKind());
    return true;
}

bool ConfigOutputInfoDlg::CAlarmOutputItem::CheckRange(double value)
{
    // Before the kind is known the wider range holds; the write checks again once it is.
    const bool voltage = g_PelkoOutputTypeCode != kPelkoKindUnknown && !CurrentKind();
    // The voltage limit is a quarter of the current one, the same factor of 4 that OutputWord
    // uses.
    if (!OutsideRange(value, 0, voltage ? 6 : 24))
        return true;
    ShowItemError(*this, LoadLangString(m_MessageId) + (voltage ? QStringLiteral(" 0.00~6.00V") : QStringLiteral(" 0.00~24.00mA")));
    return false;
}

bool ConfigOutputInfoDlg::CAlarmOutputItem::ValidateValue()
{
    double x = 0;
    return CObjEditProcess::ValidateValue() && ItemNumber(*this, m_Value, &x) && CheckRange(x);
}

bool ConfigOutputInfoDlg::CAlarmOutputItem::ReadFromDevice(CDeviceComm* comm)
{
    // The kind decides which register holds the setting, so it has to be known before the read.
    if (m_pPage && !m_pPage->LearnOutputKind(comm))
        return false;
    const bool current = CurrentKind();
    int value = 0;
    if (!RegularChannel(comm)->RegularReadU16(current ? m_Words.currentSetting : m_Words.voltageSetting, 2, &value))
        return false;
    Show(value, current);
    SetUnitText(current ? kMilliAmps : kVolts);
    return true;
}

bool ConfigOutputInfoDlg::CAlarmOutputItem::WriteToDevice(CDeviceComm* comm)
{
    double x = 0;
    if (!ItemNumber(*this, m_Value, &x))
        return false;
    // The number is parsed before the device is asked, but its range is checked only afterwards,
    // when the limits of the real kind are known.
    if (m_pPage && !m_pPage->LearnOutputKind(comm))
        return false;
    if (!CheckRange(x))
        return false;
    CDeviceComm* channel = RegularChannel(comm);
    int c20 = 0, c4 = 0, c0 = 0;
    // The calibration words are read before anything is written, since the output word is computed
    // from them. A failed read leaves both the setting and the output as they were.
    if (!channel->RegularReadU16(pelko::kCalib20mA, 2, &c20) || !channel->RegularReadU16(pelko::kCalib4mA, 2, &c4)
        || !channel->RegularReadU16(pelko::kCalib0, 2, &c0))
        return false;
    const bool current = CurrentKind();
    std::int64_t setting = 0;
    int output = 0;
    // Both words are checked before either is written; the output word follows the setting
    // the device keeps.
    const bool kept = KeptRaw(current ? kMilliAmps : kVolts, &setting);
    // A raw value kept under this unit is sent as it is. Otherwise the text is rounded to
    // hundredths: "12.346" becomes 1235.
    if ((!kept && !DecimalToRaw(m_Value, {100, 0, 1, DecimalRounding::Nearest}, &setting, DecimalText::Whole))
        || !FitsU16(setting)
        || !OutputWord(c4, c20, setting, !current, &output)) {
        ShowItemError(*this, m_Caption + LoadLangString(kMsgRawDoesNotFit));
        return false;
    }
    if (!WriteU16(channel, current ? m_Words.currentSetting : m_Words.voltageSetting, setting)
        || !WriteU16(channel, current ? m_Words.currentOutput : m_Words.voltageOutput, output))
        return false;
    // The text now shows the rounded hundredths that were sent, and they are kept as the raw value
    // for the next write.
    Show(setting, current);
    return true;
}

// ---- Relay ----

bool ConfigOutputInfoDlg::CObjRelay1AlarmState::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t first = 0, code = 0;
    if (!RegularChannel(comm)->RegularReadPair(pelko::kRelayMode, 2, &first, &code))
        return false;
    // The code is compared with the table's size before it is used as an index; one outside it
    // shows as unknown, and the read still succeeds.
    m_Value = static_cast<std::size_t>(code) < pelko::kRelayModeTexts.size() ? QString::fromLatin1(pelko::kRelayModeTexts[code]) : kUnknownValue;
    return true;
}

bool ConfigOutputInfoDlg::CObjRelay1AlarmState::WriteToDevice(CDeviceComm* comm)
{
    const int code = RelayModeTexts().indexOf(m_Value);
    // A text that is not in the list has no code, so it is refused before the device is touched.
    if (code < 0) {
        ShowItemError(*this, LoadLangString(3187));
        return false;
    }
    CDeviceComm* channel = RegularChannel(comm);
    std::uint8_t first = 0, old = 0;
    // The mode is the register's low byte. The other byte is read first and written back
    // unchanged, and if that read fails nothing is written.
    return channel->RegularReadPair(pelko::kRelayMode, 2, &first, &old)
           && channel->RegularWritePair(pelko::kRelayMode, 1, first, static_cast<std::uint8_t>(code));
}
