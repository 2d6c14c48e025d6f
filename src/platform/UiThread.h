#pragma once
// The UI thread: the thread of the QApplication, where every window and handler lives.
#include <functional>

bool IsUiThread();

// Runs fn on the UI thread and waits until it has run: a direct call on the UI thread, a
// queued call from a worker (in order with posted messages). The worker's wait ends without
// running fn (result false) when the application quits before the UI thread got to it, so a
// worker never waits on a UI thread that will not dispatch again.
bool RunOnUiThread(const std::function<void()>& fn);

// Queues fn for the UI thread and returns at once.
void PostToUiThread(std::function<void()> fn);
