#pragma once
// Blocking pauses (they do not dispatch events). Tests may shorten them.
void BlockingSleep(unsigned ms);
// Scale applied to every pause (1.0 in the program).
void SetSleepScale(double scale);
