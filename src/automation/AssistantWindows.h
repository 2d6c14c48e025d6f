#pragma once
// The two modeless windows of the automatic calibration that the main window owns: the flow
// assistant and the remote-control window. Their windows are made on demand.
#include "config/FlowRecords.h"
#include "framework/PageBase.h"

#include <QStringList>

#include <set>

class CMyListBox;
class CMyProgressCtrl;
class QLabel;
class QListWidget;
class QPushButton;
class WidgetPaintPace;

class CAssistantWindow : public CPageDialog
{
    Q_OBJECT
public:
    CAssistantWindow(int templateId, const QString& title);

    // Makes the window (a top-level window owned by owner) if it has none, and shows it.
    void ShowOwnedBy(QWidget* owner);
    // Takes the window down when it exists.
    void DestroyWindow() { DestroyPage(); }
    // "退出" and the close box.
    virtual void ModelessOnOK() { DestroyWindow(); }

protected:
    // The main window, which executes the steps.
    MessageTarget* Host() const;
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_Title;
    MessageTarget* m_Host = nullptr;
};

// The flow assistant (dialog 155): lists the steps of the current flow and runs them through
// the main window, one at a time.
class AutoAssistantDlg : public CAssistantWindow
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 155;
    AutoAssistantDlg();

    // Lists the command text of every step of g_CurrentFlow; false (with a message) when it
    // has none.
    bool ListFlows();
    // The run buttons. Refused while a step or remote command executes, a run is on or a page
    // operation runs.
    void OnBnClickedStart();
    void OnBnClickedRunSelected();
    void OnBnClickedStop();
    // A run closes the window only once it has ended.
    void ModelessOnOK() override;

    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;

    // Runs the steps from start to the end (or the first failure or stop); false when no run
    // started (one already runs, or the flow has no step there).
    bool RunFlow(int start, bool selectFirst);

    QListWidget* StepList() const { return m_StepList; }
    QLabel* StatusLine() const { return m_Status; }
    CMyProgressCtrl* Progress() const { return m_Progress; }
    QPushButton* StartButton() const { return m_Start; }
    QPushButton* StopButton() const { return m_Stop; }
    QPushButton* RunSelectedButton() const { return m_RunSelected; }

    bool m_StepDone = true;
    bool m_StopRequested = false;
    int m_StepResult = 0;

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;

private:
    void SetStatus(const QString& text);
    bool RefuseWhileBusy();
    // After the last step of a run: the calibration points it was to calibrate (every one of
    // the page's, or for a run from a selected row the ones its rows name) and did not save, as
    // the status and a box name them, empty when there are none; and in kinds the page's input
    // kinds it did not reach.
    QString UnsavedPointsNote(bool wholeFlow, QString* kinds);
    // A failure or stop status, and what it left driven.
    QString WithDriveNote(const QString& text) const;

    QListWidget* m_StepList = nullptr;
    QLabel* m_Status = nullptr;
    CMyProgressCtrl* m_Progress = nullptr;
    QPushButton* m_Start = nullptr;
    QPushButton* m_Stop = nullptr;
    QPushButton* m_RunSelected = nullptr;
    bool m_CloseAfterRun = false;
    // The keys of the points a save step of this run stored.
    std::set<QString> m_SavedPoints;
    // The points the steps from the run's first row name (a run from a selected row is judged
    // on these).
    std::set<QString> m_NamedPoints;
    // The device still drives an output a step of this run drove: no later end command ended it.
    bool m_DroveOutput = false;
    // What ran when Stop was pressed (its click may be handled later, the release later still).
    enum class StopPress { None, Idle, Run, Command };
    static StopPress WhatRuns();
    StopPress m_StopPress = StopPress::None;
};

// What the host tells of the calibration page at the end of a run (WM_FLOW_UNSAVED_POINTS).
struct FlowPagePoints
{
    const std::set<QString>* saved = nullptr;
    // The points judged; null: every calibration point of the page.
    const std::set<QString>* named = nullptr;
    // "caption (key)" of each judged calibration point not saved.
    QStringList unsaved;
    // The page's input kinds the run did not reach.
    QStringList kinds;
};

// The remote-control window (dialog 159): switches remote control on and off, logs every
// command and its outcome and sends the replies.
class AutoAssisUdpDlg : public CAssistantWindow
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 159;
    // How long a command that came while another ran may wait for its turn (g_RemoteHoldMs).
    static constexpr unsigned kHoldMs = 2000;
    static constexpr unsigned kHoldTimer = 1;

    AutoAssisUdpDlg();

    void OnBnClickedUdpControl();
    // A datagram from the control system has been read into g_RemoteUdp.
    LRESULT OnUdpText();
    // The result of the command in g_UdpStep: reply, log, and the failure box.
    LRESULT OnCommandResult(int code);
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(unsigned id) override;

    // One line in the log (also when the window is not up: then on standard error).
    void Log(const QString& line);

    CMyListBox* LogList() const { return m_Log; }
    QListWidget* FieldList() const { return m_Fields; }
    QPushButton* ControlButton() const { return m_Control; }
    bool HasHeldCommand() const { return m_HasHeld; }

    // Remote control is on; it outlives the window.
    bool m_Enabled = false;

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;

private:
    void RunCommand(const StepRecord& command);
    void RunHeldCommand();
    // Sends the reply of a command with this code.
    bool SendReply(StepRecord command, int code);

    CMyListBox* m_Log = nullptr;
    QListWidget* m_Fields = nullptr;
    WidgetPaintPace* m_FieldsPace = nullptr;
    QPushButton* m_Control = nullptr;
    bool m_HasHeld = false;
    StepRecord m_Held;
};

// The hold a command that came while another ran gets: kHoldMs. Tests whose held command must run
// after the operation before it, however slow the machine, lengthen it.
extern unsigned g_RemoteHoldMs;
