// Every page of every model of the sample installation (Factory release), in both languages, at
// the window's opening size and at a larger one: rows keep their controls' height, captions and
// values show whole, nothing overlaps, the tab captions are whole.
#include "ShellFixture.h"

#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/LumboDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/SorrelDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"

#include "PageTour.h"
#include "config/ConfigGlobals.h"
#include "framework/PageFrame.h"
#include "tabs/DebugDlg.h"
#include "tabs/DebugOstraCalculatorDlg.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace legibility {

// The lines of the sample catalogue: each series name starts with its line's name.
const char* const kLegibilityLines[] = {
    "Ostra", "Rundel",  "Hesk", "Lumbo",  "Brennik",    "Dorsalo",     "Nimbo",
    "Cavel", "Wend",    "Yelvan", "Sorrel", "Jask-Pruvo", "Jask-Zindel", "Nabbit-Pelko",
};

std::string Name(const QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* edit = qobject_cast<const QLineEdit*>(w))
        text = edit->text();
    else if (auto* combo = qobject_cast<const QComboBox*>(w))
        text = combo->currentText();
    return (QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text +
            QStringLiteral("\""))
        .toStdString();
}

int Advance(const QWidget* w, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The room the widget's style leaves for its text, and the width of that text; -1 when there
// is no text to fit.
std::pair<int, int> TextRoom(const QWidget* w)
{
    QStyle* style = w->style();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const QString text = label->text();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (text.isEmpty() || rich)
            return {0, -1};
        // A wrapped text needs the height of its lines at its width.
        if (label->wordWrap())
            return {label->height(), label->heightForWidth(label->width())};
        return {label->contentsRect().width() - 2 * label->margin(), Advance(w, text)};
    }
    if (auto* box = qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        option.iconSize = box->iconSize();
        const QRect room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return {room.width(), box->text().isEmpty() ? -1 : Advance(w, box->text())};
    }
    if (auto* button = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        return {room.width(), text.isEmpty() ? -1 : Advance(w, text)};
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect room =
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // Any entry may be chosen: the widest of them must fit, as the one shown now.
        int widest = combo->currentText().isEmpty() ? -1 : Advance(w, combo->currentText());
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, Advance(w, combo->itemText(i)));
        // The text keeps two pixels to each side inside the field.
        return {room.width() - 4, widest};
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QMargins margins = edit->textMargins();
        const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return {room.width() - margins.left() - margins.right() - 4,
                edit->text().isEmpty() ? -1 : Advance(w, edit->text())};
    }
    return {0, -1};
}

bool Checked(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w)) {
        // The edit of a combo or a spin box is its control's part.
        const QObject* owner = w->parent();
        return !qobject_cast<const QComboBox*>(owner) && !qobject_cast<const QAbstractSpinBox*>(owner);
    }
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

