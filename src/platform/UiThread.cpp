/*
 * Hands functions to the UI thread and lets a waiting worker give up once the application quits.
 * Each queued call is an event posted to a helper object on the UI thread. A waited call also
 * shares a state with its worker, which goes from pending to running to done, or from pending to
 * dropped. Whichever side first moves it out of pending, under one mutex, decides whether the
 * function runs. The hooks that notice quitting are installed before a call is queued.
 */
#include "platform/UiThread.h"

#include "platform/UiThreadDetail.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform_detail {
namespace {

// One lock and one condition for every waiting worker: there are only a few (one watcher
// per open port), and a shared condition lets quitting wake them all at once.
std::mutex& CallMutex()
{
    static std::mutex m;
    return m;
}
std::condition_variable& CallCondition()
{
    static std::condition_variable cv;
    return cv;
}
bool g_quitting = false;  // guarded by CallMutex()

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent
{
public:
    CallEvent(std::function<void()> fn, std::shared_ptr<SyncCall> sync)
        : QEvent(kCallEvent), m_fn(std::move(fn)), m_sync(std::move(sync))
    {
    }
    // Qt deletes an event after delivery and also when it is discarded undelivered. Drop changes
    // nothing once the call has started, so only the second case releases the worker here.
    ~CallEvent() override
    {
        if (m_sync)
            m_sync->Drop();
    }
    void Run()
    {
        if (m_sync && !m_sync->TryStart())
            return;
        m_fn();
        if (m_sync)
            m_sync->Finish(0);
    }

private:
    std::function<void()> m_fn;
    std::shared_ptr<SyncCall> m_sync;
};

// Lives on the UI thread: runs queued calls and watches for the application quitting.
class UiInvoker : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == kCallEvent) {
            static_cast<CallEvent*>(e)->Run();
            return true;
        }
        return QObject::event(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == QCoreApplication::instance() && e->type() == QEvent::Quit)
            MarkApplicationQuitting();
        return false;
    }
};

UiInvoker* g_invoker = nullptr;
QCoreApplication* g_hookedApp = nullptr;
std::mutex g_hookMutex;

UiInvoker* Invoker()
{
    // EnsureUiHooks takes g_hookMutex itself and the mutex is not recursive, so it must return
    // before the lock below.
    EnsureUiHooks();
    std::lock_guard lock(g_hookMutex);
    return g_invoker;
}

}  // namespace

bool SyncCall::TryStart()
{
    std::lock_guard lock(CallMutex());
    if (m_state != State::Pending)
        return false;
    m_state = State::Running;
    return true;
}

void SyncCall::Finish(std::intptr_t result)
{
    {
        std::lock_guard lock(CallMutex());
        m_result = result;
        m_state = State::Done;
    }
    CallCondition().notify_all();
}

void SyncCall::Drop()
{
    {
        std::lock_guard lock(CallMutex());
        if (m_state != State::Pending)
            return;
        m_state = State::Dropped;
    }
    CallCondition().notify_all();
}

// A call already running is waited out even while quitting, since its function may still use the
// caller's locals. Only a pending one is abandoned, and marking it dropped under the lock makes a
// later TryStart return false.
bool SyncCall::Wait(std::intptr_t& result)
{
    std::unique_lock lock(CallMutex());
    CallCondition().wait(lock, [&] {
        return m_state == State::Done || m_state == State::Dropped ||
               (g_quitting && m_state == State::Pending);
    });
    if (m_state == State::Pending)
        m_state = State::Dropped;  // abandoned: the UI thread will skip it
    if (m_state == State::Dropped)
        return false;
    result = m_result;
    return true;
}

void EnsureUiHooks()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::lock_guard lock(g_hookMutex);
    if (g_hookedApp == app)
        return;
    g_hookedApp = app;
    // Qt discards events still posted to a deleted object, which also releases workers waiting on
    // them.
    delete g_invoker;  // a previous application's (tests may build more than one)
    g_invoker = new UiInvoker;
    if (g_invoker->thread() != app->thread())
        g_invoker->moveToThread(app->thread());
    QObject::connect(app, &QCoreApplication::aboutToQuit, g_invoker,
                     [] { MarkApplicationQuitting(); }, Qt::DirectConnection);
    QObject::connect(app, &QObject::destroyed, [] {
        MarkApplicationQuitting();
        std::lock_guard lock(g_hookMutex);
        // Cleared so that a new application built at the same address is still hooked.
        g_hookedApp = nullptr;
    });
    UiInvoker* invoker = g_invoker;
    if (QThread::currentThread() == app->thread())
        app->installEventFilter(invoker);
    else
        QMetaObject::invokeMethod(invoker, [invoker] {
            QCoreApplication::instance()->installEventFilter(invoker);
        }, Qt::QueuedConnection);
}

void MarkApplicationQuitting()
{
    {
        std::lock_guard lock(CallMutex());
        g_quitting = true;
    }
    CallCondition().notify_all();
}

bool IsApplicationQuitting()
{
    std::lock_guard lock(CallMutex());
    return g_quitting || QCoreApplication::closingDown();
}

void ResetApplicationQuitting()
{
    std::lock_guard lock(CallMutex());
    g_quitting = false;
}

}  // namespace platform_detail

using namespace platform_detail;

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool RunOnUiThread(const std::function<void()>& fn)
{
    // Waiting for a queued call on the UI thread would block the very thread that has to run it.
    if (!QCoreApplication::instance() || IsUiThread()) {
        fn();
        return true;
    }
    if (IsApplicationQuitting())
        return false;
    auto sync = std::make_shared<SyncCall>();
    // The state is shared because a worker that gives up returns while its event is still queued.
    QCoreApplication::postEvent(Invoker(), new CallEvent(fn, sync));
    std::intptr_t ignored = 0;
    return sync->Wait(ignored);
}

void PostToUiThread(std::function<void()> fn)
{
    if (!QCoreApplication::instance()) {
        fn();
        return;
    }
    // With no shared state there is nothing to abandon, so the quitting flag does not stop this
    // call.
    QCoreApplication::postEvent(Invoker(), new CallEvent(std::move(fn), nullptr));
}
