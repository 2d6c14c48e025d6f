#include "app/TessarinDlg.h"

#include "app/FileNotes.h"
#include "app/HeldValuesQuestion.h"
#include "app/LanguageModules.h"
#include "app/SplashDlg.h"
#include "automation/MyUdp.h"
#include "automation/Notice.h"
#include "automation/StepState.h"
#include "comm/Multimeter.h"
#include "comm/DeviceComm.h"
#include "comm/DeviceReplyTiming.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "config/LineRules.h"
#include "framework/LangString.h"
#include "framework/LastChoices.h"
#include "framework/PageOperation.h"
#include "framework/StopRequest.h"
#include "platform/BusyGuard.h"
#include "platform/CodePage.h"
#include "platform/EndSignals.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QEventLoop>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>

int g_CurrentTab = 0;

struct CTessarinDlg::LoaderState
{
    // -1 running, 0 done, else the id of its message.
    std::atomic<int> result{-1};
    // The file being read; what a loader that overran its time was stuck on.
    std::atomic<const char*> reading{nullptr};
    // Written before the result.
    FileRefusal refusal;
    // Last choices that could not be used: where they were kept (empty when they could not be
    // moved), and why they were refused.
    bool lastChoicesRefused = false;
    QString lastChoicesKeptAs;
    FileRefusal lastChoicesRefusal;
};


