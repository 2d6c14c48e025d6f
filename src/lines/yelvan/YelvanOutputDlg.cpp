/*
 * Page for the damping, the output currents and the relay settings of a Yelvan line. OnInitDialog
 * lays out the output and the relay items only where the feature record has them, and a hidden
 * item in either case. Currents are held in registers as µA and edited in mA. Since the shown text
 * is coarser than the register, reads also keep the raw value, and a write prefers it to the text.
 * ValidateAll runs the items' own checks first and then compares the low and high currents as
 * pairs.
 */
#include "lines/yelvan/YelvanOutputDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "lines/common/RegularItems.h"
#include "lines/yelvan/YelvanRegisters.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QLineEdit>
#include <cmath>
#include <tuple>

using namespace yelvan;

namespace {

// Relay alarm codes a device without relays is given.
constexpr int kHighAlarmNoLatch = 1;
constexpr int kLowAlarmNoLatch = 2;

}  // namespace

std::vector<CYelvanCodeItem::Code> YelvanOutputDlg::AlarmModes()
{
    // The numbers are register codes, not list positions: after 3 the table goes on with 9, so the
    // fifth text stands for code 9. Reads and writes match by code and text, which lets the order
    // change freely.
    return {{0, 9490}, {1, 9491}, {2, 9492}, {3, 9493}, {9, 9494}, {10, 9495}, {11, 9496}};
}

std::vector<CYelvanCodeItem::Code> YelvanOutputDlg::Contacts()
{
    return {{0, 9497}, {1, 9498}};
}

YelvanOutputDlg::YelvanOutputDlg(QWidget* parent) : CMyDlgVP(192, parent) {}
YelvanOutputDlg::~YelvanOutputDlg() = default;

bool YelvanOutputDlg::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    m_Group.m_NameCn = m_Group.m_NameEn = LoadLangString(3450);
    m_Group.m_Items.clear();
    const QString mA = QStringLiteral("mA");
    PageLayout layout(this);
    if (YelvanFeature().IsHaveOut) {
        layout.Add(this, m_Damp, ItemDecl("RCFilter", 3333, ItemControl::Edit, kFilterSignedInteger));
        layout.Add(this, m_OutHigh, ItemDecl("OutHigh", 3452, ItemControl::Edit, kFilterSignedDecimal, mA));
        layout.Add(this, m_OutLow, ItemDecl("OutLow", 3453, ItemControl::Edit, kFilterSignedDecimal, mA));
        // The two limits are shown but cannot be edited, because their values come from the
        // feature record and not from the user.
        m_OutHigh.m_pEdit->setEnabled(false);
        m_OutLow.m_pEdit->setEnabled(false);
        layout.Add(this, m_OutMax, ItemDecl("OutMax", 3491, ItemControl::Edit, kFilterSignedDecimal, mA));
        layout.Add(this, m_OutMin, ItemDecl("OutMin", 3492, ItemControl::Edit, kFilterSignedDecimal, mA));
        layout.Add(this, m_OutBreak, ItemDecl("OutBreak", 3456, ItemControl::Edit, kFilterSignedDecimal, mA));
        layout.Add(this, m_OutShort, ItemDecl("OutShort", 3457, ItemControl::Edit, kFilterSignedDecimal, mA));
    }
    if (YelvanFeature().IsHaveRelay) {
        // The codes must be set before FillList below, which builds the list from them; without
        // them the list would be empty.
        for (CYelvanCodeItem* item : {static_cast<CYelvanCodeItem*>(&m_Relay1AlarmState),
                                      static_cast<CYelvanCodeItem*>(&m_Relay2AlarmState)}) {
            item->SetCodes(AlarmModes());
        }
        for (CYelvanCodeItem* item : {static_cast<CYelvanCodeItem*>(&m_Relay1WorkState),
                                      static_cast<CYelvanCodeItem*>(&m_Relay2WorkState)}) {
            item->SetCodes(Contacts());
        }
        layout.Add(this, m_Relay1AlarmState, ItemDecl("Relay1AlarmState", 3493, ItemControl::Combo, kFilterReadOnly));
        m_Relay1AlarmState.FillList(-1);
        layout.Add(this, m_Relay2AlarmState, ItemDecl("Relay2AlarmState", 3494, ItemControl::Combo, kFilterReadOnly));
        m_Relay2AlarmState.FillList(-1);
        layout.Add(this, m_Relay1WorkState, ItemDecl("Relay1WorkState", 3495, ItemControl::Combo, kFilterReadOnly));
        m_Relay1WorkState.FillList(-1);
        layout.Add(this, m_Relay2WorkState,
                   ItemDecl("Relay2WorkState", 3496, ItemControl::Combo, kFilterSignedInteger));
        m_Relay2WorkState.FillList(-1);
        layout.Add(this, m_Relay1Time,
                   ItemDecl("RelayTime", 3497, ItemControl::Edit, kFilterSignedInteger, QStringLiteral("s")));
    }
    // Added outside both feature checks, because its write has work to do just where the line has
    // no relays.
    layout.Add(this, m_DownloadConfirm, ItemDecl("DownloadConfirm", 0, ItemControl::Hidden, kFilterSignedDecimal));
    SelectAll(true);
    return true;
}

