// The configuration tab with stand-in pages: page selection and tree, upload, validation and
// download with their status texts, progress and notice, the select toggle, one-parameter
// transfers, and the guard against a second transfer inside the first.
#include "support/TestTexts.h"
#include "StandInPages.h"

#include "config/ConfigGlobals.h"
#include "framework/PageOperation.h"
#include "tabs/ConfigDlg.h"
#include "platform/Files.h"
#include "platform/LanguageModule.h"
#include "platform/NestedLoop.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using Id = ConfigPageId;

// Runs ConfigDlg over fake pages that share one FakeDevice, so a test can read the exact order of
// transfers from the device's log. SetUp puts the globals that choose pages and captions into a
// known state, a Make helper builds and shows the tab, and the test then drives it and compares
// log, status line, progress bar and widgets. FakeDevice is also the way into a running transfer:
// its duringTransfer hook is called at each logged step, and failOn, commitAfter and discardAfter
// steer how a step ends.
class ConfigTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts come from the English string table, so a failed load has to end the
        // test here rather than show up later as wrong captions.
        ASSERT_TRUE(English().IsLoaded());
        SetResourceModule(&English());
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
        g_FrameInfo.Release = QStringLiteral("User");
        // The record is cleared before the three page keys are set, because it is a global and an
        // earlier test may have left other keys or a chip name in it.
        g_Selection = SelectionRecord{};
        g_Selection.modelName = QStringLiteral("Brennik-T1");
        g_Selection.version.typeDlgDevInfo = QStringLiteral("DevInfo_Brennik");
        g_Selection.version.typeDlgInput = QStringLiteral("InputInfo_Brennik");
        g_Selection.version.typeDlgOutput = QStringLiteral("OutputInfo_Brennik");
        // This flag is static and outlives the tab. A test that ends with the toggle off, as
        // SelectToggleAndRebuild does, would otherwise hand its caption to the next test.
        ConfigDlg::s_AllSelected = true;
    }
    void TearDown() override
    {
        // The tab goes first, while the string table it was using is still set. The raw pointers
        // in m_Pages dangle from here on.
        m_Tab.reset();
        SetResourceModule(nullptr);
    }

    // One line's three pages; the input page has two extra download steps and the output
    // page ends with a hidden commit item, as the real lines do.
    void MakeBrennikTab()
    {
        // Seven items in all, 2 + 2 + 3, with the hidden commit item counted. The two extra steps
        // of the input page make nine for a download. The progress checks in the tests rest on
        // these two totals.
        MakeTab([this](ConfigPageSet& set) {
            Add(set, Id::CfgBrennikDevInfoDlg, "Device", {{"DevType"}, {"DevID"}});
            Add(set, Id::CfgBrennikInputInfoDlg, "Input", {{"TemUpper"}, {"TemLower"}}, 2);
            Add(set, Id::CfgBrennikOutputInfoDlg, "Output",
                {{"OutHigh"}, {"OutLow"}, {"DownloadConfirm", true}});
        });
    }

    // Puts a fake page into the set under the given id and keeps a raw pointer to it for the test.
    // The number in extra is the page's count of additional download steps.
    void Add(ConfigPageSet& set, Id id, const char* name, std::vector<ItemSpec> items,
             int extra = 0)
    {
        auto page = std::make_unique<StandInPage>(m_Device, QString::fromLatin1(name),
                                                  QStringLiteral("中") + QString::fromLatin1(name),
                                                  std::move(items), extra);
        // The pointer has to be taken before the move, since the set owns the page afterwards. It
        // stays good when the tab's pages or window are rebuilt, because the page objects live as
        // long as the tab.
        m_Pages[id] = page.get();
        set.Set(id, std::move(page));
    }

    // Builds the tab in the order it needs: window first, then shown, then pages. The ASSERT lines
    // leave just this helper when they fail, not the calling test.
    void MakeTab(const ConfigDlg::PageFactory& factory)
    {
        m_Tab = std::make_unique<ConfigDlg>(nullptr, factory);
        ASSERT_TRUE(m_Tab->Create(nullptr));
        m_Tab->resize(900, 600);
        m_Tab->show();
        ASSERT_TRUE(m_Tab->BuildPages());
        // The device notes the bar's value at each step, so it needs the bar of the present
        // window. A test that destroys the window must clear this pointer and set it again after
        // the new Create.
        m_Device.progress = m_Tab->Progress();
    }

    // Uses at(), so an id that was not added throws instead of quietly inserting a null page into
    // the map.
    StandInPage* P(Id id) { return m_Pages.at(id); }
    // Width of one progress step by whole division, so the remainder is lost: Step(7) is 4681 and
    // Step(9) is 3640. Seven steps reach 32767, which is why the tests compare a finished bar with
    // its own maximum and not with a multiple of the step.
    int Step(int total) const { return 32768 / total; }

    // A box the test does not expect is recorded, never a real modal box.
    MessageBoxRecorder m_Boxes;
    // Declared before m_Tab and so destroyed after it, because the pages inside the tab work on
    // this device.
    FakeDevice m_Device;
    std::map<Id, StandInPage*> m_Pages;
    std::unique_ptr<ConfigDlg> m_Tab;
};

