#include "framework/PageOperation.h"

#include "comm/DeviceComm.h"
#include "framework/DeviceChannel.h"
#include "platform/PaintPacing.h"
#include "comm/HeldValues.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
bool g_operationRunning = false;
// The event-loop level of each running automation scope, innermost last. Code of the automation
// runs at its level; anything dispatched while it waits runs in a loop nested deeper.
std::vector<int> g_automationLevels;
void (*g_endListener)() = nullptr;

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

bool MayStart(PageOperation::Kind kind)
{
    if (g_operationRunning)
        return false;
    return g_automationLevels.empty() || kind == PageOperation::Kind::Poll ||
           g_automationLevels.back() == LoopLevel();
}

void TellEnd()
{
    if (g_endListener)
        g_endListener();
}

// ---- The pages' lock ----

int g_lockDepth = 0;
std::vector<QPointer<QWidget>> g_lockable;
// What this lock disabled (and only it may enable again).
std::vector<QPointer<QWidget>> g_locked;
// The focus a locked page had, where the lock sent it, and where code asked for it meanwhile.
QPointer<QWidget> g_focusBefore;
QPointer<QWidget> g_focusMovedTo;
QPointer<QWidget> g_focusAsked;
struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> action;
};
std::vector<Waiting> g_whenFree;

bool Inside(const QWidget* outer, const QWidget* widget)
{
    return widget && (outer == widget || outer->isAncestorOf(widget));
}

void Lock()
{
    if (g_lockDepth++ > 0)
        return;
    QWidget* focus = QApplication::focusWidget();
    g_focusBefore = nullptr;
    g_focusAsked = nullptr;
    g_lockable.erase(std::remove_if(g_lockable.begin(), g_lockable.end(),
                                    [](const QPointer<QWidget>& widget) { return widget.isNull(); }),
                     g_lockable.end());
    for (const QPointer<QWidget>& widget : g_lockable) {
        // One disabled for a reason of its own stays so, and is not ours to enable.
        if (widget->testAttribute(Qt::WA_ForceDisabled))
            continue;
        if (Inside(widget, focus))
            g_focusBefore = focus;
        widget->setEnabled(false);
        g_locked.push_back(widget);
    }
    g_focusMovedTo = QApplication::focusWidget();
}

void RunWhenFree()
{
    if (g_lockDepth > 0)
        return;
    std::vector<Waiting> due;
    due.swap(g_whenFree);
    for (Waiting& waiting : due)
        if (waiting.context)
            waiting.action();
}

void Unlock()
{
    if (--g_lockDepth > 0)
        return;
    std::vector<QPointer<QWidget>> locked;
    locked.swap(g_locked);
    for (const QPointer<QWidget>& widget : locked)
        if (widget)
            widget->setEnabled(true);
    // A failed check's edit first; else the control the technician was in, unless the focus
    // has been taken elsewhere meanwhile.
    QWidget* target = g_focusAsked;
    if (!target && g_focusBefore && QApplication::focusWidget() == g_focusMovedTo)
        target = g_focusBefore;
    g_focusBefore = g_focusMovedTo = g_focusAsked = nullptr;
    if (target && target->isEnabled())
        target->setFocus();
    if (!g_whenFree.empty())
        QTimer::singleShot(0, qApp, RunWhenFree);
}
}  // namespace

PageOperation::PageOperation(Kind kind)
{
    if (!MayStart(kind))
        return;
    g_operationRunning = true;
    m_Started = true;
    m_Locks = kind == Kind::Operation;
    if (m_Locks) {
        Lock();
        // What a failed operation left goes back before this one's first request.
        DeviceHeldValues().BeginOperation();
    }
}

PageOperation::~PageOperation()
{
    if (!m_Started)
        return;
    g_operationRunning = false;
    if (m_Locks) {
        DeviceHeldValues().EndOperation();
        Unlock();
    }
    // Its bars and values were only asked to be painted: the last of them shows as it ends.
    PaintWhatWasAsked();
    TellEnd();
}

bool PageOperation::Running()
{
    return g_operationRunning;
}

bool PageOperation::Busy()
{
    return g_operationRunning || !g_automationLevels.empty();
}

bool PageOperation::AutomationRuns()
{
    return !g_automationLevels.empty();
}

void PageOperation::SetEndListener(void (*listener)())
{
    g_endListener = listener;
}

AutomationScope::AutomationScope()
{
    g_automationLevels.push_back(LoopLevel());
    Lock();
}

AutomationScope::~AutomationScope()
{
    g_automationLevels.pop_back();
    Unlock();
    TellEnd();
}

bool RunPageOperation(const std::function<bool()>& body)
{
    const PageOperation op;
    if (!op)
        return false;
    return body();
}

void LockDuringOperations(QWidget* widget)
{
    if (!widget)
        return;
    g_lockable.emplace_back(widget);
    if (g_lockDepth > 0 && !widget->testAttribute(Qt::WA_ForceDisabled)) {
        widget->setEnabled(false);
        g_locked.emplace_back(widget);
    }
}

bool PagesLocked()
{
    return g_lockDepth > 0;
}

void WhenPagesFree(QObject* context, std::function<void()> action)
{
    if (g_lockDepth == 0) {
        action();
        return;
    }
    g_whenFree.push_back({context, std::move(action)});
}

void FocusControl(QWidget* control)
{
    if (!control)
        return;
    if (g_lockDepth > 0)
        g_focusAsked = control;
    else
        control->setFocus();
}