bool IsViewport(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// The part of w that shows, in page coordinates; a widget cut off outside any scroll area
// (nothing could bring it into view) is a fault.
QRect ShownRect(const QWidget* w, const QWidget* page, std::vector<std::string>& faults)
{
    QRect rect(QPoint(0, 0), w->size());
    QRect clip = rect;
    const QWidget* at = w;
    bool scrolls = false;
    while (at != page && at->parentWidget()) {
        const QWidget* parent = at->parentWidget();
        rect.translate(at->pos());
        clip.translate(at->pos());
        // Within a scroll area the page may be larger than the view: it scrolls into view.
        if (IsViewport(parent))
            scrolls = true;
        if (!scrolls && !QRect(QPoint(0, 0), parent->size()).contains(rect))
            faults.push_back(Name(w) + " is cut off by its " + parent->metaObject()->className());
        clip &= QRect(QPoint(0, 0), parent->size());
        at = parent;
    }
    return clip;
}

bool Contains(const QWidget* outer, const QWidget* inner)
{
    for (const QWidget* at = inner; at; at = at->parentWidget())
        if (at == outer)
            return true;
    return false;
}

// The room a line of an item view keeps on each side of its text.
int TextMargin(const QWidget* view)
{
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// A line of a view shows whole when its text fits its rectangle, wrapped if the view wraps,
// and the rectangle lies inside the view: a line that needs the horizontal scroll bar to be
// read is cut at a glance.
bool LineWhole(const QAbstractItemView* view, const QRect& rect, const QString& text, bool wraps)
{
    const int margin = TextMargin(view);
    const int room = rect.width() - 2 * margin;
    if (!wraps) {
        const int advance = view->fontMetrics().horizontalAdvance(text);
        return advance <= room && rect.left() >= 0 &&
               rect.left() + margin + advance <= view->viewport()->width();
    }
    const QRect needs = view->fontMetrics().boundingRect(QRect(0, 0, room, 100000),
                                                         Qt::TextWordWrap, text);
    return needs.width() <= room && needs.height() <= rect.height() && rect.left() >= 0 &&
           rect.right() < view->viewport()->width();
}

void CheckViews(QWidget* page, std::vector<std::string>& faults)
{
    for (QTreeWidget* tree : page->findChildren<QTreeWidget*>()) {
        // A tree that scrolls sideways is judged by its range beside its page (CheckTreeRange).
        if (!tree->isVisible() || tree->horizontalScrollBar()->maximum() > 0)
            continue;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QRect rect = tree->visualItemRect(*it);
            if (!rect.isEmpty() && !LineWhole(tree, rect, (*it)->text(0), false))
                faults.push_back("tree line \"" + (*it)->text(0).toStdString() + "\" is cut");
        }
    }
    for (QListWidget* list : page->findChildren<QListWidget*>()) {
        if (!list->isVisible())
            continue;
        for (int i = 0; i < list->count(); ++i) {
            const QRect rect = list->visualItemRect(list->item(i));
            if (!LineWhole(list, rect, list->item(i)->text(), list->wordWrap()))
                faults.push_back("list line \"" + list->item(i)->text().toStdString() + "\" is cut");
        }
    }
}

// A page that scrolls down for less than this would fit with a little less room.
constexpr int kLeastScroll = 24;

QScrollArea* PageBeside(const QTreeWidget* tree)
{
    for (const QWidget* at = tree; at; at = at->parentWidget())
        if (auto* splitter = qobject_cast<const QSplitter*>(at))
            return splitter->findChild<QScrollArea*>();
    return nullptr;
}

// At the window's opening size, measured by the scroll ranges Qt gives: no page scrolls
// sideways, and none scrolls down for less than kLeastScroll.
void CheckScrollRanges(QWidget* tab, std::vector<std::string>& faults)
{
    for (QScrollArea* area : tab->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget())
            continue;
        const int across = area->horizontalScrollBar()->maximum();
        const int down = area->verticalScrollBar()->maximum();
        if (across > 0)
            faults.push_back("a page scrolls " + std::to_string(across) + " px sideways");
        if (down > 0 && down < kLeastScroll)
            faults.push_back("a page scrolls down " + std::to_string(down) + " px");
    }
}

// A tree beside a page shows its lines whole unless the page needs that room (the tree yields;
// noted in yields).
void CheckTreeRange(QWidget* tab, std::vector<std::string>& faults, std::vector<std::string>& yields)
{
    for (QTreeWidget* tree : tab->findChildren<QTreeWidget*>()) {
        const int across = tree->isVisible() ? tree->horizontalScrollBar()->maximum() : 0;
        if (across <= 0)
            continue;
        const QScrollArea* page = PageBeside(tree);
        const int spare = page && page->widget()
                              ? page->viewport()->width() - page->widget()->minimumSizeHint().width()
                              : 0;
        if (spare > 0)
            faults.push_back("the tree scrolls " + std::to_string(across) + " px sideways beside a page with " +
                             std::to_string(spare) + " px to spare");
        else
            yields.push_back("the tree scrolls " + std::to_string(across) + " px");
    }
}

// Rows of a page lie no further apart than this, however large the window: the spare height
// stays below them.
constexpr int kWidestGap = 50;