namespace {

// Window size: the template's 458 x 236 dialog units.
constexpr int kWindowWidth = 916;
constexpr int kWindowHeight = 472;
constexpr int kTabHeight = 30;
constexpr int kSplashMs = 3000;
constexpr int kNoSplashMs = 100;
// After the splash time the loader is checked often: every step is time the user waits.
constexpr unsigned kLoaderPollMs = 5;
constexpr int kLoaderTimeoutId = 9105;
// A question the technician's input would ask while a command of the control system runs.
constexpr int kQuestionRefusedId = 9596;

// The loader's messages: the language is only known once the loader has read the last
// choices, and a language module may be missing too, so the program has texts of its own.
QString BuiltInLoaderMessage(int id)
{
    const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
    if (id == kLoaderTimeoutId)
        return english ? QStringLiteral("Loading the configuration file %1 did not finish in "
                                        "time. The program ends.")
                       : QStringLiteral("配置文件 %1 未能按时加载完成，程序将退出。");
    if (english)
        return QStringLiteral("The configuration file %1 is missing or cannot be read. "
                              "The program ends.");
    return QStringLiteral("配置文件 %1 不存在或无法读取，程序将退出。");
}

// The file's message, naming the file, and on a line of its own why the file was refused,
// when known.
QString LoaderMessage(int id, const QString& file, const FileRefusal& refusal)
{
    LoadLanguageModules(g_LocalEntry.typeOfLanguadge);
    QString text = LoadLangString(id);
    const bool builtIn = text.isEmpty();
    const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
    const QString reason = FileRefusalReason(refusal, [&](int reasonId) {
        return builtIn ? BuiltInRefusalText(reasonId, english) : LoadLangString(reasonId);
    });
    FreeLanguageModules();
    if (builtIn)
        text = BuiltInLoaderMessage(id);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(file);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

std::atomic<int> g_loaderLimitMs{0};
std::mutex g_loaderHookMutex;
LoaderFileHook g_loaderHook;

// A refused reason as one sentence of the language in force, for the notes.
QString ReasonText(const FileRefusal& why)
{
    return FileRefusalReason(why, [](int id) { return LoadLangString(id); });
}

QString WithReason(const QString& text, const FileRefusal& why)
{
    const QString reason = ReasonText(why);
    return reason.isEmpty() ? text : text + QLatin1Char(' ') + reason;
}

bool Exists(const char* path)
{
    struct stat info
    {
    };
    return ::lstat(path, &info) == 0;
}

// The seven tabs in their fixed order.
struct TabSpec
{
    bool TabFlagsRecord::*flag;
    int dialogId;
    int captionId;
    const char* name;
};
constexpr TabSpec kTabs[] = {
    {&TabFlagsRecord::ModelSelectDlg, 123, 3007, "ModelSelectDlg"},
    {&TabFlagsRecord::AutoSetDlg, 153, 3008, "AutoSetDlg"},
    {&TabFlagsRecord::ConfigDlg, 125, 3009, "ConfigDlg"},
    {&TabFlagsRecord::SettingDlg, 133, 3010, "SettingDlg"},
    {&TabFlagsRecord::DebugDlg, 138, 3011, "DebugDlg"},
    {&TabFlagsRecord::MonitorDlg, 140, 3012, "MonitorDlg"},
    {&TabFlagsRecord::AboutDlg, 167, 3013, "AboutDlg"},
};

}  // namespace

void SetLoaderLimitMs(int ms) { g_loaderLimitMs = ms; }

void SetLoaderFileHook(LoaderFileHook hook)
{
    std::lock_guard lock(g_loaderHookMutex);
    g_loaderHook = std::move(hook);
}

QIcon ProgramIcon()
{
    // Beside the program, as the language modules: the small (16) and big (32) window icons
    // and larger ones for the desktop.
    QIcon icon;
    const QDir dir(QCoreApplication::applicationDirPath());
    for (int size : {16, 32, 48, 256}) {
        const QString path = dir.filePath(QStringLiteral("Tessarin%1.png").arg(size));
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

void CTessarinDlg::CreatePage(QWidget* page) { static_cast<CPageDialog*>(page)->Create(this); }

void CTessarinDlg::DestroyPage(QWidget* page) { static_cast<CPageDialog*>(page)->DestroyPage(); }

CTessarinDlg::CTessarinDlg() : m_pDeviceComm(&g_DeviceComm), m_pMeterComm(&g_MeterComm)
{
    m_Tab.setParent(this);
    setWindowIcon(ProgramIcon());
    // Opens at the template's size, which is also the least it keeps; it may grow and be
    // maximised, and the tabs and pages grow with it.
    setMinimumSize(kWindowWidth, kWindowHeight);
    resize(kWindowWidth, kWindowHeight);
    connect(&m_Tab, &QTabBar::currentChanged, this, [this] { OnTcnSelchangeTab(); });
    g_IdleListener = &m_UdpAssistant;
    PageOperation::SetEndListener(NotifyIfIdle);
    // A remote command's boxes: one notice that does not wait, and a line in the remote log.
    SetUnattendedNoticeSink([this](QWidget*, const QString& text, const QString& caption) {
        ShowNotice(m_UdpAssistant.IsCreated() ? static_cast<QWidget*>(&m_UdpAssistant) : this, text, caption);
        m_UdpAssistant.Log(caption + QStringLiteral(": ") + text);
    });
    SetQuestionRefusal([](const QString& question) { return LoadLangString(kQuestionRefusedId).arg(question); });
}

CTessarinDlg::~CTessarinDlg()
{
    // Timers and sent messages must not reach a half-destroyed window.
    DropMessages();
    qApp->removeEventFilter(this);
    if (m_Loader.joinable())
        m_Loader.join();
    if (m_pDeviceComm->m_Owner == this)
        m_pDeviceComm->m_Owner = nullptr;
    if (m_pMeterComm->m_Owner == this)
        m_pMeterComm->m_Owner = nullptr;
    if (g_Multimeter.m_Owner == this)
        g_Multimeter.m_Owner = nullptr;
    if (g_IdleListener == &m_UdpAssistant)
        g_IdleListener = nullptr;
    PageOperation::SetEndListener(nullptr);
    SetUnattendedNoticeSink(nullptr);
    SetQuestionRefusal(nullptr);
    CloseNotice();
    // The page objects are members: they must leave before QWidget deletes its children.
    for (CPageDialog* page : std::initializer_list<CPageDialog*>{
             &m_ModelSelect, &m_Config, &m_Setting, &m_Debug, &m_Monitor, &m_AutoSet, &m_About,
             &m_Assistant, &m_UdpAssistant}) {
        page->DestroyPage();
        page->setParent(nullptr);
    }
    g_Splash.reset();
    if (MainWindow() == this)
        SetMainWindow(nullptr);
}

int CTessarinDlg::LoadConfigThread(LoaderState& state)
{
    // Records the loader fills; they start empty for every run.
    g_LocalEntry = LocalEntryRecord();
    g_FrameInfo = FrameInfoRecord();
    g_PortTypeList.clear();
    g_GradOstraQarv.clear();
    g_GradBrennik.clear();
    g_GradJaskZindel.clear();
    g_GradWend.clear();
    g_AboutTexts.clear();
    g_AboutPictures.clear();
    g_AboutTextsEng.clear();
    g_AboutPicturesEng.clear();

    FileRefusal* refusal = &state.refusal;
    auto reading = [&state](const char* path) {
        state.reading = path;
        LoaderFileHook hook;
        {
            std::lock_guard lock(g_loaderHookMutex);
            hook = g_loaderHook;
        }
        if (hook)
            hook(QString::fromLatin1(path));
        return QString::fromLatin1(path);
    };

    // Missing last choices are not an error: the first run has none. Last choices that are
    // there but cannot be used are moved aside before anything writes new ones.
    if (!CConfigXml::ReadLocalEntry(reading(ConfigPath::LocalEntry), g_LocalEntry,
                                    &state.lastChoicesRefusal) &&
        Exists(ConfigPath::LocalEntry)) {
        state.lastChoicesRefused = true;
        state.lastChoicesKeptAs =
            RenameAside(QString::fromLatin1(ConfigPath::LocalEntry), QStringLiteral("refused"));
    }
    if (!CConfigXml::ReadModelXml(reading(ConfigPath::ModelXml), g_SeriesList, refusal) ||
        RefuseUnknownLines(g_SeriesList, refusal))
        return 3590;
    if (!CConfigXml::ReadFrameXml(reading(ConfigPath::FrameXml), g_FrameInfo, g_PortTypeList,
                                  refusal))
        return 3591;
    if (!CConfigXml::ReadGraduationXml(reading(ConfigPath::GraduationXml), g_GradOstraQarv,
                                       g_GradBrennik, g_GradJaskZindel, g_GradWend, refusal))
        return 3592;
    if (!CConfigXml::ReadAutoSetFlowXml(reading(ConfigPath::AutoSetFlowXml), g_FlowList, refusal))
        return 3593;
    if (!CConfigXml::ReadTextPage(reading(ConfigPath::AboutTextXmlEng), g_AboutTextsEng,
                                  g_AboutPicturesEng, refusal))
        return 3594;
    if (!CConfigXml::ReadTextPage(reading(ConfigPath::AboutTextXml), g_AboutTexts,
                                  g_AboutPictures, refusal))
        return 3594;
    state.reading = nullptr;
    g_XmlLoaded = true;
    return 0;
}

bool CTessarinDlg::LoadSplashXml()
{
    g_SplashTexts.clear();
    g_SplashPictures.clear();
    FileRefusal why;
    if (CConfigXml::ReadTextPage(QString::fromLatin1(ConfigPath::SplashXml), g_SplashTexts,
                                 g_SplashPictures, &why))
        return true;
    // A missing splash is an installation without one; a refused one is said, and the
    // start-up goes on without it.
    g_SplashTexts.clear();
    g_SplashPictures.clear();
    if (Exists(ConfigPath::SplashXml))
        NoteMessage([why] {
            return WithReason(LoadLangString(9607).arg(QString::fromLatin1(ConfigPath::SplashXml)), why);
        });
    return false;
}

bool CTessarinDlg::OnInitDialog()
{
    m_pMeterComm->m_Owner = this;
    m_pDeviceComm->m_Owner = this;
    g_Multimeter.m_Owner = this;
    g_AutomationAborted = false;
    g_StopWaits = false;
    ForgetStopRequest();
    ForgetNotes();
    ForgetLastChoicesRefusal();

    g_XmlLoaded = false;
    m_LoaderState = std::make_shared<LoaderState>();
    m_Loader = std::thread([state = m_LoaderState] {
        state->result = LoadConfigThread(*state);
        WakeNestedLoops();
    });

    const bool splashRead = LoadSplashXml();
    g_Splash = std::make_shared<SplashDlg>(this);
    g_Splash->Create();
    if (splashRead) {
        g_Splash->show();
        SetTimer(TIMER_SPLASH, kSplashMs);
    } else {
        SetTimer(TIMER_SPLASH, kNoSplashMs);
    }
    RunNestedLoopUntil([this] { return m_StartupDone; });
    const int loaderResult = m_LoaderState->result;
    if (m_Loader.joinable()) {
        // A loader that overran its time is left to finish on its own; the program is ending.
        if (loaderResult < 0)
            m_Loader.detach();
        else
            m_Loader.join();
    }
    if (loaderResult != 0) {
        // The program cannot work without its configuration: say which file failed, then end.
        // A loader that overran may still be writing its refusal: only a finished one is read.
        const char* file = m_LoaderState->reading;
        MessageBox(this,
                   LoaderMessage(loaderResult < 0 ? kLoaderTimeoutId : loaderResult,
                                 QString::fromLatin1(file ? file : ""),
                                 loaderResult < 0 ? FileRefusal() : m_LoaderState->refusal),
                   QStringLiteral("error"), MbButtons::Ok, MbIcon::Error);
        ForgetNotes();
        return false;
    }
    if (m_LoaderState->lastChoicesRefused) {
        const QString path = QString::fromLatin1(ConfigPath::LocalEntry);
        const QString keptAs = m_LoaderState->lastChoicesKeptAs;
        const FileRefusal why = m_LoaderState->lastChoicesRefusal;
        NoteMessage([path, keptAs, why] {
            const QString text = keptAs.isEmpty()
                                     ? LoadLangString(9606).arg(path)
                                     : LoadLangString(9605).arg(path, QDir::toNativeSeparators(keptAs));
            return WithReason(text, why);
        });
    }

    LoadLanguageModules(g_LocalEntry.typeOfLanguadge);
    if (g_FrameInfo.Release == QLatin1String("Factory") ||
        g_FrameInfo.Release == QLatin1String("Test")) {
        OpenCalibratorLink();
        OpenRemoteLink();
    }

    CreateTabPages();
    m_ModelSelect.SetPages(&m_Config, &m_Setting, &m_Debug, &m_Monitor, &m_AutoSet, &m_Tab,
                           &m_DefaultFeature);
    setWindowTitle(g_FrameInfo.Title);
    qApp->installEventFilter(this);
    // Parsing the catalogue frees far more than it keeps (about 70 KiB a model, mostly in the
    // loader thread's arena); the allocator would hold it for the whole session.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // What the start-up did without (last choices set aside, a splash or pictures refused).
    SayNotes(this);
    return true;
}

void CTessarinDlg::OnSplashTimer()
{
    KillTimer(TIMER_SPLASH);
    // The splash has had its time; now only the loader is waited for, and not for ever.
    const auto start = std::chrono::steady_clock::now();
    auto limit = [] {
        const int ms = g_loaderLimitMs;
        return std::chrono::milliseconds(ms > 0 ? ms : kLoaderLimitMs);
    };
    while (m_LoaderState->result < 0 && std::chrono::steady_clock::now() - start < limit())
        BlockingSleep(kLoaderPollMs);
    if (g_Splash)
        g_Splash->close();
    m_StartupDone = true;
}

int CTessarinDlg::DoModal()
{
    SetMainWindow(this);
    if (!OnInitDialog()) {
        DestroyWindow();
        return 0;
    }
    return RunShown();
}

int CTessarinDlg::RunShown()
{
    show();
    activateWindow();
    if (!m_Ended) {
        QEventLoop loop;
        m_ModalLoop = &loop;
        loop.exec();
        m_ModalLoop = nullptr;
    }
    DestroyWindow();
    return m_Result;
}

void CTessarinDlg::EndDialog(int result)
{
    m_Result = result;
    m_Ended = true;
    if (m_ModalLoop)
        m_ModalLoop->exit(result);
}

// ---- Tabs ------------------------------------------------------------------------------------

bool CTessarinDlg::BuildTabList(int entries)
{
    QWidget* pages[] = {&m_ModelSelect, &m_AutoSet, &m_Config, &m_Setting,
                        &m_Debug,       &m_Monitor, &m_About};
    g_FrameInfo.tabs.clear();
    const int count = std::min<int>(entries, int(g_FrameInfo.tabFlags.size()));
    for (int e = 0; e < count; ++e) {
        const TabFlagsRecord& flags = g_FrameInfo.tabFlags[std::size_t(e)];
        if (flags.releaseName != g_FrameInfo.Release)
            continue;
        for (std::size_t t = 0; t < std::size(kTabs); ++t) {
            if (!(flags.*kTabs[t].flag))
                continue;
            TabRecord tab;
            tab.dialogId = kTabs[t].dialogId;
            tab.page = pages[t];
            tab.caption = LoadLangString(kTabs[t].captionId);
            tab.name = QString::fromLatin1(kTabs[t].name);
            g_FrameInfo.tabs.push_back(tab);
        }
    }
    return true;
}

bool CTessarinDlg::LayoutTabs(int, CMyTabCtrl* tab, QRect& rect)
{
    PlaceTabBar(tab, rect);
    tab->m_TabLock = 1;
    return true;
}

void CTessarinDlg::PlaceTabBar(CMyTabCtrl* tab, QRect& rect)
{
    // Fixed-width tabs over the whole width, each at least as wide as its caption.
    tab->SetItemArea(rect.width(), kTabHeight);
    tab->setGeometry(0, 0, rect.width(), kTabHeight + 4);
    rect = QRect(QPoint(4, kTabHeight + 10), QPoint(rect.width() - 6 - 1, rect.height() - 5 - 1));
}

void CTessarinDlg::PlacePages()
{
    for (const TabRecord& tab : g_FrameInfo.tabs) {
        tab.page->setGeometry(m_PageRect);
        tab.page->hide();
    }
    if (!g_FrameInfo.tabs.empty())
        g_FrameInfo.tabs.front().page->show();
}

void CTessarinDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the tabs built by this window (none before the start-up has built them).
    if (m_Tab.m_Pages.empty())
        return;
    m_PageRect = rect();
    PlaceTabBar(&m_Tab, m_PageRect);
    for (QWidget* page : m_Tab.m_Pages)
        page->setGeometry(m_PageRect);
}

void CTessarinDlg::CreateTabPages()
{
    BuildTabList(int(g_FrameInfo.tabFlags.size()));
    const int count = int(g_FrameInfo.tabs.size());
    m_PageRect = rect();
    LayoutTabs(count, &m_Tab, m_PageRect);
    const QSignalBlocker quiet(&m_Tab);
    while (m_Tab.count() > 0)
        m_Tab.removeTab(0);
    m_Tab.m_Pages.clear();
    for (int i = 0; i < count; ++i) {
        const TabRecord& tab = g_FrameInfo.tabs[std::size_t(i)];
        m_Tab.insertTab(i, tab.caption);
        m_Tab.m_Pages.push_back(tab.page);
        CreatePage(tab.page);
    }
    PlacePages();
    m_Tab.setCurrentIndex(count > 0 ? 0 : -1);
}

void CTessarinDlg::SelectTab(int index)
{
    const auto& tabs = g_FrameInfo.tabs;
    if (index < 0 || index >= int(tabs.size()))
        return;
    if (!m_Tab.MayShow(index, {&m_ModelSelect, &m_About})) {
        const bool english = g_LocalEntry.typeOfLanguadge == QLatin1String("English");
        MessageBox(this,
                   english ? QStringLiteral("Please Select Series Type And Start Configuration")
                           : QStringLiteral("请先选择系列型号并启动通讯"),
                   QStringLiteral("Info"));
        m_Tab.SelectQuietly(g_CurrentTab);
        return;
    }
    tabs[std::size_t(index)].page->show();
    g_CurrentTab = index;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (int(i) != index && tabs[i].page != tabs[std::size_t(index)].page)
            tabs[i].page->hide();
    }
    m_Tab.SelectQuietly(index);
}

void CTessarinDlg::OnTcnSelchangeTab() { SelectTabByUser(m_Tab.currentIndex()); }

void CTessarinDlg::OnHotKey(int id)
{
    // A key beyond the last tab names no tab and does nothing.
    SelectTabByUser(id - kFirstTabHotKey);
}

void CTessarinDlg::SelectTabByUser(int index)
{
    // Showing a tab runs its pages' code: under a running operation it waits for the end.
    if (!PagesLocked()) {
        SelectTab(index);
        return;
    }
    m_Tab.SelectQuietly(g_CurrentTab);
    const bool waiting = m_PendingTab >= 0;
    m_PendingTab = index;
    if (!waiting)
        WhenPagesFree(this, [this] {
            const int pending = m_PendingTab;
            m_PendingTab = -1;
            SelectTab(pending);
        });
}

LRESULT CTessarinDlg::OnLanguageChanged()
{
    BuildTabList(int(g_FrameInfo.tabFlags.size()));
    const int count = int(g_FrameInfo.tabs.size());
    m_PageRect = rect();
    LayoutTabs(count, &m_Tab, m_PageRect);
    {
        const QSignalBlocker quiet(&m_Tab);
        while (m_Tab.count() > 0)
            m_Tab.removeTab(0);
        m_Tab.m_Pages.clear();
        for (int i = 0; i < count; ++i) {
            const TabRecord& tab = g_FrameInfo.tabs[std::size_t(i)];
            DestroyPage(tab.page);
            m_Tab.insertTab(i, tab.caption);
            m_Tab.m_Pages.push_back(tab.page);
            CreatePage(tab.page);
        }
        m_Tab.setCurrentIndex(count > 0 ? 0 : -1);
    }
    PlacePages();
    g_CurrentTab = 0;
    m_ModelSelect.SetPages(&m_Config, &m_Setting, &m_Debug, &m_Monitor, &m_AutoSet, &m_Tab,
                           &m_DefaultFeature);
    SayNotes(this);
    return 0;
}

bool CTessarinDlg::OnHelpInfo() { return OpenHelpFile(this); }

// ---- Messages and timers ---------------------------------------------------------------------

LRESULT CTessarinDlg::OnMessage(unsigned id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case WM_SERIAL_BYTE:
        return DeviceReplyTiming::OnSerialByte(wParam, lParam);
    case WM_SERIAL_SENT:
        return DeviceReplyTiming::OnSerialSent(wParam, lParam);
    case WM_METER_READ:
        return OnMeterRead();
    case WM_METER_DATA:
        return 0;
    case WM_RUN_FLOW_STEP:
        return OnRunFlowStep(lParam);
    case WM_RUN_UDP_COMMAND:
        return OnRunUdpCommand();
    case WM_CALIBRATOR_REPLY:
        return OnCalibratorReply();
    case WM_LANGUAGE_CHANGED:
        return OnLanguageChanged();
    case WM_REMOTE_SOCKET:
        return OnRemoteSocket(lParam);
    case WM_CALIBRATOR_SOCKET:
        return OnCalibratorSocket(lParam);
    case WM_SHOW_ASSISTANT:
        return OnShowAssistant();
    case WM_SHOW_UDP_ASSISTANT:
        return OnShowUdpAssistant();
    case WM_STOP_FLOW:
        m_WaitActive = false;
        g_StopWaits = true;
        return 0;
    case WM_REMOTE_SWITCHED_OFF:
        // Only the control system's own Wait: a run it started is the technician's to stop.
        if (m_RemoteCommand && m_WaitActive && m_RemoteCommand->region == QLatin1String("Null") &&
            m_RemoteCommand->actionCommand == QLatin1String("Wait")) {
            m_WaitSwitchedOff = true;
            m_WaitActive = false;
        }
        return 0;
    case WM_FLOW_FAILED:
        m_FlowFailed = true;
        return 0;
    case WM_FLOW_DONE:
        m_FlowDone = true;
        return 0;
    case WM_FLOW_STOPPED:
        m_FlowStopped = true;
        return 0;
    case WM_FLOW_UNSAVED_POINTS:
        return OnFlowUnsavedPoints(wParam, lParam);
    default:
        return 0;
    }
}

