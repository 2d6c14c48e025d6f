#pragma once
// Nested message loops: the UI thread keeps handling events while it waits.
#include <functional>

// Dispatches events, blocking (not spinning) between them, until done() holds or the
// application quits. Returns true when done() held, false when the application is quitting.
// A timeoutMs >= 0 bounds the wait (returns false when it expires without done()).
bool RunNestedLoopUntil(const std::function<bool()>& done, int timeoutMs = -1);

// Dispatches at most one pending event without blocking; true when one was dispatched.
bool PumpOneMessage();

// True once the application has begun to quit (no nested loop should keep waiting then).
bool ApplicationQuitting();
