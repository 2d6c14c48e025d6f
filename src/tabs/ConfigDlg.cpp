#include "tabs/ConfigDlg.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "lines/common/DeviceNumberPlaces.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageFrame.h"
#include "framework/PageOperation.h"
#include "framework/StopRequest.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "tabs/ConfigPages.h"
#include "comm/HeldValues.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A transfer asked for while another device operation or a flow runs.
constexpr int kDeviceBusyId = 9150;
// Extra steps (the linearisation tables) that failed after the parameters were stored.
constexpr int kTablesNotWritten = 9502;
// What a download's commits stored and its discards dropped, page by page.
constexpr int kStoredPagesId = 9650;
constexpr int kDiscardedPagesId = 9651;
// A transfer that stopped on request (the close box, an end signal) before anything was stored.
constexpr int kDownloadStoppedId = 9770;
// An item, the exact value of the raw a parameter file kept for it, and why it is refused.
constexpr int kMsgFileRawRefused = 9862;
constexpr int kUploadStoppedId = 9771;
// A page of which the commits stored some items: the page and those items.
constexpr int kPartlyStoredId = 9720;

void ShowWrittenMarks(const std::vector<CMyDlgVP*>& pages, bool on)
{
    for (CMyDlgVP* page : pages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            item->ShowWrittenMark(on);
}

bool ShowsWrittenMark(const CMyDlgVP* page)
{
    for (const CConfigObjProcess* item : page->m_Group.m_Items)
        if (item->m_pWrittenMark && !item->m_pWrittenMark->isHidden())
            return true;
    return false;
}

// An item's caption as a status names it (without its colon).
QString CaptionName(const CConfigObjProcess* item)
{
    QString caption = item->m_Caption.trimmed();
    while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A)))
        caption.chop(1);
    return caption.trimmed();
}

// The device's commit stores everything written since the last commit or discard, and the
// discard drops the same set: each one the device confirms settles the pages written before it.
// A page counts as stored only when every value written on it was: on a page that commits each
// item with its write, a write that failed after some of them leaves the page partly stored,
// its items written named.
class DownloadOutcome
{
public:
    explicit DownloadOutcome(const CHeldValues& held)
        : m_Held(held), m_Commits(held.Commits()), m_Discards(held.Discards())
    {
    }
    // After a page's write, whether it went through (whole) or not.
    void Written(CMyDlgVP* page, bool whole)
    {
        m_Pending.push_back(page);
        if (!whole && page->CommitsEachItem())
            m_Partly = page;
        Settle();
    }
    void Settle()
    {
        const int commits = m_Held.Commits(), discards = m_Held.Discards();
        if (commits == m_Commits && discards == m_Discards)
            return;
        // The commit item ends its page: a commit there covers the whole page.
        const bool stored = commits != m_Commits;
        for (CMyDlgVP* page : m_Pending) {
            if (!ShowsWrittenMark(page))
                continue;
            if (stored && page == m_Partly)
                m_PartlyStored.push_back(page);
            else
                (stored ? m_Stored : m_Discarded).push_back(page);
        }
        if (!stored)
            ShowWrittenMarks(m_Pending, false);
        m_Pending.clear();
        m_Partly = nullptr;
        m_Commits = commits;
        m_Discards = discards;
    }
    // The download failed: what no commit covered was put back.
    void Failed() { ShowWrittenMarks(std::exchange(m_Pending, {}), false); }

    bool AnyStored() const { return !m_Stored.empty() || !m_PartlyStored.empty(); }
    bool AnyDiscarded() const { return !m_Discarded.empty(); }
    // The stored and the discarded pages by name, each part its own sentence; a page partly
    // stored with the items stored.
    QStringList Parts(bool english) const
    {
        QStringList parts;
        const QString comma = english ? QStringLiteral(", ") : QStringLiteral("、");
        const auto name = [english](const CMyDlgVP* page) {
            return english ? page->m_Group.m_NameEn : page->m_Group.m_NameCn;
        };
        const auto names = [&](const std::vector<CMyDlgVP*>& pages) {
            QStringList list;
            for (CMyDlgVP* page : pages)
                list << name(page);
            return list;
        };
        if (AnyStored()) {
            QStringList list = names(m_Stored);
            for (const CMyDlgVP* page : m_PartlyStored) {
                QStringList items;
                for (const CConfigObjProcess* item : page->m_Group.m_Items)
                    if (item->m_pWrittenMark && !item->m_pWrittenMark->isHidden())
                        items << CaptionName(item);
                list << LoadLangString(kPartlyStoredId).arg(name(page), items.join(comma));
            }
            parts << LoadLangString(kStoredPagesId).arg(list.join(comma));
        }
        if (AnyDiscarded())
            parts << LoadLangString(kDiscardedPagesId).arg(names(m_Discarded).join(comma));
        return parts;
    }

private:
    const CHeldValues& m_Held;
    int m_Commits;
    int m_Discards;
    std::vector<CMyDlgVP*> m_Pending;  // written since the last commit or discard
    CMyDlgVP* m_Partly = nullptr;      // of them, a page that commits each item and failed
    std::vector<CMyDlgVP*> m_Stored;
    std::vector<CMyDlgVP*> m_PartlyStored;
    std::vector<CMyDlgVP*> m_Discarded;
};