void CTessarinDlg::OnTimer(unsigned id)
{
    if (DeviceReplyTiming::OnTimer(id))
        return;
    switch (id) {
    case TIMER_SPLASH:
        OnSplashTimer();
        break;
    case TIMER_WAIT_STEP:
        KillTimer(TIMER_WAIT_STEP);
        m_WaitActive = false;
        break;
    case TIMER_UDP_DROPS:
        LogDroppedDatagrams();
        break;
    default:
        break;
    }
}

namespace {

// The control system's address and port in LocalEntry.xml are the remote link's own.
constexpr int kOwnPeerAtStartId = 9934;
// A command datagram over the link's limit, with its size and the limit.
constexpr int kDatagramTooLongId = 9933;

bool OpenUdpLink(CMyUdp& link, const QString& address, int remotePort, int localPort,
                 MessageTarget* owner, unsigned message, int failureId, int bindFailureId,
                 int ownPeerId = 0)
{
    link.m_RemoteAddress = ToAnsi(address);
    link.m_RemotePort = remotePort;
    link.m_LocalPort = localPort;
    link.m_BindFailureId = bindFailureId;
    // A peer that is the link's own endpoint would take every reply back as a command: the
    // link stays shut, as when its port cannot be bound.
    if (ownPeerId != 0 && CMyUdp::IsOwnEndpoint(address, remotePort, localPort)) {
        link.m_Socket.Close();
        link.m_BoundPort = 0;
        MessageBox(MainWindow(), LoadLangString(ownPeerId).arg(address).arg(remotePort),
                   QStringLiteral("MyUdp"), MbButtons::Ok, MbIcon::Error);
        return false;
    }
    // A port that cannot be bound has said so, naming the port and the link.
    if (!link.OpenLink())
        return false;
    if (!link.m_Socket.NotifyReadable(owner, message)) {
        MessageBox(MainWindow(), LoadLangString(failureId), QStringLiteral("error"), MbButtons::Ok,
                   MbIcon::Error);
        return false;
    }
    return true;
}

}  // namespace