// Rows of the pages as the technician sees them in a large window: the leaves of each page
// (the controls, not the boxes that hold them) follow each other without a wide gap.
void CheckGaps(QWidget* tab, std::vector<std::string>& faults)
{
    for (QScrollArea* area : tab->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget())
            continue;
        std::vector<std::pair<int, const QWidget*>> tops;
        std::vector<int> bottoms;
        for (const QWidget* w : area->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            // A view (a list, a text box) counts whole; its parts do not.
            bool inView = false;
            for (const QWidget* up = w->parentWidget(); up && up != area->widget(); up = up->parentWidget())
                inView = inView || qobject_cast<const QAbstractScrollArea*>(up);
            bool leaf = !inView;
            if (leaf && !qobject_cast<const QAbstractScrollArea*>(w))
                for (const QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    leaf = leaf && !child->isVisible();
            if (leaf)
                tops.emplace_back(w->mapTo(area->widget(), QPoint(0, 0)).y(), w);
        }
        std::sort(tops.begin(), tops.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        int reached = tops.empty() ? 0 : tops.front().first;
        for (const auto& [top, w] : tops) {
            if (top - reached > kWidestGap)
                faults.push_back(Name(w) + " lies " + std::to_string(top - reached) +
                                 " px below what is above it");
            reached = std::max(reached, top + w->height());
        }
    }
}

// Where each visible widget's left edge lies in the tab.
std::vector<std::pair<const QWidget*, int>> LeftEdges(QWidget* tab)
{
    std::vector<std::pair<const QWidget*, int>> edges;
    for (const QWidget* w : tab->findChildren<QWidget*>())
        if (w->isVisible() && Checked(w))
            edges.emplace_back(w, w->mapTo(tab, QPoint(0, 0)).x());
    return edges;
}

// Values coming in widen their edits to the right: nothing moves left.
void CheckNothingMovedLeft(QWidget* tab, const std::vector<std::pair<const QWidget*, int>>& before,
                           std::vector<std::string>& faults)
{
    for (const auto& [w, x] : before) {
        if (!w->isVisible())
            continue;
        const int now = w->mapTo(tab, QPoint(0, 0)).x();
        if (now < x)
            faults.push_back(Name(w) + " moved " + std::to_string(x - now) + " px left as values came in");
    }
}

std::vector<std::string> PageFaults(QWidget* page)
{
    std::vector<std::string> faults;
    std::vector<std::pair<const QWidget*, QRect>> shown;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !Checked(w))
            continue;
        if (w->height() < w->minimumSizeHint().height())
            faults.push_back(Name(w) + " is " + std::to_string(w->height()) + " px high, needs " +
                             std::to_string(w->minimumSizeHint().height()));
        const auto [room, need] = TextRoom(w);
        if (need >= 0 && room < need)
            faults.push_back(Name(w) + " has " + std::to_string(room) + " px for its text, which needs " +
                             std::to_string(need));
        if (qobject_cast<const QAbstractSpinBox*>(w) && w->width() < w->minimumSizeHint().width())
            faults.push_back(Name(w) + " is narrower than its value");
        const QRect rect = ShownRect(w, page, faults);
        if (!rect.isEmpty())
            shown.emplace_back(w, rect);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const auto& [a, ra] = shown[i];
            const auto& [b, rb] = shown[j];
            if (Contains(a, b) || Contains(b, a))
                continue;
            if (ra.intersects(rb))
                faults.push_back(Name(a) + " overlaps " + Name(b));
        }
    CheckViews(page, faults);
    return faults;
}

std::vector<std::string> TabBarFaults(const QTabBar& bar)
{
    std::vector<std::string> faults;
    for (int i = 0; i < bar.count(); ++i) {
        const QRect rect = bar.tabRect(i);
        const int need = bar.fontMetrics().horizontalAdvance(bar.tabText(i));
        if (rect.width() < need || !bar.rect().contains(rect))
            faults.push_back("tab \"" + bar.tabText(i).toStdString() + "\" is cut");
    }
    return faults;
}

const QSize kLegibilitySizes[] = {QSize(916, 472), QSize(1280, 800)};

// Language and line; strings, so that the test's name reads the same in every build.
using LegibilityParam = std::tuple<std::string, std::string>;

class PageLegibility : public ::testing::TestWithParam<LegibilityParam>
{
};

