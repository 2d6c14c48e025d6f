#pragma once
// SIGINT, SIGTERM and SIGHUP end the program in order; a second one ends it at once.
#include <functional>

// From now on the first of these signals calls onFirst(signal) on the UI thread, which starts
// the program's own end. A second one, or boundSeconds without the UI thread's event loop
// running (a nested loop counts; time stopped by SIGSTOP or SIGTSTP does not) before the
// process has ended, clears the exclusive marks of the open serial ports and ends the process
// at once with 128 + the first signal's number.
// False when the system refused (the signals then keep their default). UI thread, once.
bool CatchEndSignals(std::function<void(int signal)> onFirst, unsigned boundSeconds);

// Clears the exclusive marks of the open serial ports and ends the process with
// 128 + signal. Async-signal-safe.
[[noreturn]] void EndAtOnce(int signal);