bool YelvanOutputDlg::ValidateAll()
{
    if (!CMyDlgVP::ValidateAll())
        return false;
    // Without an output the current items are not laid out, so there is no pair to compare.
    if (!YelvanFeature().IsHaveOut)
        return true;
    // Each pair as the download leaves it, when one of the two goes to the device.
    const std::tuple<CConfigObjProcess*, CConfigObjProcess*, int> pairs[] = {
        {&m_OutLow, &m_OutHigh, 9360},
        {&m_OutMin, &m_OutMax, 9361},
    };
    for (const auto& [lowItem, highItem, message] : pairs) {
        QString low, high;
        const Partners partners = PartnerValues({{lowItem, &low}, {highItem, &high}});
        if (partners == Partners::Unknown)
            return false;
        // The high value must lie at least 0.01 mA above the low one: 4 and 4.02 pass, two equal
        // values are refused. A pair that is neither Known nor Unknown is passed over, while
        // Unknown ends the validation above.
        if (partners == Partners::Known && CParseDouble(high) < CParseDouble(low) + 0.01) {
            RefuseValue(nullptr, LoadLangString(message), QStringLiteral("Error"));
            return false;
        }
    }
    return true;
}

// ---- Damping ----

bool YelvanOutputDlg::CObjDamp::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, kDamp, &raw))
        return false;
    // The register is shown as it is, even outside 1 to 100; ValidateValue applies that range.
    m_Value = CFormat("%d", static_cast<int>(raw));
    return true;
}

bool YelvanOutputDlg::CObjDamp::WriteToDevice(CDeviceComm* comm)
{
    long long value = 0;
    if (!YelvanInteger(*this, &value))
        return false;
    // Relies on ValidateValue for the range, since only the number format is checked here and
    // YelvanWrite sends just the low 16 bits.
    return YelvanWrite(comm, kDamp, static_cast<int>(value));
}

bool YelvanOutputDlg::CObjDamp::ValidateValue()
{
    long long value = 0;
    if (!CObjEditProcess::ValidateValue() || !YelvanInteger(*this, &value))
        return false;
    if (value < 1 || value > 100) {
        ShowItemError(*this, LoadLangString(3587) + QString::fromUtf8(" 1～100"), QStringLiteral("error"));
        return false;
    }
    return true;
}

// ---- Currents ----

bool YelvanOutputDlg::CCurrentItem::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    if (!YelvanRead(comm, m_Register, &raw))
        return false;
    // A register of 4012 µA shows as 4.0 mA. KeepRaw holds on to the 4012, so that writing the
    // untouched value does not turn it into 4000.
    m_Value = RawToDecimal(raw, {1, 0, 1000, 1});
    KeepRaw(raw, QString());
    return true;
}

bool YelvanOutputDlg::CCurrentItem::ShowRaw(std::int64_t raw)
{
    // Refused before anything changes, so a raw value outside 16 bits leaves the shown value and
    // the kept raw alone.
    if (raw < 0 || raw > 0xFFFF)
        return false;
    m_Value = RawToDecimal(raw, {1, 0, 1000, 1});
    KeepRaw(raw, QString());
    return true;
}

QString YelvanOutputDlg::CCurrentItem::RawText(std::int64_t raw) const
{
    // Three decimals show each single µA, 4012 as 4.012, where the edit field has only one.
    return RawToDecimal(raw, {1, 0, 1000, 3});
}

bool YelvanOutputDlg::CCurrentItem::MicroampRaw(std::int64_t* raw) const
{
    // The kept register value goes first, as the text may have lost digits. Otherwise the text is
    // converted: 4.0126 mA is 4012.6 µA and becomes 4013. The largest value that fits is 65.535
    // mA.
    if (KeptRaw(QString(), raw))
        return true;
    // Rounded to the µA: the shown decimal is what the device keeps.
    return DecimalToRaw(m_Value, {1000, 0, 1, DecimalRounding::Nearest}, raw, DecimalText::Whole) && *raw >= 0
           && *raw <= 0xFFFF;
}

