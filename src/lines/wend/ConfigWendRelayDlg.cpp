/*
 * Edits the relay alarm settings: limits, dead bands, alarm modes, contact types and delays. Both
 * pages share one class and the same items, but only the first page passes ReadAll and WriteAll on
 * to the base class; the second just advances the progress and reports success. Limits are checked
 * against the sensor and model selected at that moment, not against values stored in the page. The
 * delay item shows whole seconds and keeps the exact milliseconds beside them, so its read, write
 * and raw display all go through Show.
 */
#include "lines/wend/ConfigWendRelayDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DecimalValues.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QGridLayout>
#include <QLabel>

namespace {

void ShowItemError(CConfigObjProcess& item, const QString& text)
{
    RefuseValue(item.ValueControl(), text, QStringLiteral("Error"));
}

}  // namespace

// Codes 1, 2 and 3 are high, low and both alarms without latching; adding 8 gives the latching
// forms 9, 10 and 11. Code 0 is no alarm, and 8 has no entry.
const std::vector<CodeText>& CWendRelayPage::AlarmModes()
{
    static const std::vector<CodeText> modes = {
        {0, QString::fromUtf8("无报警")},     {1, QString::fromUtf8("高报无锁存")},
        {2, QString::fromUtf8("低报无锁存")}, {3, QString::fromUtf8("高低报无锁存")},
        {9, QString::fromUtf8("高报带锁存")}, {10, QString::fromUtf8("低报带锁存")},
        {11, QString::fromUtf8("高低报带锁存")},
    };
    return modes;
}

// Code 0 is a normally open contact that closes on alarm, code 1 a normally closed one that opens
// on alarm.
const std::vector<CodeText>& CWendRelayPage::WorkStates()
{
    static const std::vector<CodeText> states = {
        {0, QString::fromUtf8("常开（报警时闭合）")},
        {1, QString::fromUtf8("常闭（报警时断开）")},
    };
    return states;
}

bool CWendRelayPage::CObjAlarm::CheckLimits(double value)
{
    // The same limit can pass under one sensor and fail once another is selected. The message
    // names the range in force, for example -200.000~850.000 for a sensor from -200 to 850.
    const GraduationEntry& sensor = WendSensorSlot();
    if (InsideRange(value, sensor.min, sensor.max))
        return true;
    ShowItemError(*this, LoadLangString(m_MessageId) + CFormat("%.3f", double(sensor.min)) + QStringLiteral("~")
                             + CFormat("%.3f", double(sensor.max)) + QuotedText(sensor.unit));
    return false;
}

bool CWendRelayPage::CObjDead::CheckLimits(double value)
{
    // The bound comes from the input type of the selected model; the sensor slot supplies only the
    // unit in the message.
    const double bound = g_Selection.version.SOstraQarv.inputType == QLatin1String("mA") ? 20 : 100;
    if (InsideRange(value, 0, bound))
        return true;
    // The unit of the Wend sensor: slot 0 is the Yelvan page's and never filled on this line.
    ShowItemError(*this, LoadLangString(m_MessageId) + CFormat("%.f", 0.0) + QStringLiteral("~")
                             + CFormat("%.f", bound) + QuotedText(WendSensorSlot().unit));
    return false;
}

bool CWendRelayPage::CObjRelayTime::ReadFromDevice(CDeviceComm* comm)
{
    int milliseconds = 0;
    if (!RegisterChannel(comm)->ReadInt32(m_Address, 32, &milliseconds))
        return false;
    Show(milliseconds);
    return true;
}

QString CWendRelayPage::CObjRelayTime::TextOf(std::uint32_t milliseconds)
{
    // Divides by 1000 and shows no decimals: 5000 becomes 5. RawText keeps three decimals, so the
    // half second of 1500 is visible there but not here.
    return RawToDecimal(milliseconds, {1, 0, 1000, 0});
}

void CWendRelayPage::CObjRelayTime::Show(int milliseconds)
{
    // The bits are taken as unsigned, so a register read as -1 counts as 4294967295 ms and not as
    // a negative delay.
    const std::uint32_t held = static_cast<std::uint32_t>(milliseconds);
    m_Value = TextOf(held);
    // The text has lost the fraction of a second, so the exact number is kept for WriteToDevice.
    KeepRaw(held, QString());
}

