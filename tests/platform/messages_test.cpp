// Numbered messages, window timers and nested loops on a real Qt event loop.
#include "support/TestTexts.h"
#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kA = WM_USER + 500;
constexpr unsigned kB = WM_USER + 501;
constexpr unsigned kC = WM_USER + 502;

class Recorder : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ids.push_back(id);
        params.push_back(static_cast<LPARAM>(wParam) + lParam);
        if (onMessage)
            onMessage(id);
        return static_cast<LRESULT>(id - WM_USER) * 10;
    }
    void OnTimer(unsigned id) override
    {
        ticks.push_back(id);
        if (onTimer)
            onTimer(id);
    }
    int TicksOf(unsigned id) const { return static_cast<int>(std::count(ticks.begin(), ticks.end(), id)); }

    std::vector<unsigned> ids;
    std::vector<LPARAM> params;
    std::vector<unsigned> ticks;
    std::function<void(unsigned)> onMessage;
    std::function<void(unsigned)> onTimer;
};

// Runs body on a worker while the UI thread keeps dispatching, as the program waits for a
// port's watcher: a worker blocked in SendMessage must not deadlock this wait.
void RunWorker(const std::function<void()>& body)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        body();
        finished = true;
        WakeNestedLoops();
    });
    const bool done = RunNestedLoopUntil([&] { return finished.load(); }, kGenerousMs);
    worker.join();
    ASSERT_TRUE(done);
}

TEST(WindowMessages, SendFromWorkerWaitsForHandlerInOrderWithPosted)
{
    Recorder target;
    std::atomic<bool> sendReturned{false};
    LRESULT result = -1;
    target.onMessage = [&](unsigned id) {
        if (id == kC) {
            EXPECT_FALSE(sendReturned.load()) << "SendMessage returned before its handler ran";
        }
    };
    RunWorker([&] {
        EXPECT_TRUE(PostMessage(&target, kA, 1, 2));
        EXPECT_TRUE(PostMessage(&target, kB, 3, 4));
        result = SendMessage(&target, kC, 5, 6);
        sendReturned = true;
    });
    EXPECT_EQ(result, 502 * 10);
    EXPECT_EQ(target.ids, (std::vector<unsigned>{kA, kB, kC}));
    EXPECT_EQ(target.params, (std::vector<LPARAM>{3, 7, 11}));
}

TEST(WindowMessages, ManySendsFromWorkerArriveInOrder)
{
    Recorder target;
    std::vector<LRESULT> results;
    RunWorker([&] {
        for (unsigned i = 0; i < 200; ++i) {
            if (i % 3 == 0)
                PostMessage(&target, kA, i, 0);
            else
                results.push_back(SendMessage(&target, kB, i, 0));
        }
    });
    ASSERT_EQ(target.params.size(), 200u);
    for (std::size_t i = 0; i < target.params.size(); ++i)
        EXPECT_EQ(target.params[i], static_cast<LPARAM>(i));
    for (LRESULT r : results)
        EXPECT_EQ(r, 5010);
}

TEST(WindowMessages, SendOnUiThreadIsDirectAndPostWaitsForDispatch)
{
    Recorder target;
    EXPECT_EQ(SendMessage(&target, kA, 0, 0), 5000);
    EXPECT_EQ(target.ids, (std::vector<unsigned>{kA}));

    EXPECT_TRUE(PostMessage(&target, kB, 0, 0));
    EXPECT_EQ(target.ids.size(), 1u) << "a posted message must wait for the loop";
    ASSERT_TRUE(RunNestedLoopUntil([&] { return target.ids.size() == 2; }, kGenerousMs));
    EXPECT_EQ(target.ids.back(), kB);
}