bool CTessarinDlg::OpenRemoteLink()
{
    return OpenUdpLink(g_RemoteUdp, g_LocalEntry.extendIP, g_LocalEntry.extendPort,
                       g_LocalEntry.myPort, this, WM_REMOTE_SOCKET, 3588, 9680, kOwnPeerAtStartId);
}

bool CTessarinDlg::OpenCalibratorLink()
{
    return OpenUdpLink(g_CalibratorUdp, g_LocalEntry.mc6extendIP, g_LocalEntry.mc6extendPort,
                       g_LocalEntry.mc6myPort, this, WM_CALIBRATOR_SOCKET, 3589, 9681);
}

LRESULT CTessarinDlg::OnRemoteSocket(LPARAM lParam)
{
    if ((lParam & 0xFFFF) != FD_READ)
        return 0;
    // A bad datagram from the peer (too long, or no command) is handled in full only as the
    // first of its second; the rest are counted, so a flood changes nothing the user sees.
    auto admitBad = [this](CMyUdp& link) {
        const long long now = SteadyMs();
        LogBadDatagrams(now);
        return link.m_Bad.Admit(now);
    };
    // Every notification reads its own link, also during a calibrator measurement.
    g_RemoteUdp.ReadWaiting([this, &admitBad](CMyUdp& link) {
        if (link.m_LastReceive == CMyUdp::Receive::Oversize) {
            if (!admitBad(link))
                return;
            // The control system's own command that is too long gets the receive box (only one),
            // which says it was too long.
            const QString text = LoadLangString(kDatagramTooLongId).arg(link.m_LastSize).arg(CMyUdp::kMaxDatagram);
            ShowNotice(this, text, QStringLiteral("udpComm"));
            m_UdpAssistant.Log(text);
            return;
        }
        if (link.m_LastReceive != CMyUdp::Receive::Taken)
            return;
        StepRecord parsed;
        if (!CConfigXml::ParseStepMessage(ToAnsi(link.m_ReceivedText), parsed) && !admitBad(link))
            return;
        if (m_AutoSet.UdpPage().IsCreated())
            SendMessage(&m_AutoSet.UdpPage(), WM_UDP_TEXT, 0, 0);
        if (m_UdpAssistant.IsCreated())
            SendMessage(&m_UdpAssistant, WM_UDP_TEXT, 0, 0);
    });
    if (!IsTimerRunning(TIMER_UDP_DROPS))
        LogDroppedDatagrams();
    return 0;
}

