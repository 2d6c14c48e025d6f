#pragma once
// The main window of a "Test" or "Factory" installation whose UDP links talk to a simulated
// control system and calibrator gateway on free local ports.
#include "ShellFixture.h"

#include "automation/AssistantWindows.h"
#include "automation/Calibrator.h"
#include "config/FlowRecords.h"
#include "devsim/OstraDevice.h"
#include "devsim/UdpPeers.h"
#include "platform/Sleep.h"

#include <QLabel>

#include <memory>
#include <optional>
#include <string>

class AutomationFixture
{
public:
    explicit AutomationFixture(const QString& release = QStringLiteral("Test"));
    ~AutomationFixture();

    // Starts the window and communication with a simulated Ostra transmitter on COM kOstraCom.
    bool StartWithOstra();
    // Starts the window and communication with the first model whose English name starts with
    // prefix; the caller simulates its device on COM kOstraCom.
    bool StartWithModel(const QString& prefix);
    CTessarinDlg& Dlg() { return shell.Dlg(); }
    // The multimeter page set as the technician sets it, to this meter on COM kMeterCom, and its
    // Test pressed: the reading the page then shows.
    QString TestMeter(const QString& model);

    // Opens the remote-control window and switches remote control on.
    void EnableRemote();
    // The program's remote-control port.
    unsigned short RemotePort() const;
    // Sends a command from the client and waits (bounded) for its reply.
    std::optional<std::string> Command(const std::string& xml, int timeoutMs = 30000);
    // Waits until the remote-control log has a line containing text.
    bool WaitForLog(const QString& text, int timeoutMs = 20000);
    bool LogHas(const QString& text) const;

    static constexpr int kOstraCom = 9;

    ShellFixture shell;
    devsim::ControlClient client;
    devsim::CalibratorGateway gateway;
    std::unique_ptr<devsim::OstraDevice> ostra;
};

// "<Step>" with the given children (name, text pairs).
std::string StepXml(std::initializer_list<std::pair<const char*, const char*>> fields);
// The text of one child of a reply ("" when it has none).
QString ReplyField(const std::string& reply, const char* name);
StepRecord MakeStep(const char* region, const char* action, const char* target = "",
                    const char* valueRecv = "", const char* valueSend = "");

// The simulated multimeter's port.
inline constexpr int kMeterCom = 12;

// Pauses shortened for a test's lifetime.
struct SleepShortened
{
    SleepShortened() { SetSleepScale(0.05); }
    ~SleepShortened() { SetSleepScale(1); }
};

// A held command waits for its turn up to a bound only a hang reaches, for a test whose held
// command must run after the operation before it however slow the machine is.
struct HoldLengthened
{
    HoldLengthened() { g_RemoteHoldMs = 60000; }
    ~HoldLengthened() { g_RemoteHoldMs = AutoAssisUdpDlg::kHoldMs; }
    HoldLengthened(const HoldLengthened&) = delete;
    HoldLengthened& operator=(const HoldLengthened&) = delete;
};

// Pauses shortened and the calibrator's wait bounded at 1.5 s for a test's lifetime.
struct ShortWaits
{
    ShortWaits()
    {
        SetSleepScale(0.05);
        g_CalibratorWaitMs = 1500;
    }
    ~ShortWaits()
    {
        SetSleepScale(1);
        g_CalibratorWaitMs = 30000;
    }
};

// The flow assistant's status line.
inline QString Status(CTessarinDlg& dlg)
{
    return dlg.Assistant().StatusLine()->text();
}

// How a whole run that saved none of the calibration page's points ends (a flow of waits, boxes
// or configuration steps): on a model with calibration points not complete, every point named;
// on one without, "自动标定流程完成！".
QString NothingCalibratedNote(CTessarinDlg& dlg);