TEST_P(PageLegibility, EveryPageOfTheLineIsWhole)
{
    const auto& [language, line] = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(language);
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();

    int models = 0;
    const QString prefix = QString::fromStdString(line) + QLatin1Char(' ');
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        const SeriesRecord& series = g_SeriesList[s];
        if (!series.SeriesName.startsWith(prefix))
            continue;
        for (std::size_t m = 0; m < series.models.size(); ++m) {
            if (series.models[m].versions.empty())
                continue;
            ++models;
            pagetour::BuildModelPages(dlg, int(s), int(m));
            for (const QSize size : kLegibilitySizes) {
                dlg.resize(size);
                pagetour::SettleLayouts();
                for (const std::string& fault : TabBarFaults(dlg.TabCtrl()))
                    ADD_FAILURE() << size.width() << "x" << size.height() << ": " << fault;
                pagetour::VisitPages(dlg, [&](const pagetour::Stop& stop) {
                    const auto before = LeftEdges(stop.shown);
                    pagetour::FillValues(dlg, stop);
                    pagetour::SettleLayouts();
                    std::vector<std::string> faults = PageFaults(stop.shown);
                    CheckNothingMovedLeft(stop.shown, before, faults);
                    std::vector<std::string> yields;
                    CheckTreeRange(stop.shown, faults, yields);
                    CheckScrollRanges(stop.shown, faults);
                    if (size != QSize(916, 472) && stop.tab != QLatin1String("ConfigDlg"))
                        CheckGaps(stop.shown, faults);
                    if (size == QSize(916, 472)) {
                        // The page shown while the window grows lays itself out as one opened large.
                        dlg.resize(1280, 800);
                        pagetour::SettleLayouts();
                        std::vector<std::string> grown;
                        CheckScrollRanges(stop.shown, grown);
                        for (const std::string& fault : grown)
                            faults.push_back("after a resize to 1280x800: " + fault);
                        dlg.resize(size);
                        pagetour::SettleLayouts();
                    }
                    for (const std::string& yield : yields)
                        std::printf("%s %s, %s %s at %dx%d: %s\n", language.c_str(),
                                    series.models[m].modelNameEng.toStdString().c_str(),
                                    stop.tab.toStdString().c_str(), stop.page.toStdString().c_str(),
                                    size.width(), size.height(), yield.c_str());
                    for (const std::string& fault : faults)
                        ADD_FAILURE() << series.models[m].modelNameEng.toStdString() << ", "
                                      << stop.tab.toStdString() << " "
                                      << stop.page.toStdString() << " at " << size.width() << "x"
                                      << size.height() << ": " << fault;
                });
            }
            dlg.resize(916, 472);
        }
    }
    EXPECT_GT(models, 0) << "no series of the line " << line;
}

INSTANTIATE_TEST_SUITE_P(Sample, PageLegibility,
                         ::testing::Combine(::testing::Values(std::string("Chinese"),
                                                              std::string("English")),
                                            ::testing::ValuesIn(std::vector<std::string>(
                                                std::begin(kLegibilityLines),
                                                std::end(kLegibilityLines)))),
                         LanguageLineName);

class ModelNameLegibility : public ::testing::TestWithParam<std::string>
{
};

// The technician clicks each series in turn: every series and model name reads whole.
TEST_P(ModelNameLegibility, EverySeriesAndModelNameIsWhole)
{
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(GetParam());
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();
    ModelSelectDlg& page = dlg.ModelSelect();
    QListWidget* seriesList = page.SeriesList();
    ASSERT_NE(seriesList, nullptr);
    for (const QSize size : kLegibilitySizes) {
        dlg.resize(size);
        pagetour::SettleLayouts();
        for (int s = 0; s < seriesList->count(); ++s) {
            seriesList->scrollToItem(seriesList->item(s));
            pagetour::SettleLayouts();
            QTest::mouseClick(seriesList->viewport(), Qt::LeftButton, {},
                              seriesList->visualItemRect(seriesList->item(s)).center());
            pagetour::SettleLayouts();
            ASSERT_EQ(g_Selection.seriesIndex, s);
            std::vector<std::string> faults;
            CheckViews(&page, faults);
            for (const std::string& fault : faults)
                ADD_FAILURE() << g_SeriesList[std::size_t(s)].SeriesName.toStdString() << " at "
                              << size.width() << "x" << size.height() << ": " << fault;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sample, ModelNameLegibility,
                         ::testing::Values(std::string("Chinese"), std::string("English")),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A model uploaded from its simulated device: the simulator and the model's English name.
struct UploadedModel
{
    const char* name;  // of the test
    const char* model;  // the English name's start, or the identity-check key and chip
    const char* chip;
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)> device;
};

const UploadedModel kUploadedModels[] = {
    {"Ostra", "Feature_Ostra_Qarv", "C8051F350",
     [](const QString& ports) {
         auto device = std::make_unique<devsim::OstraDevice>(ports, kCom);
         device->Memory().SetU16(286, 10000);  // a four-digit upper range
         return std::unique_ptr<devsim::Simulator>(std::move(device));
     }},
    {"Brennik", "Brennik-R ", nullptr,
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::BrennikDevice>(ports, kCom)); }},
    {"Lumbo", "Lumbo-4 ", nullptr,
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::LumboDevice>(ports, kCom)); }},
    {"Sorrel", "Sorrel-3 ", nullptr,
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::SorrelDevice>(ports, kCom)); }},
};

