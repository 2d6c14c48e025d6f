#pragma once
// The reply timing of both channels, as the main window's message map calls it: a write that has
// gone out starts the channel's reply timer at its no-reply window, every reply byte restarts it
// at 30 ms, and the timer ends the reply. The main window's handlers are these calls as they
// stand (OnSerialSent, OnSerialByte, the two timer branches).
#include "platform/WindowMessages.h"

namespace DeviceReplyTiming {

LRESULT OnSerialSent(WPARAM wParam, LPARAM lParam);
LRESULT OnSerialByte(WPARAM wParam, LPARAM lParam);
// True when the timer is one of the channels' reply timers (and has been handled).
bool OnTimer(unsigned timerId);

}  // namespace DeviceReplyTiming
