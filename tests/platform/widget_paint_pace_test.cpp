// A widget that changes with every quick command repaints at a pace, not with every change.
#include "platform/NestedLoop.h"
#include "platform/PaintPacing.h"

#include <QEvent>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Counts the paints of the list's rows.
class RowPaintCounter : public QObject
{
public:
    explicit RowPaintCounter(QListWidget& list) { list.viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

// Lines added one per pass of the event loop, as one per remote command.
void AddLinesOnePerPass(QListWidget& list, WidgetPaintPace& pace, int lines)
{
    for (int i = 0; i < lines; ++i) {
        pace.Changing();
        list.addItem(QStringLiteral("line %1").arg(i));
        HandlePendingEvents();
    }
}

}  // namespace

TEST(WidgetPaintPace, ChangesWithinTheIntervalAreHeldAndShownOnce)
{
    for (const int intervalMs : {3600 * 1000, 1}) {
        QWidget window;
        window.resize(260, 180);
        auto& list = *new QListWidget(&window);
        list.resize(240, 160);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        RowPaintCounter counter(list);
        int shows = 0;
        auto* pace = new WidgetPaintPace(&list, [&] { ++shows; }, intervalMs);

        // The first change after a quiet time shows in the next pass.
        pace->Changing();
        list.addItem(QStringLiteral("first"));
        ASSERT_TRUE(RunNestedLoopUntil([&] { return shows == 1 && counter.paints > 0; }, 20000));

        counter.paints = 0;
        AddLinesOnePerPass(list, *pace, 5);
        if (intervalMs > 1) {
            // Within the interval nothing of them is painted, however many passes go by.
            EXPECT_EQ(counter.paints, 0) << intervalMs;
            EXPECT_TRUE(pace->Holding());
            EXPECT_EQ(shows, 1);
            EXPECT_EQ(list.count(), 6) << "the lines are in the list at once";
        } else {
            // Once it is over, they show, and the rows are painted again.
            ASSERT_TRUE(RunNestedLoopUntil([&] { return !pace->Holding() && counter.paints > 0; }, 2000)) << pace->Holding() << " " << shows << " " << list.updatesEnabled() << " " << list.viewport()->updatesEnabled() << " " << counter.paints;
            EXPECT_GE(shows, 2);
            EXPECT_TRUE(list.updatesEnabled());
        }
    }
}
