#pragma once
// What the automation is doing right now, shared by the interpreter and its windows.
#include "platform/WindowMessages.h"

// Steps and commands executing now; a flow run by a command counts its own steps inside.
extern int g_ExecutingSteps;
// A run of the flow assistant is under way.
extern bool g_FlowRunning;
// The main window is closing: every automation wait ends, and no box or reply follows.
extern bool g_AutomationAborted;
// Stop was pressed: a calibrator or meter wait ends with STEP_STOPPED (a Wait step with
// STEP_OK). Cleared when such a wait begins and when the command or run it was pressed in ends.
extern bool g_StopWaits;

// Told (posted) each time the automation has become idle, so a held remote command can run.
constexpr unsigned WM_AUTOMATION_IDLE = WM_USER + 120;
extern MessageTarget* g_IdleListener;

inline bool AutomationBusy() { return g_ExecutingSteps > 0 || g_FlowRunning; }
// Automation, or a page's own operation (a technician's save, a poll): a remote command or a
// run started now would cut into it.
bool AutomationOrPageBusy();
// Posts WM_AUTOMATION_IDLE when neither runs; also told at the end of every page operation.
void NotifyIfIdle();

// Counts a step or command as executing while it lives.
class StepExecutionScope
{
public:
    StepExecutionScope() { ++g_ExecutingSteps; }
    ~StepExecutionScope()
    {
        --g_ExecutingSteps;
        NotifyIfIdle();
    }
    StepExecutionScope(const StepExecutionScope&) = delete;
    StepExecutionScope& operator=(const StepExecutionScope&) = delete;
};
