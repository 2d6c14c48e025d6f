#include "app/ModelSelectDlg.h"

#include "app/FileNotes.h"
#include "app/HeldValuesQuestion.h"
#include "app/LanguageModules.h"
#include "app/TextPageLayout.h"
#include "automation/AutoSetDlg.h"
#include "automation/StepState.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/LastChoices.h"
#include "framework/PageOperation.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "tabs/SettingDlg.h"
#include "tabs/ConfigDlg.h"
#include "tabs/DebugDlg.h"
#include "tabs/MonitorDlg.h"
#include "platform/BusyGuard.h"
#include "platform/MessageBox.h"
#include "platform/Sleep.h"
#include "platform/WindowMessages.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

int g_CurrentPort = 0;
const PortTypeRecord* g_CurrentPortType = nullptr;
bool g_PortOpened = false;
const char* const kApplicationTitle = "Tessarin";

namespace {

constexpr int kOpenAttempts = 3;
constexpr unsigned kOpenPauseMs = 200;
constexpr int kDeferredScanPollMs = 50;

// Sizes the lines of a word-wrapped list by the list's width, so that a long name takes as
// many lines as it needs (the standard delegate measures it unwrapped).
class WrappingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem wrapped(option);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            wrapped.rect = QRect(0, 0, view->viewport()->width(), option.fontMetrics.height());
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }
};

bool IsEnglish() { return g_LocalEntry.typeOfLanguadge == QLatin1String("English"); }

QString ModelDisplayName(const ModelRecord& model)
{
    return IsEnglish() ? model.modelNameEng : model.modelName;
}

// A port scan waits while the device guard is taken (a transfer, a flow, a start) or anything
// else waits in a nested loop.
bool ScanMustWait() { return PageOperation::Busy() || ApplicationBusy(); }

}  // namespace

ModelSelectDlg::ModelSelectDlg(QWidget* parent) : CPageDialog(kTemplateId, parent)
{
    // A new main window begins without a device session.
    g_Session = SessionRecord();
    m_DeferredScan.setInterval(kDeferredScanPollMs);
    connect(&m_DeferredScan, &QTimer::timeout, this, [this] {
        if (ScanMustWait())
            return;
        m_DeferredScan.stop();
        UpdatePortList(g_SeriesList);
    });
}

ModelSelectDlg::~ModelSelectDlg() = default;

bool ModelSelectDlg::SetPages(ConfigDlg* config, SettingDlg* setting, DebugDlg* debug,
                              MonitorDlg* monitor, CAutoSetDlg* autoSet, CMyTabCtrl* tab,
                              CTypeFeature* defaultFeature)
{
    m_Config = config;
    m_Setting = setting;
    m_Debug = debug;
    m_Monitor = monitor;
    m_AutoSet = autoSet;
    m_Tab = tab;
    m_Feature = defaultFeature;
    return true;
}

CTypeFeature* ModelSelectDlg::SelectFeature(ModelVersionRecord version)
{
    const struct
    {
        const char* key;
        CTypeFeature* check;
    } table[] = {
        {"Feature_Ostra_Qarv", &m_OstraFeature},  {"Feature_Rundel_Qarv", &m_RundelFeature},
        {"Feature_Brennik", &m_BrennikFeature},   {"Feature_Lumbo", &m_LumboFeature},
        {"Feature_Nimbo", &m_NimboFeature},       {"Feature_Hesk", &m_HeskFeature},
        {"Fearture_Yelvan", &m_YelvanFeature},    {"Fearture_Wend", &m_WendFeature},
        {"Feature_Nabbit", &m_PelkoFeature},
    };
    m_Feature = nullptr;
    for (const auto& entry : table) {
        if (version.typeFeature == QLatin1String(entry.key)) {
            m_Feature = entry.check;
            break;
        }
    }
    return m_Feature;
}