using UploadedParam = std::tuple<std::string, int>;

class UploadedTreeLegibility : public ::testing::TestWithParam<UploadedParam>
{
};

// The tree after a real upload from a simulated device at the window's opening size, on every
// page: each line, its value included, reads whole without scrolling sideways, and so after the
// technician types a longer value.
TEST_P(UploadedTreeLegibility, EveryLineWithItsValueIsWhole)
{
    const auto& [language, index] = GetParam();
    const UploadedModel& model = kUploadedModels[index];
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(language);
    const std::unique_ptr<devsim::Simulator> device = model.device(shell.installation.PortsFolder());
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.resize(916, 472);
    dlg.show();
    ASSERT_TRUE(model.chip ? shell.SelectModelByFeature(QString::fromLatin1(model.model),
                                                         QString::fromLatin1(model.chip))
                           : SelectModelByName(shell, QString::fromLatin1(model.model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    dlg.ModelSelect().OnBnClickedStart();
    // A start may note what the line lacks (Sorrel's read-back page); it reports no failure.
    for (const RecordedBox& box : shell.boxes.Boxes())
        ASSERT_NE(box.caption.toLower(), QStringLiteral("error")) << box.text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);
    ConfigDlg& tab = dlg.Config();
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].page == &tab)
            dlg.SelectTab(int(i));
    ASSERT_TRUE(tab.isVisible());
    QTest::mouseClick(tab.UploadButton(), Qt::LeftButton);
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    pagetour::SettleLayouts();
    int withValues = 0;
    for (QTreeWidgetItemIterator it(tab.Tree()); *it; ++it)
        withValues += (*it)->parent() && ((*it)->text(0).contains(QLatin1Char(':')) ||
                                           (*it)->text(0).contains(QChar(0xFF1A)))
                          ? 1
                          : 0;
    EXPECT_GT(withValues, 5);
    for (CMyDlgVP* page : tab.ShownPages()) {
        tab.ShowOnlyPage(page);
        pagetour::SettleLayouts();
        std::vector<std::string> faults;
        CheckViews(&tab, faults);
        std::vector<std::string> yields;
        CheckScrollRanges(&tab, faults);
        CheckTreeRange(&tab, faults, yields);
        for (const std::string& fault : faults)
            ADD_FAILURE() << page->m_Group.m_NameEn.toStdString() << " after the upload: " << fault;
        for (const std::string& yield : yields)
            std::printf("%s %s %s after the upload: %s\n", language.c_str(), model.model,
                        page->m_Group.m_NameEn.toStdString().c_str(), yield.c_str());
    }

    // The technician types a long value into the first free edit of each page, key by key: the
    // page stays where it is; once the edit is left (Enter, or the focus goes elsewhere) the
    // tree fits its lines again.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    int typedPages = 0;
    for (CMyDlgVP* page : tab.ShownPages()) {
        tab.ShowOnlyPage(page);
        pagetour::SettleLayouts();
        QLineEdit* typed = nullptr;
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (!typed && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() &&
                !qobject_cast<QComboBox*>(edit->parent()))
                typed = edit;
        if (!typed)
            continue;
        const QWidget* shownPage = PageBeside(tab.Tree());
        const int pageAt = shownPage->mapTo(&tab, QPoint(0, 0)).x();
        typed->setFocus();
        typed->selectAll();
        for (const QChar key : QStringLiteral("123456.7890123")) {
            QTest::keyClick(typed, key.toLatin1());
            pagetour::SettleLayouts();
            EXPECT_EQ(shownPage->mapTo(&tab, QPoint(0, 0)).x(), pageAt)
                << page->m_Group.m_NameEn.toStdString() << " moved at \"" << typed->text().toStdString() << "\"";
        }
        bool inItsLine = false;
        for (QTreeWidgetItemIterator it(tab.Tree()); *it; ++it)
            inItsLine = inItsLine || (*it)->text(0).contains(typed->text());
        EXPECT_TRUE(inItsLine) << "the typed value is in its line";
        if (typedPages++ % 2 == 0)
            QTest::keyClick(typed, Qt::Key_Return);
        else
            tab.Tree()->setFocus();
        pagetour::SettleLayouts();
        std::vector<std::string> faults;
        CheckViews(&tab, faults);
        std::vector<std::string> yields;
        CheckScrollRanges(&tab, faults);
        CheckTreeRange(&tab, faults, yields);
        for (const std::string& fault : faults)
            ADD_FAILURE() << page->m_Group.m_NameEn.toStdString() << " after typing: " << fault;
    }
    EXPECT_GT(typedPages, 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, UploadedTreeLegibility,
                         ::testing::Combine(::testing::Values(std::string("Chinese"), std::string("English")),
                                            ::testing::Range(0, int(std::size(kUploadedModels)))),
                         [](const ::testing::TestParamInfo<UploadedParam>& info) {
                             return std::get<0>(info.param) + "_" +
                                    kUploadedModels[std::get<1>(info.param)].name;
                         });

// An upload that fails part-way (a Lumbo model started on an Ostra's line) leaves the tree
// fitted to its lines beside the page.
TEST(FailedUploadLegibility, AFailedUploadLeavesTheTreeFitted)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const auto device = std::make_unique<devsim::OstraDevice>(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.resize(916, 472);
    dlg.show();
    ASSERT_TRUE(SelectModelByName(shell, QStringLiteral("Lumbo-2 ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    dlg.ModelSelect().OnBnClickedStart();
    ASSERT_EQ(g_CurrentPort, kCom);
    ConfigDlg& tab = dlg.Config();
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].page == &tab)
            dlg.SelectTab(int(i));
    ASSERT_TRUE(tab.isVisible());
    QTest::mouseClick(tab.UploadButton(), Qt::LeftButton);
    ASSERT_NE(tab.StatusLine()->text(), LoadLangString(3102));
    pagetour::SettleLayouts();
    std::vector<std::string> faults;
    std::vector<std::string> yields;
    CheckScrollRanges(&tab, faults);
    CheckTreeRange(&tab, faults, yields);
    for (const std::string& fault : faults)
        ADD_FAILURE() << "after the failed upload: " << fault;
}

// Every move and resize of a visible widget inside root while it is installed.
class MoveWatch : public QObject
{
public:
    explicit MoveWatch(QWidget* root) : m_Root(root) { qApp->installEventFilter(this); }
    ~MoveWatch() override { qApp->removeEventFilter(this); }
    std::vector<std::string> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isVisible() || !Contains(m_Root, w))
            return false;
        if (event->type() == QEvent::Move) {
            const auto* move = static_cast<QMoveEvent*>(event);
            seen.push_back(Name(w) + " moved by " + std::to_string(move->pos().x() - move->oldPos().x()) + "," +
                           std::to_string(move->pos().y() - move->oldPos().y()));
        } else {
            const auto* resize = static_cast<QResizeEvent*>(event);
            seen.push_back(Name(w) + " resized by " + std::to_string(resize->size().width() - resize->oldSize().width()) +
                           "," + std::to_string(resize->size().height() - resize->oldSize().height()));
        }
        return false;
    }

private:
    QWidget* m_Root;
};

