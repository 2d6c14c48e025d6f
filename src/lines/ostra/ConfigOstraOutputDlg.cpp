/*
 * Edits the damping step and the output levels, and adds a hidden item that carries the commit.
 * The model's record steers the page: loop power and voltage or current output select the limits,
 * the unit and whether the short-circuit item exists, and the controller type decides which byte
 * holds the damping code. Single values are checked in their items, then ValidateAll compares the
 * two low and high pairs. The hidden item also writes or checks the channel-type word, depending
 * on the release.
 */
#include "lines/ostra/ConfigOstraOutputDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <array>
#include <tuple>

namespace {

using Limits = ConfigOstraOutputDlg::OutputLimits;

// As the lower limit with 0 as the upper one, it makes loopMin greater than loopMax, which
// CheckLimits takes as having no loop-power range.
constexpr double kAsOthers = 1e9;  // loop-power column that defers to the other two
// A row holds loop, voltage and current limits in that order, each as minimum, maximum and the
// text for the error message. A changed number needs its text changed too, as the text is not
// derived from it.
constexpr Limits kOutHigh{kAsOthers, 0, "", 2.5, 11.75, "2.500~11.750V", 5, 23.5, "5.000~23.500mA", 3551};
constexpr Limits kOutLow{3.6, 15, "3.600~15.000mA", 0, 7.5, "0.000~7.500V", 0, 15, "0.000~15.000mA", 3552};
constexpr Limits kOutMax{kAsOthers, 0, "", 4, 11.75, "4.000~11.750V", 8, 23.5, "8.000~23.500mA", 3564};
constexpr Limits kOutMin{3.6, 16, "3.600~16.000mA", 0, 8, "0.000~8.000V", 0, 16, "0.000~16.000mA", 3565};
constexpr Limits kOutBreak{3.6, 23.5, "3.600~23.500mA", 0, 11.75, "0.000~11.750V", 0, 23.5, "0.000~23.500mA", 3566};
constexpr Limits kOutShort{3.6, 23.5, "3.600~23.500mA", 0, 11.75, "0.000~11.750V", 0, 23.5, "0.000~23.500mA", 3567};

// Damping step 0 to 9 and the device's codes; step 10 and any other is 16.
constexpr std::array<int, 10> kDampCodes{2, 3, 4, 5, 6, 7, 8, 10, 12, 14};

bool LoopPowered()
{
    return OstraFeature().isLoopPower == QLatin1String("Looppower");
}

// The step the pair shows: the byte the controller keeps it in.
QString StepText(int high, int low)
{
    // WriteToDevice puts the code in both bytes, so either choice finds it after a download.
    const int code = OstraFeature().solutionMCU == QLatin1String("Aducm361") ? high : low;
    return CFormat("%d", ConfigOstraOutputDlg::CObjDamp::StepOfCode(code));
}

}  // namespace

ConfigOstraOutputDlg::CObjOutHigh::CObjOutHigh() : COutputValueItem(396, kOutHigh) {}
ConfigOstraOutputDlg::CObjOutLow::CObjOutLow() : COutputValueItem(394, kOutLow) {}
ConfigOstraOutputDlg::CObjOutMax::CObjOutMax() : COutputValueItem(302, kOutMax) {}
ConfigOstraOutputDlg::CObjOutMin::CObjOutMin() : COutputValueItem(294, kOutMin) {}
ConfigOstraOutputDlg::CObjOutBreak::CObjOutBreak() : COutputValueItem(326, kOutBreak) {}
ConfigOstraOutputDlg::CObjOutShort::CObjOutShort() : COutputValueItem(350, kOutShort) {}

ConfigOstraOutputDlg::ConfigOstraOutputDlg(QWidget* parent) : CMyDlgVP(131, parent) {}

ConfigOstraOutputDlg::~ConfigOstraOutputDlg() = default;