bool ModelSelectDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    resize(kTemplateWidth, kTemplateHeight);

    // Names longer than a list is wide wrap onto further lines instead of being cut.
    auto makeList = [this] {
        auto* list = new QListWidget(this);
        list->setWordWrap(true);
        list->setTextElideMode(Qt::ElideNone);
        list->setResizeMode(QListView::Adjust);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setItemDelegate(new WrappingDelegate(list));
        return list;
    };
    // Created in the template's tab order; PlaceControls puts them.
    m_Captions[4] = new QLabel(this);  // 1019 series
    m_Captions[5] = new QLabel(this);  // 1020 model
    m_SeriesList = makeList();
    m_ModelList = makeList();
    for (int k = 0; k < 4; ++k) {
        m_Captions[k] = new QLabel(this);  // 1010 to 1013
        m_Settings[k] = new QLineEdit(this);
        m_Settings[k]->setEnabled(false);
    }
    m_PortList = new QComboBox(this);
    m_PortList->setEditable(true);
    m_StartButton = new QPushButton(this);
    m_StartButton->setDefault(true);
    m_LanguageButton = new QPushButton(QStringLiteral("中文 / English"), this);
    PlaceControls();

    connect(m_SeriesList, &QListWidget::currentRowChanged, this, [this] { OnLbnSelchangeSeries(); });
    connect(m_ModelList, &QListWidget::currentRowChanged, this, [this] { OnLbnSelchangeModel(); });
    // Both run after the click has finished: the start waits for the device and the language
    // switch rebuilds this page, buttons included.
    connect(m_StartButton, &QPushButton::clicked, this, [this] { OnBnClickedStart(); },
            Qt::QueuedConnection);
    connect(m_LanguageButton, &QPushButton::clicked, this, [this] { OnBnClickedLanguage(); },
            Qt::QueuedConnection);

    const QSignalBlocker blockSeries(m_SeriesList);
    const QSignalBlocker blockModels(m_ModelList);
    if (g_SeriesList.empty()) {
        g_Selection.modelIndex = -1;
        g_Selection.seriesIndex = -1;
    } else {
        int selected = 0;
        for (std::size_t i = 0; i < g_SeriesList.size(); ++i) {
            m_SeriesList->addItem(g_SeriesList[i].SeriesName);
            if (g_SeriesList[i].SeriesName == g_LocalEntry.nameOfSeries)
                selected = int(i);
        }
        m_SeriesList->setCurrentRow(selected);
        g_Selection.seriesIndex = selected;
        const SeriesRecord& series = g_SeriesList[std::size_t(selected)];
        if (series.models.empty()) {
            g_Selection.modelIndex = -1;
        } else {
            int model = 0;
            for (std::size_t i = 0; i < series.models.size(); ++i) {
                m_ModelList->addItem(ModelDisplayName(series.models[i]));
                // The last choice is stored in the language of its day: match either name.
                if (series.models[i].modelName == g_LocalEntry.nameOfModel ||
                    series.models[i].modelNameEng == g_LocalEntry.nameOfModel)
                    model = int(i);
            }
            m_ModelList->setCurrentRow(model);
            g_Selection.modelIndex = model;
            UpdatePortList(g_SeriesList);
        }
    }
    LoadPictures();
    ApplyLanguage();
    return true;
}

void ModelSelectDlg::OnDestroyPage()
{
    m_SeriesList = nullptr;
    m_ModelList = nullptr;
    m_PortList = nullptr;
    for (QLineEdit*& field : m_Settings)
        field = nullptr;
    for (QLabel*& label : m_Captions)
        label = nullptr;
    m_StartButton = nullptr;
    m_LanguageButton = nullptr;
    m_PicturesLoaded = false;
    m_SeriesImage = QImage();
    m_ModelImage = QImage();
}

void ModelSelectDlg::PlaceControls()
{
    if (!m_SeriesList)
        return;
    // At the template's size everything stands where the template puts it. Room beyond it
    // goes to the lists (a third of the width to the series, the rest to the models, and all
    // of the height); the pictures, the port settings and the buttons keep their size and
    // move along the right edge.
    const int dx = std::max(0, width() - kTemplateWidth);
    const int dy = std::max(0, height() - kTemplateHeight);
    const int seriesGrow = dx / 3;
    m_Captions[4]->setGeometry(16, 6, 180 + seriesGrow, 24);  // 1019 series
    m_SeriesList->setGeometry(16, 32, 180 + seriesGrow, 300 + dy);
    m_Captions[5]->setGeometry(212 + seriesGrow, 6, 200 + dx - seriesGrow, 24);  // 1020 model
    m_ModelList->setGeometry(212 + seriesGrow, 32, 200 + dx - seriesGrow, 300 + dy);

    // Statics 1006 and 1007 only give the picture areas.
    m_SeriesRect = QRect(430 + dx, 10, 210, 190);
    m_ModelRect = QRect(654 + dx, 10, 220, 190);
    for (int k = 0; k < 4; ++k) {
        m_Captions[k]->setGeometry(430 + dx, 214 + 30 * k, 106, 24);  // 1010 to 1013
        m_Settings[k]->setGeometry(540 + dx, 212 + 30 * k, 120, 26);
    }
    m_PortList->setGeometry(690 + dx, 212, 180, 28);
    m_StartButton->setGeometry(690 + dx, 252, 180, 40);
    m_LanguageButton->setGeometry(690 + dx, 302, 180, 32);
    update();
}