// Where every visible widget of the tab lies, in the tab.
std::vector<std::pair<const QWidget*, QRect>> Placement(QWidget* tab)
{
    std::vector<std::pair<const QWidget*, QRect>> placed;
    for (const QWidget* w : tab->findChildren<QWidget*>())
        if (w->isVisible())
            placed.emplace_back(w, QRect(w->mapTo(tab, QPoint(0, 0)), w->size()));
    return placed;
}

// A model whose debug tab has the accuracy calculator, and the status its upload ends on.
struct CalculatorStatusCase
{
    const char* name;  // of the test
    const char* model;  // the English name's start, or the identity-check key and chip
    const char* chip;
    std::function<std::unique_ptr<devsim::Simulator>(const QString& ports)> device;
    bool silentAfterStart;  // the device stops answering: the upload fails
    int status;
};

const CalculatorStatusCase kCalculatorStatusCases[] = {
    {"OstraUploads", "Feature_Ostra_Qarv", "C8051F350",
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::OstraDevice>(ports, kCom)); },
     false, 3960},
    {"OstraFails", "Feature_Ostra_Qarv", "C8051F350",
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::OstraDevice>(ports, kCom)); },
     true, 3959},
    {"BrennikUploads", "Brennik-R ", nullptr,
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::BrennikDevice>(ports, kCom)); },
     false, 3960},
    {"LumboHasNoRange", "Lumbo-4 ", nullptr,
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::LumboDevice>(ports, kCom)); },
     false, 3961},
    {"DorsaloValuesAreTyped", "Dorsalo-R ", nullptr,
     [](const QString& ports) { return std::unique_ptr<devsim::Simulator>(std::make_unique<devsim::DorsaloDevice>(ports, kCom)); },
     false, 9871},
};