// What the items a download writes were last seen to hold before it. Once it fails, an item a
// commit stored keeps the record its write set; one whose change went back, with all the rest,
// is known again as before; any other may hold either, and is not known.
class SeenBefore
{
public:
    explicit SeenBefore(const std::vector<CMyDlgVP*>& pages)
    {
        for (CMyDlgVP* page : pages)
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                if (item->IsSelected())
                    m_Items.emplace_back(item, item->Seen());
    }
    // putBackWhole: every change no commit covered went back.
    void Settle(bool putBackWhole, bool anyStored) const
    {
        for (const auto& [item, seen] : m_Items) {
            const bool marked = item->m_pWrittenMark != nullptr;
            if (marked && !item->m_pWrittenMark->isHidden())
                continue;
            // Without a mark the item could be among what a commit stored.
            if (putBackWhole && (marked || !anyStored))
                item->SeeAgain(seen);
            else
                item->ForgetDeviceValue();
        }
    }

private:
    std::vector<std::pair<CConfigObjProcess*, CConfigObjProcess::SeenRecord>> m_Items;
};
}  // namespace

bool ConfigDlg::s_AllSelected = true;

ConfigDlg::ConfigDlg(QWidget* parent) : ConfigDlg(parent, MakeConfigPages) {}

ConfigDlg::ConfigDlg(QWidget* parent, const PageFactory& factory)
    : CPageDialog(kTemplateId, parent), m_PageSet(std::make_unique<ConfigPageSet>())
{
    if (factory)
        factory(*m_PageSet);
    m_HideNotice = new QTimer(this);
    m_HideNotice->setSingleShot(true);
    connect(m_HideNotice, &QTimer::timeout, this, [this] {
        if (m_Notice)
            m_Notice->hide();
    });
}

ConfigDlg::~ConfigDlg()
{
    // The page objects are ours, not children of our window: take them out of it first.
    OnDestroyPage();
}

CMyDlgVP* ConfigDlg::Page(ConfigPageId id) const { return m_PageSet->Page(id); }

bool ConfigDlg::English() { return g_LocalEntry.typeOfLanguadge == QLatin1String("English"); }

void ConfigDlg::BuildControls()
{
    m_Heading = new QLabel(this);
    m_Tree = new QTreeWidget(this);
    m_Tree->setHeaderHidden(true);
    m_Tree->setRootIsDecorated(true);
    m_Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Captions stay whole: the column is as wide as its longest line and the tree scrolls.
    m_Tree->header()->setStretchLastSection(false);
    m_Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_Tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_Tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_Tree, &QTreeWidget::itemSelectionChanged, this, &ConfigDlg::OnTvnSelchangedTree);
    // The tree widens with its lines (an upload, a file or an edit puts values in them): the
    // column takes its new width, then the scroll ranges follow it.
    // Fitted after the change has settled: sizing the splitter from within its own move or the
    // tree's resize leaves the two out of step (the page slides under the tree).
    connect(m_Tree->header(), &QHeaderView::sectionResized, this, [this] { QueueFit(false); });
    connect(m_Tree->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { QueueFit(false); });
    connect(m_Tree->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { QueueFit(false); });
    // The column is never narrower than the tree, so a selected line is highlighted across it
    // whatever width the divider or the window gives the tree.
    m_Tree->viewport()->installEventFilter(this);
    // An edit's line is fitted when the technician leaves the edit, not at every key: typing
    // never moves the page under the cursor.
    m_FocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (m_Frame && old && m_Frame->isAncestorOf(old)) {
            if (auto* edit = qobject_cast<QLineEdit*>(old))
                edit->setModified(false);
            QueueFit(true);
        }
    });

    // A page whose rows need more room than the tab has scrolls instead of being squeezed.
    m_Scroller = new QScrollArea;
    m_Scroller->setFrameShape(QFrame::NoFrame);
    m_Scroller->setWidgetResizable(true);
    m_Frame = new QWidget;
    m_FrameLayout = new QVBoxLayout(m_Frame);
    m_FrameLayout->setContentsMargins(0, 0, 0, 0);
    m_Scroller->setWidget(m_Frame);
    // What the shown page needs changes with the page and its values.
    m_Frame->installEventFilter(this);

    m_Status = new QLabel(this);
    m_Status->setTextFormat(Qt::PlainText);
    m_Notice = new QLabel(this);
    m_Notice->setTextFormat(Qt::PlainText);
    QPalette red = m_Notice->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_Notice->setPalette(red);
    m_Notice->hide();
    m_Progress = new CMyProgressCtrl(this);
    m_Progress->setTextVisible(false);

    m_Upload = new QPushButton(this);
    m_Download = new QPushButton(this);
    m_Save = new QPushButton(this);
    m_Open = new QPushButton(this);
    m_Select = new QPushButton(this);
    m_Defaults = new QPushButton(this);
    m_Defaults->hide();
    connect(m_Upload, &QPushButton::clicked, this, &ConfigDlg::OnBnClickedUpload);
    connect(m_Download, &QPushButton::clicked, this, &ConfigDlg::OnBnClickedDownload);
    connect(m_Save, &QPushButton::clicked, this, &ConfigDlg::OnBnClickedSave);
    connect(m_Open, &QPushButton::clicked, this, &ConfigDlg::OnBnClickedOpen);
    connect(m_Select, &QPushButton::clicked, this, &ConfigDlg::OnBnClickedSelectAll);
    LockDuringOperations(m_Select);
    connect(m_Defaults, &QPushButton::clicked, this, &ConfigDlg::OnBnClickedDefaults);

    auto* treeSide = new QWidget;
    auto* left = new QVBoxLayout(treeSide);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_Heading);
    left->addWidget(m_Tree, 1);
    // The technician may set the tree's width; it is kept from then on.
    m_Splitter = new QSplitter(Qt::Horizontal, this);
    m_Splitter->setChildrenCollapsible(false);
    m_Splitter->addWidget(treeSide);
    m_Splitter->addWidget(m_Scroller);
    m_Splitter->setStretchFactor(0, 0);
    m_Splitter->setStretchFactor(1, 1);
    connect(m_Splitter, &QSplitter::splitterMoved, this, [this] {
        m_ChosenTreeWidth = m_Splitter->sizes().value(0);
        QueueFit(true);
    });
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_Upload, m_Download, m_Save, m_Open, m_Select, m_Defaults})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The status lines and the buttons run under the tree and the page both: the tree may
    // widen to its lines with the page keeping its room.
    auto* bottom = new QVBoxLayout;
    bottom->addWidget(m_Notice);
    bottom->addWidget(m_Status);
    bottom->addWidget(m_Progress);
    bottom->addLayout(buttons);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_Splitter, 0, 0);
    grid->addLayout(bottom, 1, 0);
    grid->setRowStretch(0, 1);
}

