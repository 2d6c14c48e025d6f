#pragma once
// What the automation is doing right now, shared by the interpreter and its windows.
#include "framework/PageOperation.h"
#include "platform/WindowMessages.h"

#include <QString>

// Steps and commands executing now; a flow run by a command counts its own steps inside.
extern int g_ExecutingSteps;
// A run of the flow assistant is under way.
extern bool g_FlowRunning;
// The main window is closing: every automation wait ends, and no box or reply follows.
extern bool g_AutomationAborted;
// Stop was pressed: a calibrator or meter wait ends with STEP_STOPPED (a Wait step with
// STEP_OK). Cleared when such a wait begins and when the command or run it was pressed in ends.
extern bool g_StopWaits;

// Why the flow step just run failed, in the words of whoever refused it (empty: its result
// code says it). Cleared before every step of a run.
extern QString g_StepFailureNote;

// Told (posted) each time the automation has become idle, so a held remote command can run.
constexpr unsigned WM_AUTOMATION_IDLE = WM_USER + 120;
extern MessageTarget* g_IdleListener;

inline bool AutomationBusy() { return g_ExecutingSteps > 0 || g_FlowRunning; }
// Posts WM_AUTOMATION_IDLE when the device guard is free (PageOperation::Busy); told at the end
// of every device operation and automation scope.
void NotifyIfIdle();

// Counts a step or command as executing while it lives; it holds the device guard's automation
// scope, so only its own code starts device operations meanwhile.
class StepExecutionScope
{
public:
    StepExecutionScope() { ++g_ExecutingSteps; }
    ~StepExecutionScope() { --g_ExecutingSteps; }
    StepExecutionScope(const StepExecutionScope&) = delete;
    StepExecutionScope& operator=(const StepExecutionScope&) = delete;

private:
    const AutomationScope m_Automation;
};