TEST_F(ConfigTabTest, TreeListsPagesInSlotOrderWithoutHiddenItems)
{
    MakeBrennikTab();
    QTreeWidget* tree = m_Tab->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Device");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Input");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Output");
    // The commit item takes part in transfers but has no tree line.
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(2)->child(1)->text(0), "OutLow");
    // Checks the links in both directions of use: an item knows its own tree line, and the page's
    // group knows the line that heads it.
    EXPECT_EQ(P(Id::CfgBrennikOutputInfoDlg)->Item(0).m_TreeItem, tree->topLevelItem(2)->child(0));
    EXPECT_EQ(P(Id::CfgBrennikOutputInfoDlg)->m_Group.m_RootItem, tree->topLevelItem(2));
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3100));
    // Building shows no page; showing the tab does.
    for (CMyDlgVP* page : m_Tab->ShownPages())
        EXPECT_FALSE(page->isVisible());
    // MakeTab showed the tab before there were pages, so it takes a fresh hide and show to reach
    // the code that shows the first page.
    m_Tab->hide();
    m_Tab->show();

    // Showing the tab shows the first page; choosing a line of another page shows that one.
    EXPECT_TRUE(P(Id::CfgBrennikDevInfoDlg)->isVisible());
    EXPECT_FALSE(P(Id::CfgBrennikInputInfoDlg)->isVisible());
    // A parameter line is chosen here, not the page's own line, so the tab has to find the page
    // from the child's parent.
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    EXPECT_TRUE(P(Id::CfgBrennikInputInfoDlg)->isVisible());
    EXPECT_FALSE(P(Id::CfgBrennikDevInfoDlg)->isVisible());
    EXPECT_EQ(P(Id::CfgBrennikInputInfoDlg)->m_Activations, 1);
    tree->setCurrentItem(tree->topLevelItem(2));
    EXPECT_TRUE(P(Id::CfgBrennikOutputInfoDlg)->isVisible());

    m_Tab->hide();
    // isVisible would be false for any child of a hidden tab. isVisibleTo leaves the tab's own
    // state out, so this proves that the page itself was hidden.
    EXPECT_FALSE(P(Id::CfgBrennikOutputInfoDlg)->isVisibleTo(m_Tab.get()));
}

// Posted events (layouts, the tree's new column width) until the tab has settled.
void SettleConfigTab(QTreeWidget* tree)
{
    // One delivery can post further events, and laying out the tree can change its scroll range
    // and so post more. The passes drain the queue and the rounds repeat that after each forced
    // layout. Timers do not run here.
    for (int round = 0; round < 3; ++round) {
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::sendPostedEvents();
        tree->doItemsLayout();
    }
}

// Sends press, move and release straight to the handle, as a left-button drag by dx pixels; a
// positive dx moves it to the right. The events are handled before each sendEvent returns, so no
// event loop is needed.
void DragSplitterHandle(QSplitterHandle* handle, int dx)
{
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // In a move no button is the cause, but the left one must be reported as held, or the splitter
    // handle ignores the move. The release has it the other way round: left is the cause and
    // nothing is held any more.
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

// The tree follows its lines by its real scroll range, yields to the page when both cannot
// fit, and keeps the width the technician drags it to.
TEST_F(ConfigTabTest, TheTreeFitsItsLinesBesideThePageUntilTheTechnicianSetsItsWidth)
{
    MakeBrennikTab();
    QTreeWidget* tree = m_Tab->Tree();
    auto* splitter = m_Tab->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    auto* page = splitter->findChild<QScrollArea*>();
    ASSERT_NE(page, nullptr);
    FakeItem& line = P(Id::CfgBrennikDevInfoDlg)->Item(0);
    SettleConfigTab(tree);
    // Taken after settling, because the width right after the build may still be waiting for
    // posted layout events. The later comparisons all start from this value.
    const int shortWidth = tree->width();

    // Long enough to need a wider tree, yet short enough to fit beside the page. A scroll maximum
    // of 0 means that nothing lies outside the visible part, so both sides are checked that way.
    line.SetTreeText(QStringLiteral("DevType: ") + QString(40, QLatin1Char('W')));
    SettleConfigTab(tree);
    EXPECT_GT(tree->width(), shortWidth);
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "the longer line shows whole";
    const int longWidth = tree->width();
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);

    // With ten times as many letters the line cannot fit next to the page. The tree must now be
    // the one that scrolls, while the page still has no scroll range.
    line.SetTreeText(QStringLiteral("DevType: ") + QString(400, QLatin1Char('W')));
    SettleConfigTab(tree);
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0) << "the tree yields";
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << "the page keeps its width";

    line.SetTreeText(QStringLiteral("DevType: 3"));
    SettleConfigTab(tree);
    EXPECT_LT(tree->width(), longWidth) << "the tree narrows again";
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);

    // handle(1) lies between the first and the second widget; a splitter's handle(0) is always
    // hidden.
    DragSplitterHandle(splitter->handle(1), 120);
    SettleConfigTab(tree);
    const int chosen = splitter->sizes().front();
    // Half of the 120 pixels is enough here: the check is that the drag took effect, not that it
    // landed on an exact pixel.
    EXPECT_GT(chosen, shortWidth + 60);
    // The same text widened the tree earlier in this test. After the drag neither it nor a wider
    // tab may move the splitter.
    line.SetTreeText(QStringLiteral("DevType: ") + QString(40, QLatin1Char('W')));
    SettleConfigTab(tree);
    m_Tab->resize(m_Tab->width() + 50, m_Tab->height());
    SettleConfigTab(tree);
    EXPECT_EQ(splitter->sizes().front(), chosen) << "the technician's width is kept";
}

