#include "automation/AssistantWindows.h"

#include "automation/MyUdp.h"
#include "automation/Notice.h"
#include "automation/StepCodes.h"
#include "automation/StepFields.h"
#include "automation/StepState.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/SetPointObjects.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/PaintPacing.h"
#include "platform/QuotedText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <utility>

unsigned g_RemoteHoldMs = AutoAssisUdpDlg::kHoldMs;

namespace {
// Shown when a run button is pressed while a step or command executes.
constexpr int kBusyRefusedId = 9150;
// A held command answered 3 because remote control was switched off.
constexpr int kSwitchedOffId = 9597;
// A command that lacks a field its action reads, or breaks off, answered 13 without running.
constexpr int kFieldMissingId = 9931;
// A run that reached its end without saving every calibration point of the page.
constexpr int kUnsavedPointsId = 9750;
// A run drove an output and left it driven.
constexpr int kStillDrivenId = 9752;
// A run did not reach the page's other input kinds.
constexpr int kKindsNotCalibratedId = 9753;
// A run of selected rows that named no calibration point reached its end.
constexpr int kSelectedStepsDoneId = 9757;

bool IsDriveStep(const StepRecord& step)
{
    return step.region == QLatin1String("SettingCalibrate") &&
           (step.actionCommand == QLatin1String("CalibrateToScreen") ||
            step.actionCommand == QLatin1String("CalibrateToData"));
}

bool IsSaveStep(const StepRecord& step)
{
    return step.region == QLatin1String("SettingCalibrate") &&
           (step.actionCommand == QLatin1String("SaveValueFromScreen") ||
            step.actionCommand == QLatin1String("SaveValueFromData"));
}

// A step that returns at once: switching the page shown, a Wait or ThreadSleep of 0. Every
// other step waits for a person or a device, opens a box or may block the window.
bool IsQuickStep(const StepRecord& step)
{
    if (step.region != QLatin1String("Null"))
        return false;
    const QString& action = step.actionCommand;
    if (action == QLatin1String("ShowWindow"))
        return true;
    if (action != QLatin1String("Wait") && action != QLatin1String("ThreadSleep"))
        return false;
    int ms = 0;
    return ReadStepMilliseconds(step.valueRecv, 0, &ms);
}

}  // namespace

CAssistantWindow::CAssistantWindow(int templateId, const QString& title)
    : CPageDialog(templateId), m_Title(title)
{
}

void CAssistantWindow::ShowOwnedBy(QWidget* owner)
{
    m_Host = dynamic_cast<MessageTarget*>(owner);
    if (!IsCreated()) {
        setParent(owner, Qt::Window);
        setWindowTitle(m_Title);
        Create(owner);
    }
    show();
    raise();
}

MessageTarget* CAssistantWindow::Host() const
{
    return m_Host ? m_Host : dynamic_cast<MessageTarget*>(MainWindow());
}

void CAssistantWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    ModelessOnOK();
}

// ---- Flow assistant --------------------------------------------------------------------------

AutoAssistantDlg::AutoAssistantDlg()
    : CAssistantWindow(kTemplateId, QStringLiteral("自动标定小助手"))
{
}

bool AutoAssistantDlg::OnInitDialog()
{
    CAssistantWindow::OnInitDialog();
    auto* layout = new QVBoxLayout(this);
    m_StepList = new QListWidget(this);
    layout->addWidget(m_StepList);
    m_Progress = new CMyProgressCtrl(this);
    layout->addWidget(m_Progress);
    m_Status = new QLabel(this);
    layout->addWidget(m_Status);
    auto* buttons = new QHBoxLayout;
    m_Start = new QPushButton(QStringLiteral("开始标定"), this);
    m_Stop = new QPushButton(QStringLiteral("停止"), this);
    m_RunSelected = new QPushButton(QStringLiteral("从当前开始"), this);
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton* b : {m_Start, m_Stop, m_RunSelected, exit})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_Start, &QPushButton::clicked, this, [this] { OnBnClickedStart(); });
    connect(m_Stop, &QPushButton::pressed, this, [this] { m_StopPress = WhatRuns(); });
    connect(m_Stop, &QPushButton::clicked, this, [this] { OnBnClickedStop(); });
    connect(m_RunSelected, &QPushButton::clicked, this, [this] { OnBnClickedRunSelected(); });
    connect(exit, &QPushButton::clicked, this, [this] { ModelessOnOK(); });
    resize(420, 380);
    return true;
}

