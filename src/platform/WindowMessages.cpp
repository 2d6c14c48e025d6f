/*
 * Delivers numbered messages and timer ticks to registered targets on the UI thread. A send made
 * on that thread calls the handler directly; a worker's send and a post become Qt events for the
 * target's inner object, which passes them to OnMessage. The worker's event carries a shared call
 * state that the worker blocks on, while a posted one carries none. A registry under one mutex
 * tells live targets from gone ones and is checked before a message is delivered directly or
 * queued.
 */
#include "platform/WindowMessages.h"

#include "platform/UiThread.h"
#include "platform/UiThreadDetail.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>

using platform_detail::SyncCall;

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The live targets. A worker checks membership and posts under this lock, and a target leaves
// the set under it before it goes, so a message can never be posted to a destroyed target.
std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_set<const MessageTarget*>& Registry()
{
    static std::unordered_set<const MessageTarget*> targets;
    return targets;
}

class MessageEvent : public QEvent
{
public:
    MessageEvent(unsigned id, WPARAM w, LPARAM l, std::shared_ptr<SyncCall> sync)
        : QEvent(kMessageEvent), id(id), wParam(w), lParam(l), sync(std::move(sync))
    {
    }
    ~MessageEvent() override
    {
        if (sync)
            sync->Drop();  // never delivered: the sender gets 0
    }
    const unsigned id;
    const WPARAM wParam;
    const LPARAM lParam;
    const std::shared_ptr<SyncCall> sync;
};

}  // namespace

struct MessageTarget::Impl : public QObject
{
    explicit Impl(MessageTarget* owner) : owner(owner) {}

    bool event(QEvent* e) override
    {
        if (e->type() != kMessageEvent)
            return QObject::event(e);
        auto* m = static_cast<MessageEvent*>(e);
        if (closed)
            return true;  // the event's destructor releases a waiting sender
        if (!m->sync) {
            owner->OnMessage(m->id, m->wParam, m->lParam);
            return true;
        }
        // False when the sender gave up because the application is quitting; the handler is then
        // skipped.
        if (m->sync->TryStart())
            m->sync->Finish(owner->OnMessage(m->id, m->wParam, m->lParam));
        return true;
    }

    void timerEvent(QTimerEvent* e) override
    {
        for (const auto& [id, timer] : timers) {
            if (timer->timerId() == e->timerId()) {
                const unsigned which = id;  // OnTimer may set or kill timers
                if (!closed)
                    owner->OnTimer(which);
                return;
            }
        }
        QObject::timerEvent(e);
    }

    void SetTimer(unsigned id, unsigned ms)
    {
        // A worker's request queued before DropMessages can still arrive after it, and must not
        // start a timer again.
        if (closed)
            return;
        auto& timer = timers[id];
        if (!timer)
            timer = std::make_unique<QBasicTimer>();
        // Starting a running QBasicTimer restarts it, as setting a running window timer does.
        timer->start(static_cast<int>(ms), Qt::PreciseTimer, this);
        intervals[id] = ms;
    }

    // The entry stays in the map, so a handler may kill its own timer while timerEvent is still
    // inside its loop.
    void KillTimer(unsigned id)
    {
        auto it = timers.find(id);
        if (it != timers.end())
            it->second->stop();
    }

    MessageTarget* const owner;
    bool closed = false;  // UI thread only
    std::map<unsigned, std::unique_ptr<QBasicTimer>> timers;
    std::map<unsigned, unsigned> intervals;
};

MessageTarget::MessageTarget() : m_impl(new Impl(this))
{
    platform_detail::EnsureUiHooks();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (m_impl->thread() != app->thread())
            m_impl->moveToThread(app->thread());
    }
    // Registered last, so no other thread can post to the inner object before it has moved to the
    // UI thread.
    std::lock_guard lock(RegistryMutex());
    Registry().insert(this);
}

MessageTarget::~MessageTarget()
{
    DropMessages();
    delete m_impl;
}

// Leaving the registry comes first: nothing more can be queued after that, so the removal at the
// end catches every pending message. A repeated call, such as the destructor's, stops at the
// closed flag.
void MessageTarget::DropMessages()
{
    {
        std::lock_guard lock(RegistryMutex());
        Registry().erase(this);
    }
    if (m_impl->closed)
        return;
    m_impl->closed = true;
    for (auto& entry : m_impl->timers)
        entry.second->stop();
    // Pending messages go now; their waiting senders are released with 0.
    QCoreApplication::removePostedEvents(m_impl, kMessageEvent);
}

void MessageTarget::SetTimer(unsigned id, unsigned ms)
{
    // A Qt timer must be started and stopped in the thread its object lives in, so a worker's
    // request is queued there.
    if (IsUiThread() || !QCoreApplication::instance()) {
        m_impl->SetTimer(id, ms);
        return;
    }
    Impl* impl = m_impl;
    QMetaObject::invokeMethod(impl, [impl, id, ms] { impl->SetTimer(id, ms); },
                              Qt::QueuedConnection);
}

void MessageTarget::KillTimer(unsigned id)
{
    if (IsUiThread() || !QCoreApplication::instance()) {
        m_impl->KillTimer(id);
        return;
    }
    Impl* impl = m_impl;
    QMetaObject::invokeMethod(impl, [impl, id] { impl->KillTimer(id); }, Qt::QueuedConnection);
}

bool MessageTarget::IsTimerRunning(unsigned id) const
{
    auto it = m_impl->timers.find(id);
    return it != m_impl->timers.end() && it->second->isActive();
}

// A killed timer keeps its last interval on record, so activity is checked first: after
// SetTimer(3, 500) this gives 500, after KillTimer(3) it gives 0. The lookup finds an entry
// because SetTimer fills both maps together.
unsigned MessageTarget::TimerInterval(unsigned id) const
{
    if (!IsTimerRunning(id))
        return 0;
    return m_impl->intervals.at(id);
}

void MessageTarget::OnTimer(unsigned)
{
}

LRESULT SendMessage(MessageTarget* target, unsigned id, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    if (IsUiThread() || !QCoreApplication::instance()) {
        {
            // The lock ends before the handler runs, since a handler that sends or posts in turn
            // needs the same mutex.
            std::lock_guard lock(RegistryMutex());
            if (!Registry().count(target))
                return 0;
        }
        return target->OnMessage(id, wParam, lParam);
    }
    // A worker: queue it behind the messages already posted and wait for the UI thread.
    platform_detail::EnsureUiHooks();  // so that quitting releases the wait
    if (platform_detail::IsApplicationQuitting())
        return 0;
    auto sync = std::make_shared<SyncCall>();
    {
        std::lock_guard lock(RegistryMutex());
        if (!Registry().count(target))
            return 0;
        QCoreApplication::postEvent(target->m_impl, new MessageEvent(id, wParam, lParam, sync));
    }
    // The registry lock is already released, because the UI thread may need it while this worker
    // waits.
    std::intptr_t result = 0;
    return sync->Wait(result) ? result : 0;
}

// True means queued, not handled: DropMessages may still discard the message.
bool PostMessage(MessageTarget* target, unsigned id, WPARAM wParam, LPARAM lParam)
{
    if (!target || !QCoreApplication::instance())
        return false;
    std::lock_guard lock(RegistryMutex());
    if (!Registry().count(target))
        return false;
    QCoreApplication::postEvent(target->m_impl, new MessageEvent(id, wParam, lParam, nullptr));
    return true;
}