using CalculatorStatusParam = std::tuple<std::string, int>;

class CalculatorStatusLegibility : public ::testing::TestWithParam<CalculatorStatusParam>
{
};

// The accuracy calculator's upload shows its status beside the progress bar (uploading, then
// done or failed; on a Lumbo that the line has no range to read): from the click to the end,
// nothing on the debug tab moves or changes size, the read-back page beside it included, at the
// window's opening size.
TEST_P(CalculatorStatusLegibility, TheStatusAppearingMovesNothing)
{
    const auto& [language, index] = GetParam();
    const CalculatorStatusCase& c = kCalculatorStatusCases[index];
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(language);
    const std::unique_ptr<devsim::Simulator> device = c.device(shell.installation.PortsFolder());
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.resize(916, 472);
    dlg.show();
    ASSERT_TRUE(c.chip ? shell.SelectModelByFeature(QString::fromLatin1(c.model), QString::fromLatin1(c.chip))
                       : SelectModelByName(shell, QString::fromLatin1(c.model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    dlg.ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);
    DebugDlg& tab = dlg.Debug();
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].page == &tab)
            dlg.SelectTab(int(i));
    ASSERT_TRUE(tab.isVisible());
    auto* calculator = dynamic_cast<CDebugOstraCalculatorDlg*>(tab.CurrentCalculator());
    ASSERT_NE(calculator, nullptr);
    ASSERT_TRUE(calculator->m_Status->isVisible());
    ASSERT_TRUE(calculator->m_Status->text().isEmpty());
    pagetour::SettleLayouts();
    if (c.silentAfterStart)
        device->InjectFault(devsim::Fault::Silence, -1);

    const auto before = Placement(&tab);
    {
        MoveWatch watch(&tab);
        QTest::mouseClick(calculator->m_Upload, Qt::LeftButton);
        pagetour::SettleLayouts();
        for (const std::string& seen : watch.seen)
            ADD_FAILURE() << "during the upload: " << seen;
    }
    EXPECT_EQ(calculator->m_Status->text(), LoadLangString(c.status));
    for (const auto& [w, rect] : before) {
        const QRect now(w->mapTo(&tab, QPoint(0, 0)), w->size());
        EXPECT_EQ(now, rect) << Name(w);
    }
    std::vector<std::string> faults = PageFaults(&tab);
    CheckScrollRanges(&tab, faults);
    for (const std::string& fault : faults)
        ADD_FAILURE() << "after the upload: " << fault;
}

INSTANTIATE_TEST_SUITE_P(Sample, CalculatorStatusLegibility,
                         ::testing::Combine(::testing::Values(std::string("Chinese"), std::string("English")),
                                            ::testing::Range(0, int(std::size(kCalculatorStatusCases)))),
                         [](const ::testing::TestParamInfo<CalculatorStatusParam>& info) {
                             return std::get<0>(info.param) + "_" +
                                    kCalculatorStatusCases[std::get<1>(info.param)].name;
                         });

