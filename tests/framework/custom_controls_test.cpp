/*
 * Drives a progress bar, list box, colour button, slider and tab bar through their public calls
 * and synthetic Qt events, and pins the exact values, rows, colours and selections that result.
 * The list lays itself out later than the calls that cause it, so those tests run a nested event
 * loop until the newest row is in view before they go on. Mouse, key and wheel events go through
 * QApplication::sendEvent, which returns after delivery, so the state can be checked at once.
 * Small subclasses count layouts, size queries and keys at the virtual calls where Qt makes them.
 */
#include "framework/CustomControls.h"

#include "platform/NestedLoop.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

TEST(CMyProgressCtrl, StepsSplitTheRangeAndCompleteFillsIt)
{
    CMyProgressCtrl progress;
    ASSERT_TRUE(progress.BeginSteps(3));
    // 32767 / 3 is 10922 in whole numbers, so three steps end at 32766, one short of the maximum;
    // CompleteSteps closes that gap.
    EXPECT_EQ(progress.StepSize(), 10922);
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 32767);
    EXPECT_EQ(progress.value(), 0);
    for (int i = 0; i < 3; ++i)
        progress.StepIt();
    EXPECT_EQ(progress.value(), 32766);
    progress.CompleteSteps();
    EXPECT_EQ(progress.value(), 32767);
}

TEST(CMyProgressCtrl, NoStepsAndTooManyStepsStayInRange)
{
    CMyProgressCtrl progress;
    progress.BeginSteps(0);  // an empty group: no division by zero
    EXPECT_EQ(progress.value(), 0);
    progress.StepIt();
    EXPECT_EQ(progress.value(), 32767);
    progress.BeginSteps(1);
    progress.StepIt();
    // One step more than announced: the value stays at the maximum.
    progress.StepIt();
    EXPECT_EQ(progress.value(), 32767);
    progress.BeginSteps(-5);
    EXPECT_EQ(progress.value(), 0);
}

TEST(CMyListBox, KeepsTheLastHundredLinesAndSelectsTheNewest)
{
    CMyListBox list;
    for (int i = 0; i < 100; ++i)
        list.AddLine(QString::number(i));
    EXPECT_EQ(list.count(), 100);
    EXPECT_EQ(list.currentRow(), 99);
    // The 101st line pushes out the oldest, "0", so row 0 now holds "1" and the selected row is
    // still 99.
    list.AddLine(QStringLiteral("new"));
    ASSERT_EQ(list.count(), 100);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(list.item(99)->text(), QStringLiteral("new"));
    EXPECT_EQ(list.currentRow(), 99);
}

namespace {

// Counts the view's layouts of all its rows.
class LayoutCountingList : public CMyListBox
{
public:
    void doItemsLayout() override
    {
        ++layouts;
        CMyListBox::doItemsLayout();
    }
    int layouts = 0;
};

}  // namespace

TEST(CMyListBox, ABurstOfLinesIsLaidOutOnceAndShowsTheNewest)
{
    LayoutCountingList list;
    list.resize(300, 200);
    list.show();
    // 150 lines leave "50" to "149", so the burst below starts from a full list and costs an old
    // row for each new line.
    for (int i = 0; i < 150; ++i)
        list.AddLine(QString::number(i));
    auto newestInView = [&] {
        QListWidgetItem* newest = list.item(list.count() - 1);
        return list.viewport()->rect().contains(list.visualItemRect(newest));
    };
    ASSERT_TRUE(RunNestedLoopUntil(newestInView, 20000));

    // Reset only after the first wait, so layouts owed to show() and the 150 lines are not charged
    // to the burst.
    list.layouts = 0;
    for (int i = 0; i < 50; ++i)
        list.AddLine(QStringLiteral("burst %1").arg(i));
    EXPECT_EQ(list.layouts, 0) << "no layout while the lines come";
    ASSERT_EQ(list.count(), 100);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("100"));
    EXPECT_EQ(list.item(50)->text(), QStringLiteral("burst 0"));
    EXPECT_EQ(list.item(99)->text(), QStringLiteral("burst 49"));
    EXPECT_EQ(list.currentRow(), 99);
    // The selection moves on with each added line; earlier rows must not stay selected.
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.selectedItems().front(), list.item(99));
    ASSERT_TRUE(RunNestedLoopUntil(newestInView, 20000));
    EXPECT_GE(list.layouts, 1);
    EXPECT_LE(list.layouts, 2);

    // A click still selects as in any list.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(97)).center());
    EXPECT_EQ(list.currentRow(), 97);
    EXPECT_EQ(list.selectedItems().front(), list.item(97));
}