void AutoAssistantDlg::OnDestroyPage()
{
    m_StepList = nullptr;
    m_Status = nullptr;
    m_Progress = nullptr;
    m_Start = m_Stop = m_RunSelected = nullptr;
}

void AutoAssistantDlg::showEvent(QShowEvent* event)
{
    CAssistantWindow::showEvent(event);
    ListFlows();
}

bool AutoAssistantDlg::ListFlows()
{
    if (m_StepList)
        m_StepList->clear();
    if (g_CurrentFlow.steps.empty()) {
        MessageBox(this, QStringLiteral("没有找到相关自动标定流程！"), QStringLiteral("info"));
        return false;
    }
    if (m_StepList) {
        for (const StepRecord& step : g_CurrentFlow.steps)
            m_StepList->addItem(step.CommandStr);
        m_StepList->setCurrentRow(0);
    }
    return true;
}

void AutoAssistantDlg::SetStatus(const QString& text)
{
    if (m_Status)
        m_Status->setText(text);
}

QString AutoAssistantDlg::UnsavedPointsNote(bool wholeFlow, QString* kinds)
{
    // A flow that calibrates none of the page's points (it only waits, reads or writes the
    // configuration) did not calibrate the unit either: it is judged on every point all the same.
    FlowPagePoints points;
    points.saved = &m_SavedPoints;
    points.named = wholeFlow ? nullptr : &m_NamedPoints;
    if (MessageTarget* host = Host())
        SendMessage(host, WM_FLOW_UNSAVED_POINTS, WPARAM(&points), 0);
    const QString separator = LanguageIsEnglish() ? QStringLiteral(", ") : QStringLiteral("、");
    if (!points.kinds.isEmpty())
        *kinds = LoadLangString(kKindsNotCalibratedId).arg(points.kinds.join(separator));
    if (points.unsaved.isEmpty())
        return QString();
    return LoadLangString(kUnsavedPointsId).arg(points.unsaved.join(separator));
}

QString AutoAssistantDlg::WithDriveNote(const QString& text) const
{
    return m_DroveOutput ? text + QLatin1Char(' ') + LoadLangString(kStillDrivenId) : text;
}

bool AutoAssistantDlg::RefuseWhileBusy()
{
    // A run inside a waiting step or command would share its wait, timer and flags, and one
    // inside a device operation (a transfer, a page's save, a poll) would cut into its exchanges.
    if (!PageOperation::Busy())
        return false;
    SetStatus(LoadLangString(kBusyRefusedId));
    return true;
}

void AutoAssistantDlg::OnBnClickedStart()
{
    if (RefuseWhileBusy())
        return;
    RunFlow(0, true);
}

void AutoAssistantDlg::OnBnClickedRunSelected()
{
    if (RefuseWhileBusy() || !m_StepList)
        return;
    const int row = m_StepList->currentRow();
    if (row < 0)
        return;
    RunFlow(row, false);
}

AutoAssistantDlg::StopPress AutoAssistantDlg::WhatRuns()
{
    if (g_FlowRunning)
        return StopPress::Run;
    return AutomationBusy() ? StopPress::Command : StopPress::Idle;
}

