/*
 * Holds the automation's shared state and posts the idle message, which the listener handles
 * later, not inside this call.
 */
#include "automation/StepState.h"

int g_ExecutingSteps = 0;
bool g_FlowRunning = false;
bool g_AutomationAborted = false;
bool g_StopWaits = false;
QString g_StepFailureNote;
MessageTarget* g_IdleListener = nullptr;

void NotifyIfIdle()
{
    if (!PageOperation::Busy() && g_IdleListener)
        PostMessage(g_IdleListener, WM_AUTOMATION_IDLE, 0, 0);
}