bool ConfigDlg::OnInitDialog()
{
    // A second initialisation (a language switch) only takes the new captions.
    if (!HasControls()) {
        CPageDialog::OnInitDialog();
        BuildControls();
    }
    m_Heading->setText(LoadLangString(3234));
    m_Status->setText(LoadLangString(3100));
    m_Upload->setText(LoadLangString(3055));
    m_Download->setText(LoadLangString(3056));
    m_Save->setText(LoadLangString(3051));
    m_Open->setText(LoadLangString(3052));
    m_Select->setText(LoadLangString(s_AllSelected ? 3053 : 3054));
    m_Defaults->setText(LoadLangString(3057));
    return true;
}

void ConfigDlg::OnDestroyPage()
{
    ClearPages();
    m_ShownPages.clear();
    ++m_BuildGeneration;
    m_HideNotice->stop();
    // Our window's children are about to be deleted; the page objects live on.
    for (int i = 0; i < kConfigPageCount; ++i)
        if (CMyDlgVP* page = m_PageSet->Page(static_cast<ConfigPageId>(i)))
            if (page->parentWidget())
                page->setParent(nullptr);
    // Focus moves while the window's children are deleted, after this object has gone.
    disconnect(m_FocusWatch);
    // The tree's model and bar signal as they are deleted, after this object has gone.
    if (m_Tree) {
        m_Tree->header()->disconnect(this);
        m_Tree->horizontalScrollBar()->disconnect(this);
        m_Tree->verticalScrollBar()->disconnect(this);
    }
    if (m_Frame)
        m_Frame->removeEventFilter(this);
    if (m_Tree)
        m_Tree->viewport()->removeEventFilter(this);
    m_Heading = nullptr;
    m_Tree = nullptr;
    m_Frame = nullptr;
    m_FrameLayout = nullptr;
    m_Scroller = nullptr;
    m_Splitter = nullptr;
    m_ChosenTreeWidth = 0;
    m_Status = nullptr;
    m_Notice = nullptr;
    m_Progress = nullptr;
    m_Upload = m_Download = m_Save = m_Open = m_Select = m_Defaults = nullptr;
}

bool ConfigDlg::ClearPages()
{
    if (m_Tree) {
        const QSignalBlocker quiet(m_Tree);
        m_Tree->clear();
    }
    for (CMyDlgVP* page : m_ShownPages)
        page->DestroyPage();
    ++m_BuildGeneration;
    return true;
}