bool ConfigOstraOutputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    const QString unit = OstraFeature().IsVolOut ? QStringLiteral("V") : QStringLiteral("mA");

    PageLayout layout(this);
    layout.Add(this, m_Damp, ItemDecl("Damp", 3451, ItemControl::Edit, kFilterSignedInteger, QStringLiteral("s")));
    layout.Add(this, m_OutHigh, ItemDecl("OutHigh", 3452, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_OutLow, ItemDecl("OutLow", 3453, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_OutMax, ItemDecl("OutMax", 3454, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_OutMin, ItemDecl("OutMin", 3455, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_OutBreak, ItemDecl("OutBreak", 3456, ItemControl::Edit, kFilterSignedDecimal, unit));
    // A loop-powered output has no short-circuit level: the item is not part of the page.
    if (!LoopPowered())
        layout.Add(this, m_OutShort, ItemDecl("OutShort", 3457, ItemControl::Edit, kFilterSignedDecimal, unit));
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}

bool ConfigOstraOutputDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    auto value = [](const QString& text) { return static_cast<float>(CParseDouble(text)); };
    // Each pair as the download leaves it, when one of the two goes to the device.
    const std::tuple<CConfigObjProcess*, CConfigObjProcess*, int> pairs[] = {
        {&m_OutLow, &m_OutHigh, 3571},
        {&m_OutMin, &m_OutMax, 3573},
    };
    for (const auto& [lowItem, highItem, message] : pairs) {
        QString low, high;
        const Partners partners = PartnerValues({{lowItem, &low}, {highItem, &high}});
        // Unknown fails the validation; a result that is neither Unknown nor Known skips the
        // comparison.
        if (partners == Partners::Unknown)
            return false;
        // The high value must exceed the low one by about 0.01: 4.000 with 4.005 is refused and
        // 4.000 with 4.020 passes. Equal values are refused too.
        if (partners == Partners::Known && value(low) + 0.01f > value(high)) {
            RefuseValue(nullptr, LoadLangString(message), QStringLiteral("Error"));
            return false;
        }
    }
    return true;
}

// ---- Damping ----

int ConfigOstraOutputDlg::CObjDamp::CodeOfStep(int step)
{
    // The codes do not follow the step evenly: 6 gives 8, 7 gives 10, and 10 or anything outside
    // the table gives 16.
    return step >= 0 && step < static_cast<int>(kDampCodes.size()) ? kDampCodes[static_cast<std::size_t>(step)] : 16;
}

int ConfigOstraOutputDlg::CObjDamp::StepOfCode(int code)
{
    for (std::size_t step = 0; step < kDampCodes.size(); ++step)
        if (kDampCodes[step] == code)
            return static_cast<int>(step);
    // Code 16 is not in the table and ends here as step 10, and so does any other code the table
    // lacks, such as 9.
    return 10;
}

bool ConfigOstraOutputDlg::CObjDamp::ReadFromDevice(CDeviceComm* comm)
{
    CDeviceComm* channel = RegularChannel(comm);
    RegularFrame& request = channel->RegularRequest();
    // 334 splits into 1 and 78. Both reply bytes are passed on, as StepText picks one by
    // controller.
    request.addressHigh = 334 / 256;
    request.addressLow = 334 % 256;
    request.command = 2;
    if (!channel->RegularCommand())
        return false;
    const RegularFrame& reply = channel->RegularReply();
    m_Value = StepText(reply.data0, reply.data1);
    return true;
}

ListEntry ConfigOstraOutputDlg::CObjDamp::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegularU16 || value.address != 334)
        return QString();
    return TextWithDeviceUnit(StepText(static_cast<int>(value.value >> 8 & 0xFF), static_cast<int>(value.value & 0xFF)));
}

bool ConfigOstraOutputDlg::CObjDamp::WriteToDevice(CDeviceComm* comm)
{
    // Relies on ValidateValue having accepted the text: a step outside 0 to 10 would be sent as
    // 16.
    const auto code = static_cast<std::uint8_t>(CodeOfStep(static_cast<int>(CParseInteger(m_Value))));
    return RegularChannel(comm)->RegularWritePair(334, 1, code, code);
}