TEST(WindowMessages, DestroyedTargetDropsPendingAndLaterMessages)
{
    int handled = 0;
    auto target = std::make_unique<Recorder>();
    target->onMessage = [&](unsigned) { ++handled; };
    MessageTarget* raw = target.get();

    PostMessage(raw, kA, 0, 0);  // pending when the target goes
    std::atomic<LRESULT> sent{-1};
    std::thread worker([&] { sent = SendMessage(raw, kB, 0, 0); });
    // The UI thread does not dispatch here: the sent message is pending (or not yet posted)
    // when the target is destroyed; either way it must come back as 0 and never be handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    target.reset();
    worker.join();
    EXPECT_EQ(sent.load(), 0);

    EXPECT_EQ(SendMessage(raw, kC, 0, 0), 0);
    EXPECT_FALSE(PostMessage(raw, kC, 0, 0));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handled, 0);
}

TEST(WindowMessages, DropMessagesReleasesWaitingSenderWithZero)
{
    Recorder target;
    std::atomic<LRESULT> sent{-1};
    std::thread worker([&] { sent = SendMessage(&target, kA, 0, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    target.DropMessages();
    worker.join();
    EXPECT_EQ(sent.load(), 0);
    EXPECT_FALSE(PostMessage(&target, kA, 0, 0));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(target.ids.empty());
}

TEST(WindowTimers, RepeatUntilKilled)
{
    Recorder target;
    target.SetTimer(7, 10);
    EXPECT_TRUE(target.IsTimerRunning(7));
    ASSERT_TRUE(RunNestedLoopUntil([&] { return target.TicksOf(7) >= 3; }, kGenerousMs));
    target.KillTimer(7);
    EXPECT_FALSE(target.IsTimerRunning(7));
    const int ticks = target.TicksOf(7);
    RunNestedLoopUntil([] { return false; }, 100);
    EXPECT_EQ(target.TicksOf(7), ticks);
}

TEST(WindowTimers, SettingARunningTimerRestartsIt)
{
    Recorder target;
    QElapsedTimer clock;
    clock.start();
    target.SetTimer(1, 300);
    // 200 ms in, the timer is set again: it must not fire before 200 + 300 ms.
    target.SetTimer(2, 200);
    target.onTimer = [&](unsigned id) {
        if (id == 2) {
            target.KillTimer(2);
            target.SetTimer(1, 300);
        }
    };
    ASSERT_TRUE(RunNestedLoopUntil([&] { return target.TicksOf(1) >= 1; }, kGenerousMs));
    EXPECT_GE(clock.elapsed(), 490);
    EXPECT_EQ(target.TicksOf(2), 1);
}

TEST(WindowTimers, HandlerMayRestartOrKillItsOwnTimer)
{
    Recorder target;
    target.onTimer = [&](unsigned id) {
        if (target.TicksOf(id) == 3)
            target.KillTimer(id);
        else
            target.SetTimer(id, 5);
    };
    target.SetTimer(3, 5);
    ASSERT_TRUE(RunNestedLoopUntil([&] { return !target.IsTimerRunning(3); }, kGenerousMs));
    RunNestedLoopUntil([] { return false; }, 50);
    EXPECT_EQ(target.TicksOf(3), 3);
}

TEST(WindowTimers, FireInsideNestedLoopsAndCanEndThem)
{
    Recorder target;
    bool outerDone = false;
    bool innerDone = false;
    target.onTimer = [&](unsigned id) {
        if (id == 1 && target.TicksOf(1) == 1) {
            // A handler that waits in its own nested loop, as a transaction started by a
            // timer does; the other timer keeps firing inside it.
            target.SetTimer(2, 5);
            EXPECT_TRUE(RunNestedLoopUntil([&] { return innerDone; }, kGenerousMs));
            outerDone = true;
        }
        if (id == 2 && target.TicksOf(2) == 3) {
            target.KillTimer(2);
            innerDone = true;
        }
    };
    target.SetTimer(1, 5);
    ASSERT_TRUE(RunNestedLoopUntil([&] { return outerDone; }, kGenerousMs));
    target.KillTimer(1);
    EXPECT_EQ(target.TicksOf(2), 3);
}

TEST(WindowTimers, TimerDoesNotReenterItsOwnHandler)
{
    // A handler that waits in a nested loop is not entered again by its own timer (a poll tick
    // cannot pile up inside the poll it started); its other timers keep firing.
    Recorder target;
    int depth = 0;
    int maxDepth = 0;
    target.onTimer = [&](unsigned id) {
        if (id != 1)
            return;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (target.TicksOf(1) == 1) {
            target.SetTimer(2, 5);
            RunNestedLoopUntil([&] { return target.TicksOf(2) >= 10; }, kGenerousMs);
            target.KillTimer(2);
            target.KillTimer(1);
        }
        --depth;
    };
    target.SetTimer(1, 1);
    ASSERT_TRUE(RunNestedLoopUntil([&] { return !target.IsTimerRunning(1); }, kGenerousMs));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(target.TicksOf(2), 10);
}

TEST(WindowTimers, WorkerSetTimerIsQueuedToUiThread)
{
    Recorder target;
    std::thread worker([&] { target.SetTimer(9, 5); });
    worker.join();
    ASSERT_TRUE(RunNestedLoopUntil([&] { return target.TicksOf(9) >= 2; }, kGenerousMs));
    target.KillTimer(9);
}

TEST(NestedLoop, EndsOnConditionTimeoutOrAtOnce)
{
    EXPECT_TRUE(RunNestedLoopUntil([] { return true; }, 0));

    bool flag = false;
    QTimer::singleShot(20, [&] { flag = true; });
    EXPECT_TRUE(RunNestedLoopUntil([&] { return flag; }, kGenerousMs));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunNestedLoopUntil([] { return false; }, 50));
    EXPECT_GE(clock.elapsed(), 49);
}

TEST(NestedLoop, SeesConditionChangedByWorker)
{
    // With a wake-up, and without one (then the loop's own periodic check must notice).
    for (bool wake : {true, false}) {
        std::atomic<bool> flag{false};
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            flag = true;
            if (wake)
                WakeNestedLoops();
        });
        EXPECT_TRUE(RunNestedLoopUntil([&] { return flag.load(); }, kGenerousMs)) << wake;
        worker.join();
    }
}