bool ConfigDlg::BuildPages()
{
    if (!HasControls())
        return false;
    // A rebuild without ClearPages first would leave the old windows and tree behind.
    if (m_Tree->topLevelItemCount() > 0
        || std::any_of(m_ShownPages.begin(), m_ShownPages.end(),
                       [](CMyDlgVP* page) { return page->IsCreated(); }))
        ClearPages();

    // Another unit may be on the line: nothing seen of the last one counts.
    ForgetSeenValues();
    const ModelVersionRecord& version = g_Selection.version;
    const QString& release = g_FrameInfo.Release;
    const bool factory = release == QLatin1String("Factory") || release == QLatin1String("Test");
    if (version.SOstraQarv.solutionMCU == QLatin1String("C8051F350")
        && version.typeDlgDevInfo == QLatin1String("DevInfo_Ostra_Qarv") && factory) {
        m_Defaults->setText(LoadLangString(3057));
        m_Defaults->show();
    } else if (version.typeDlgDevInfo == QLatin1String("DevInfo_Pelko")) {
        m_Defaults->setText(LoadLangString(3060));
        m_Defaults->show();
    } else {
        m_Defaults->hide();
    }

    if (!SelectPages(version))
        return false;
    for (CMyDlgVP* page : m_ShownPages) {
        InsertPageTree(page, m_Tree, m_Progress);
        ParamGroup group;
        page->ExportGroup(&group);
        ExpandTree(group.m_RootItem, m_Tree);
    }
    m_Status->setText(LoadLangString(3100));
    return true;
}

bool ConfigDlg::SelectPages(ModelVersionRecord version)
{
    m_ShownPages.clear();
    ++m_BuildGeneration;
    for (ConfigPageId id : SelectPageIds(version)) {
        CMyDlgVP* page = m_PageSet->Page(id);
        if (!page)
            continue;
        page->hide();
        if (m_FrameLayout && m_FrameLayout->indexOf(page) < 0)
            m_FrameLayout->addWidget(page);
        page->Create(m_Frame);
        PackPageGrid(page);
        page->hide();
        m_ShownPages.push_back(page);
    }
    return true;
}

bool ConfigDlg::InsertPageTree(CMyDlgVP* page, QTreeWidget* tree, CMyProgressCtrl* progress)
{
    ParamGroup group;
    page->ExportGroup(&group);
    auto* root = new QTreeWidgetItem(QStringList(English() ? group.m_NameEn : group.m_NameCn));
    tree->addTopLevelItem(root);
    group.m_RootItem = root;
    for (CConfigObjProcess* item : group.m_Items) {
        if (item->IsHidden())
            continue;
        auto* child = new QTreeWidgetItem(QStringList(item->m_Caption));
        root->addChild(child);
        item->m_TreeItem = child;
    }
    page->ImportGroup(std::move(group), tree, progress);
    return true;
}

void ConfigDlg::ExpandTree(QTreeWidgetItem* root, QTreeWidget* tree)
{
    const int first = root ? tree->indexOfTopLevelItem(root) : -1;
    if (first < 0)
        return;
    root->setExpanded(true);
    for (int i = first + 1; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* later = tree->topLevelItem(i); later->childCount() > 0)
            later->setExpanded(true);
}

void ConfigDlg::ShowOnlyPage(CMyDlgVP* page)
{
    for (CMyDlgVP* listed : m_ShownPages)
        if (listed != page)
            listed->hide();
    if (page && page->IsCreated()) {
        page->show();
        HighlightPage(page);
    }
}

void ConfigDlg::HighlightPage(CMyDlgVP* page)
{
    QTreeWidgetItem* root = page->m_Group.m_RootItem;
    if (!m_Tree || !root || m_Tree->indexOfTopLevelItem(root) < 0)
        return;
    // A line of the page's own keeps the highlight; only another page's moves it.
    const QTreeWidgetItem* current = m_Tree->currentItem();
    if (current && (current == root || current->parent() == root) && current->isSelected())
        return;
    // Quietly: the page is already shown and is not activated again.
    const QSignalBlocker quiet(m_Tree);
    m_Tree->setCurrentItem(root);
}

bool ConfigDlg::Typing() const
{
    // Typed into since it took the focus or since Enter.
    const auto* edit = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    return edit && m_Frame && m_Frame->isAncestorOf(edit) && !edit->isReadOnly() && edit->isModified();
}

void ConfigDlg::QueueFit(bool evenWhileTyping)
{
    m_FitEvenWhileTyping = m_FitEvenWhileTyping || evenWhileTyping;
    if (m_FitQueued)
        return;
    m_FitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_FitQueued = false;
            const bool force = std::exchange(m_FitEvenWhileTyping, false);
                    if (!force && Typing()) {
                // Enter ends the edit where the focus stays; some edits take the key for
                // themselves, so it is seen before them.
                if (QWidget* edit = QApplication::focusWidget()) {
                    edit->removeEventFilter(this);
                    edit->installEventFilter(this);
                }
                return;
            }
            FitTreeToLines();
        },
        Qt::QueuedConnection);
}