bool YelvanOutputDlg::CCurrentItem::WriteToDevice(CDeviceComm* comm)
{
    double value = 0;
    // Parsed first so that a text without a number gets its own message and not the one for a
    // value that does not fit. The parsed number itself is not used for the write.
    if (!YelvanNumber(*this, &value))
        return false;
    std::int64_t raw = 0;
    if (!MicroampRaw(&raw)) {
        ShowDoesNotFit(*this);
        return false;
    }
    if (!YelvanWrite(comm, m_Register, static_cast<int>(raw)))
        return false;
    // After a successful write the text is rebuilt from the raw value sent, which is also kept, so
    // a second write sends the same µA.
    if (m_ShowsRegister) {
        m_Value = RawToDecimal(raw, {1, 0, 1000, 1});
        KeepRaw(raw, QString());
    }
    return true;
}

bool YelvanOutputDlg::CCurrentItem::ValidateValue()
{
    double value = 0;
    if (!CObjEditProcess::ValidateValue() || !YelvanNumber(*this, &value))
        return false;
    std::int64_t raw = 0;
    if (!MicroampRaw(&raw)) {
        ShowDoesNotFit(*this);
        return false;
    }
    return true;
}

// Takes the whole number from the feature record without any device access, so it cannot fail. No
// raw value is kept here.
bool YelvanOutputDlg::CFixedLimitItem::ReadFromDevice(CDeviceComm*)
{
    m_Value = m_High ? CFormat("%d", YelvanFeature().constHigh) : CFormat("%d", YelvanFeature().constLow & 0xFFFF);
    return true;
}

YelvanOutputDlg::CObjOutHigh::CObjOutHigh() : CFixedLimitItem(kOutHigh, true) {}
YelvanOutputDlg::CObjOutLow::CObjOutLow() : CFixedLimitItem(kOutLow, false) {}

bool YelvanOutputDlg::CClampItem::ValidateValue()
{
    double value = 0;
    if (!CObjEditProcess::ValidateValue() || !YelvanNumber(*this, &value))
        return false;
    // Compared as float, like the limits, so that a typed 21.3 equals 21.3f and the bounds
    // themselves are accepted. The check sees the value before rounding: 21.34 is refused although
    // it would round to 21.3.
    const float v = static_cast<float>(value);
    if (v < 3.0f || v > 21.3f) {
        ShowItemError(*this, LoadLangString(m_MessageId) + QString::fromUtf8(m_RangeText));
        return false;
    }
    // Written as shown: the value at one decimal, shown at once (a value as read or written
    // stays as it came).
    std::int64_t kept = 0;
    // Only a value without a kept raw is rounded: a typed 4.06 becomes 4.1 and is then written as
    // 4100 µA. Rounding a value that was read would throw away the µA it came with.
    if (!KeptRaw(QString(), &kept)) {
        const QString shown = YelvanOneDecimal(m_Value);
        if (shown != m_Value) {
            m_Value = shown;
            ShowValue();
        }
    }
    return true;
}

YelvanOutputDlg::CObjOutMax::CObjOutMax() : CClampItem(kOutMax, 3433, "3.0~21.3mA") {}
YelvanOutputDlg::CObjOutMin::CObjOutMin() : CClampItem(kOutMin, 3434, "3.0～21.3mA") {}
YelvanOutputDlg::CObjOutBreak::CObjOutBreak() : CClampItem(kOutBreak, 3566, "3.0～21.3mA") {}
YelvanOutputDlg::CObjOutShort::CObjOutShort() : CClampItem(kOutShort, 3415, "3.0～21.3mA") {}

// ---- Relays ----

YelvanOutputDlg::CAlarmModeItem::CAlarmModeItem(int reg, int release) : m_Release(release)
{
    SetRegister(reg);
}

// The release register is set to 0 only after the mode has been written; if either write fails,
// the item fails.
bool YelvanOutputDlg::CAlarmModeItem::WriteToDevice(CDeviceComm* comm)
{
    return CYelvanCodeItem::WriteToDevice(comm) && YelvanWrite(comm, m_Release, 0);
}

