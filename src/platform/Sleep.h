#pragma once
// Blocking pauses (they do not dispatch events). Tests may shorten them.
#include <functional>

void BlockingSleep(unsigned ms);
// Scale applied to every pause (1.0 in the program).
void SetSleepScale(double scale);
// Tests: runs on the sleeping thread as each pause begins (empty: none). Set it while no
// pause runs.
void SetSleepHook(std::function<void(unsigned ms)> hook);