void AutoAssistantDlg::OnBnClickedStop()
{
    // A Stop is spent on the run or command that ran when it was pressed (a single command's
    // wait ends with it); only one pressed while no automation ran stops the next run.
    const StopPress pressed = m_StopPress != StopPress::None ? m_StopPress : WhatRuns();
    m_StopPress = StopPress::None;
    if (g_FlowRunning ? pressed != StopPress::Command : pressed == StopPress::Idle && !AutomationBusy())
        m_StopRequested = true;
    if (MessageTarget* host = Host())
        SendMessage(host, WM_STOP_FLOW, 0, 0);
}

void AutoAssistantDlg::ModelessOnOK()
{
    if (g_FlowRunning) {
        // The run needs this window until it ends: stop it and close afterwards.
        m_CloseAfterRun = true;
        OnBnClickedStop();
        return;
    }
    DestroyWindow();
}

bool AutoAssistantDlg::RunFlow(int start, bool selectFirst)
{
    if (g_FlowRunning)
        return false;
    // The list shows the flow as it is now.
    if (m_StepList && m_StepList->count() != int(g_CurrentFlow.steps.size())) {
        const int row = m_StepList->currentRow();
        ListFlows();
        if (!selectFirst)
            m_StepList->setCurrentRow(row);
    }
    const int count = int(g_CurrentFlow.steps.size());
    if (start < 0 || start >= count)
        return false;
    // The run holds the device guard from its first step to its end: a technician's transfer
    // or page operation is refused meanwhile, a remote command held.
    const AutomationScope automation;
    g_FlowRunning = true;
    m_SavedPoints.clear();
    m_NamedPoints.clear();
    for (int i = start; i < count; ++i) {
        const StepRecord& step = g_CurrentFlow.steps[std::size_t(i)];
        if (step.region == QLatin1String("SettingCalibrate"))
            m_NamedPoints.insert(step.targetObject);
    }
    m_DroveOutput = false;
    if (selectFirst && m_StepList)
        m_StepList->setCurrentRow(0);
    SetStatus(QStringLiteral("正在进行自动标定..."));
    if (m_Progress)
        m_Progress->BeginSteps(count - start);
    MessageTarget* host = Host();
    PaintPacing paints;
    for (int i = start; i < count; ++i) {
        if (m_Progress)
            m_Progress->StepIt();
        if (m_StepList)
            m_StepList->setCurrentRow(i);
        // The window and this one are painted as the run begins and before a step that blocks,
        // so that nothing waits or asks over a page it has not shown; what quick steps change
        // is left to the pace.
        const std::vector<StepRecord>& steps = g_CurrentFlow.steps;
        if (i == start || std::size_t(i) >= steps.size() || !IsQuickStep(steps[std::size_t(i)]))
            paints.Flush();
        m_StepDone = false;
        m_StepResult = 0;
        g_StepFailureNote.clear();
        const std::uint64_t endsBefore = DeviceChannel()->DriveEnds();
        const std::uint32_t exchangeBefore = DeviceChannel()->m_SerialPort.CurrentExchange();
        if (host)
            SendMessage(host, WM_RUN_FLOW_STEP, 0, i);
        // The result usually came back inside the send: look before waiting.
        RunNestedLoopUntil([this] { return m_StepDone || g_AutomationAborted; });
        // A step that blocked the window (ThreadSleep) handled none of the events that came
        // meanwhile: a Stop among them ends the run here, before the next step. The window is
        // painted at a pace, before the next step and at the end.
        paints.HandlePendingEvents(i + 1 >= count);
        if (g_AutomationAborted)
            break;
        QString text;
        const bool ok = CMeterReader::GetResultText(m_StepResult, &text);
        if (!ok && !g_StepFailureNote.isEmpty())
            text = g_StepFailureNote;
        if (std::size_t(i) < g_CurrentFlow.steps.size()) {
            const StepRecord& ran = g_CurrentFlow.steps[std::size_t(i)];
            // The device answered an end command: it drives nothing now, whatever the step's
            // result. A drive that failed half-way may have begun; one refused before anything
            // went out has not.
            if (DeviceChannel()->DriveEnds() != endsBefore)
                m_DroveOutput = false;
            const bool sent = DeviceChannel()->m_SerialPort.CurrentExchange() != exchangeBefore;
            m_DroveOutput = m_DroveOutput || (IsDriveStep(ran) && DrivesOutput(ran.targetObject) && (ok || sent));
            if (ok && IsSaveStep(ran))
                m_SavedPoints.insert(ran.targetObject);
        }
        if (m_StepResult == STEP_STOPPED) {
            // A wait that Stop ended: the run is stopped, not failed.
            m_StopRequested = true;
        } else if (!ok) {
            paints.Flush();
            MessageBox(this, text, QStringLiteral("info"));
            SetStatus(WithDriveNote(text));
            if (m_Progress)
                m_Progress->CompleteSteps();
            break;
        }
        if (m_StopRequested) {
            m_StopRequested = false;
            SetStatus(WithDriveNote(QStringLiteral("自动标定流程已停止")));
            if (m_Progress)
                m_Progress->CompleteSteps();
            if (host)
                SendMessage(host, WM_FLOW_STOPPED, 0, i);
            break;
        }
        if (i == count - 1) {
            // Complete only when no calibration point of the page was left without a save.
            QString kinds;
            const QString unsaved = UnsavedPointsNote(selectFirst, &kinds);
            if (m_Progress)
                m_Progress->CompleteSteps();
            if (unsaved.isEmpty() && !selectFirst && m_NamedPoints.empty()) {
                // Rows that name no point calibrated nothing: they are done, no more.
                SetStatus(LoadLangString(kSelectedStepsDoneId));
            } else if (unsaved.isEmpty()) {
                // Complete, and the kinds it could not reach said; the run still succeeded.
                SetStatus(kinds.isEmpty() ? QStringLiteral("自动标定流程完成！")
                                          : QStringLiteral("自动标定流程完成！") + QLatin1Char(' ') + kinds);
                if (!kinds.isEmpty()) {
                    paints.Flush();
                    MessageBox(this, kinds, QStringLiteral("info"));
                }
            } else {
                SetStatus(WithDriveNote(unsaved));
                paints.Flush();
                MessageBox(this, unsaved, QStringLiteral("info"));
                if (host)
                    SendMessage(host, WM_FLOW_FAILED, 0, STEP_FAILED);
            }
        }
    }
    g_FlowRunning = false;
    m_StopRequested = false;
    g_StopWaits = false;
    if (m_CloseAfterRun) {
        m_CloseAfterRun = false;
        DestroyWindow();
    }
    return true;
}

