// The flow assistant runs the current flow step by step through the interpreter; a control
// system can run the whole flow with StartAutoCali.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "automation/StepState.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/JaskDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/CustomControls.h"
#include "lines/jask/JaskRegisters.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "lines/yelvan/YelvanCalibrateDlg.h"
#include "platform/NestedLoop.h"
#include "platform/Sleep.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestmouse.h>
#include "framework/LangString.h"
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

void UseFlow(std::vector<StepRecord> steps)
{
    g_CurrentFlow.name = QStringLiteral("TestFlow");
    g_CurrentFlow.steps = std::move(steps);
}

}  // namespace

TEST(FlowAssistant, FirstFailingStepEndsTheRun)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    UseFlow({MakeStep("Null", "Wait", "", "1"), MakeStep("Config", "UploadToData", "NoSuchKey"),
             MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "never shown")});
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    ASSERT_EQ(f.Dlg().Assistant().StepList()->count(), 3);
    f.Dlg().m_FlowFailed = false;
    f.Dlg().Assistant().OnBnClickedStart();
    ASSERT_EQ(f.shell.boxes.Count(), 1u);
    EXPECT_EQ(f.shell.boxes.Last().text, QStringLiteral("没有找到操作对象！"));
    EXPECT_EQ(f.shell.boxes.Last().caption, QStringLiteral("info"));
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("没有找到操作对象！"));
    EXPECT_TRUE(f.Dlg().m_FlowFailed);
    EXPECT_FALSE(g_FlowRunning);

    // Steps that succeed, with or without data, run to the end; a flow that calibrates none of
    // the page's points is no complete calibration, and says which points it left.
    f.shell.boxes.Clear();
    f.ostra->Memory().SetU16(396, 20000);
    UseFlow({MakeStep("Config", "UploadToData", "OutHigh")});
    f.Dlg().Assistant().OnBnClickedStart();
    EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));
    EXPECT_EQ(f.Dlg().Assistant().Progress()->value(), f.Dlg().Assistant().Progress()->maximum());
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{NothingCalibratedNote(f.Dlg())});
}

TEST(FlowAssistant, StopEndsAWaitAndAStopWhileIdleStopsTheNextRunAfterOneStep)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    UseFlow({MakeStep("Null", "Wait", "", "600000"), MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "x")});
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    bool pressed = false;
    // Stop is pressed once the wait is on (as the user would, from inside the run).
    QObject guard;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
        if (!pressed && f.Dlg().m_WaitActive) {
            pressed = true;
            assistant.OnBnClickedStop();
        }
    });
    poll.start(10);
    assistant.OnBnClickedStart();
    poll.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("自动标定流程已停止"));
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << "the second step did not run";

    UseFlow({MakeStep("Null", "Wait", "", "1"), MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "x")});
    assistant.OnBnClickedStop();
    assistant.OnBnClickedStart();
    EXPECT_EQ(Status(f.Dlg()), QStringLiteral("自动标定流程已停止"));
    EXPECT_EQ(f.shell.boxes.Count(), 0u);
    assistant.OnBnClickedStart();
    // Its box, then the end of a run that calibrated nothing.
    ASSERT_EQ(f.shell.boxes.Count(), 2u) << "the stop was used up";
    EXPECT_EQ(f.shell.boxes.Texts().front(), QStringLiteral("x"));
}

TEST(FlowAssistant, RunFromTheSelectedRow)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    UseFlow({MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "1"), MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "2"),
             MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "3"), MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "4"),
             MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "5")});
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    f.Dlg().Assistant().StepList()->setCurrentRow(2);
    f.Dlg().Assistant().OnBnClickedRunSelected();
    EXPECT_EQ(f.shell.boxes.Texts(), (std::vector<QString>{"3", "4", "5"}));
    EXPECT_EQ(f.Dlg().Assistant().Progress()->value(), f.Dlg().Assistant().Progress()->maximum());
    // Rows that name no calibration point are done, not a complete calibration.
    EXPECT_EQ(Status(f.Dlg()), LoadLangString(9757));
}