bool ConfigOstraOutputDlg::CObjDamp::ValidateValue()
{
    if (!CObjEditProcess::ValidateValue())
        return false;
    int used = 0;
    const long long step = CParseInteger(m_Value, &used);
    // An empty text yields no number and is refused. Trailing blanks pass, while 5x leaves the x
    // over and is refused.
    const bool whole = used > 0 && m_Value.mid(used).trimmed().isEmpty();
    if (!whole || step < 0 || step > 10) {
        ShowItemError(*this, LoadLangString(3572) + QStringLiteral("0~10"), QStringLiteral("error"));
        return false;
    }
    return true;
}

// ---- Output values ----

QString ConfigOstraOutputDlg::COutputValueItem::FromRaw(int raw, Places places) const
{
    return OutputValueFromRaw(raw, OstraFeature().IsVolOut, places);
}

bool ConfigOstraOutputDlg::COutputValueItem::ToRaw(const QString& text, long long* raw) const
{
    return OutputValueToRaw(text, OstraFeature().IsVolOut, raw);
}

bool ConfigOstraOutputDlg::COutputValueItem::CheckLimits(double value)
{
    double minimum = m_Limits.currentMin, maximum = m_Limits.currentMax;
    const char* text = m_Limits.currentText;
    // Loop power takes precedence over the output type. OutLow then allows 3.6 to 15, while
    // OutHigh has 1e9 above 0 and falls through to its voltage or current limits.
    if (LoopPowered() && m_Limits.loopMin <= m_Limits.loopMax) {
        minimum = m_Limits.loopMin;
        maximum = m_Limits.loopMax;
        text = m_Limits.loopText;
    } else if (OstraFeature().IsVolOut) {
        minimum = m_Limits.voltMin;
        maximum = m_Limits.voltMax;
        text = m_Limits.voltText;
    }
    if (OutsideRange(value, minimum, maximum)) {
        ShowItemError(*this, LoadLangString(m_Limits.messageId) + QString::fromLatin1(text));
        return false;
    }
    return true;
}

// ---- Commit and channel type ----

namespace {

// The channel-type word of a layout: 12 one input two outputs, 22 two and two; 0 none.
int ChannelTypeCode()
{
    const QString& layout = OstraFeature().numOfCH;
    if (layout == QLatin1String("1In2Out"))
        return 12;
    if (layout == QLatin1String("2In2Out"))
        return 22;
    // 1In1Out ends here as well; the callers take 0 as no word to write and none to compare.
    return 0;
}

bool Aducm361()
{
    return OstraFeature().solutionMCU == QLatin1String("Aducm361");
}

}  // namespace

bool ConfigOstraOutputDlg::CObjDownloadConfirm::WriteToDevice(CDeviceComm* comm)
{
    // The channel type is sent after the commit has succeeded, and only by a factory or test
    // release to an Aducm361 model with two outputs.
    if (!CRegularCommitItem::WriteToDevice(RegularChannel(comm)))
        return false;
    if (Aducm361() && IsFactoryOrTestRelease() && ChannelTypeCode() != 0)
        return RegularChannel(comm)->RegularWriteU16(256, 1, ChannelTypeCode());
    return true;
}

bool ConfigOstraOutputDlg::CObjDownloadConfirm::ReadFromDevice(CDeviceComm* comm)
{
    if (!CRegularCommitItem::ReadFromDevice(RegularChannel(comm)))
        return false;
    // The counterpart of the write: a user release reads the word back and compares it, while
    // other releases or controllers stop here with success.
    if (!Aducm361() || !IsUserRelease())
        return true;
    int value = 0;
    if (!RegularChannel(comm)->RegularReadU16(256, 2, &value))
        return false;
    const int expected = ChannelTypeCode();
    // The word is read even for a layout without a code, so a failed read still fails the item.
    // For 1In2Out a word of 12 passes, while 22 brings the message and fails the read.
    if (OstraFeature().numOfCH == QLatin1String("1In1Out") || expected == 0 || value == expected)
        return true;
    MessageBox(nullptr, QStringLiteral("CH Type Error!"), QStringLiteral("Error"));
    return false;
}
