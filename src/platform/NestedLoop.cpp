#include "platform/NestedLoop.h"

#include "platform/BusyGuard.h"
#include "platform/UiThread.h"
#include "platform/UiThreadDetail.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// A condition changed by a worker without an event is still seen this often.
constexpr int kSafetyPollMs = 100;

bool WaitOffUiThread(const std::function<bool()>& done, int timeoutMs)
{
    // Workers have no events to dispatch; they only wait.
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (timeoutMs >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

bool RunNestedLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    if (!QCoreApplication::instance())
        return false;
    if (!IsUiThread())
        return WaitOffUiThread(done, timeoutMs);
    platform_detail::EnsureUiHooks();
    const BusyGuard busy;

    // QEventLoop::exec blocks in the dispatcher between events and ends by itself when the
    // application quits. The condition is checked each time the dispatcher wakes up or is
    // about to block, i.e. after every batch of events, including those handled in modal
    // loops opened inside this one.
    enum class End { None, Done, Timeout };
    End end = End::None;
    QEventLoop loop;
    auto check = [&] {
        if (end == End::None && done()) {
            end = End::Done;
            loop.exit();
        }
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto c1 = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop,
                                     check, Qt::DirectConnection);
    const auto c2 = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &loop, check,
                                     Qt::DirectConnection);
    QTimer poll;
    poll.setTimerType(Qt::CoarseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(kSafetyPollMs);
    QTimer deadline;
    if (timeoutMs >= 0) {
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            if (end == End::None) {
                end = done() ? End::Done : End::Timeout;
                loop.exit();
            }
        });
        deadline.start(timeoutMs);
    }
    // Inside a queued call the dispatcher takes the queue as served until something new is
    // posted, so the calls queued before this wait would stay undelivered: a wake-up sends them.
    dispatcher->wakeUp();
    loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);

    switch (end) {
    case End::Done:
        return true;
    case End::Timeout:
        return false;
    case End::None:
        break;
    }
    // The loop ended without us: the application is quitting.
    platform_detail::MarkApplicationQuitting();
    return done();
}

void WakeNestedLoops()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
        dispatcher->wakeUp();
}

bool PumpOneMessage()
{
    if (!QCoreApplication::instance() || !IsUiThread())
        return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

void HandlePendingEvents()
{
    if (!QCoreApplication::instance() || !IsUiThread() || platform_detail::IsApplicationQuitting())
        return;
    platform_detail::EnsureUiHooks();
    const BusyGuard busy;
    // Posted events are delivered in the order they were posted, and input that has come is
    // delivered in the same pass: once this marker arrives, all that came before it is done.
    // A loop of its own, so that what it handles counts as dispatched by a wait.
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, [&loop] { loop.exit(); }, Qt::QueuedConnection);
    loop.exec();
}

bool ApplicationQuitting()
{
    platform_detail::EnsureUiHooks();
    return platform_detail::IsApplicationQuitting();
}

void ResetApplicationQuitting()
{
    platform_detail::ResetApplicationQuitting();
}