TEST(FlowAssistant, StartAutoCaliFromTheControlSystem)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    const std::string start = StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}});
    UseFlow({MakeStep("Null", "Wait", "", "1"), MakeStep("Config", "UploadToData", "OutHigh")});

    auto reply = f.Command(start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3") << "the assistant is not open";
    // Told without a box that would wait for a person.
    EXPECT_TRUE(f.LogHas(QStringLiteral("error: ") + LoadLangString(3194)));
    EXPECT_EQ(f.shell.boxes.Count(), 0u);

    // The run goes to its end; it calibrated none of the page's points, so it is not complete.
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    f.shell.boxes.Clear();
    reply = f.Command(start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));

    UseFlow({MakeStep("Null", "Wait", "", "1"), MakeStep("Null", "Dance")});
    reply = f.Command(start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");

    // A step inside the run that starts another run is refused.
    UseFlow({MakeStep("Null", "StartAutoCali")});
    f.shell.boxes.Clear();
    reply = f.Command(start);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");

    // Stop during the run's wait: the command answers 14. The run buttons are refused while
    // the command runs.
    UseFlow({MakeStep("Null", "Wait", "", "600000"), MakeStep("Null", "Wait", "", "1")});
    ASSERT_TRUE(f.client.Send(start, f.RemotePort()));
    bool pressed = false;
    QString refusal;
    std::optional<std::string> stopped;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!pressed && f.Dlg().m_WaitActive) {
            pressed = true;
            f.Dlg().Assistant().OnBnClickedStart();
            refusal = f.Dlg().Assistant().StatusLine()->text();
            f.Dlg().Assistant().OnBnClickedStop();
        }
        return (stopped = f.client.TryReceive()).has_value();
    }, 30000));
    EXPECT_EQ(refusal, LoadLangString(9150));
    EXPECT_EQ(ReplyField(*stopped, "statusCode"), "14");
    EXPECT_FALSE(g_FlowRunning);
    EXPECT_EQ(g_ExecutingSteps, 0);
}

TEST(FlowAssistant, ClosingMidRunStopsFirst)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    UseFlow({MakeStep("Null", "Wait", "", "600000"), MakeStep("Null", "PopOutMsgBox", "ConfigDlg", "x")});
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    bool closed = false;
    QObject guard;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
        if (!closed && f.Dlg().m_WaitActive) {
            closed = true;
            f.Dlg().Assistant().close();
        }
    });
    poll.start(10);
    f.Dlg().Assistant().OnBnClickedStart();
    poll.stop();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.Dlg().Assistant().IsCreated());
    EXPECT_EQ(f.shell.boxes.Count(), 0u);
    // A step index outside the flow.
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    f.Dlg().Assistant().m_StepDone = false;
    SendMessage(&f.Dlg(), WM_RUN_FLOW_STEP, 0, 99);
    EXPECT_TRUE(f.Dlg().Assistant().m_StepDone);
    EXPECT_EQ(f.Dlg().Assistant().m_StepResult, STEP_FAILED);
}

TEST(FlowAssistant, AStopSpentOnARemoteWaitLeavesTheNextRunAlone)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    ASSERT_TRUE(f.client.Send(StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "600000"}}),
                              f.RemotePort()));
    bool pressed = false;
    std::optional<std::string> reply;
    ASSERT_TRUE(RunNestedLoopUntil([&] {
        if (!pressed && f.Dlg().m_WaitActive) {
            pressed = true;
            f.Dlg().Assistant().StopButton()->click();
        }
        return (reply = f.client.TryReceive()).has_value();
    }, 30000));
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");

    // The run is not stopped: it goes to its end (and, calibrating nothing, is not complete).
    UseFlow({MakeStep("Null", "Wait", "", "1"), MakeStep("Null", "ShowWindow", "ConfigDlg")});
    reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));
}

namespace {

constexpr unsigned kBlockingStepMs = 2000;

// While the program's thread is blocked in a ThreadSleep of kBlockingStepMs, another thread posts
// a press and a release to the Stop button: they wait in the queue, as a technician's click
// waits while the window does not answer.
class StopQueuedDuringThreadSleep
{
public:
    explicit StopQueuedDuringThreadSleep(QPushButton* stop)
    {
        SetSleepHook([this, stop](unsigned ms) {
            if (ms != kBlockingStepMs || m_queued)
                return;
            m_queued = true;
            const QPointF at = QRectF(stop->rect()).center();
            const QPointF global = stop->mapToGlobal(at);
            auto* press = new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                          Qt::LeftButton, Qt::NoModifier);
            auto* release = new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                            Qt::NoButton, Qt::NoModifier);
            std::thread([stop, press, release] {
                QCoreApplication::postEvent(stop, press);
                QCoreApplication::postEvent(stop, release);
            }).join();
        });
    }
    ~StopQueuedDuringThreadSleep() { SetSleepHook({}); }
    StopQueuedDuringThreadSleep(const StopQueuedDuringThreadSleep&) = delete;
    StopQueuedDuringThreadSleep& operator=(const StopQueuedDuringThreadSleep&) = delete;

    bool Queued() const { return m_queued; }