// Drags the configuration tab's divider by dx as the technician does: pressed, moved, let go.
void DragDivider(QSplitter* splitter, int dx)
{
    QWidget* handle = splitter->handle(1);
    const QPointF at(handle->width() / 2.0, handle->height() / 2.0);
    const QPointF to = at + QPointF(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QCoreApplication::sendEvent(handle, &move);
    QCoreApplication::sendEvent(handle, &release);
    pagetour::SettleLayouts();
}

// Nothing of the page lies under the tree, and the two stay inside the tab.
void CheckBesideTheTree(ConfigDlg& tab, std::vector<std::string>& faults)
{
    QTreeWidget* tree = tab.Tree();
    const QScrollArea* page = PageBeside(tree);
    const QRect treeRect(tree->mapTo(&tab, QPoint(0, 0)), tree->size());
    const QRect pageRect(page->mapTo(&tab, QPoint(0, 0)), page->size());
    if (pageRect.right() > tab.rect().right())
        faults.push_back("the page reaches " + std::to_string(pageRect.right() - tab.rect().right()) +
                         " px past the tab");
    const QRect view(page->viewport()->mapTo(&tab, QPoint(0, 0)), page->viewport()->size());
    for (const QWidget* w : page->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !Checked(w))
            continue;
        const QRect shown = QRect(w->mapTo(&tab, QPoint(0, 0)), w->size()).intersected(view);
        if (shown.intersects(treeRect))
            faults.push_back(Name(w) + " lies under the tree");
    }
}

class DividerLegibility : public ::testing::TestWithParam<LegibilityParam>
{
};

// The divider dragged 120 px left and right on every configuration page: the tree narrows to its
// least (its lines scroll sideways) and the page to its own, and then the divider stops; nothing
// of the page goes under the tree or out of the tab, and every value reads whole.
TEST_P(DividerLegibility, TheDividerStopsBeforeThePageOrTheTreeIsCut)
{
    const auto& [language, model] = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    shell.UseLanguage(language);
    ASSERT_TRUE(shell.Start());
    CTessarinDlg& dlg = shell.Dlg();
    dlg.show();
    ASSERT_TRUE(SelectModelByName(shell, QString::fromStdString(model)));
    pagetour::BuildModelPages(dlg, g_Selection.seriesIndex, g_Selection.modelIndex);
    dlg.resize(916, 472);
    pagetour::SettleLayouts();
    int pages = 0;
    pagetour::VisitPages(dlg, [&](const pagetour::Stop& stop) {
        if (stop.tab != QLatin1String("ConfigDlg"))
            return;
        ++pages;
        ConfigDlg& tab = dlg.Config();
        pagetour::FillValues(dlg, stop);
        pagetour::SettleLayouts();
        auto* splitter = tab.findChild<QSplitter*>();
        for (const int dx : {-120, 240, -120}) {
            const int before = tab.Tree()->width();
            DragDivider(splitter, dx);
            // The divider follows the hand until the tree or the page reaches its least.
            const int least = splitter->widget(0)->minimumSizeHint().width();
            EXPECT_TRUE(dx < 0 ? tab.Tree()->width() < before || splitter->sizes().value(0) == least
                               : tab.Tree()->width() > before || PageBeside(tab.Tree())->horizontalScrollBar()->maximum() == 0)
                << model << " " << stop.page.toStdString() << " " << dx;
            std::vector<std::string> faults = PageFaults(stop.shown);
            // A selected line is highlighted across the whole tree.
            if (tab.Tree()->header()->sectionSize(0) < tab.Tree()->viewport()->width())
                faults.push_back("the tree's column ends " +
                                 std::to_string(tab.Tree()->viewport()->width() - tab.Tree()->header()->sectionSize(0)) +
                                 " px before the tree does");
            CheckBesideTheTree(tab, faults);
            CheckScrollRanges(&tab, faults);
            for (const std::string& fault : faults)
                ADD_FAILURE() << model << " " << stop.page.toStdString() << " after a drag of " << dx
                              << " px: " << fault;
        }
    });
    EXPECT_GT(pages, 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, DividerLegibility,
                         ::testing::Combine(::testing::Values(std::string("Chinese"), std::string("English")),
                                            ::testing::Values(std::string("Ostra-R "), std::string("Brennik-R "),
                                                              std::string("Lumbo-4 "), std::string("Sorrel-3 "))),
                         [](const ::testing::TestParamInfo<LegibilityParam>& info) {
                             std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param);
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                                        name.end());
                             return name;
                         });

TEST(PageLegibilityCatalogue, EverySeriesBelongsToALineTheTableChecks)
{
    ShellFixture shell(QStringLiteral("Factory"));
    ASSERT_TRUE(shell.Start());
    for (const SeriesRecord& series : g_SeriesList) {
        bool listed = false;
        for (const char* line : kLegibilityLines)
            listed = listed || series.SeriesName.startsWith(QString::fromLatin1(line) + QLatin1Char(' '));
        EXPECT_TRUE(listed) << series.SeriesName.toStdString();
    }
}

}  // namespace legibility