TEST_F(ConfigTabTest, ChineseTreeAndUploadUseChineseNamesButDownloadNamesPagesInEnglish)
{
    // Changes the language setting but not the string table, so the status prefixes from S() stay
    // English and the page name alone shows which language was picked.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    EXPECT_EQ(m_Tab->Tree()->topLevelItem(0)->text(0), QStringLiteral("中Device"));
    QStringList statuses;
    // The status has moved on by the time a transfer returns, so it is collected at each device
    // step. The first entry belongs to the Device page.
    m_Device.duringTransfer = [&] { statuses << m_Tab->StatusLine()->text(); };
    ASSERT_TRUE(m_Tab->UploadAllPages());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), S(3193) + QStringLiteral("中Device......"));
    statuses.clear();
    ASSERT_TRUE(m_Tab->DownloadAllPages());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), S(3192) + QStringLiteral("Device......"));
}

TEST_F(ConfigTabTest, VersionWithoutKnownKeysGivesAnEmptyTab)
{
    // Clears the input and output keys as well, leaving one key that matches no page. All three
    // pages are still in the set but none is chosen.
    g_Selection.version = ModelVersionRecord{};
    g_Selection.version.typeDlgDevInfo = QStringLiteral("DevInfo_Unknown");
    MakeBrennikTab();
    EXPECT_TRUE(m_Tab->ShownPages().empty());
    EXPECT_EQ(m_Tab->Tree()->topLevelItemCount(), 0);
    // No pages counts as success, with nothing sent to the device. A tab without its window is
    // different: there the upload returns false, as
    // LanguageSwitchAndWindowRebuildKeepThePageObjects checks.
    EXPECT_TRUE(m_Tab->UploadAllPages());
    EXPECT_TRUE(m_Tab->DownloadAllPages());
    EXPECT_TRUE(m_Device.log.isEmpty());
    EXPECT_FALSE(P(Id::CfgBrennikDevInfoDlg)->IsCreated());
}

TEST_F(ConfigTabTest, UploadReadsEveryPageInOrderWithStatusAndProgress)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    QStringList statuses;
    std::vector<QWidget*> shown;
    // Called once for each logged step, so statuses and shown get one entry per transfer. If two
    // pages were visible at once, shown would grow past six.
    m_Device.duringTransfer = [&] {
        statuses << m_Tab->StatusLine()->text();
        for (CMyDlgVP* page : m_Tab->ShownPages())
            if (page->isVisible())
                shown.push_back(page);
    };
    // An unticked item is not read but still counts on the progress bar.
    P(Id::CfgBrennikInputInfoDlg)->Item(1).m_pSelectBox->setChecked(false);

    ASSERT_TRUE(m_Tab->UploadAllPages());
    EXPECT_EQ(m_Device.log, QStringList({"R DevType", "R DevID", "R TemUpper", "R OutHigh",
                                         "R OutLow", "R DownloadConfirm"}));
    // All seven items count, so s is 4681. The unticked TemLower is the fourth item: its step
    // passes without a transfer, and the value read at OutHigh jumps from 2 * s to 4 * s, that is
    // from 9362 to 18724.
    const int s = Step(7);
    EXPECT_EQ(m_Device.progressAtStep, (std::vector<int>{0, s, 2 * s, 4 * s, 5 * s, 6 * s}));
    EXPECT_EQ(m_Tab->Progress()->value(), m_Tab->Progress()->maximum());
    EXPECT_EQ(statuses, QStringList({S(3193) + "Device......", S(3193) + "Device......",
                                     S(3193) + "Input......", S(3193) + "Output......",
                                     S(3193) + "Output......", S(3193) + "Output......"}));
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[2], P(Id::CfgBrennikInputInfoDlg));
    EXPECT_EQ(shown[3], P(Id::CfgBrennikOutputInfoDlg));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3102));
    EXPECT_EQ(P(Id::CfgBrennikDevInfoDlg)->Item(1).m_pEdit->text(), "17");
    // The device holds "0" for TemLower, so an empty value shows that the unticked item was really
    // left alone.
    EXPECT_EQ(P(Id::CfgBrennikInputInfoDlg)->Item(1).m_Value, "");
}