private:
    bool m_queued = false;
};

int TabNamed(const char* name)
{
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].name == QLatin1String(name))
            return int(i);
    return -1;
}

}  // namespace

TEST(FlowAssistant, AStopQueuedWhileAStepBlocksEndsTheRunAfterThatStep)
{
    AutomationFixture f;
    const ShortWaits quick;
    ASSERT_TRUE(f.StartWithOstra());
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    page->KillTimer(TIMER_PAGE_POLL);
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    AutoAssistantDlg& assistant = f.Dlg().Assistant();
    const std::string blocking = std::to_string(kBlockingStepMs);
    const QString stopped = QStringLiteral("自动标定流程已停止");

    // A step that stores in the device: the device hears nothing after the blocking step.
    UseFlow({MakeStep("Null", "ShowWindow", "ConfigDlg"), MakeStep("Null", "ThreadSleep", "", blocking.c_str()),
             MakeStep("SettingCalibrate", "SaveValueFromData", "Cali4mACH1", "4.05"),
             MakeStep("Null", "Wait", "", "100")});
    const std::uint16_t stored = f.ostra->Memory().StoredU16(320);
    f.ostra->ResetRequests();
    {
        const StopQueuedDuringThreadSleep stop(assistant.StopButton());
        assistant.StartButton()->click();
        ASSERT_TRUE(stop.Queued());
    }
    EXPECT_EQ(Status(f.Dlg()), stopped);
    EXPECT_EQ(f.ostra->RequestCount(), 0);
    EXPECT_EQ(f.ostra->Memory().StoredU16(320), stored);
    EXPECT_EQ(assistant.StepList()->currentRow(), 1);

    // A step for the calibrator: nothing goes to the gateway; unstopped, the same run sends it.
    UseFlow({MakeStep("Null", "ThreadSleep", "", blocking.c_str()),
             MakeStep("SettingCalibrate", "MC6MeasureI", "Cali4mACH1"), MakeStep("Null", "Wait", "", "100")});
    {
        const StopQueuedDuringThreadSleep stop(assistant.StopButton());
        assistant.StartButton()->click();
        ASSERT_TRUE(stop.Queued());
    }
    EXPECT_EQ(Status(f.Dlg()), stopped);
    EXPECT_TRUE(f.gateway.Texts().empty());
    assistant.StartButton()->click();
    EXPECT_EQ(f.gateway.Texts().size(), 1u);
    // That run measured a point and saved none: it named the page's points it left.
    EXPECT_TRUE(Status(f.Dlg()).contains(QLatin1String("(Cali4mACH1)"))) << Status(f.Dlg()).toStdString();
    f.shell.boxes.Clear();

    // The blocking step second to last: the last step does not run, and the Stop is spent on
    // this run, so the next one runs every step.
    UseFlow({MakeStep("Null", "ShowWindow", "ConfigDlg"), MakeStep("Null", "ThreadSleep", "", blocking.c_str()),
             MakeStep("Null", "ShowWindow", "DebugDlg")});
    {
        const StopQueuedDuringThreadSleep stop(assistant.StopButton());
        assistant.StartButton()->click();
        ASSERT_TRUE(stop.Queued());
    }
    EXPECT_EQ(Status(f.Dlg()), stopped);
    EXPECT_EQ(f.Dlg().TabCtrl().currentIndex(), TabNamed("ConfigDlg"));
    assistant.StartButton()->click();
    EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));
    EXPECT_EQ(f.Dlg().TabCtrl().currentIndex(), TabNamed("DebugDlg"));
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{NothingCalibratedNote(f.Dlg())});
}

