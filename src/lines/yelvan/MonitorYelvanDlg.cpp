/*
 * Shows live device values in read-only items and offers two buttons that write to the device.
 * OnInitDialog lays out the items the selected model has; CObjValue::ReadFromDevice then picks
 * register and scale from the item's quantity and, for the process value, from the input type.
 * Both button methods hold a PageOperation and a PageGuard, and ask the guard after device traffic
 * before going on, as the page may be gone by then. OnCompensationSwitch works through a change
 * record so that a failed write can be put back.
 */
#include "lines/yelvan/MonitorYelvanDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/common/CodeTables.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QGridLayout>
#include <QPushButton>
#include <cstdint>

// Static, so the choice is shared through SelectAllFlag and outlasts a page that is closed and
// built again.
bool MonitYelvanDlg::s_SelectAll = false;

namespace {

constexpr int kInputCurrent = 374;  // 0.001 mA
constexpr int kPvLow = 362;         // (value + 300) × 256 over two words, low word first
constexpr int kPvHigh = 364;
constexpr int kOutput = 386;        // 0.001 mA
constexpr int kRelay1State = 420;
constexpr int kRelay2State = 412;
constexpr int kCompensation = 257;  // 255: compensation off
constexpr int kRelease1 = 410;
constexpr int kRelease2 = 414;

const YelvanFeatureRecord& Feature() { return g_Selection.version.SYelvan; }
bool CurrentInput() { return Feature().inputType == QLatin1String("mA"); }

// A null channel counts as a failed read, so the items need no check of their own.
bool ReadLive(CDeviceComm* comm, int address, std::uint16_t* value)
{
    return comm && comm->ReadU16(address, 3, value);
}

}  // namespace

MonitYelvanDlg::MonitYelvanDlg(QWidget* parent) : CMonitorPage(193, parent) {}

MonitYelvanDlg::~MonitYelvanDlg() = default;

bool MonitYelvanDlg::OnInitDialog()
{
    CMonitorPage::OnInitDialog();
    m_Values.m_NameCn = m_Values.m_NameEn = LoadLangString(4200);
    m_Values.m_Items.clear();
    m_SetPoints.m_Items.clear();

    PageLayout layout(this);
    AddTitle(layout, 3601);
    // The caption number is 0 because the text goes on the item's select box instead.
    const auto value = [&](CObjValue& item, const char* key, int boxText, const QString& unit) {
        layout.AddValue(this, item, ItemDecl(key, 0, ItemControl::Edit, kFilterReadOnly, unit).ReadOnly());
        item.m_pSelectBox->setText(LoadLangString(boxText));
        item.ShowItemControls(true);
    };
    value(m_PV, "GetValuePV", CurrentInput() ? 3639 : 3640,
          CurrentInput() ? QStringLiteral("mA") : QString::fromUtf8("℃"));
    if (Feature().IsHaveOut)
        value(m_Out, "GetValueOutPV", 3636, QStringLiteral("mA"));
    if (Feature().IsHaveRelay) {
        value(m_Relay1, "GetValueAlarmState", 3641, QString());
        value(m_Relay2, "GetValueAlarmState", 3642, QString());
    }
    m_pCompensation = new QPushButton(LoadLangString(3644), this);
    connect(m_pCompensation, &QPushButton::clicked, this, [this] { OnCompensationSwitch(); });
    m_pRelease = new QPushButton(LoadLangString(3649), this);
    connect(m_pRelease, &QPushButton::clicked, this, [this] { OnRelayRelease(); });
    FinishLayout(layout, false, 3608, {m_pCompensation, m_pRelease});
    // The button is built for each model and only hidden here, so m_pCompensation is set either
    // way.
    m_pCompensation->setVisible(g_FrameInfo.Release != QLatin1String("User") && !CurrentInput());
    return true;
}

void MonitYelvanDlg::OnDestroyPage()
{
    // The pointers are cleared with the page; OnCompensationSwitch tests m_pCompensation before it
    // renames the button.
    CMonitorPage::OnDestroyPage();
    m_pCompensation = nullptr;
    m_pRelease = nullptr;
}