YelvanOutputDlg::CObjRelay1AlarmState::CObjRelay1AlarmState() : CAlarmModeItem(kRelay1Alarm, kRelay1Release) {}
YelvanOutputDlg::CObjRelay2AlarmState::CObjRelay2AlarmState() : CAlarmModeItem(kRelay2Alarm, kRelay2Release) {}

YelvanOutputDlg::CObjRelay1WorkState::CObjRelay1WorkState()
{
    SetRegister(kRelay1Contact);
}

YelvanOutputDlg::CObjRelay2WorkState::CObjRelay2WorkState()
{
    SetRegister(kRelay2Contact);
}

// The time is spread over two registers, the high one in units of 100 ms and the low one in ms.
// Both must be read before anything is shown.
bool YelvanOutputDlg::CObjRelay1Time::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t high = 0, low = 0;
    if (!YelvanRead(comm, kRelayTimeHigh, &high) || !YelvanRead(comm, kRelayTimeLow, &low))
        return false;
    Show(high, low);
    return true;
}

void YelvanOutputDlg::CObjRelay1Time::Show(int high, int low)
{
    // High 15 and low 50 make 1550 ms, shown in seconds without decimals. The kept raw packs the
    // two words, here 15 * 65536 + 50 = 983090, and not the ms, because different pairs can give
    // the same time: 1 and 0 equal 0 and 100.
    m_Value = RawToDecimal(high * 100 + low, {1, 0, 1000, 0});
    KeepRaw(high * 65536LL + low, QString());
}

QString YelvanOutputDlg::CObjRelay1Time::RawText(std::int64_t raw) const
{
    // Unpacks the two words again: 983090 gives 15 and 50, thus 1.55 s.
    return RawToDecimal((raw / 65536) * 100 + raw % 65536, {1, 0, 1000, 3});
}

bool YelvanOutputDlg::CObjRelay1Time::ShowRaw(std::int64_t raw)
{
    // The high and the low word, each a register of its own.
    if (raw < 0 || raw > 0xFFFFFFFFLL)
        return false;
    Show(static_cast<int>(raw / 65536), static_cast<int>(raw % 65536));
    return true;
}

bool YelvanOutputDlg::CObjRelay1Time::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t kept = 0;
    int high = 0, low = 0;
    // A time that was read goes back as the same two words, including the ms that the text in
    // seconds does not show. Only a text without a kept raw is parsed and checked against the
    // range here.
    if (KeptRaw(QString(), &kept)) {
        high = static_cast<int>(kept / 65536);
        low = static_cast<int>(kept % 65536);
    } else {
        long long seconds = 0;
        if (!YelvanInteger(*this, &seconds))
            return false;
        if (seconds < 0 || seconds > 300) {
            ShowItemError(*this, LoadLangString(3575) + QString::fromUtf8("0～300s"));
            return false;
        }
        // 3 s become 3000 ms, thus high 30 and low 0. Whole seconds always leave the low word 0,
        // and the limit of 300 s gives high 3000.
        const int ms = static_cast<int>(seconds) * 1000;
        high = ms / 100;
        low = ms % 100;
    }
    if (!YelvanWrite(comm, kRelayTimeHigh, high) || !YelvanWrite(comm, kRelayTimeLow, low))
        return false;
    // Shows and keeps the words just sent, so a later write repeats them.
    Show(high, low);
    return true;
}

bool YelvanOutputDlg::CObjRelay1Time::ValidateValue()
{
    long long seconds = 0;
    if (!CObjEditProcess::ValidateValue() || !YelvanInteger(*this, &seconds))
        return false;
    // Tests the shown text, so a time read from the device is held to 0 to 300 s as well.
    if (seconds < 0 || seconds > 300) {
        ShowItemError(*this, LoadLangString(3575) + QString::fromUtf8("0～300s"));
        return false;
    }
    return true;
}

// ---- Hidden last item ----

bool YelvanOutputDlg::CObjDownloadConfirm::ReadFromDevice(CDeviceComm*)
{
    // Nothing to read, but true is returned so that this item does not count as a failed read.
    return true;
}

bool YelvanOutputDlg::CObjDownloadConfirm::WriteToDevice(CDeviceComm* comm)
{
    // With relays the alarm items write these registers themselves, and fixed codes here would
    // overwrite the user's choice. Without relays both registers get a fixed code, relay 2 before
    // relay 1, and a failed first write skips the second.
    if (YelvanFeature().IsHaveRelay)
        return true;
    return YelvanWrite(comm, kRelay2Alarm, kHighAlarmNoLatch) && YelvanWrite(comm, kRelay1Alarm, kLowAlarmNoLatch);
}