void ConfigDlg::FitTreeToLines()
{
    if (!m_Tree || !m_Frame || !m_Splitter || m_Fitting || !isVisible())
        return;
    m_Fitting = true;
    // The lines' real width (the column fills the tree when they are shorter) is what the tree's
    // sideways scroll range is made of; around it the frame and the vertical bar when it shows.
    // (The header is hidden, and its own hint is held up by the column's least width.)
    const int lines = static_cast<QAbstractItemView*>(m_Tree)->sizeHintForColumn(0);
    const int treeNeeds = lines + m_Tree->width() - m_Tree->viewport()->width();
    // The page keeps the width it needs, with its own vertical bar when it scrolls down.
    const QSize page = m_Frame->minimumSizeHint();
    const int pageBar = page.height() > m_Scroller->maximumViewportSize().height()
                            ? m_Scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_Scroller)
                            : 0;
    const int inside = m_Splitter->width() - m_Splitter->handleWidth();
    // The tree and the page share the tab: the tree down to its least (its lines then scroll
    // sideways), the page down to what it needs, a divider set by hand included.
    const int treeLeast = m_Splitter->widget(0)->minimumSizeHint().width();
    const int treeMost = std::max(treeLeast, inside - page.width() - pageBar);
    int tree = m_ChosenTreeWidth > 0 ? m_ChosenTreeWidth : treeNeeds;
    tree = std::clamp(tree, treeLeast, treeMost);
    if (m_ChosenTreeWidth > 0)
        m_ChosenTreeWidth = tree;
    if (m_Splitter->sizes().value(0) != tree || m_Splitter->sizes().value(1) != inside - tree)
        m_Splitter->setSizes({tree, std::max(0, inside - tree)});
    m_Fitting = false;
}

bool ConfigDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_Tree && watched == m_Tree->viewport() && event->type() == QEvent::Resize)
        m_Tree->header()->setMinimumSectionSize(m_Tree->viewport()->width());
    if (watched == m_Frame && event->type() == QEvent::LayoutRequest)
        QueueFit(false);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            edit->setModified(false);
            QueueFit(true);
        }
    }
    return CPageDialog::eventFilter(watched, event);
}

void ConfigDlg::resizeEvent(QResizeEvent* event)
{
    CPageDialog::resizeEvent(event);
    QueueFit(true);
}

void ConfigDlg::EnableTransferButtons(bool on)
{
    for (QPushButton* b : {m_Download, m_Upload, m_Save, m_Open})
        if (b)
            b->setEnabled(on);
}

void ConfigDlg::SetStatus(const QString& text)
{
    if (m_Status)
        m_Status->setText(text);
}

void ConfigDlg::BeginProgress(int steps)
{
    if (m_Progress)
        m_Progress->BeginSteps(steps);
}

void ConfigDlg::CompleteProgress()
{
    if (m_Progress)
        m_Progress->CompleteSteps();
}

QString ConfigDlg::GroupName(CMyDlgVP* page, bool english) const
{
    return english ? page->m_Group.m_NameEn : page->m_Group.m_NameCn;
}

int ConfigDlg::ItemCount(CMyDlgVP* page) { return static_cast<int>(page->m_Group.m_Items.size()); }

bool ConfigDlg::StillCurrent(unsigned buildGeneration, const PageGuard& guard) const
{
    return guard.Alive() && buildGeneration == m_BuildGeneration;
}

bool ConfigDlg::Exclusive(const std::function<bool()>& operation)
{
    const PageOperation op;
    if (!op)
        return false;
    const PageGuard guard(this);
    const bool done = operation();
    // A transfer ends any edit: its lines are fitted, whatever it left in them.
    if (guard.Alive())
        QueueFit(true);
    return done;
}

void ConfigDlg::RunFromButton(const std::function<bool()>& operation)
{
    // The file dialogs of Open, Save and the defaults hold the device too: a command arriving
    // while one is open waits like one arriving during a transfer.
    const PageOperation op;
    if (!op) {
        SetStatus(LoadLangString(kDeviceBusyId));
        return;
    }
    const PageGuard guard(this);
    EnableTransferButtons(false);
    operation();
    if (guard.Alive()) {
        EnableTransferButtons(true);
        QueueFit(true);
    }
}

bool ConfigDlg::UploadAllPages()
{
    return Exclusive([this] { return UploadPages(); });
}

bool ConfigDlg::ValidateAllPages()
{
    return Exclusive([this] { return ValidatePages(); });
}

bool ConfigDlg::DownloadAllPages()
{
    return Exclusive([this] { return Download(); });
}

bool ConfigDlg::UploadInOperation() { return UploadPages(); }

bool ConfigDlg::DownloadInOperation(DownloadEnd* end) { return Download(end); }

bool ConfigDlg::Download(DownloadEnd* end)
{
    // Every page is checked before the first byte goes out.
    if (!ValidatePages()) {
        if (end)
            *end = DownloadEnd::Refused;
        return HasControls() ? Fail(3104) : false;
    }
    return DownloadPages(end);
}