LRESULT AutoAssistantDlg::OnMessage(unsigned id, WPARAM, LPARAM lParam)
{
    switch (id) {
    case WM_FLOW_STEP_RESULT:
        m_StepDone = true;
        m_StepResult = int(lParam);
        if (lParam != STEP_OK && lParam != STEP_OK_DATA && lParam != STEP_STOPPED) {
            if (MessageTarget* host = Host())
                SendMessage(host, WM_FLOW_FAILED, 0, lParam);
        }
        return 0;
    case WM_START_AUTO_CALIBRATION:
        // No flow to run is no success.
        if (!RunFlow(0, true)) {
            if (MessageTarget* host = Host())
                SendMessage(host, WM_FLOW_FAILED, 0, STEP_FAILED);
        }
        if (MessageTarget* host = Host())
            SendMessage(host, WM_FLOW_DONE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

// ---- Remote-control window -------------------------------------------------------------------

AutoAssisUdpDlg::AutoAssisUdpDlg() : CAssistantWindow(kTemplateId, QStringLiteral("Udp程控小助手"))
{
}

bool AutoAssisUdpDlg::OnInitDialog()
{
    CAssistantWindow::OnInitDialog();
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    m_Log = new CMyListBox(this);
    m_Fields = new QListWidget(this);
    // The fields change with every command: their rows are one line high, so the view places
    // them without measuring each, and it repaints at the pace of the log beside it.
    m_Fields->setUniformItemSizes(true);
    m_FieldsPace = new WidgetPaintPace(m_Fields);
    lists->addWidget(m_Log, 3);
    lists->addWidget(m_Fields, 2);
    layout->addLayout(lists);
    auto* buttons = new QHBoxLayout;
    // The button tells what pressing it does, also when the window comes back.
    m_Control = new QPushButton(m_Enabled ? QStringLiteral("断开udp程控") : QStringLiteral("开始udp程控"), this);
    auto* exit = new QPushButton(QStringLiteral("退出"), this);
    buttons->addWidget(m_Control);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(m_Control, &QPushButton::clicked, this, [this] { OnBnClickedUdpControl(); });
    connect(exit, &QPushButton::clicked, this, [this] { ModelessOnOK(); });
    resize(560, 380);
    Log(QStringLiteral("请点击开始按钮！"));
    return true;
}

void AutoAssisUdpDlg::OnDestroyPage()
{
    m_Log = nullptr;
    m_Fields = nullptr;
    m_FieldsPace = nullptr;
    m_Control = nullptr;
}

void AutoAssisUdpDlg::Log(const QString& line)
{
    // The log's rows are one line high: a box text's line breaks show as spaces.
    if (m_Log)
        m_Log->AddLine(OneLineText(line));
    else
        std::fprintf(stderr, "remote control: %s\n", line.toUtf8().constData());
}

void AutoAssisUdpDlg::OnBnClickedUdpControl()
{
    if (!m_Enabled) {
        m_Enabled = true;
        for (const char* line : {"插入栓注水...完成", "进行神经连接...完成", "思考形态设定为火星文",
                                 "作战控制连线已完成！", "待命..."})
            Log(QString::fromUtf8(line));
        if (m_Control)
            m_Control->setText(QStringLiteral("断开udp程控"));
    } else {
        m_Enabled = false;
        for (const char* line : {"作战终了...", "已断开控制连线", "德玛西亚万岁！"})
            Log(QString::fromUtf8(line));
        // Switching off takes the device back: a command still waiting for its turn never runs.
        // The one running now runs to its end and is answered; a Wait of its own ends now.
        if (m_HasHeld) {
            m_HasHeld = false;
            KillTimer(kHoldTimer);
            Log(QuotedText(m_Held.CommandStr) + QStringLiteral(",") + LoadLangString(kSwitchedOffId));
            SendReply(m_Held, STEP_FAILED);
        }
        if (m_Control)
            m_Control->setText(QStringLiteral("开始udp程控"));
        if (MessageTarget* host = Host())
            SendMessage(host, WM_REMOTE_SWITCHED_OFF, 0, 0);
    }
}

LRESULT AutoAssisUdpDlg::OnUdpText()
{
    if (!m_Enabled)
        return 0;
    Log(QStringLiteral("收到命令"));
    if (m_Fields) {
        m_FieldsPace->Changing();
        m_Fields->clear();
    }
    // Every command starts from an empty record: nothing of the one before (its value, its
    // formula, its target or its result) passes for this one's.
    StepRecord command;
    CConfigXml::StepTextRead read;
    if (!CConfigXml::ParseStepMessage(ToAnsi(g_RemoteUdp.m_ReceivedText), command, &read)) {
        ShowNotice(this, QStringLiteral("命令解析错误！"), QStringLiteral("MyUdp"));
        Log(QStringLiteral("命令解析错误！"));
        return 0;
    }
    if (!CarriesWhatItNeeds(command, read)) {
        Log(QuotedText(command.CommandStr) + QStringLiteral(",") + LoadLangString(kFieldMissingId));
        SendReply(command, STEP_BAD_DATA);
        return 0;
    }
    if (PageOperation::Busy()) {
        if (m_HasHeld) {
            // Only one command waits for its turn; this one is turned away at once.
            Log(QuotedText(command.CommandStr) + QStringLiteral(",") + LoadLangString(9151));
            SendReply(command, STEP_FAILED);
            return 0;
        }
        m_Held = command;
        m_HasHeld = true;
        SetTimer(kHoldTimer, g_RemoteHoldMs);
        Log(QuotedText(command.CommandStr) + QStringLiteral(",") + LoadLangString(9152));
        return 0;
    }
    RunCommand(command);
    return 0;
}

void AutoAssisUdpDlg::RunCommand(const StepRecord& command)
{
    g_UdpStep = command;
    // The command's whole name, but a datagram's line breaks and controls never reach the log.
    Log(OneLineText(g_UdpStep.CommandStr) + QStringLiteral(",执行..."));
    if (m_Fields) {
        m_FieldsPace->Changing();
        for (const auto& [name, value] : {std::pair{"命令:", &g_UdpStep.CommandStr},
                                          std::pair{"型号:", &g_UdpStep.modelName},
                                          std::pair{"界面:", &g_UdpStep.region},
                                          std::pair{"动作:", &g_UdpStep.actionCommand},
                                          std::pair{"对象:", &g_UdpStep.targetObject},
                                          std::pair{"数据:", &g_UdpStep.valueSend},
                                          std::pair{"时间戳:", &g_UdpStep.timeStamp}})
            m_Fields->addItem(QString::fromUtf8(name) + OneLineText(*value));
    }
    if (MessageTarget* host = Host())
        SendMessage(host, WM_RUN_UDP_COMMAND, 0, 0);
}

void AutoAssisUdpDlg::RunHeldCommand()
{
    if (!m_HasHeld || !m_Enabled || PageOperation::Busy() || g_AutomationAborted)
        return;
    m_HasHeld = false;
    KillTimer(kHoldTimer);
    const StepRecord command = m_Held;
    RunCommand(command);
}

bool AutoAssisUdpDlg::SendReply(StepRecord command, int code)
{
    if (g_AutomationAborted)
        return false;
    command.statusCode = QString::number(code);
    QString reply;
    if (!CConfigXml::BuildStepReply(reply, command))
        return false;
    g_RemoteUdp.m_SendBuffer = ToAnsi(reply);
    return g_RemoteUdp.SendData();
}

LRESULT AutoAssisUdpDlg::OnCommandResult(int code)
{
    if (g_AutomationAborted)
        return 0;
    g_UdpStep.statusCode = QString::number(code);
    SendReply(g_UdpStep, code);
    QString text;
    if (CMeterReader::GetResultText(code, &text)) {
        Log(text);
    } else {
        ShowNotice(IsCreated() ? static_cast<QWidget*>(this) : MainWindow(), text, QStringLiteral("info"));
        Log(QStringLiteral("执行失败：") + text);
    }
    return 0;
}

LRESULT AutoAssisUdpDlg::OnMessage(unsigned id, WPARAM, LPARAM lParam)
{
    switch (id) {
    case WM_UDP_TEXT:
        return OnUdpText();
    case WM_UDP_COMMAND_RESULT:
        return OnCommandResult(int(lParam));
    case WM_AUTOMATION_IDLE:
        RunHeldCommand();
        return 0;
    default:
        return 0;
    }
}

void AutoAssisUdpDlg::OnTimer(unsigned id)
{
    if (id != kHoldTimer)
        return;
    KillTimer(kHoldTimer);
    if (!m_HasHeld)
        return;
    // Its turn did not come in time: it is answered as failed, from its own fields.
    m_HasHeld = false;
    Log(QuotedText(m_Held.CommandStr) + QStringLiteral(",") + LoadLangString(9151));
    SendReply(m_Held, STEP_FAILED);
}