TEST_F(ConfigTabTest, UploadFailureStopsAtTheFailingPage)
{
    MakeBrennikTab();
    // Matched against the text of the log entry. The failing step is itself logged, so it is the
    // last entry, and nothing of the Output page follows it.
    m_Device.failOn = QStringLiteral("R TemUpper");
    EXPECT_FALSE(m_Tab->UploadAllPages());
    EXPECT_EQ(m_Device.log, QStringList({"R DevType", "R DevID", "R TemUpper"}));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3101));
}

TEST_F(ConfigTabTest, PageWithoutItemsIsListedButNeverTransferred)
{
    // This key picks the page that is added below without any items; the Device and Output keys
    // from SetUp stay as they are.
    g_Selection.version.typeDlgInput = QStringLiteral("Input_Rundel_Qarv");
    MakeTab([this](ConfigPageSet& set) {
        Add(set, Id::CfgBrennikDevInfoDlg, "Device", {{"DevID"}});
        Add(set, Id::ConfigRundelInputDlg, "Empty", {});
        Add(set, Id::CfgBrennikOutputInfoDlg, "Output", {{"OutHigh"}});
    });
    ASSERT_EQ(m_Tab->Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(m_Tab->Tree()->topLevelItem(1)->childCount(), 0);
    std::vector<QWidget*> shown;
    // Records the empty page if it is visible at any step of either transfer. It must keep its
    // tree line but not be brought to the front.
    m_Device.duringTransfer = [&] {
        if (P(Id::ConfigRundelInputDlg)->isVisible())
            shown.push_back(P(Id::ConfigRundelInputDlg));
    };
    m_Device.values = {{"DevID", "1"}, {"OutHigh", "2"}};
    EXPECT_TRUE(m_Tab->UploadAllPages());
    EXPECT_TRUE(m_Tab->DownloadAllPages());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(m_Device.log, QStringList({"R DevID", "R OutHigh", "W DevID", "W OutHigh"}));
}

TEST_F(ConfigTabTest, DownloadWritesEveryPageThenTheExtraStepsAndHidesTheNoticeLater)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    ASSERT_TRUE(m_Tab->UploadAllPages());
    // The upload has filled the log and the progress list too. Both are emptied so that the lists
    // below hold the download alone.
    m_Device.log.clear();
    m_Device.progressAtStep.clear();
    QStringList statuses;
    bool noticeShown = true;
    m_Device.duringTransfer = [&] {
        statuses << m_Tab->StatusLine()->text();
        // Once false it stays false, so a notice missing at a single step is enough to fail the
        // check below.
        noticeShown = noticeShown && m_Tab->DownloadNotice()->isVisible();
    };

    ASSERT_TRUE(m_Tab->DownloadAllPages());
    // The commit closes the last page; the extra steps come after every page's parameters.
    EXPECT_EQ(m_Device.log, QStringList({"W DevType", "W DevID", "W TemUpper", "W TemLower",
                                         "W OutHigh", "W OutLow", "W DownloadConfirm", "X Input"}));
    // Seven items and the two extra steps give nine, so s is 3640. At "X Input" the bar already
    // stands at 9 * s, or 32760: the extra steps are counted before the device is asked to do
    // them.
    const int s = Step(9);
    EXPECT_EQ(m_Device.progressAtStep,
              (std::vector<int>{0, s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s, 9 * s}));
    EXPECT_EQ(statuses.mid(0, 2), QStringList({S(3192) + "Device......", S(3192) + "Device......"}));
    // The extra steps have their own status text without a page name, so the last status seen
    // during the transfer is not the last page's.
    EXPECT_EQ(statuses.last(), S(3105));
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(m_Tab->DownloadNotice()->text(), S(3103));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3106));
    EXPECT_EQ(m_Tab->Progress()->value(), m_Tab->Progress()->maximum());
    // The Device page need not be the one in front at the end. isVisibleTo asks for the mark
    // within its page, whichever page is shown.
    EXPECT_TRUE(P(Id::CfgBrennikDevInfoDlg)->Item(0).m_pWrittenMark->isVisibleTo(
        P(Id::CfgBrennikDevInfoDlg)));
    EXPECT_TRUE(m_Tab->DownloadNotice()->isVisible());
    // The notice is hidden by a later event, so a loop has to run. It stops as soon as the notice
    // is gone; 20000 is just the upper bound.
    EXPECT_TRUE(RunNestedLoopUntil([&] { return !m_Tab->DownloadNotice()->isVisible(); }, 20000));
}

