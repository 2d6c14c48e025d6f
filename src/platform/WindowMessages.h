#pragma once
// Numbered window messages and window timers, in place of the desktop's message queue.
//
// A window that receives numbered messages derives from MessageTarget; OnMessage is its message
// map. Every MessageTarget lives on the UI thread. SendMessage is synchronous from any thread:
// on the UI thread a direct call, from a worker a blocking call that returns once the UI thread
// has handled it (in order with other sent and posted messages). PostMessage only queues.
// Messages to a target that has been destroyed are dropped (SendMessage then returns 0).

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr unsigned WM_USER = 0x0400;

// Serial watcher notifications.
constexpr unsigned WM_SERIAL_BREAK = WM_USER + 1;
constexpr unsigned WM_SERIAL_CTS = WM_USER + 2;
constexpr unsigned WM_SERIAL_ERROR = WM_USER + 4;
constexpr unsigned WM_SERIAL_RING = WM_USER + 5;
constexpr unsigned WM_SERIAL_BYTE = WM_USER + 7;
constexpr unsigned WM_SERIAL_RXFLAG = WM_USER + 8;
constexpr unsigned WM_SERIAL_SENT = WM_USER + 10;

// Automation and remote control.
constexpr unsigned WM_SHOW_ASSISTANT = WM_USER + 21;
constexpr unsigned WM_RUN_FLOW_STEP = WM_USER + 25;
constexpr unsigned WM_FLOW_STEP_RESULT = WM_USER + 26;
constexpr unsigned WM_STOP_FLOW = WM_USER + 27;
constexpr unsigned WM_SHOW_UDP_ASSISTANT = WM_USER + 30;
constexpr unsigned WM_RUN_UDP_COMMAND = WM_USER + 35;
constexpr unsigned WM_UDP_COMMAND_RESULT = WM_USER + 36;
constexpr unsigned WM_START_AUTO_CALIBRATION = WM_USER + 40;
constexpr unsigned WM_FLOW_FAILED = WM_USER + 41;
constexpr unsigned WM_FLOW_STOPPED = WM_USER + 42;
constexpr unsigned WM_FLOW_DONE = WM_USER + 43;
// wParam: const std::set<QString>* of the keys a run saved; lParam: QStringList* the host fills
// with the calibration points of the page shown that are not among them.
constexpr unsigned WM_FLOW_UNSAVED_POINTS = WM_USER + 44;
// Remote control was switched off: the control system's own running Wait ends (STEP_STOPPED).
constexpr unsigned WM_REMOTE_SWITCHED_OFF = WM_USER + 46;
constexpr unsigned WM_REMOTE_SOCKET = WM_USER + 100;
constexpr unsigned WM_UDP_TEXT = WM_USER + 101;
constexpr unsigned WM_CALIBRATOR_REPLY = WM_USER + 102;
constexpr unsigned WM_METER_DATA = WM_USER + 103;
constexpr unsigned WM_METER_READ = WM_USER + 104;
constexpr unsigned WM_CALIBRATOR_SOCKET = WM_USER + 105;
constexpr unsigned WM_LANGUAGE_CHANGED = WM_USER + 106;

class MessageTarget;
LRESULT SendMessage(MessageTarget* target, unsigned id, WPARAM wParam, LPARAM lParam);
// False when the target is gone (or there is no application to deliver to).
bool PostMessage(MessageTarget* target, unsigned id, WPARAM wParam, LPARAM lParam);

class MessageTarget
{
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // The message map. Runs on the UI thread.
    virtual LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) = 0;

    // Window timers: SetTimer on a running timer restarts it; a timer repeats until killed.
    // Timers are precise (millisecond accuracy) and fire inside nested loops and modal boxes.
    // They belong to the UI thread; a worker's SetTimer/KillTimer is queued to it. A timer
    // does not fire again while its own OnTimer is still running (waiting in a nested loop).
    void SetTimer(unsigned id, unsigned ms);
    void KillTimer(unsigned id);
    bool IsTimerRunning(unsigned id) const;
    // The running timer's interval in ms (0 when it does not run): what a time limit is set to.
    unsigned TimerInterval(unsigned id) const;
    virtual void OnTimer(unsigned id);

    // From now on messages to this target are dropped (a waiting SendMessage returns 0) and
    // its timers stop. The destructor does this too; a derived class whose destructor may
    // dispatch events (closing a port waits in a nested loop) calls it first.
    void DropMessages();

private:
    friend LRESULT SendMessage(MessageTarget*, unsigned, WPARAM, LPARAM);
    friend bool PostMessage(MessageTarget*, unsigned, WPARAM, LPARAM);
    struct Impl;
    Impl* m_impl;  // owned; a QObject living on the UI thread
};