// A wait begun in a queued call (a singleShot of 0 ms, a queued signal) must still deliver the
// calls queued before it, though nothing new is posted while it waits.
TEST(NestedLoop, AWaitInsideAQueuedCallDeliversWhatWasQueuedBeforeIt)
{
    bool earlier = false;
    bool waited = false;
    bool finished = false;
    QTimer::singleShot(0, [&] {
        waited = RunNestedLoopUntil([&] { return earlier; }, kGenerousMs);
        finished = true;
    });
    QTimer::singleShot(0, [&] { earlier = true; });
    ASSERT_TRUE(RunNestedLoopUntil([&] { return finished; }, 2 * kGenerousMs));
    EXPECT_TRUE(waited) << "the wait ended by its bound with the earlier call undelivered";
}

TEST(NestedLoop, PumpOneMessageDispatchesPending)
{
    Recorder target;
    PostMessage(&target, kA, 0, 0);
    for (int i = 0; i < 100 && target.ids.empty(); ++i)
        PumpOneMessage();
    EXPECT_EQ(target.ids, (std::vector<unsigned>{kA}));
}

// The application's loop is run and quit here, so these go last in this file's order and
// reset the quitting state for whatever runs after them in the same process.
TEST(NestedLoopQuit, NestedLoopEndsWhenApplicationQuits)
{
    ASSERT_FALSE(ApplicationQuitting());
    bool returned = false;
    bool result = true;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(30, [] { QCoreApplication::quit(); });
        result = RunNestedLoopUntil([] { return false; });
        returned = true;
    });
    QTimer::singleShot(kGenerousMs, [] { QCoreApplication::exit(1); });  // guard against a hang
    QCoreApplication::exec();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(result);
    EXPECT_TRUE(ApplicationQuitting());
    ResetApplicationQuitting();
}

TEST(NestedLoopQuit, QuittingReleasesWorkerBlockedInSend)
{
    Recorder target;
    std::atomic<LRESULT> sent{-1};
    std::thread worker;
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] { sent = SendMessage(&target, kA, 0, 0); });
        // Not dispatching: the message stays pending until the quit.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    worker.join();  // must not hang: quitting ends the wait
    EXPECT_EQ(sent.load(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(target.ids.empty()) << "an abandoned message must not run later";
    ResetApplicationQuitting();
}

}  // namespace