namespace {

// A technician's click on a button, delivered as the window system delivers one: from another
// thread into the platform's input queue, where it waits while the program's thread is busy.
// The thread ends once the program has taken both the press and the release.
class ClickThroughThePlatform
{
public:
    explicit ClickThroughThePlatform(QPushButton* button)
    {
        QWindow* window = button->window()->windowHandle();
        const QPointF at = QPointF(button->mapTo(button->window(), button->rect().center()));
        const QPointF global = QPointF(button->mapToGlobal(button->rect().center()));
        m_thread = std::thread([this, window, at, global] {
            m_posting = true;
            qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                                Qt::NoModifier, 1);
            qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                                Qt::NoModifier, 2);
            m_done = true;
            WakeNestedLoops();
        });
    }
    ~ClickThroughThePlatform()
    {
        // The program takes the click on its next pass through its events.
        RunNestedLoopUntil([this] { return m_done.load(); }, 30000);
        m_thread.join();
    }
    ClickThroughThePlatform(const ClickThroughThePlatform&) = delete;
    ClickThroughThePlatform& operator=(const ClickThroughThePlatform&) = delete;

    bool Posting() const { return m_posting; }
    bool Done() const { return m_done; }

private:
    std::atomic<bool> m_posting{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// While a step blocks the window for this long, the technician clicks Stop through the platform.
constexpr unsigned kRemoteBlockMs = 1500;

class StopClickedDuringBlock
{
public:
    explicit StopClickedDuringBlock(QPushButton* stop, unsigned blockMs = kRemoteBlockMs)
    {
        SetSleepHook([this, stop, blockMs](unsigned ms) {
            if (ms != blockMs || m_click)
                return;
            m_click = std::make_unique<ClickThroughThePlatform>(stop);
            // The press is on its way into the platform's queue before the window blocks.
            while (!m_click->Posting())
                std::this_thread::yield();
        });
    }
    ~StopClickedDuringBlock()
    {
        SetSleepHook({});
        m_click.reset();
    }
    StopClickedDuringBlock(const StopClickedDuringBlock&) = delete;
    StopClickedDuringBlock& operator=(const StopClickedDuringBlock&) = delete;

    bool Clicked() const { return m_click != nullptr; }

private:
    std::unique_ptr<ClickThroughThePlatform> m_click;
};

// Counts the clicks the program takes on a button, and the presses it takes while a remote
// command runs (the release may come after it).
class ClicksTaken
{
public:
    explicit ClicksTaken(QPushButton* button)
    {
        QObject::connect(button, &QPushButton::pressed, &m_guard,
                         [this] { m_pressesDuringCommand += g_ExecutingSteps > 0 ? 1 : 0; });
        QObject::connect(button, &QPushButton::clicked, &m_guard, [this] { ++m_clicks; });
    }
    int Clicks() const { return m_clicks; }
    int PressesDuringCommand() const { return m_pressesDuringCommand; }

private:
    QObject m_guard;
    int m_clicks = 0;
    int m_pressesDuringCommand = 0;
};

// No box but the ends of runs that calibrated nothing.
void ExpectOnlyRunEnds(AutomationFixture& f)
{
    for (const QString& text : f.shell.boxes.Texts())
        EXPECT_EQ(text, NothingCalibratedNote(f.Dlg()));
}

// The next run, from the control system and from the assistant, runs every step (to its end,
// where a flow that calibrates nothing is not complete).
void ExpectNextRunsWhole(AutomationFixture& f)
{
    UseFlow({MakeStep("Null", "ShowWindow", "ConfigDlg"), MakeStep("Null", "ShowWindow", "DebugDlg")});
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "StartAutoCali"}}));
    ASSERT_TRUE(reply);
    const bool points = NothingCalibratedNote(f.Dlg()) != QStringLiteral("自动标定流程完成！");
    EXPECT_EQ(ReplyField(*reply, "statusCode"), points ? "3" : "1");
    EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));
    EXPECT_EQ(f.Dlg().TabCtrl().currentIndex(), TabNamed("DebugDlg"));
    f.Dlg().Assistant().StartButton()->click();
    EXPECT_EQ(Status(f.Dlg()), NothingCalibratedNote(f.Dlg()));
    EXPECT_EQ(f.Dlg().TabCtrl().currentIndex(), TabNamed("DebugDlg"));
}

// Sends a command and, once `now` holds while it runs, clicks Stop through the platform; the
// reply, or none when it did not come or the click was never made.
std::optional<std::string> CommandWithStopClicked(AutomationFixture& f, const std::string& xml,
                                                  const std::function<bool()>& now)
{
    if (!f.client.Send(xml, f.RemotePort()))
        return std::nullopt;
    std::unique_ptr<ClickThroughThePlatform> click;
    std::optional<std::string> reply;
    RunNestedLoopUntil([&] {
        if (!click && now())
            click = std::make_unique<ClickThroughThePlatform>(f.Dlg().Assistant().StopButton());
        return (reply = f.client.TryReceive()).has_value();
    }, 30000);
    if (!click)
        return std::nullopt;
    click.reset();
    return reply;
}

}  // namespace