ListEntry CWendRelayPage::CObjRelayTime::ShownTextOf(const WriteBack& value, const std::vector<WriteBack>&) const
{
    if (value.kind != WriteBack::Kind::RegisterInt32 || value.address != m_Address)
        return QString();
    return TextWithDeviceUnit(TextOf(value.value));
}

bool CWendRelayPage::CObjRelayTime::ShowRaw(std::int64_t raw)
{
    // Only numbers that fit 32 unsigned bits are taken; others leave the shown value alone. The
    // casts below carry the bits through int, and Show turns them back into unsigned.
    if (raw < 0 || raw > 0xFFFFFFFFLL)
        return false;
    Show(static_cast<int>(static_cast<std::uint32_t>(raw)));
    return true;
}

QString CWendRelayPage::CObjRelayTime::RawText(std::int64_t raw) const
{
    return RawToDecimal(raw, {1, 0, 1000, 3});
}

bool CWendRelayPage::CObjRelayTime::ValidateValue()
{
    long long seconds = 0;
    if (!CObjEditProcess::ValidateValue() || !ItemInteger(*this, &seconds))
        return false;
    // The upper bound also keeps the later conversion small: 1000 s is 1000000 ms, well inside an
    // int.
    if (seconds < 0 || seconds > 1000) {
        ShowItemError(*this, LoadLangString(3575) + QStringLiteral("0~1000s"));
        return false;
    }
    return true;
}

bool CWendRelayPage::CObjRelayTime::WriteToDevice(CDeviceComm* comm)
{
    std::int64_t kept = 0;
    int milliseconds = 0;
    // A kept raw value goes back exactly and without the check for typed text. A delay of 1500 ms
    // thus stays 1500, and 2000000 ms is written although 2000 s could not be typed.
    if (KeptRaw(QString(), &kept)) {
        milliseconds = static_cast<int>(static_cast<std::uint32_t>(kept));
    } else {
        if (!ValidateValue())
            return false;
        long long seconds = 0;
        TextInteger(m_Value, &seconds);
        // Typed seconds become milliseconds: 5 is sent as 5000.
        milliseconds = static_cast<int>(seconds * 1000);
    }
    if (!RegisterChannel(comm)->WriteInt32(m_Address, 31, milliseconds))
        return false;
    // After a successful write, text and kept raw value both describe what was sent; a failed
    // write changes neither.
    Show(milliseconds);
    return true;
}

CWendRelayPage::CWendRelayPage(bool second, QWidget* parent)
    : CMyDlgVP(209, parent), m_AlarmHigh(second ? 3578 : 3412), m_AlarmLow(second ? 3579 : 3413),
      m_DeadHigh(second ? 3580 : 3576), m_DeadLow(second ? 3581 : 3577), m_Second(second)
{
    // Both pages get the same registers. On the second page ReadAll and WriteAll pass the items
    // by, so there the calls matter for the number formats and code lists.
    m_AlarmHigh.SetRegister(wend::kAlarmHigh, "%.3f");
    m_AlarmLow.SetRegister(wend::kAlarmLow, "%.3f");
    m_DeadHigh.SetRegister(wend::kDeadHigh, "%.3f");
    m_DeadLow.SetRegister(wend::kDeadLow, "%.3f");
    using Width = CCodeComboItem::Width;
    m_Relay1AlarmState.SetRegister(wend::kRelay1AlarmState, Width::Byte, AlarmModes());
    m_Relay2AlarmState.SetRegister(wend::kRelay2AlarmState, Width::Byte, AlarmModes());
    m_Relay1WorkState.SetRegister(wend::kRelay1WorkState, Width::Byte, WorkStates());
    m_Relay2WorkState.SetRegister(wend::kRelay2WorkState, Width::Byte, WorkStates());
}

CWendRelayPage::~CWendRelayPage() = default;

