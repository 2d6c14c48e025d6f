#pragma once
// One application-wide answer to "is something waiting that must not be pulled away?".
//
// A device transaction, a flow or any other nested wait keeps dispatching events, so the user
// (or a timer, or a datagram) can ask for an action in the middle of it. Actions that would
// destroy what the wait works on (opening another port, rebuilding the pages for a language,
// closing the window) check ApplicationBusy() and wait or refuse instead.
//
// Every RunNestedLoopUntil on the UI thread counts as busy while it runs; an operation that
// spans several waits (a flow, the start of communication) holds a BusyGuard for its whole
// length. UI thread only.

class BusyGuard
{
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

bool ApplicationBusy();