TEST_F(ConfigTabTest, DeviceFailureStopsTheDownloadAndLeavesTheNoticeShown)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    ASSERT_TRUE(m_Tab->UploadAllPages());
    m_Device.log.clear();
    // TemLower is the fourth write, so the download breaks off in the middle, with the Output page
    // still to come.
    m_Device.failOn = QStringLiteral("W TemLower");
    EXPECT_FALSE(m_Tab->DownloadAllPages());
    EXPECT_EQ(m_Device.log, QStringList({"W DevType", "W DevID", "W TemUpper", "W TemLower"}));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3104));
    // Well past the hide delay of a successful download, the notice is still there.
    RunNestedLoopUntil([] { return false; }, 3 * ConfigDlg::kNoticeHideMs);
    EXPECT_TRUE(m_Tab->DownloadNotice()->isVisible());

    // A failing extra step fails the download too, saying the parameters went in before it.
    m_Device.failOn = QStringLiteral("X Input");
    m_Device.log.clear();
    EXPECT_FALSE(m_Tab->DownloadAllPages());
    // Being the last entry, it shows that all parameters were written before the failure. That is
    // why the status differs from the one for a failed parameter.
    EXPECT_EQ(m_Device.log.last(), "X Input");
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(9502));

    // The next successful download hides it.
    m_Device.failOn.clear();
    EXPECT_TRUE(m_Tab->DownloadAllPages());
    EXPECT_TRUE(RunNestedLoopUntil([&] { return !m_Tab->DownloadNotice()->isVisible(); }, 20000));
}

// A download that fails after a commit stored its first pages ends Failed, not put back: the
// status names what was stored and those pages keep their marks. One the device discarded in
// part is no success either, and puts nothing back.
TEST_F(ConfigTabTest, ADownloadStoredInPartEndsFailedAndOneDiscardedIsNotDone)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    ASSERT_TRUE(m_Tab->UploadAllPages());
    // DownloadInOperation expects its caller to hold the operation, so the lambda opens one for
    // the length of the call; it ends on return and the next download can start. Presetting Done
    // makes a failing download that does not report its end stand out.
    const auto download = [this] {
        const PageOperation op;
        ConfigDlg::DownloadEnd end = ConfigDlg::DownloadEnd::Done;
        const bool done = m_Tab->DownloadInOperation(&end);
        return std::make_pair(done, end);
    };
    // Looks at the first item of a page only, and within that page, so it works for pages that are
    // not in front.
    const auto marked = [this](Id id) { return P(id)->Item(0).m_pWrittenMark->isVisibleTo(P(id)); };

    // Nothing has been stored when OutHigh fails, so what was written can still be put back, and
    // the status is the plain failure text.
    m_Device.failOn = QStringLiteral("W OutHigh");
    EXPECT_EQ(download(), std::make_pair(false, ConfigDlg::DownloadEnd::PutBack));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3104));

    // failOn is still set to OutHigh. The commit after the input page's last item means that
    // Device and Input are stored before the failure, so exactly these two are named in the status
    // and keep their marks. Output, where it failed, has none.
    m_Device.commitAfter = QStringList{QStringLiteral("W TemLower")};
    EXPECT_EQ(download(), std::make_pair(false, ConfigDlg::DownloadEnd::Failed));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3104) + " " + S(9650).arg("Device, Input"));
    EXPECT_TRUE(marked(Id::CfgBrennikDevInfoDlg));
    EXPECT_TRUE(marked(Id::CfgBrennikInputInfoDlg));
    EXPECT_FALSE(marked(Id::CfgBrennikOutputInfoDlg));

    m_Device.failOn.clear();
    m_Device.commitAfter.clear();
    // Each write succeeds this time, but the device throws values away at the commit. The download
    // must still return false, and the mark left on the Device page by the previous run has to be
    // gone.
    m_Device.discardAfter = QStringList{QStringLiteral("W DownloadConfirm")};
    EXPECT_EQ(download(), std::make_pair(false, ConfigDlg::DownloadEnd::Discarded));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(9542));
    EXPECT_FALSE(marked(Id::CfgBrennikDevInfoDlg));

    m_Device.discardAfter.clear();
    // The commit comes with the very last item, so everything is stored and the same call ends as
    // a full success.
    m_Device.commitAfter = QStringList{QStringLiteral("W DownloadConfirm")};
    EXPECT_EQ(download(), std::make_pair(true, ConfigDlg::DownloadEnd::Done));
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3106));
}

TEST_F(ConfigTabTest, AFailureRightAfterASuccessKeepsTheNoticeShown)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    ASSERT_TRUE(m_Tab->UploadAllPages());
    ASSERT_TRUE(m_Tab->DownloadAllPages());
    // The success's hide is still pending when the next download fails: it must not take the
    // failure's notice with it.
    EXPECT_TRUE(m_Tab->DownloadNotice()->isVisible());
    m_Device.failOn = QStringLiteral("W TemUpper");
    EXPECT_FALSE(m_Tab->DownloadAllPages());
    EXPECT_EQ(m_Tab->StatusLine()->text(), S(3104));
    // Waits on a condition that is never met, so the loop runs for three times the hide delay. The
    // hide scheduled by the earlier success would have fired well within that.
    RunNestedLoopUntil([] { return false; }, 3 * ConfigDlg::kNoticeHideMs);
    EXPECT_TRUE(m_Tab->DownloadNotice()->isVisible());
}