void CTessarinDlg::LogBadDatagrams(long long now)
{
    if (const int count = g_RemoteUdp.m_Bad.TakeDue(now))
        m_UdpAssistant.Log(LoadLangString(9578).arg(count));
}

LRESULT CTessarinDlg::OnCalibratorSocket(LPARAM lParam)
{
    if ((lParam & 0xFFFF) != FD_READ)
        return 0;
    g_CalibratorUdp.ReadWaiting([this](CMyUdp& link) {
        if (link.m_LastReceive == CMyUdp::Receive::Taken)
            SendMessage(this, WM_CALIBRATOR_REPLY, 0, 0);
        else if (link.m_LastReceive == CMyUdp::Receive::Oversize)
            link.m_Dropped.Count(link.m_LastSender, SteadyMs());
    });
    if (!IsTimerRunning(TIMER_UDP_DROPS))
        LogDroppedDatagrams();
    return 0;
}

void CTessarinDlg::LogDroppedDatagrams()
{
    const long long now = SteadyMs();
    LogBadDatagrams(now);
    long long next = g_RemoteUdp.m_Bad.NextDue();
    for (CMyUdp* link : {&g_RemoteUdp, &g_CalibratorUdp}) {
        for (const CDropTally::Sender& count : link->m_Dropped.TakeDue(now))
            m_UdpAssistant.Log(CDropTally::LineText(count));
        const long long due = link->m_Dropped.NextDue();
        if (due >= 0 && (next < 0 || due < next))
            next = due;
    }
    if (next < 0)
        KillTimer(TIMER_UDP_DROPS);
    else
        SetTimer(TIMER_UDP_DROPS, unsigned(std::max(1LL, next - now)));
}