void ModelSelectDlg::resizeEvent(QResizeEvent* event)
{
    CPageDialog::resizeEvent(event);
    PlaceControls();
}

bool ModelSelectDlg::ApplyLanguage()
{
    static const int ids[6] = {3000, 3001, 3002, 3003, 3005, 3006};
    for (int k = 0; k < 6; ++k) {
        if (m_Captions[k])
            m_Captions[k]->setText(LoadLangString(ids[k]));
    }
    if (m_StartButton)
        m_StartButton->setText(LoadLangString(3004));
    return true;
}

const SeriesRecord* ModelSelectDlg::SelectedSeries() const
{
    const int s = g_Selection.seriesIndex;
    if (s < 0 || s >= int(g_SeriesList.size()))
        return nullptr;
    return &g_SeriesList[std::size_t(s)];
}

const ModelRecord* ModelSelectDlg::SelectedModel() const
{
    const SeriesRecord* series = SelectedSeries();
    const int m = g_Selection.modelIndex;
    if (!series || m < 0 || m >= int(series->models.size()))
        return nullptr;
    return &series->models[std::size_t(m)];
}

void ModelSelectDlg::ListModels(const SeriesRecord& series)
{
    const QSignalBlocker block(m_ModelList);
    for (const ModelRecord& model : series.models)
        m_ModelList->addItem(ModelDisplayName(model));
    m_ModelList->setCurrentRow(0);
}

void ModelSelectDlg::OnLbnSelchangeSeries()
{
    g_Selection.seriesIndex = m_SeriesList->currentRow();
    g_Selection.modelIndex = 0;
    {
        const QSignalBlocker block(m_ModelList);
        m_ModelList->clear();
    }
    update(m_SeriesRect);
    const SeriesRecord* series = SelectedSeries();
    if (!series || series->models.empty()) {
        g_Selection.modelIndex = -1;
        m_ProfileName.clear();
        m_PortList->clear();
        ClearProfileFields();
        LoadPictures();
        update(m_ModelRect);
        SayNotes(this);
        return;
    }
    ListModels(*series);
    LoadPictures();
    update(m_ModelRect);
    SayNotes(this);
    UpdatePortList(g_SeriesList);
}

void ModelSelectDlg::OnLbnSelchangeModel()
{
    g_Selection.modelIndex = m_ModelList->currentRow();
    if (g_Selection.modelIndex < 0)
        return;
    LoadPictures();
    update(m_ModelRect);
    SayNotes(this);
    UpdatePortList(g_SeriesList);
}

void ModelSelectDlg::LoadPictures()
{
    // Loaded here, when the choice changes, never while painting: a file refused is said
    // from here, and a paint only draws.
    const SeriesRecord* series = SelectedSeries();
    const ModelRecord* model = series ? SelectedModel() : nullptr;
    const QString seriesPath = series ? series->SeriesBitmap : QString();
    const QString modelPath =
        model ? (IsEnglish() ? model->modelBitmapEng : model->modelBitmap) : QString();
    if (m_PicturesLoaded && seriesPath == m_SeriesImagePath && modelPath == m_ModelImagePath)
        return;
    m_PicturesLoaded = true;
    m_SeriesImagePath = seriesPath;
    m_ModelImagePath = modelPath;
    // The two pictures make one page: together they stay within its bound.
    m_SeriesImage = QImage();
    m_ModelImage = QImage();
    PicturePage page;
    m_SeriesImage = page.Load(seriesPath, EndsInUpperPng(seriesPath));
    m_ModelImage = page.Load(modelPath, EndsInUpperPng(modelPath));
    NotePictures(page);
    m_DecodedBytes = page.DecodedBytes();
    m_Decodes = page.Decodes();
    m_Inflated = page.InflatedBytes();
}

void ModelSelectDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!SelectedSeries())
        return;
    if (!m_SeriesImage.isNull())
        painter.drawImage(m_SeriesRect, m_SeriesImage);
    if (SelectedModel() && !m_ModelImage.isNull())
        painter.drawImage(m_ModelRect, m_ModelImage);
}

void ModelSelectDlg::ClearProfileFields()
{
    for (QLineEdit* field : m_Settings) {
        if (field)
            field->clear();
    }
}

void ModelSelectDlg::ShowProfile()
{
    if (!m_Settings[0])
        return;
    m_Settings[0]->setText(QString::number(m_Profile.BaudRate));
    m_Settings[1]->setText(QString::number(m_Profile.DataBits));
    m_Settings[2]->setText(m_Profile.Parity);
    m_Settings[3]->setText(QString::number(m_Profile.StopBits));
}

bool ModelSelectDlg::FindPortType(const QString& name)
{
    if (g_PortTypeList.empty()) {
        MessageBox(this, LoadLangString(3027), QStringLiteral("Error"));
        return false;
    }
    for (const PortTypeRecord& profile : g_PortTypeList) {
        if (profile.NameID == name) {
            m_Profile = profile;
            return true;
        }
    }
    MessageBox(this, LoadLangString(3028), QStringLiteral("Error"));
    return false;
}

bool ModelSelectDlg::UpdatePortList(const std::vector<SeriesRecord>&)
{
    const ModelRecord* model = SelectedModel();
    // A model without a version has no profile: nothing to show and nothing to scan.
    const QString name = model && !model->versions.empty()
                             ? model->versions.front().seiralPortType
                             : QString();
    if (name != m_ProfileName || name.isEmpty()) {
        m_ProfileName = name;
        if (m_PortList)
            m_PortList->clear();
        ClearProfileFields();
        if (name.isEmpty())
            return true;
        if (ScanMustWait()) {
            // A device operation waits for its replies: the scan (and any box it shows) comes
            // once it is over, for whatever is selected then.
            m_ProfileName.clear();
            if (!m_DeferredScan.isActive())
                m_DeferredScan.start();
            return true;
        }
        if (!FindPortType(name))
            return true;
        const PageOperation scan;
        g_DeviceComm.ScanPorts(m_Profile);
    }
    ShowProfile();
    if (!m_PortList)
        return true;
    m_PortList->clear();
    int selected = 0;
    for (std::size_t i = 0; i < g_DeviceComm.m_FoundPorts.size(); ++i) {
        const int port = g_DeviceComm.m_FoundPorts[i];
        m_PortList->addItem(g_DeviceComm.PortEntry(port));
        if (port == g_LocalEntry.nrComForInstrument)
            selected = int(i);
    }
    if (m_PortList->count() > 0)
        m_PortList->setCurrentIndex(selected);
    return true;
}

bool ModelSelectDlg::Identify(const ModelRecord& model)
{
    // The started version's flow; without a match the flow keeps its name and has no steps.
    const auto chooseFlow = [](const ModelVersionRecord& version) {
        g_CurrentFlow.steps.clear();
        for (const FlowRecord& flow : g_FlowList) {
            if (flow.name == version.autoSetFlow) {
                g_CurrentFlow = flow;
                break;
            }
        }
    };
    bool identified = false;
    for (const ModelVersionRecord& version : model.versions) {
        g_Selection.version = version;
        CTypeFeature* check = SelectFeature(version);
        if (!check) {
            identified = true;  // for now: a later version's failing check overrules it
            continue;
        }
        identified = check->CheckLink() && check->IdentifyDevice();
        if (!identified)
            continue;
        g_Selection.version = version;
        chooseFlow(version);
        return true;
    }
    // A line without an identity check starts on its last version, and its flow is that one's:
    // otherwise such a line's flow could never be run.
    if (identified)
        chooseFlow(g_Selection.version);
    return identified;
}

