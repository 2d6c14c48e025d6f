/*
 * Polls the converter's live registers and turns their bits into texts. Each value reads what its
 * Quantity asks for; the alarm and fault readings also leave a flag in g_PelkoFlags, from which
 * SetHighlight takes the colour of the box. The frequency reading depends on the fault flag as the
 * InputFault value last left it. One static flag holds the select-all state and is applied again
 * whenever the page is shown or hidden.
 */
#include "lines/pelko/MonitorPelkoDlg.h"

#include "comm/DeviceComm.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "lines/pelko/PelkoRegisters.h"
#include "lines/pelko/PelkoState.h"
#include "platform/Numbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>

// Static, so the choice outlives a single page object and a page built later takes it up in
// showEvent.
bool MonitNabbitDlg::s_SelectAll = false;

namespace {

constexpr COLORREF kAlarmColor = RGB(255, 173, 122);
constexpr COLORREF kFaultColor = RGB(255, 0, 0);

// Bytes 1 to 3 of the shared flags.
constexpr std::size_t kFaultFlag = 1;
constexpr std::size_t kHighFlag = 2;
constexpr std::size_t kLowFlag = 3;

// Reads two neighbouring bytes with command 2. A null channel gives false here, so callers may use
// comm directly once this has succeeded.
bool ReadPair(CDeviceComm* comm, int address, std::uint8_t* first, std::uint8_t* second)
{
    return comm && comm->RegularReadPair(address, 2, first, second);
}

const QString kNormal = QStringLiteral("Normal");
const QString kAlarm = QStringLiteral("Alarm");

}  // namespace

MonitNabbitDlg::MonitNabbitDlg(QWidget* parent) : CMonitorPage(217, parent) {}

MonitNabbitDlg::~MonitNabbitDlg() = default;