bool CWendRelayPage::OnInitDialog()
{
    CMyDlgVP::OnInitDialog();
    const bool twoInputs = WendFeature().inputcount == 2;
    if (m_Second) {
        m_Group.m_NameCn = QString::fromUtf8("继电器报警2");
        m_Group.m_NameEn = QStringLiteral("RelayAlarm2");
    } else {
        m_Group.m_NameCn = QString::fromUtf8(twoInputs ? "继电器报警1" : "继电器报警");
        m_Group.m_NameEn = QString::fromLatin1(twoInputs ? "RelayAlarm1" : "RelayAlarm");
    }
    m_Group.m_Items.clear();
    PageLayout layout(this);
    const QString celsius = QString(QChar(0x2103));
    const QString s = QStringLiteral("s");
    layout.Add(this, m_AlarmHigh, ItemDecl("AlarmHigh", 3472, ItemControl::Edit, kFilterSignedDecimal, celsius));
    layout.Add(this, m_AlarmLow, ItemDecl("AlarmLow", 3473, ItemControl::Edit, kFilterSignedDecimal, celsius));
    layout.Add(this, m_DeadHigh, ItemDecl("DeadHigh", 3487, ItemControl::Edit, kFilterSignedDecimal, celsius));
    layout.Add(this, m_DeadLow, ItemDecl("DeadLow", 3488, ItemControl::Edit, kFilterSignedDecimal, celsius));
    // The codes were set in the constructor, so each list can be filled as soon as its row is
    // added.
    const auto combo = [&](CObjRelayState& item, const char* key, int caption, unsigned char filter) {
        layout.Add(this, item, ItemDecl(key, caption, ItemControl::Combo, filter));
        item.FillList();
    };
    combo(m_Relay1AlarmState, "Relay1AlarmState", 3493, kFilterReadOnly);
    combo(m_Relay2AlarmState, "Relay2AlarmState", 3494, kFilterReadOnly);
    combo(m_Relay1WorkState, "Relay1WorkState", 3495, kFilterReadOnly);
    combo(m_Relay2WorkState, "Relay2WorkState", 3496, kFilterSignedInteger);
    layout.Add(this, m_Relay1Time, ItemDecl("Relay1Time", 3216, ItemControl::Edit, kFilterSignedDecimal, s));
    // The second delay is built with address 0 and joins only this page, whose ReadAll and
    // WriteAll touch no register.
    if (m_Second) {
        layout.Add(this, m_Relay2Time, ItemDecl("Relay2Time", 3217, ItemControl::Edit, kFilterSignedDecimal, s));
        auto* hint = new QLabel(OffDeviceNote(), this);
        hint->setObjectName(QStringLiteral("noRegisters"));
        hint->setWordWrap(true);
        // The note takes the first free row below the items and spans five columns.
        layout.Grid()->addWidget(hint, layout.Rows(), 0, 1, 5);
    }
    for (CConfigObjProcess* item : m_Group.m_Items)
        item->ShowItemControls(true);
    SelectAll(true);
    return true;
}

QString CWendRelayPage::OffDeviceNote() const
{
    return m_Second ? LoadLangString(9240) : QString();
}

// The second page holds no device values, so what an upload leaves empty (a list shows it as
// "Unknown") passes; any other text is checked as on the first page, so a file never holds a
// value that opening it would refuse.
bool CWendRelayPage::ValidateAll()
{
    if (!m_Second)
        return CMyDlgVP::ValidateAll();
    // ValidateValue can bring up a message, and the page may be gone when it returns; the guard is
    // asked before the item list is touched again.
    const PageGuard guard(this);
    for (CConfigObjProcess* item : m_Group.m_Items) {
        if (!item->IsSelected() || !item->HasValueControl())
            continue;
        // The value has to be fetched before the test for empty, which would otherwise judge an
        // old text.
        FetchForCheck(*item);
        // The unknown text is let through only for lists; in an edit field it is checked like
        // other input.
        if (item->m_Value.isEmpty() || (item->m_pCombo && item->m_Value == kUnknownValue))
            continue;
        const bool valid = item->ValidateValue();
        if (!guard.Alive() || !valid)
            return false;
    }
    return true;
}

bool CWendRelayPage::ReadAll()
{
    if (!m_Second)
        return CMyDlgVP::ReadAll();
    // One step per item keeps the progress moving by the size of the page although nothing is
    // transferred.
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i)
        StepProgress();
    return true;
}

bool CWendRelayPage::WriteAll()
{
    if (!m_Second)
        return CMyDlgVP::WriteAll();
    // Success is reported without a write, so a download of several pages is not stopped by this
    // one.
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i)
        StepProgress();
    return true;
}

// The flag decides whether values are transferred at all: false gives the page tied to the device,
// true the one that only shows and stores them.
ConfigWendRelayDlg::ConfigWendRelayDlg(QWidget* parent) : CWendRelayPage(false, parent) {}
ConfigWendRelayDlg::~ConfigWendRelayDlg() = default;

ConfigWendRelayDlg2::ConfigWendRelayDlg2(QWidget* parent) : CWendRelayPage(true, parent) {}
ConfigWendRelayDlg2::~ConfigWendRelayDlg2() = default;