// Reads the present state, writes the opposite one and renames the button to match. It returns
// true only when the write succeeded and the page still exists.
bool MonitYelvanDlg::OnCompensationSwitch()
{
    // The operation lasts until the method returns; one that tests false ends the call before any
    // device traffic.
    const PageOperation op;
    if (!op)
        return false;
    const PageGuard guard(this);
    if (!m_pComm)
        return false;
    // The button names the state the device is in: 3644 for 255 (compensation off), else 3643.
    const auto show = [this](std::uint32_t state) {
        if (m_pCompensation)
            m_pCompensation->setText(LoadLangString(state == 255 ? 3644 : 3643));
    };
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    WriteBack state{WriteBack::Kind::RegisterU16, kCompensation, 1};
    // This read must come before the write: it supplies both the state to invert and the value to
    // put back on failure.
    if (!record.ReadFirst(&state) || !guard.Alive())
        return false;
    // Any state other than 255 counts as on: 0 leads to 255, and 255 leads to 0.
    const std::uint32_t wanted = state.value == 255 ? 0 : 255;
    const bool written = m_pComm->WriteU16(kCompensation, 1, int(wanted));
    if (!guard.Alive())
        return false;
    if (written) {
        show(wanted);
        return true;
    }
    // A write the device may have taken goes back; once confirmed, the button shows that state.
    if (record.PutBack() && guard.Alive())
        show(state.value);
    return false;
}

bool MonitYelvanDlg::OnRelayRelease()
{
    const PageOperation op;
    if (!op)
        return false;
    const PageGuard guard(this);
    // The second relay is written only after the first write succeeded, and success is reported
    // only for both.
    const bool released = m_pComm && m_pComm->WriteU16(kRelease1, 1, 0) && m_pComm->WriteU16(kRelease2, 1, 0);
    if (!guard.Alive())
        return false;
    if (released)
        MessageBox(nullptr, LoadLangString(3704), QStringLiteral("Info"));
    else
        MessageBox(nullptr, LoadLangString(3703), QStringLiteral("Error"));
    return released;
}

// m_Value is assigned only after the reads it needs have succeeded, so a failed read leaves the
// former text in it.
bool MonitYelvanDlg::CObjValue::ReadFromDevice(CDeviceComm* comm)
{
    std::uint16_t raw = 0;
    switch (m_Quantity) {
    case Quantity::PV:
        if (CurrentInput()) {
            if (!ReadLive(comm, kInputCurrent, &raw))
                return false;
            m_Value = CFormat("%.3f", raw / 1000.0);
            return true;
        } else {
            std::uint16_t low = 0, high = 0;
            if (!ReadLive(comm, kPvLow, &low) || !ReadLive(comm, kPvHigh, &high))
                return false;
            // The two words form a signed 32-bit number.
            const auto word = static_cast<std::int32_t>(static_cast<std::uint32_t>(low + std::int64_t(high) * 65536));
            // Example: 25.00 is held as (25 + 300) × 256 = 83200, that is low 17664 and high 1;
            // 83200 / 256 - 300 gives 25.00 again.
            m_Value = CFormat("%.2f", word / 256.0 - 300.0);
            return true;
        }
    case Quantity::Out:
        if (!ReadLive(comm, kOutput, &raw))
            return false;
        m_Value = CFormat("%.3f", raw / 1000.0);
        return true;
    // Both relays use the same codes: 0 to 4 select the language strings 3705 to 3709.
    case Quantity::Relay1:
    case Quantity::Relay2:
        if (!ReadLive(comm, m_Quantity == Quantity::Relay1 ? kRelay1State : kRelay2State, &raw))
            return false;
        // A code without a text is shown as unknown, never as the last state.
        m_Value = raw <= 4 ? LoadLangString(3705 + raw) : UnknownCodeText();
        return true;
    }
    // Each case above returns, so this is reached only with a quantity outside the enumeration.
    return false;
}