void ModelSelectDlg::RebuildContainers()
{
    if (m_Config && m_Config->IsCreated()) {
        m_Config->ClearPages();
        m_Config->BuildPages();
    }
    if (m_Setting && m_Setting->IsCreated()) {
        m_Setting->DestroyCurrentPage();
        m_Setting->ShowModelPage();
    }
    if (m_Debug && m_Debug->IsCreated()) {
        m_Debug->DestroyPages();
        m_Debug->ShowModelPages();
    }
    if (m_Monitor && m_Monitor->IsCreated()) {
        m_Monitor->DestroyCurrentPage();
        m_Monitor->ShowModelPage();
    }
    if (m_AutoSet && m_AutoSet->IsCreated()) {
        m_AutoSet->DestroyPages();
        m_AutoSet->MultimeterPage().SetDevicePort(g_CurrentPort, g_CurrentPortType);
        m_AutoSet->CreatePages();
    }
}

void ModelSelectDlg::OnBnClickedStart()
{
    if (!m_StartButton)
        return;
    // Another operation waiting for the device (or anything else waiting) would have the line
    // and the pages pulled away under it. A command from the control system waits for the
    // start's end: it would otherwise run against the version on trial.
    const bool waiting = ApplicationBusy();
    const PageOperation op;
    if (waiting || !op) {
        ShowRefusal(this, LoadLangString(3014), QStringLiteral("Info"));
        return;
    }
    const PageGuard alive(this);
    m_StartButton->setEnabled(false);
    auto finish = [&] {
        if (alive.Alive() && m_StartButton)
            m_StartButton->setEnabled(true);
    };

    const SeriesRecord* series = SelectedSeries();
    const ModelRecord* model = SelectedModel();
    // An emptied list (its scan still to come) shows no port of the last scan.
    const int port = m_PortList && m_PortList->count() > 0 ? g_DeviceComm.FoundPortNamed(m_PortList->currentText()) : 0;
    // No model to start, or a port that is not one of those found: nothing to open.
    if (!series || !model || model->versions.empty() || port == 0) {
        MessageBox(this, LoadLangString(3026), QStringLiteral("Error"));
        finish();
        return;
    }

    // The running session, whole, for a start that fails.
    const bool sessionRunning = g_Session.running;
    const SessionState before = SaveSession();

    g_Selection.seriesName = series->SeriesName;
    g_Selection.modelName = ModelDisplayName(*model);
    g_Selection.version = model->versions.front();
    g_CurrentFlow.steps.clear();
    g_CurrentPortType = &m_Profile;

    g_Selection.comPort = port;
    g_CurrentPort = port;

    // While a session runs, its pages stay as they are until the new device has answered.
    if (!sessionRunning && m_AutoSet && m_AutoSet->IsCreated()) {
        if (m_PagesBuilt)
            m_AutoSet->DestroyPages();
        m_AutoSet->CreatePages();
    }
    m_PagesBuilt = true;

    g_PortOpened = false;
    const PortTypeRecord profile = m_Profile;
    for (int attempt = 0; attempt < kOpenAttempts && !g_PortOpened; ++attempt) {
        g_DeviceComm.ClosePort();
        g_PortOpened = g_DeviceComm.OpenPort(port, profile);
        if (!g_PortOpened)
            BlockingSleep(kOpenPauseMs);
    }
    if (!g_PortOpened) {
        const bool resumed = !sessionRunning || ResumeSession(before);
        if (sessionRunning && resumed)
            DeviceHeldValues().ResumeStarted(g_Session.port);
        MessageBox(this, LoadLangString(3029), QString::fromLatin1(kApplicationTitle));
        if (!resumed)
            LockAfterLostPort(false);
        finish();
        return;
    }

    // Whose held values may be answering here is settled before anything is stored (the
    // Ostra and Rundel identity checks are stores).
    DeviceHeldValues().EndOperation();
    const QString line = g_Selection.version.typeDlgDevInfo;
    const ModelRecord chosen = *model;
    StartQuestion question;
    question.port = port;
    question.line = line;
    question.place = DeviceNumberPlaceOf(line);
    question.couldAnswer = [&chosen](const UnstoredChanges& unit) { return CouldPassCheck(chosen, unit); };
    bool numberRead = false;
    std::int32_t unitNumber = 0;
    const StartOutcome settled = SettleHeldValuesAtStart(DeviceHeldValues(), question, &numberRead, &unitNumber);
    if (settled.answer != StartAnswer::Go) {
        const bool resumed = !sessionRunning || ResumeSession(before);
        if (sessionRunning && resumed)
            DeviceHeldValues().ResumeStarted(g_Session.port);
        // The refused unit's own advice.
        if (settled.answer == StartAnswer::Refused)
            MessageBox(MainWindow(), DebtText(settled.refused, DebtSaid::RefusedStart), QStringLiteral("error"));
        if (!resumed)
            LockAfterLostPort(true);
        finish();
        return;
    }

    // The catalogue entry is copied: the checks wait for the device, and nothing may change
    // the model under them.
    if (!Identify(chosen)) {
        const bool resumed = !sessionRunning || ResumeSession(before);
        if (sessionRunning && resumed)
            DeviceHeldValues().ResumeStarted(g_Session.port);
        MessageBox(MainWindow(), LoadLangString(3030), QStringLiteral("error"));
        if (!resumed)
            LockAfterLostPort(true);
        finish();
        return;
    }
    PortDevice device = PortDeviceOf(chosen.modelName, chosen.modelNameEng, g_Selection.version);
    device.identity.numberKnown = numberRead;
    device.identity.number = unitNumber;
    DeviceHeldValues().SetPortDevice(std::move(device));

    g_Session.running = true;
    g_Session.modelName = chosen.modelName;
    g_Session.modelNameEng = chosen.modelNameEng;
    g_Session.port = port;
    g_Session.profile = profile;
    g_CurrentPortType = &g_Session.profile;

    RebuildContainers();

    g_LocalEntry.nameOfSeries = g_Selection.seriesName;
    g_LocalEntry.nameOfModel = g_Selection.modelName;
    g_LocalEntry.nrComForInstrument = port;
    SaveLastChoices(MainWindow());

    if (QWidget* main = MainWindow())
        main->setWindowTitle(g_FrameInfo.Title + QStringLiteral(" : ") + g_Selection.modelName);
    if (m_Tab) {
        m_Tab->m_TabLock = 0;
        const bool factory = g_FrameInfo.Release == QLatin1String("Factory") ||
                             g_FrameInfo.Release == QLatin1String("Test");
        m_Tab->SelectQuietly(factory ? 2 : 1);
    }
    finish();
    if (m_Config && m_Config->IsCreated())
        m_Config->show();
    if (alive.Alive())
        hide();
}

