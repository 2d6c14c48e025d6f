#pragma once
// Nested message loops: the UI thread keeps handling events while it waits.
#include <functional>

// Dispatches events, blocking (not spinning) between them, until done() holds or the
// application quits. Returns true when done() held, false when the application is quitting.
// A timeoutMs >= 0 bounds the wait (returns false when it expires without done()).
// done() is checked after every batch of events. A condition that a worker changes without
// sending the UI thread an event should be followed by WakeNestedLoops(); otherwise it is
// still noticed, within a tenth of a second.
bool RunNestedLoopUntil(const std::function<bool()>& done, int timeoutMs = -1);

// Wakes the UI thread so that waiting nested loops check their conditions. Any thread.
void WakeNestedLoops();

// Dispatches the events pending now without blocking; true when there were any. (The queue
// is handed over in batches, so this is "one step" of the loop rather than exactly one event.)
bool PumpOneMessage();

// Handles every event that came in before this call, in a nested loop, and returns once they
// are done: also a click queued while the thread was blocked. Events that come meanwhile may
// wait for the next loop.
void HandlePendingEvents();

// True once the application has begun to quit (no nested loop should keep waiting then).
bool ApplicationQuitting();
// For tests that run the application's loop more than once.
void ResetApplicationQuitting();
