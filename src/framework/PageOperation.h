#pragma once
// The one guard of the device: every path that talks to it, or must not run beside such a talk,
// asks this guard first. A page's device operation (a button's measurement, a save, a fixed
// output, a poll), a transfer or file operation of the configuration tab, a defaults command,
// the debug read-back, the start of communication and a port scan each hold a PageOperation for
// their whole length; the automation (a flow run, a step, a remote command) holds an
// AutomationScope.
//
// Their transactions keep dispatching events, so a click, a poll tick, a datagram or a flow step
// can arrive in the middle of one:
//
//     PageOperation op;
//     if (!op)
//         return false;   // another operation runs: refused, nothing sent, nothing shown
//
// While the automation runs, only its own code (not an event dispatched while it waits) starts
// operations; a technician's click is refused then. A poll may run beside the automation while
// no operation holds the device. Remote commands are held and flows refused while Busy().
//
// While an operation (not a poll) or the automation runs, the pages take no edits: every page
// (and control) that asked for it with LockDuringOperations is disabled and looks it, so the
// operation works on the boxes, values and lists that stood when it started. Afterwards each
// control is back in the state it had, or the one the operation gave it. Code that wants the
// focus on a control calls FocusControl: during the operation it comes when the pages are free.
//
// The operation also counts as busy for the application (BusyGuard), so the window is not
// closed and communication is not restarted under it. Code already inside an operation calls
// the unguarded steps (VerifyChecked, SaveChecked, the items' operations) directly. UI thread
// only.
#include "platform/BusyGuard.h"

#include <functional>

class QObject;
class QWidget;

class PageOperation
{
public:
    // A poll only reads what a page shows: it may run between the automation's operations.
    enum class Kind { Operation, Poll };

    explicit PageOperation(Kind kind = Kind::Operation);
    ~PageOperation();
    PageOperation(const PageOperation&) = delete;
    PageOperation& operator=(const PageOperation&) = delete;

    // False when another operation was running: this one must not start.
    explicit operator bool() const { return m_Started; }

    // True while an operation holds the device.
    static bool Running();
    // An operation or the automation runs: a remote command or a flow started now would cut in.
    static bool Busy();
    // The automation (a flow run, a step, a remote command) runs.
    static bool AutomationRuns();
    // Told each time an operation or the automation has ended (a held command may run).
    static void SetEndListener(void (*listener)());

private:
    BusyGuard m_Busy;
    bool m_Started = false;
    bool m_Locks = false;
};

// A flow run, a step or a remote command runs while it lives (see above).
class AutomationScope
{
public:
    AutomationScope();
    ~AutomationScope();
    AutomationScope(const AutomationScope&) = delete;
    AutomationScope& operator=(const AutomationScope&) = delete;
};

// Runs body as one page operation; false (body not run) when another one is running.
bool RunPageOperation(const std::function<bool()>& body);

// The widget (a page, or a control outside the pages such as a select-all button) is disabled
// while an operation or the automation runs. It stays registered for its life.
void LockDuringOperations(QWidget* widget);
// True while the pages are locked.
bool PagesLocked();
// Runs action once the pages are free (soon after the operation ends; at once when they are
// free now). Dropped when context has gone by then.
void WhenPagesFree(QObject* context, std::function<void()> action);
// Puts the focus on control now, or once the pages are free again.
void FocusControl(QWidget* control);