ModelSelectDlg::SessionState ModelSelectDlg::SaveSession() const
{
    return SessionState{g_Selection, g_CurrentFlow, g_CurrentPort, g_CurrentPortType};
}

bool ModelSelectDlg::ResumeSession(const SessionState& state)
{
    // The lists keep what the technician clicked; everything the pages read goes back.
    const int seriesIndex = g_Selection.seriesIndex;
    const int modelIndex = g_Selection.modelIndex;
    g_Selection = state.selection;
    g_Selection.seriesIndex = seriesIndex;
    g_Selection.modelIndex = modelIndex;
    g_CurrentFlow = state.flow;
    g_CurrentPort = state.port;
    g_CurrentPortType = state.portType;
    // Identification may have left the trial port open; the session's port and profile return.
    g_PortOpened = false;
    for (int attempt = 0; attempt < kOpenAttempts && !g_PortOpened; ++attempt) {
        g_DeviceComm.ClosePort();
        g_PortOpened = g_DeviceComm.OpenPort(g_Session.port, g_Session.profile);
        if (!g_PortOpened)
            BlockingSleep(kOpenPauseMs);
    }
    return g_PortOpened;
}

void ModelSelectDlg::LockAfterLostPort(bool showPortMessage)
{
    // The session's device cannot be reached any more: its pages must not pretend otherwise.
    g_Session.running = false;
    g_DeviceComm.ClosePort();
    if (m_Tab)
        m_Tab->m_TabLock = 1;
    if (QWidget* main = MainWindow())
        main->setWindowTitle(g_FrameInfo.Title);
    if (showPortMessage)
        MessageBox(this, LoadLangString(3029), QString::fromLatin1(kApplicationTitle));
}

void ModelSelectDlg::OnBnClickedLanguage()
{
    if (ApplicationBusy()) {
        // Rebuilding every page in the other language would destroy what the wait works on.
        ShowRefusal(this, LoadLangString(3014), QStringLiteral("Info"));
        return;
    }
    if (g_LocalEntry.typeOfLanguadge == QLatin1String("Chinese")) {
        SelectLanguageModule(true);
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
    } else {
        SelectLanguageModule(false);
        g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    }
    if (auto* main = dynamic_cast<MessageTarget*>(MainWindow()))
        SendMessage(main, WM_LANGUAGE_CHANGED, 0, 0);
}