bool MonitNabbitDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_Values.m_NameCn = m_Values.m_NameEn = LoadLangString(4200);
    m_Values.m_Items.clear();
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    const auto value = [&](CObjValue& item, const char* key, int caption, const QString& unit = QString()) {
        layout.AddValue(this, item, ItemDecl(key, caption, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.ShowItemControls(true);
    };
    // The unit given here is just the first label; ReadFrequency replaces it with Hz or r/min from
    // the device's flag.
    value(m_InputFreq, "InputFrequence", 3625, QStringLiteral("r/min"));
    value(m_High, "GetValueHigh", 3710);
    value(m_Low, "GetValueLow", 3711);
    value(m_Error, "Error info", 3480);
    value(m_Relay1, "Relay1State", 4465);
    value(m_Relay2, "Relay2State", 3627);
    // Relay 2 is never shown; select-all still ticks and polls it.
    m_Relay2.ShowItemControls(false);
    m_Relay2.EnableItemControls(false);
    FinishLayout(layout, false);

    // The page starts unticked and disabled whatever s_SelectAll holds; showEvent then applies the
    // flag.
    SelectValues(&m_Values, false);
    EnableValues(&m_Values, false);
    // A fault flag left from an earlier page would make the first frequency poll show 0.000
    // without reading the registers.
    g_PelkoFlags[kFaultFlag] = g_PelkoFlags[kHighFlag] = g_PelkoFlags[kLowFlag] = 0;
    if (m_pSelectAllButton)
        m_pSelectAllButton->setText(LoadLangString(3061));
    return true;
}

void MonitNabbitDlg::ApplySelectAll()
{
    // Values are enabled before they are ticked and unticked before they are disabled, so ticks
    // change while the values are enabled.
    if (s_SelectAll) {
        EnableValues(&m_Values, true);
        SelectValues(&m_Values, true);
    } else {
        SelectValues(&m_Values, false);
        EnableValues(&m_Values, false);
    }
    if (m_pSelectAllButton)
        m_pSelectAllButton->setText(LoadLangString(s_SelectAll ? 3062 : 3061));
}

void MonitNabbitDlg::showEvent(QShowEvent* event)
{
    CMonitorPage::showEvent(event);
    ApplySelectAll();
}

void MonitNabbitDlg::hideEvent(QHideEvent* event)
{
    CMonitorPage::hideEvent(event);
    ApplySelectAll();
}

void MonitNabbitDlg::OnSelectAll()
{
    s_SelectAll = !s_SelectAll;
    ApplySelectAll();
    if (s_SelectAll)
        return;
    // Blanks what the edits show; m_Value keeps the last reading. Values without an edit are
    // skipped.
    for (CConfigObjProcess* item : m_Values.m_Items) {
        if (item->m_pEdit)
            item->m_pEdit->setText(QStringLiteral("  "));
    }
}

bool MonitNabbitDlg::CObjValue::ReadFrequency(CDeviceComm* comm)
{
    std::uint8_t perMinute = 0, second = 0;
    if (!ReadPair(comm, pelko::kInputFlags, &perMinute, &second))
        return false;
    // The label is set before the fault check, so the unit follows the device even while an input
    // fault suppresses the frequency.
    if (auto* unit = qobject_cast<QLabel*>(m_pUnit))
        unit->setText(perMinute != 0 ? QStringLiteral("r/min") : QStringLiteral("Hz"));
    // An input fault seen by the last poll: no frequency to read.
    if (g_PelkoFlags[kFaultFlag] != 0) {
        // This counts as a successful read. The real frequency comes back once the InputFault
        // value has read Normal again.
        m_Value = CFormat("%.3f", 0.0);
        return true;
    }
    int low = 0, high = 0;
    if (!comm->RegularReadU16(pelko::kFrequencyLow, 2, &low) || !comm->RegularReadU16(pelko::kFrequencyHigh, 2, &high))
        return false;
    // The device counts its high word in units of 65535; the sum can pass 2^31.
    const std::int64_t count = std::int64_t(high) * 65535 + low;
    // With high 1 and low 34465 the count is 65535 + 34465 = 100000, which is 10.000 Hz or, times
    // 60, 600.000 r/min. A float holds about seven digits, so the last decimals of large values
    // are rounded.
    float frequency = static_cast<float>(count) / 10000.0f;
    if (perMinute != 0)
        frequency *= 60.0f;
    m_Value = CFormat("%.3f", double(frequency));
    return true;
}

bool MonitNabbitDlg::CObjValue::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t first = 0, second = 0;
    switch (m_Quantity) {
    case Quantity::Frequency:
        return ReadFrequency(comm);
    case Quantity::HighAlarm: {
        if (!ReadPair(comm, pelko::kAlarmState, &first, &second))
            return false;
        // Bit 0 belongs to the low alarm and overrides bit 2: 0x04 is a high alarm, 0x05 is not.
        const bool alarm = (second & 0x04) && !(second & 0x01);
        m_Value = alarm ? kAlarm : kNormal;
        g_PelkoFlags[kHighFlag] = alarm ? 1 : 0;
        return true;
    }
    case Quantity::LowAlarm: {
        std::uint8_t stateFirst = 0, state = 0;
        if (!ReadPair(comm, pelko::kAlarmState, &stateFirst, &state) || !ReadPair(comm, pelko::kFaultState, &first, &second))
            return false;
        // A low alarm also follows when the three low fault bits are set together: 0x07 raises it,
        // 0x03 does not. Both reads must succeed, else the previous text and flag stay.
        const bool alarm = (state & 0x01) || (second & 0x07) == 0x07;
        m_Value = alarm ? kAlarm : kNormal;
        g_PelkoFlags[kLowFlag] = alarm ? 1 : 0;
        return true;
    }
    case Quantity::InputFault: {
        std::uint8_t mode = 0, unused = 0;
        if (!ReadPair(comm, pelko::kInputSelect, &mode, &unused) || !ReadPair(comm, pelko::kFaultState, &first, &second))
            return false;
        QString text = kNormal;
        // The first matching bit wins, so 0x03 in mode 1 reads Short, not Open. Mode 0 looks at
        // bit 2 alone, and any other mode is Off Line whatever the bits say.
        if (mode == 1) {
            if (second & 0x01)
                text = QStringLiteral("Short");
            else if (second & 0x02)
                text = QStringLiteral("Open");
            else if (second & 0x04)
                text = QStringLiteral("No Input");
        } else if (mode != 0) {
            text = QStringLiteral("Off Line");
        } else if (second & 0x04) {
            text = QStringLiteral("No input");
        }
        m_Value = text;
        // Any text but Normal counts as a fault, so Off Line also colours the box and holds the
        // frequency at 0.000.
        g_PelkoFlags[kFaultFlag] = text == kNormal ? 0 : 1;
        return true;
    }
    case Quantity::Relay1:
        if (!ReadPair(comm, pelko::kAlarmState, &first, &second))
            return false;
        m_Value = (second & 0x10) ? QStringLiteral("Energized") : QStringLiteral("De-Energized");
        return true;
    case Quantity::Relay2:
        if (!ReadPair(comm, pelko::kAlarmState, &first, &second))
            return false;
        // The sense is the reverse of relay 1: here a set bit means released, and the bit sits in
        // the first byte.
        m_Value = (first & 0x02) ? QStringLiteral("De-Energized") : QStringLiteral("Energized");
        return true;
    }
    return false;
}

bool MonitNabbitDlg::CObjValue::SetHighlight(bool on)
{
    if (!m_pSelectBox)
        return true;
    COLORREF colour = 0;
    switch (m_Quantity) {
    case Quantity::Frequency:
        break;
    case Quantity::HighAlarm:
        colour = on && g_PelkoFlags[kHighFlag] ? kAlarmColor : 0;
        break;
    case Quantity::LowAlarm:
        colour = on && g_PelkoFlags[kLowFlag] ? kAlarmColor : 0;
        break;
    case Quantity::InputFault:
        // Unlike the two alarms, the fault colour also needs the box to be ticked.
        colour = on && g_PelkoFlags[kFaultFlag] && m_pSelectBox->isChecked() ? kFaultColor : 0;
        break;
    case Quantity::Relay1:
    case Quantity::Relay2:
        return CObjEditProcess::SetHighlight(on);
    }
    m_pSelectBox->SetBackColor(colour);
    return true;
}