// Stop clicked while a single remote command blocks the window: the click waits in the window
// system's queue, yet it was made while the command ran, so it is spent on that command.
TEST(FlowAssistant, AStopClickedWhileARemoteCommandBlocksIsSpentOnIt)
{
    AutomationFixture f;
    ASSERT_TRUE(f.StartWithOstra());
    f.EnableRemote();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    const std::string blocking = std::to_string(kRemoteBlockMs);
    {
        const StopClickedDuringBlock stop(f.Dlg().Assistant().StopButton());
        const auto reply =
            f.Command(StepXml({{"region", "Null"}, {"actionCommand", "ThreadSleep"}, {"valueRecv", blocking.c_str()}}));
        ASSERT_TRUE(stop.Clicked());
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    }
    ExpectNextRunsWhole(f);

    // During a Wait the click ends the Wait, which answers 1; the next runs are whole as well.
    const auto reply = CommandWithStopClicked(
        f, StepXml({{"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "600000"}}),
        [&] { return f.Dlg().m_WaitActive; });
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
    ExpectNextRunsWhole(f);
    ExpectOnlyRunEnds(f);
}

namespace {

// The relay's requests as "command address" for reads and "command address=value" otherwise.
std::vector<std::string> RequestsOf(const devsim::YelvanDevice& device)
{
    std::vector<std::string> lines;
    for (const devsim::YelvanDevice::Access& a : device.Log()) {
        const bool read = a.command == 2 || a.command == 3 || (a.command >= 9 && a.command <= 11);
        lines.push_back(std::to_string(a.command) + " " + std::to_string(a.address) +
                        (read ? "" : "=" + std::to_string(a.value)));
    }
    return lines;
}

// The Jask's requests in the same form, refused ones marked.
std::vector<std::string> RequestsOf(const devsim::JaskDevice& device)
{
    std::vector<std::string> lines;
    for (const devsim::JaskDevice::Access& a : device.Log())
        lines.push_back(std::to_string(a.function) + " " + std::to_string(a.reg) +
                        (a.function == 6 ? "=" + std::to_string(a.value) : "") + (a.refused ? " refused" : ""));
    return lines;
}

struct ClickedCalibration
{
    const char* name;
    const char* action;
    const char* target;
    const char* value;
    const char* code;
    // Clicked as the window blocks in the measurement's settling pause; else while the
    // command's first exchange with the device is on the line.
    bool inThePause;
    // The relay's requests: the command's own, the same with or without the click.
    std::vector<std::string> requests;
};

}  // namespace

// Stop clicked while a remote command stores a calibration point in a Yelvan relay or measures
// one: the click is spent on that command, which answers and writes exactly as it does
// unclicked, and the next runs are whole. A click queued during the measurement's settling pause
// is taken by the exchanges after it, still within the command.
TEST(FlowAssistant, AStopClickedDuringARemoteCalibrationCommandIsSpentOnIt)
{
    const std::vector<ClickedCalibration> cases = {
        {"save", "SaveValueFromData", "Cali4mACH1", "4.015", "1", false, {"2 320", "1 320=4015", "13 511=0"}},
        {"measurement", "CalibrateToData", "CaliRtdCH1", "", "2", true,
         {"2 272", "1 272=64", "10 258", "10 260", "10 262", "10 264", "1 272=8", "13 511=0"}},
    };
    for (const ClickedCalibration& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationFixture f;
        devsim::YelvanDevice device(f.shell.installation.PortsFolder(), AutomationFixture::kOstraCom);
        // Counts of 300.10 Ω in the RTD mode.
        for (const auto& [low, n] : {std::pair<unsigned, std::int64_t>{258, 1000000}, {262, 1048568}}) {
            device.SetReading(10, low, std::uint16_t(n % 65535), 64);
            device.SetReading(10, low + 2, std::uint16_t(n / 65535), 64);
        }
        ASSERT_TRUE(f.StartWithModel(QStringLiteral("Yelvan-R"))) << f.shell.boxes.Last().text.toStdString();
        auto* page = dynamic_cast<YelvanCalibrateDlg*>(f.Dlg().Setting().CurrentPage());
        ASSERT_NE(page, nullptr);
        page->KillTimer(TIMER_PAGE_POLL);
        f.EnableRemote();
        SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
        const std::string command = StepXml({{"region", "SettingCalibrate"}, {"actionCommand", c.action},
                                             {"targetObject", c.target}, {"valueRecv", c.value}});

        device.ResetLog();
        const auto unclicked = f.Command(command);
        ASSERT_TRUE(unclicked);
        EXPECT_EQ(ReplyField(*unclicked, "statusCode"), c.code);
        EXPECT_EQ(RequestsOf(device), c.requests);

        device.ResetLog();
        const ClicksTaken clicks(f.Dlg().Assistant().StopButton());
        std::optional<std::string> reply;
        if (c.inThePause) {
            const StopClickedDuringBlock stop(f.Dlg().Assistant().StopButton());
            reply = f.Command(command);
            ASSERT_TRUE(stop.Clicked());
        } else {
            reply = CommandWithStopClicked(f, command, [] { return g_ExecutingSteps > 0 && g_DeviceComm.Waiting(); });
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(clicks.Clicks(), 1);
        EXPECT_EQ(clicks.PressesDuringCommand(), 1);
        EXPECT_EQ(*reply, *unclicked);
        EXPECT_EQ(RequestsOf(device), c.requests);
        ExpectNextRunsWhole(f);
        ExpectOnlyRunEnds(f);
    }
}

// A Zindel input shown with the Pruvo output page, whose save ends the download with a settling
// pause that blocks the window: a Stop clicked during that pause waits in the window system's
// queue past the command's last exchange. It was made while the command ran and is spent on
// it: the download answers and writes as it does unclicked, and the next runs are whole.
TEST(FlowAssistant, AStopClickedInThePauseEndingARemoteDownloadIsSpentOnIt)
{
    AutomationFixture f;
    const QString models = QStringLiteral("ConfigFile/ConfigXML/ModelXml.xml");
    QByteArray xml = ReadFileBytes(f.shell.installation.Path(models));
    const QByteArray zindel = R"(typeDlgInput="InputInfo_Jask_Zindel" typeDlgOutput="")";
    ASSERT_EQ(xml.count(zindel), 1);
    xml.replace(zindel, R"(typeDlgInput="InputInfo_Jask_Zindel" typeDlgOutput="OutputInfo_Jask_Pruvo")");
    f.shell.installation.WriteFile(models, xml);
    devsim::JaskDevice device(f.shell.installation.PortsFolder(), AutomationFixture::kOstraCom,
                              devsim::JaskDevice::Model::Zindel);
    ASSERT_TRUE(f.StartWithModel(QStringLiteral("Jask-Zindel "))) << f.shell.boxes.Last().text.toStdString();
    ASSERT_EQ(f.Dlg().Config().ShownPages().size(), 3u);
    f.EnableRemote();
    SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
    // The input's range comes with its type, and the upper limit is judged against the lower one
    // the unit was last seen to hold.
    for (const char* item : {"InputType", "InputLower"}) {
        const auto read = f.Command(StepXml({{"region", "Config"}, {"actionCommand", "UploadToData"}, {"targetObject", item}}));
        ASSERT_TRUE(read);
        ASSERT_EQ(ReplyField(*read, "statusCode"), "2") << item;
    }
    const std::string command = StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                         {"targetObject", "InputUpper"}, {"valueRecv", "8.5"}});

    device.ResetLog();
    const auto unclicked = f.Command(command);
    ASSERT_TRUE(unclicked);
    EXPECT_EQ(ReplyField(*unclicked, "statusCode"), "2");
    // The upper limit read and written in tenths, then the save.
    const std::vector<std::string> requests = {"3 22", "6 22=85", "6 512=3"};
    EXPECT_EQ(RequestsOf(device), requests);
    EXPECT_EQ(device.StoredHolding(22), 85);

    device.ResetLog();
    const ClicksTaken clicks(f.Dlg().Assistant().StopButton());
    std::optional<std::string> reply;
    {
        const StopClickedDuringBlock stop(f.Dlg().Assistant().StopButton(), jask::kPruvoSaveOnZindelMs);
        reply = f.Command(command);
        ASSERT_TRUE(stop.Clicked());
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(clicks.Clicks(), 1);
    EXPECT_EQ(clicks.PressesDuringCommand(), 1);
    EXPECT_EQ(*reply, *unclicked);
    EXPECT_EQ(RequestsOf(device), requests);
    ExpectNextRunsWhole(f);
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
}