namespace {

// Counts how often the view asks for a row's size: each ask measures and shapes that row's text.
class MeasureCountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const and still has to count.
    mutable int measured = 0;
};

}  // namespace

// The remote log adds a line per command: a full list places the new one without measuring the
// hundred before it, and a line longer than the others can still be scrolled to.
TEST(CMyListBox, ALineAddedToAFullListMeasuresNoOtherRow)
{
    CMyListBox list;
    MeasureCountingDelegate delegate;
    list.setItemDelegate(&delegate);
    list.resize(300, 200);
    list.show();
    for (int i = 0; i < 120; ++i)
        list.AddLine(QStringLiteral("line %1").arg(i));
    // Scrolled down to the newest line (a long one reaches beyond the view's right edge).
    auto newestInView = [&] {
        // Compares the vertical edges only: the wide line added below could never lie wholly
        // inside the viewport.
        const QRect newest = list.visualItemRect(list.item(list.count() - 1));
        const QRect view = list.viewport()->rect();
        return newest.top() >= view.top() && newest.bottom() <= view.bottom();
    };
    ASSERT_TRUE(RunNestedLoopUntil(newestInView, 20000));
    for (int i = 0; i < 3; ++i) {
        // Cleared per round, so one added line has a budget of two size queries; measuring the
        // full list would take about a hundred.
        delegate.measured = 0;
        list.AddLine(QStringLiteral("one more %1").arg(i));
        ASSERT_TRUE(RunNestedLoopUntil(newestInView, 20000));
        EXPECT_LE(delegate.measured, 2) << "line " << i;
    }

    const QString wide(400, QLatin1Char('w'));
    list.AddLine(wide);
    ASSERT_TRUE(RunNestedLoopUntil(newestInView, 20000));
    list.scrollToItem(list.item(list.count() - 1));
    // The scroll bar's maximum plus the viewport's width is the furthest content position that can
    // be brought into view.
    EXPECT_GE(list.horizontalScrollBar()->maximum() + list.viewport()->width(),
              list.fontMetrics().horizontalAdvance(wide))
        << "the long line can be scrolled to its end";
    // setItemDelegate takes no ownership, and the delegate, declared after the list, is destroyed
    // before it, so it is detached first.
    list.setItemDelegate(nullptr);
}

TEST(CColorButton, GreenAndBackToTheButtonFace)
{
    CColorButton box(QStringLiteral("OutHigh"));
    const QColor face = box.PaintedColor();
    // 65280 is 0x00FF00: only the middle byte is set, which is green.
    box.SetBackColor(65280);
    EXPECT_EQ(box.BackColor(), 65280u);
    EXPECT_EQ(box.PaintedColor(), QColor(0, 255, 0));
    EXPECT_EQ(box.palette().color(box.backgroundRole()), QColor(0, 255, 0));
    // Zero stands for "no colour of its own", not for black.
    box.SetBackColor(0);
    EXPECT_EQ(box.PaintedColor(), face);
    EXPECT_EQ(box.palette().color(box.backgroundRole()), face);
    // The colour value keeps red in the low byte.
    EXPECT_EQ(ColorFromRef(RGB(1, 2, 3)), QColor(1, 2, 3));
}

namespace {

void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF pos(x, w->height() / 2);
    // Qt names no triggering button for a move; the buttons held down travel separately in the
    // event's buttons.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

}  // namespace

