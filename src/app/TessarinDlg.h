#pragma once
// The main window: starts the program behind the splash, owns every tab page and the two
// assistant windows, receives the system's numbered messages and carries the shut-down paths.
#include "app/AboutDlg.h"
#include "app/FeatureChecks.h"
#include "app/ModelSelectDlg.h"
#include "automation/AssistantWindows.h"
#include "automation/AutoSetDlg.h"
#include "config/FileBounds.h"
#include "framework/CustomControls.h"
#include "tabs/SettingDlg.h"
#include "tabs/ConfigDlg.h"
#include "tabs/DebugDlg.h"
#include "tabs/MonitorDlg.h"
#include "platform/WindowMessages.h"

#include <QIcon>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CDeviceComm;
class CSetObjProcess;
class QEventLoop;
struct StepRecord;

// Main-window timers (the channels' reply timers are the device channel's).
constexpr unsigned TIMER_SPLASH = 0;
constexpr unsigned TIMER_WAIT_STEP = 5;
constexpr unsigned TIMER_UDP_DROPS = 6;

// Ids of the tab hot keys F2 to F8.
constexpr int kFirstTabHotKey = 1763;

// The program icon from beside the executable, in the sizes found there (empty when none).
QIcon ProgramIcon();

// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

class CTessarinDlg : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    CTessarinDlg();
    ~CTessarinDlg() override;

    // Runs the start-up, shows the window and waits until a shut-down path ends it. Returns
    // IDOK or IDCANCEL, or 0 when the start-up failed (the window was never shown).
    int DoModal();
    // DoModal after the start-up: shows the window and waits until a shut-down path ends it.
    int RunShown();
    // The start-up up to the window being ready to show; false when it cannot go on (the
    // configuration could not be loaded; the user has been told).
    bool OnInitDialog();
    // Ends the modal loop with this result.
    void EndDialog(int result);

    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(unsigned id) override;

    // Tabs.
    bool BuildTabList(int entries);
    bool LayoutTabs(int count, CMyTabCtrl* tab, QRect& rect);
    void SelectTab(int index);
    void OnTcnSelchangeTab();
    void OnHotKey(int id);
    // A tab the technician chose (a click or a key): shown at once, or when the running
    // operation has ended.
    void SelectTabByUser(int index);
    LRESULT OnLanguageChanged();
    // F1.
    bool OnHelpInfo();

    // Shut-down paths: the close box, Cancel (both write the last choices) and OK.
    void OnClose();
    void OnBnClickedCancel();
    void OnBnClickedOk();
    void DestroyWindow();
    // SIGINT, SIGTERM or SIGHUP: the close box's path, with nobody there to answer a box.
    void OnEndSignal();

    // The UDP links of the "Factory" and "Test" releases.
    bool OpenRemoteLink();
    bool OpenCalibratorLink();
    LRESULT OnRemoteSocket(LPARAM lParam);
    // The count of the peer's bad datagrams of a second that has passed, as one log line.
    void LogBadDatagrams(long long now);
    LRESULT OnCalibratorSocket(LPARAM lParam);
    // Logs the counts of dropped datagrams that are due and sets the timer for the next.
    void LogDroppedDatagrams();

    // The automation's messages.
    LRESULT OnShowAssistant();
    LRESULT OnShowUdpAssistant();
    LRESULT OnRunFlowStep(LPARAM index);
    // The calibration points of the page shown whose keys a run did not save, by caption and key.
    LRESULT OnFlowUnsavedPoints(WPARAM query, LPARAM);
    LRESULT OnRunUdpCommand();
    LRESULT OnCalibratorReply();
    LRESULT OnMeterRead();

    // The command interpreter: one step or remote command, answered with a result code.
    int ExecuteStep(StepRecord& step);
    int ExecuteConfigStep(StepRecord& step);
    // An upload whose values are all the device's own (nothing it read is still owed).
    bool UploadShowsStored();
    int ExecuteCalibrateStep(StepRecord& step);
    int ExecuteGetValueStep(StepRecord& step);
    int ExecuteControlStep(StepRecord& step);
    // The calibrator's "Step" text of a step.
    QString BuildStepXml(const StepRecord& step) const;
    // False when the operand holds no number or the result is not finite.
    static bool ApplyFormula(double value, const QString& formula, double* out);

    // Members the other windows and the tests use.
    CMyTabCtrl& TabCtrl() { return m_Tab; }
    ModelSelectDlg& ModelSelect() { return m_ModelSelect; }
    ConfigDlg& Config() { return m_Config; }
    SettingDlg& Setting() { return m_Setting; }
    DebugDlg& Debug() { return m_Debug; }
    MonitorDlg& Monitor() { return m_Monitor; }
    CAutoSetDlg& AutoSet() { return m_AutoSet; }
    AboutDlg& About() { return m_About; }
    AutoAssistantDlg& Assistant() { return m_Assistant; }
    AutoAssisUdpDlg& UdpAssistant() { return m_UdpAssistant; }
    QRect PageRect() const { return m_PageRect; }
    bool StartupDone() const { return m_StartupDone; }
    // A shut-down path has ended the dialog.
    bool Ended() const { return m_Ended; }
    int Result() const { return m_Result; }

    bool m_FlowFailed = false;
    bool m_FlowStopped = false;
    bool m_FlowDone = false;
    bool m_WaitActive = false;
    // The remote command executing now (g_UdpStep while it runs), else null.
    const StepRecord* m_RemoteCommand = nullptr;
    // Remote control was switched off during the running Wait.
    bool m_WaitSwitchedOff = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LoaderState;
    // Loads the configuration files; returns 0 or the id of the message for the file that
    // failed, and says in the state which file it was reading and why a bound or the XML
    // refused it. Runs on the loader thread.
    static int LoadConfigThread(LoaderState& state);
    bool LoadSplashXml();
    void OnSplashTimer();
    void CreateTabPages();
    // A tab page's window: made as a child of this window, or taken down.
    void CreatePage(QWidget* page);
    void DestroyPage(QWidget* page);
    void PlacePages();
    // The tab bar across the window's width; rect (the window's) becomes the page rectangle.
    static void PlaceTabBar(CMyTabCtrl* tab, QRect& rect);
    bool IsOwnWindow(const QWidget* widget) const;
    void CloseWhenIdle();
    // Before the device port closes: what failed operations left unstored goes back, or the
    // technician is told to switch the device off and on.
    void PutBackBeforeClosing();
    // Automation helpers (TessarinSteps.cpp).
    int TabIndexByName(const QString& name) const;
    int SendToCalibrator(const StepRecord& step);
    int MeasureWithCalibrator(StepRecord& step, CSetObjProcess* point);
    int ReadMultimeter(StepRecord& step, CSetObjProcess* point);

    CDeviceComm* m_pDeviceComm;
    CDeviceComm* m_pMeterComm;
    CMyTabCtrl m_Tab;
    ModelSelectDlg m_ModelSelect;
    ConfigDlg m_Config;
    SettingDlg m_Setting;
    DebugDlg m_Debug;
    MonitorDlg m_Monitor;
    CAutoSetDlg m_AutoSet;
    AboutDlg m_About;
    CTypeFeature m_DefaultFeature;
    AutoAssistantDlg m_Assistant;
    AutoAssisUdpDlg m_UdpAssistant;
    bool m_StartupDone = false;

    QRect m_PageRect;
    int m_Result = 0;
    bool m_Ended = false;
    bool m_EndingOnSignal = false;
    bool m_ClosePending = false;
    // The tab chosen while an operation ran, -1 when none waits.
    int m_PendingTab = -1;
    QEventLoop* m_ModalLoop = nullptr;
    std::thread m_Loader;
    // Shared with the loader: one that overran its time may outlive this window.
    std::shared_ptr<LoaderState> m_LoaderState;
};

// How long the program may go without running its event loop, once a signal asked it to end,
// before the process ends at once.
constexpr unsigned kEndSignalBoundSeconds = 20;
// From now on SIGINT, SIGTERM and SIGHUP end the program through the main window's
// OnEndSignal, or at once while no main window is shown; false when the system refused. Tests
// pass a shorter bound.
bool CatchEndSignalsOfTheProgram(unsigned boundSeconds = kEndSignalBoundSeconds);

// Index of the tab last shown through SelectTab.
extern int g_CurrentTab;

// How long the start-up waits for the loader before it gives up.
constexpr int kLoaderLimitMs = 60000;
// Tests: another time limit (0: kLoaderLimitMs), and a call before the loader reads each file.
void SetLoaderLimitMs(int ms);
using LoaderFileHook = std::function<void(const QString& path)>;
void SetLoaderFileHook(LoaderFileHook hook);