LRESULT CTessarinDlg::OnShowAssistant()
{
    m_Assistant.ShowOwnedBy(this);
    return 0;
}

LRESULT CTessarinDlg::OnShowUdpAssistant()
{
    m_UdpAssistant.ShowOwnedBy(this);
    return 0;
}

bool CTessarinDlg::IsOwnWindow(const QWidget* widget) const
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return window == this || window == &m_Assistant || window == &m_UdpAssistant;
}

bool CTessarinDlg::eventFilter(QObject* watched, QEvent* event)
{
    // F1 and the tab keys F2 to F8 work wherever the focus is in the program's windows.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        IsOwnWindow(static_cast<QWidget*>(watched))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_F1) {
                OnHelpInfo();
                return true;
            }
            if (key->key() >= Qt::Key_F2 && key->key() <= Qt::Key_F8) {
                OnHotKey(kFirstTabHotKey + (key->key() - Qt::Key_F2));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Shut-down -------------------------------------------------------------------------------

void CTessarinDlg::closeEvent(QCloseEvent* event)
{
    // The window goes only through the shut-down paths, which end the modal loop.
    event->ignore();
    if (m_Ended)
        return;
    // A flow's own box (not a busy wait) may be what is open below us.
    if (ApplicationBusy() || PageOperation::Busy()) {
        // A wait is running in a nested loop below us: the ports and pages it works on must
        // stay until it has returned. The device operation stops at its next safe point, a
        // flow as its Stop makes it, and the automation's waits end now, quietly.
        RequestStop();
        if (g_FlowRunning)
            m_Assistant.OnBnClickedStop();
        g_AutomationAborted = true;
        WakeNestedLoops();
        CloseWhenIdle();
        return;
    }
    OnClose();
}

void CTessarinDlg::CloseWhenIdle()
{
    if (m_ClosePending)
        return;
    m_ClosePending = true;
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (ApplicationBusy() || PageOperation::Busy())
            return;
        poll->deleteLater();
        m_ClosePending = false;
        if (!m_Ended)
            OnClose();
    });
    poll->start();
}