TEST(CMySliderCtrl, InitRangeAndSnappingDrag)
{
    CMySliderCtrl slider;
    slider.resize(200, 30);
    slider.InitRange();
    EXPECT_EQ(slider.minimum(), 3000);
    EXPECT_EQ(slider.maximum(), 22000);
    EXPECT_EQ(slider.value(), 20000);
    EXPECT_EQ(slider.Ticks(), (std::vector<int>{4000, 8000, 12000, 16000, 20000}));

    struct Case { int x; int expected; };
    // 19000 units over 200 pixels make 95 per pixel, then the value snaps to the nearest thousand:
    // x = 21 gives 3000 + 1995 = 4995, so 5000; x = 5 gives 3475, so 3000; x = 100 gives 12500, a
    // half that goes up to 13000. Positions outside the widget end at the range's limits.
    for (const Case& c : {Case{100, 13000}, Case{0, 3000}, Case{200, 22000}, Case{-50, 3000},
                          Case{400, 22000}, Case{21, 5000}, Case{10, 4000}, Case{5, 3000}}) {
        // No case expects 20000, so an ignored move cannot pass on a value left by the case
        // before.
        slider.setValue(20000);
        Mouse(&slider, QEvent::MouseMove, c.x, Qt::LeftButton);
        EXPECT_EQ(slider.value(), c.expected) << "x = " << c.x;
        EXPECT_EQ(slider.value() % 1000, 0);
    }
}

TEST(CMySliderCtrl, ClicksAndOtherButtonsDoNothing)
{
    CMySliderCtrl slider;
    slider.resize(200, 30);
    slider.InitRange();
    Mouse(&slider, QEvent::MouseButtonPress, 10, Qt::LeftButton);
    Mouse(&slider, QEvent::MouseButtonRelease, 10, Qt::NoButton);
    EXPECT_EQ(slider.value(), 20000);
    // Followed, x = 100 would give 13000. A move drags only with the left button alone and no
    // modifier; this one and the next two each break that rule once.
    Mouse(&slider, QEvent::MouseMove, 100, Qt::NoButton);
    EXPECT_EQ(slider.value(), 20000);
    Mouse(&slider, QEvent::MouseMove, 100, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(slider.value(), 20000);
    Mouse(&slider, QEvent::MouseMove, 100, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(slider.value(), 20000);
}

TEST(CMyTabCtrl, LockOpensOnlyTheAlwaysOpenPages)
{
    CMyTabCtrl tabs;
    QWidget selection, config, about;
    for (const char* name : {"Model", "Config", "About"})
        tabs.addTab(QString::fromLatin1(name));
    // Pages stand in tab order, so index 1 is the config page, the one left out of the lists
    // passed to MayShow.
    tabs.m_Pages = {&selection, &config, &about};
    EXPECT_EQ(tabs.m_TabLock, 0);
    EXPECT_TRUE(tabs.MayShow(1, {&selection, &about}));
    tabs.m_TabLock = 1;
    EXPECT_TRUE(tabs.MayShow(0, {&selection, &about}));
    EXPECT_FALSE(tabs.MayShow(1, {&selection, &about}));
    EXPECT_TRUE(tabs.MayShow(2, {&selection, &about}));
    // An index with no page behind it is refused under the lock.
    EXPECT_FALSE(tabs.MayShow(7, {&selection, &about}));

    int notified = 0;
    QObject::connect(&tabs, &QTabBar::currentChanged, [&] { ++notified; });
    // Tab 0 was current, so this is a real change and the zero count means the signal was held
    // back.
    tabs.SelectQuietly(2);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_EQ(notified, 0);
}

namespace {
// The main window under the tab control: counts the keys that reach it.
class KeyWitness : public QWidget
{
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};
}  // namespace

TEST(CMyTabCtrl, ArrowKeysAndTheWheelDoNotSwitchTabsAndKeysReachTheParent)
{
    KeyWitness window;
    auto* tabs = new CMyTabCtrl(&window);
    for (const char* name : {"Model", "Config", "About"})
        tabs->addTab(QString::fromLatin1(name));
    // The middle tab leaves room on both sides, so a switch either way would show.
    tabs->setCurrentIndex(1);
    int notified = 0;
    QObject::connect(tabs, &QTabBar::currentChanged, [&] { ++notified; });

    const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Escape};
    for (int key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent offers a key the tab bar ignores to its parent; calling the handler directly
        // would skip that.
        QApplication::sendEvent(tabs, &press);
    }
    for (int delta : {120, -120, 240, -240}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &wheel);
    }
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(window.keys, std::vector<int>(std::begin(keys), std::end(keys)));
}