void ConfigDlg::BeginTransfer()
{
    for (CMyDlgVP* page : m_ShownPages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            item->ShowWrittenMark(false);
}

bool ConfigDlg::Fail(int textId)
{
    SetStatus(LoadLangString(textId));
    BeginProgress(0);
    return false;
}

void ConfigDlg::ShowStatusText(const QString& text)
{
    SetStatus(text);
}

QString ConfigDlg::PassedByNote(const std::vector<CMyDlgVP*>& pages)
{
    for (CMyDlgVP* page : pages)
        if (!page->OffDeviceNote().isEmpty() && page->HasSelectedItems())
            return page->OffDeviceNote();
    return QString();
}

QString ConfigDlg::WithNote(const QString& text, const QString& note)
{
    if (note.isEmpty())
        return text;
    return text + (English() ? QStringLiteral(" ") : QString()) + note;
}

bool ConfigDlg::UploadPages()
{
    if (!HasControls())
        return false;
    // What a failed operation left goes back before the first read. An upload that ends with
    // a store is refused while any of it remains; any other reads on and says what it shows.
    if (!DeviceHeldValues().PutBackFirst() && UploadStores() && !DeviceHeldValues().MayStore())
        return Fail(3101);
    const PageGuard guard(this);
    const unsigned generation = m_BuildGeneration;
    const std::vector<CMyDlgVP*> pages = m_ShownPages;
    BeginTransfer();
    int steps = 0;
    for (CMyDlgVP* page : pages)
        steps += ItemCount(page);
    BeginProgress(steps);
    const bool english = English();
    StopPoint stop(DeviceHeldValues());
    for (CMyDlgVP* page : pages) {
        if (ItemCount(page) == 0)
            continue;
        SetStatus(LoadLangString(3193) + GroupName(page, english) + QStringLiteral("......"));
        ShowOnlyPage(page);
        const bool read = page->ReadAll();
        if (!StillCurrent(generation, guard))
            return false;
        if (!read)
            return Fail(stop.Stopped() ? kUploadStoppedId : 3101);
    }
    SetStatus(DeviceHeldValues().Holds() ? HeldStatusText(HeldStatus::UploadShowsUnstored) : LoadLangString(3102));
    CompleteProgress();
    return true;
}

bool ConfigDlg::UploadStores()
{
    // The Regular lines whose upload commits what it read.
    return StoresByEndCommand(g_Selection.version) && g_Selection.version.seiralPortType == QLatin1String("COMforRegular");
}

bool ConfigDlg::ValidatePages()
{
    if (!HasControls())
        return false;
    const PageGuard guard(this);
    const unsigned generation = m_BuildGeneration;
    const std::vector<CMyDlgVP*> pages = m_ShownPages;
    BeginTransfer();
    for (CMyDlgVP* page : pages) {
        bool valid = page->ValidateAll();
        if (!StillCurrent(generation, guard))
            return false;
        if (valid)
            valid = ValidateFileRaws(page);
        if (!StillCurrent(generation, guard))
            return false;
        if (!valid) {
            ShowOnlyPage(page);
            return false;
        }
    }
    return true;
}

namespace {

// A page's checks judge its values as they stand with some of them replaced: the first refusal's
// reason in reason, nothing shown. The values and what the line's checks keep beside them are as
// before once it ends; the controls are never touched.
bool JudgesWith(CMyDlgVP* page, const std::vector<std::pair<CConfigObjProcess*, QString>>& values, QString* reason)
{
    struct Held
    {
        CConfigObjProcess* item;
        QString value;
        CConfigObjProcess::Kept kept;
    };
    std::vector<Held> before;
    for (const auto& [item, value] : values) {
        before.push_back({item, item->m_Value, item->KeptState()});
        item->m_Value = value;
    }
    const auto lineState = page->LineStateNow();
    const PageGuard guard(page);
    bool valid = false;
    {
        const QuietJudgement quiet;
        valid = page->JudgeValues();
        *reason = quiet.Reason();
    }
    if (!guard.Alive())
        return false;
    for (const Held& held : before) {
        held.item->m_Value = held.value;
        held.item->RestoreKept(held.kept);
    }
    if (lineState)
        lineState();
    return valid;
}

// The text a check of a raw's exact value reads: the value itself, but on an item that shows
// whole numbers only (whole seconds) the next whole number away from zero, which lies past a
// whole limit exactly when the value does.
QString CheckTextOf(const QString& exact, const QString& shown)
{
    if (shown.contains(QLatin1Char('.')))
        return exact;
    const double value = CParseDouble(exact);
    return QString::number(value < 0 ? std::floor(value) : std::ceil(value), 'f', 0);
}

}  // namespace

bool ConfigDlg::ValidateFileRaws(CMyDlgVP* page)
{
    // A raw a parameter file kept is written as it is, whatever digits its text leaves out: it
    // passes every check a typed value of exactly that value would, or nothing goes. The page's
    // values were just taken for the download; only the file's exact ones stand in for theirs.
    std::vector<std::pair<CConfigObjProcess*, QString>> exact;
    for (CConfigObjProcess* item : page->m_Group.m_Items)
        if (item->IsSelected() && item->m_pEdit && !item->FileRawText().isEmpty())
            exact.emplace_back(item, CheckTextOf(item->FileRawText(), item->m_Value));
    if (exact.empty())
        return true;
    QString reason;
    const PageGuard guard(page);
    if (JudgesWith(page, exact, &reason))
        return true;
    if (!guard.Alive())
        return false;
    // Named: the first whose value alone fails, else the first of them.
    auto named = exact.front();
    if (exact.size() > 1) {
        for (const auto& one : exact) {
            QString alone;
            const bool valid = JudgesWith(page, {one}, &alone);
            if (!guard.Alive())
                return false;
            if (!valid) {
                named = one;
                break;
            }
        }
    }
    if (named.first->m_pEdit)
        FocusControl(named.first->m_pEdit);
    MessageBox(this, LoadLangString(kMsgFileRawRefused).arg(named.first->m_Caption.trimmed(), named.first->FileRawText(), reason),
               QStringLiteral("Error"));
    return false;
}

bool ConfigDlg::DownloadPages(DownloadEnd* end)
{
    DownloadEnd unasked = DownloadEnd::Failed;
    DownloadEnd& ending = end ? *end : unasked;
    ending = DownloadEnd::Failed;
    if (!HasControls())
        return false;
    // Refused before its first byte while the device holds what a failed operation left.
    if (!DeviceHeldValues().MayStore()) {
        ending = DownloadEnd::TurnedAway;
        return Fail(3104);
    }
    const PageGuard guard(this);
    const unsigned generation = m_BuildGeneration;
    const std::vector<CMyDlgVP*> pages = m_ShownPages;

    // A hide still pending from an earlier download must not take this download's notice.
    m_HideNotice->stop();
    m_Notice->setText(LoadLangString(3103));
    m_Notice->show();

    int steps = 0;
    for (CMyDlgVP* page : pages)
        steps += ItemCount(page) + page->ExtraDownloadCount();
    BeginProgress(steps);

    // What the download writes and has not stored when it fails goes back, so that no later
    // store keeps half a configuration; what a commit stored before the failure keeps its mark.
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    DownloadOutcome outcome(DeviceHeldValues());
    // The pages' writes stop between items, as long as nothing of the download is stored.
    StopPoint stop(DeviceHeldValues());
    const bool english = English();
    // Notes the items' writes leave (a save's answer) close the status.
    TakeDownloadNotes();
    const auto withNotes = [](QString text) {
        for (const QString& note : TakeDownloadNotes())
            text = WithNote(text, note);
        return text;
    };
    const SeenBefore seen(pages);
    auto fail = [this, &record, &outcome, &seen, english, &withNotes](int textId) {
        const bool putBackWhole = record.PutBack();
        outcome.Failed();
        seen.Settle(putBackWhole, outcome.AnyStored());
        QString text = LoadLangString(textId);
        if (textId == 3104)
            for (const QString& part : outcome.Parts(english))
                text = WithNote(text, part);
        SetStatus(withNotes(text));
        BeginProgress(0);
        return false;
    };
    // What the lines' checks read (a range the device was seen to hold once written) goes back
    // with the writes when none of them stays.
    std::vector<std::function<void()>> lineStates;
    for (CMyDlgVP* page : pages)
        if (auto state = page->LineStateNow())
            lineStates.push_back(std::move(state));
    // The values were fetched and checked when the download began (ValidatePages); what is
    // typed meanwhile is not sent.
    for (CMyDlgVP* page : pages) {
        if (ItemCount(page) == 0)
            continue;
        // The download status names the page in English whatever the language.
        SetStatus(LoadLangString(3192) + page->m_Group.m_NameEn + QStringLiteral("......"));
        ShowOnlyPage(page);
        const bool written = page->WriteAll();
        if (!StillCurrent(generation, guard))
            return false;
        outcome.Written(page, written);
        if (!written) {
            // Stored in part, the device keeps that part: only the rest went back.
            ending = outcome.AnyStored() ? DownloadEnd::Failed : DownloadEnd::PutBack;
            if (ending == DownloadEnd::PutBack)
                for (const auto& state : lineStates)
                    state();
            return fail(stop.Stopped() ? kDownloadStoppedId : 3104);
        }
    }
    // Extra steps (linearisation tables) follow every page's parameters and commit.
    for (CMyDlgVP* page : pages) {
        if (page->ExtraDownloadCount() <= 0)
            continue;
        if (stop.StopHere()) {
            ending = DownloadEnd::PutBack;
            return fail(kDownloadStoppedId);
        }
        SetStatus(LoadLangString(3105));
        const bool done = page->DownloadExtra();
        if (!StillCurrent(generation, guard))
            return false;
        outcome.Settle();
        // The parameters were stored before the tables: say so, not a plain failure.
        if (!done)
            return fail(kTablesNotWritten);
    }
    // Every commit or discard the device confirmed is told: all stored, all discarded (the
    // commit question answered No), or which pages each kept.
    if (!outcome.AnyDiscarded()) {
        SetStatus(withNotes(WithNote(LoadLangString(3106), PassedByNote(pages))));
    } else if (!outcome.AnyStored()) {
        SetStatus(withNotes(HeldStatusText(HeldStatus::DiscardedKeptStored)));
    } else {
        const QStringList parts = outcome.Parts(english);
        SetStatus(withNotes(WithNote(WithNote(parts.front(), parts.back()), PassedByNote(pages))));
    }
    CompleteProgress();
    m_HideNotice->start(kNoticeHideMs);
    // What the device discarded was not downloaded: not done, and nothing goes back.
    ending = outcome.AnyDiscarded() ? DownloadEnd::Discarded : DownloadEnd::Done;
    // The device dropped the discarded pages' writes for what it had stored, which need not be
    // what was last seen.
    if (ending == DownloadEnd::Discarded)
        seen.Settle(false, true);
    return ending == DownloadEnd::Done;
}

CConfigObjProcess* ConfigDlg::FindParameter(const QString& key, CMyDlgVP** owner) const
{
    CConfigObjProcess* found = nullptr;
    CMyDlgVP* foundPage = nullptr;
    for (CMyDlgVP* page : m_ShownPages) {
        // The first item of a page, but the last page that has one: of two channel pages
        // with the same keys the later one is reached. A page the device holds nothing of
        // is reached only by a key no other page has.
        CConfigObjProcess* item = page->m_Group.Find(key);
        if (!item)
            continue;
        const bool offDevice = !page->OffDeviceNote().isEmpty();
        if (found && offDevice && foundPage->OffDeviceNote().isEmpty())
            continue;
        found = item;
        foundPage = page;
    }
    if (owner && found)
        *owner = foundPage;
    return found;
}

void ConfigDlg::SelectOnly(CConfigObjProcess* item)
{
    for (CMyDlgVP* page : m_ShownPages)
        page->SelectAll(false);
    if (item && item->m_pSelectBox)
        item->m_pSelectBox->setChecked(true);
}

ConfigDlg::Ticks ConfigDlg::ShownTicks() const
{
    Ticks ticks;
    for (CMyDlgVP* page : m_ShownPages)
        for (CConfigObjProcess* item : page->m_Group.m_Items)
            if (item->m_pSelectBox)
                ticks.emplace_back(item->m_pSelectBox, item->m_pSelectBox->isChecked());
    return ticks;
}

void ConfigDlg::PutBack(const Ticks& ticks)
{
    for (const auto& [box, ticked] : ticks)
        if (box)
            box->setChecked(ticked);
}

void ConfigDlg::OnBnClickedUpload()
{
    RunFromButton([this] { return UploadPages(); });
}

void ConfigDlg::OnBnClickedDownload()
{
    RunFromButton([this] { return Download(); });
}

void ConfigDlg::OnBnClickedSelectAll()
{
    s_AllSelected = !s_AllSelected;
    for (CMyDlgVP* page : m_ShownPages)
        page->SelectAll(s_AllSelected);
    if (m_Select)
        m_Select->setText(LoadLangString(s_AllSelected ? 3053 : 3054));
}

void ConfigDlg::OnTvnSelchangedTree()
{
    if (!m_Tree)
        return;
    const QList<QTreeWidgetItem*> selected = m_Tree->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.front();
    QTreeWidgetItem* root = item->parent() ? item->parent() : item;
    for (CMyDlgVP* page : m_ShownPages) {
        if (page->m_Group.m_RootItem != root)
            continue;
        // Activating a page runs its code (the Pelko output page converts its values): not
        // under a running operation, but when it has ended.
        if (PagesLocked()) {
            const bool waiting = m_PendingPage != nullptr;
            m_PendingPage = page;
            if (!waiting)
                WhenPagesFree(this, [this] { ActivatePendingPage(); });
            return;
        }
        page->OnPageActivate();
        ShowOnlyPage(page);
    }
}

void ConfigDlg::ActivatePendingPage()
{
    CMyDlgVP* page = m_PendingPage;
    m_PendingPage = nullptr;
    if (!page || std::find(m_ShownPages.begin(), m_ShownPages.end(), page) == m_ShownPages.end()
        || !page->IsCreated())
        return;
    page->OnPageActivate();
    ShowOnlyPage(page);
}

void ConfigDlg::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    // Only the tab switch, not the main window coming back from the task bar.
    if (!event->spontaneous())
        ShowOnlyPage(m_ShownPages.empty() ? nullptr : m_ShownPages.front());
}

void ConfigDlg::hideEvent(QHideEvent* event)
{
    CPageDialog::hideEvent(event);
    if (!event->spontaneous())
        ShowOnlyPage(nullptr);
}