void CTessarinDlg::PutBackBeforeClosing()
{
    // The next start, in this run or another, stores the working registers: a held put-back
    // must not wait for it, but goes only into the device the technician says is its unit.
    SettleHeldValuesAtClosing(DeviceHeldValues(), this, m_EndingOnSignal);
}

void CTessarinDlg::OnClose()
{
    m_Assistant.DestroyWindow();
    m_UdpAssistant.DestroyWindow();
    PutBackBeforeClosing();
    m_pDeviceComm->ClosePort();
    m_pMeterComm->ClosePort();
    OnBnClickedCancel();
}

void CTessarinDlg::OnBnClickedCancel()
{
    // Written where the program runs, whatever happened to the file since start-up; a failed
    // write is reported (while the strings are still loaded) but does not keep the program open.
    SaveLastChoices(this);
    FreeLanguageModules();
    EndDialog(IDCANCEL);
}

void CTessarinDlg::OnBnClickedOk()
{
    m_Assistant.DestroyWindow();
    m_UdpAssistant.DestroyWindow();
    PutBackBeforeClosing();
    m_pDeviceComm->ClosePort();
    m_pMeterComm->ClosePort();
    EndDialog(IDOK);
}

void CTessarinDlg::OnEndSignal()
{
    // Nobody may be there to say which device is on the port: nothing is put back.
    m_EndingOnSignal = true;
    AnswerBoxesWithoutAPerson();
    // Any other dialog waiting for a person (a file dialog) is cancelled.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    QCloseEvent event;
    closeEvent(&event);
}

bool CatchEndSignalsOfTheProgram(unsigned boundSeconds)
{
    return CatchEndSignals(
        [](int signal) {
            auto* window = dynamic_cast<CTessarinDlg*>(MainWindow());
            // Before the window is shown nothing is held that closing would put back.
            if (!window || !window->isVisible() || window->Ended())
                EndAtOnce(signal);
            window->OnEndSignal();
        },
        boundSeconds);
}

void CTessarinDlg::DestroyWindow()
{
    g_RemoteUdp.m_Socket.Close();
    g_CalibratorUdp.m_Socket.Close();
    m_pDeviceComm->ClosePort();
    m_pMeterComm->ClosePort();
    m_Assistant.DestroyWindow();
    m_UdpAssistant.DestroyWindow();
    KillTimer(TIMER_SPLASH);
    hide();
}