TEST_F(ConfigTabTest, ValidationFailureStopsBeforeAnyWriteAndShowsTheFailingPage)
{
    MakeBrennikTab();
    MessageBoxRecorder& boxes = m_Boxes;
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    ASSERT_TRUE(m_Tab->UploadAllPages());
    m_Device.log.clear();
    // The item is still ticked, so its empty field counts in the validation. It sits on the second
    // page, which lets the test tell the failing page from the first one.
    P(Id::CfgBrennikInputInfoDlg)->Item(1).m_pEdit->clear();

    // Goes through the button handler, which checks all pages before the first write. The log
    // stays empty even though the Device page in front of the failing one is valid.
    m_Tab->OnBnClickedDownload();
    EXPECT_TRUE(m_Device.log.isEmpty());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, S(3182));
    EXPECT_TRUE(P(Id::CfgBrennikInputInfoDlg)->isVisible());
    EXPECT_FALSE(P(Id::CfgBrennikDevInfoDlg)->isVisible());
    EXPECT_FALSE(m_Tab->DownloadNotice()->isVisible());
    EXPECT_TRUE(m_Tab->DownloadButton()->isEnabled());
}

TEST_F(ConfigTabTest, TransferButtonsAreOffDuringATransferAndASecondOneIsRefused)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    int enabledDuring = 0;
    int nestedAccepted = 0;
    bool nestedTried = false;
    // Acts as whatever runs while the device is slow to answer. The button count is taken at all
    // seven steps, but the calls below are tried at the first step alone.
    m_Device.duringTransfer = [&] {
        for (QPushButton* b : {m_Tab->UploadButton(), m_Tab->DownloadButton(),
                               m_Tab->SaveButton(), m_Tab->OpenButton()})
            enabledDuring += b->isEnabled();
        if (nestedTried)
            return;
        // Set before the calls, not after: if one of them were accepted, its transfer would come
        // back into this hook and start again without end.
        nestedTried = true;
        // What the user, a flow step or a remote command could start while the device is
        // slow to answer: none of it may run inside this transfer.
        nestedAccepted += m_Tab->UploadAllPages();
        nestedAccepted += m_Tab->DownloadAllPages();
        nestedAccepted += m_Tab->ValidateAllPages();
        m_Tab->OnBnClickedUpload();
        m_Tab->OnBnClickedDownload();
        m_Tab->OnBnClickedSave();
    };
    // The Save handler may not get as far as asking for a file name. Should it do so, this
    // replacement reports a failure instead of opening a dialog that would block the test.
    FileDialogHandler previous = SetFileDialogHandler([](QWidget*, const FileDialogRequest&) {
        ADD_FAILURE() << "a file dialog opened inside a transfer";
        return QString();
    });
    m_Tab->OnBnClickedUpload();
    SetFileDialogHandler(previous);

    EXPECT_EQ(enabledDuring, 0);
    EXPECT_EQ(nestedAccepted, 0);
    // One read for each of the seven items. More entries would mean that a nested transfer had
    // reached the device.
    EXPECT_EQ(m_Device.log.size(), 7);
    EXPECT_FALSE(PageOperation::Running());
    for (QPushButton* b : {m_Tab->UploadButton(), m_Tab->DownloadButton(), m_Tab->SaveButton(),
                           m_Tab->OpenButton()})
        EXPECT_TRUE(b->isEnabled());
    // The toggle and the tree are not transfer buttons.
    EXPECT_TRUE(m_Tab->SelectButton()->isEnabled());
}

TEST_F(ConfigTabTest, SelectToggleAndRebuild)
{
    MakeBrennikTab();
    CColorButton* box = P(Id::CfgBrennikOutputInfoDlg)->Item(1).m_pSelectBox;
    EXPECT_EQ(m_Tab->SelectButton()->text(), S(3053));
    // Unticks the boxes on all pages, and the caption changes with them: 3053 while everything is
    // selected, 3054 after it is taken back.
    m_Tab->OnBnClickedSelectAll();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(P(Id::CfgBrennikDevInfoDlg)->Item(0).m_pSelectBox->isChecked());
    EXPECT_EQ(m_Tab->SelectButton()->text(), S(3054));

    // Nothing ticked: only the hidden commit item moves.
    m_Device.values["OutHigh"] = "20";
    EXPECT_TRUE(m_Tab->DownloadAllPages());
    // The extra steps of the input page run as well, although none of that page's parameters is
    // ticked.
    EXPECT_EQ(m_Device.log, QStringList({"W DownloadConfirm", "X Input"}));

    m_Tab->OnBnClickedSelectAll();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(m_Tab->SelectButton()->text(), S(3053));

    // A rebuild ticks every box again, while the toggle keeps its caption.
    m_Tab->OnBnClickedSelectAll();
    // Takes the pages' controls down but keeps the page objects, so P() still works and
    // m_Creations can show that the same object was created twice. The toggle was left off just
    // before, to tell its caption apart from the freshly ticked boxes.
    ASSERT_TRUE(m_Tab->ClearPages());
    EXPECT_EQ(m_Tab->Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(P(Id::CfgBrennikOutputInfoDlg)->IsCreated());
    ASSERT_TRUE(m_Tab->BuildPages());
    EXPECT_EQ(P(Id::CfgBrennikOutputInfoDlg)->m_Creations, 2);
    EXPECT_TRUE(P(Id::CfgBrennikOutputInfoDlg)->Item(1).m_pSelectBox->isChecked());
    EXPECT_EQ(m_Tab->SelectButton()->text(), S(3054));
    EXPECT_EQ(m_Tab->Tree()->topLevelItemCount(), 3);
}

TEST_F(ConfigTabTest, OneParameterTransferReachesTheLaterChannelPage)
{
    g_Selection.version = ModelVersionRecord{};
    g_Selection.version.typeDlgDevInfo = QStringLiteral("DevInfo_Dorsalo");
    g_Selection.version.typeDlgOutput = QStringLiteral("OutputInfo_Dorsalo");
    MakeTab([this](ConfigPageSet& set) {
        Add(set, Id::CfgDorsaloDevInfoDlg, "Device", {{"DevID"}});
        Add(set, Id::CfgDorsaloOutputInfoCH1Dlg, "CH1",
            {{"OutHigh"}, {"OutLow"}, {"DownloadConfirm", true}});
        Add(set, Id::CfgDorsaloOutputInfoCH2Dlg, "CH2",
            {{"OutHigh"}, {"OutLow"}, {"DownloadConfirm", true}});
    });
    CMyDlgVP* owner = nullptr;
    // Both channel pages have an OutHigh. The search must give the one of the later page, CH2, and
    // report that page as owner; an unknown name gives null.
    CConfigObjProcess* item = m_Tab->FindParameter(QStringLiteral("OutHigh"), &owner);
    EXPECT_EQ(owner, P(Id::CfgDorsaloOutputInfoCH2Dlg));
    EXPECT_EQ(item, &P(Id::CfgDorsaloOutputInfoCH2Dlg)->Item(0));
    EXPECT_EQ(m_Tab->FindParameter(QStringLiteral("Nothing")), nullptr);

    // Unticks everything else. Hidden items cannot be unticked this way, so the commits of both
    // channels still appear in the log around the single parameter.
    m_Tab->SelectOnly(item);
    item->m_pEdit->setText(QStringLiteral("12.5"));
    ASSERT_TRUE(m_Tab->ValidateAllPages());
    ASSERT_TRUE(m_Tab->DownloadAllPages());
    EXPECT_EQ(m_Device.log, QStringList({"W DownloadConfirm", "W OutHigh", "W DownloadConfirm"}));
    EXPECT_EQ(m_Device.values.value("OutHigh"), "12.5");
    // The bar counted every item all the same; the selection stays as it was set.
    ASSERT_GE(m_Device.progressAtStep.size(), 2u);
    // Seven items again, 1 + 3 + 3. In front of the second transfer, OutHigh of CH2, lie DevID and
    // the three items of CH1, so the bar stands at 4 * 4681 = 18724.
    EXPECT_EQ(m_Device.progressAtStep[1], 4 * Step(7));
    EXPECT_FALSE(P(Id::CfgDorsaloOutputInfoCH1Dlg)->Item(0).m_pSelectBox->isChecked());
    EXPECT_TRUE(item->m_pSelectBox->isChecked());

    m_Device.log.clear();
    m_Device.values["OutHigh"] = "7";
    ASSERT_TRUE(m_Tab->UploadAllPages());
    EXPECT_EQ(m_Device.log, QStringList({"R DownloadConfirm", "R OutHigh", "R DownloadConfirm"}));
    EXPECT_EQ(item->m_Value, "7");
}

// The Ostra line needs both the C8051F350 chip and a Factory or Test release to get the button.
// Pelko has it for a User release and with no chip named, under another caption. Brennik does not
// get it even with the chip and release that suit Ostra.
TEST_F(ConfigTabTest, DefaultsButtonFollowsLineChipAndRelease)
{
    struct Case
    {
        const char* devInfo;
        const char* chip;
        const char* release;
        int caption;  // 0: hidden
    };
    const Case cases[] = {
        {"DevInfo_Ostra_Qarv", "C8051F350", "Factory", 3057},
        {"DevInfo_Ostra_Qarv", "C8051F350", "Test", 3057},
        {"DevInfo_Ostra_Qarv", "C8051F350", "User", 0},
        {"DevInfo_Ostra_Qarv", "Aducm361", "Factory", 0},
        {"DevInfo_Pelko", "", "User", 3060},
        {"DevInfo_Brennik", "C8051F350", "Factory", 0},
    };
    MakeBrennikTab();
    for (const Case& c : cases) {
        g_Selection.version.typeDlgDevInfo = QString::fromLatin1(c.devInfo);
        g_Selection.version.SOstraQarv.solutionMCU = QString::fromLatin1(c.chip);
        g_FrameInfo.Release = QString::fromLatin1(c.release);
        // The globals have changed under a tab that is already built, and the button follows them
        // when the pages are taken down and built again.
        m_Tab->ClearPages();
        ASSERT_TRUE(m_Tab->BuildPages());
        // isHidden asks for the button's own state, whatever its parents' visibility is.
        EXPECT_EQ(!m_Tab->DefaultsButton()->isHidden(), c.caption != 0) << c.devInfo << c.release;
        if (c.caption) {
            EXPECT_EQ(m_Tab->DefaultsButton()->text(), S(c.caption));
        }
    }
}

}  // namespace

namespace {

TEST_F(ConfigTabTest, LanguageSwitchAndWindowRebuildKeepThePageObjects)
{
    MakeBrennikTab();
    QTreeWidget* tree = m_Tab->Tree();
    LanguageModule chinese;
    ASSERT_TRUE(chinese.Load(QStringLiteral("Chinese")));
    // The table is a local object, so the English one has to be set again before the test returns;
    // TearDown still destroys the tab after that.
    SetResourceModule(&chinese);
    // Initialising again takes the new captions and keeps the controls.
    ASSERT_TRUE(m_Tab->OnInitDialog());
    EXPECT_EQ(m_Tab->Tree(), tree);
    EXPECT_EQ(m_Tab->UploadButton()->text(), chinese.String(3055));

    // The tab's window goes and comes back: the page objects are the tab's, not its window's.
    StandInPage* output = P(Id::CfgBrennikOutputInfoDlg);
    m_Tab->DestroyPage();
    EXPECT_FALSE(m_Tab->HasControls());
    EXPECT_FALSE(output->IsCreated());
    // Without controls an upload is refused instead of working on pages that have no windows.
    EXPECT_FALSE(m_Tab->UploadAllPages());
    ASSERT_TRUE(m_Tab->Create(nullptr));
    ASSERT_TRUE(m_Tab->BuildPages());
    m_Device.progress = m_Tab->Progress();  // the old bar went with the old window
    EXPECT_EQ(output->m_Creations, 2);
    EXPECT_EQ(m_Tab->Tree()->topLevelItemCount(), 3);
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    EXPECT_TRUE(m_Tab->UploadAllPages());
    // Proves that the new controls of the old page object are connected: the value read from the
    // device arrives in the edit box made by the second creation.
    EXPECT_EQ(output->Item(0).m_pEdit->text(), "20");
    SetResourceModule(&English());
}

}  // namespace

namespace {

TEST_F(ConfigTabTest, PagesOrWindowTakenDownInsideATransferEndIt)
{
    MakeBrennikTab();
    m_Device.values = {{"DevType", "RTD"}, {"DevID", "17"}, {"TemUpper", "100"},
                       {"TemLower", "0"},  {"OutHigh", "20"}, {"OutLow", "4"}};
    // A new start of communication rebuilding the pages while the device is being read.
    m_Device.duringTransfer = [&] {
        // The step is logged before the hook is called, so this strikes inside the read of DevID,
        // the second item. The rebuilt pages look just like the old ones, yet the running upload
        // must notice the change and stop instead of going on with them.
        if (m_Device.log.size() == 2) {
            m_Tab->ClearPages();
            m_Tab->BuildPages();
        }
    };
    EXPECT_FALSE(m_Tab->UploadAllPages());
    EXPECT_EQ(m_Device.log.size(), 2);
    EXPECT_FALSE(PageOperation::Running());

    // The tab's own window going away (a language switch) in the middle of a download.
    m_Device.duringTransfer = nullptr;
    // A full upload on the rebuilt pages shows that the broken-off one left nothing locked, and it
    // fills the fields for the download.
    ASSERT_TRUE(m_Tab->UploadAllPages());
    m_Device.log.clear();
    m_Device.duringTransfer = [&] {
        if (m_Device.log.size() == 1) {
            // The bar is destroyed with the window, so the device must let go of it before
            // DestroyPage.
            m_Device.progress = nullptr;
            m_Tab->DestroyPage();
        }
    };
    // Uses the button handler because it too has to get back out after its own buttons and status
    // line have gone. One write is logged and the operation is released.
    m_Tab->OnBnClickedDownload();
    EXPECT_EQ(m_Device.log.size(), 1);
    EXPECT_FALSE(PageOperation::Running());
    EXPECT_FALSE(m_Tab->HasControls());
}

}  // namespace
