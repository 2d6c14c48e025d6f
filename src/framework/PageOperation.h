#pragma once
// One device operation of a calibration or monitoring page (a button's measurement, a save, a
// fixed output, a poll, a flow's step on the page) runs whole or not at all.
//
// Its transactions keep dispatching events, so a click, a poll tick or a flow step can arrive
// in the middle of it. Each operation holds a PageOperation for its whole length:
//
//     PageOperation op(this);
//     if (!op)
//         return false;   // another operation runs: refused, nothing sent, nothing shown
//
// An operation on a page works on the set points ticked when it started: a click on a box or
// on select-all meanwhile changes the boxes, not what the operation stores.
//
// The operation also counts as busy for the application (BusyGuard), so the window is not
// closed and communication is not restarted under it. Code already inside an operation calls
// the unguarded steps (VerifyChecked, SaveChecked, the items' operations) directly.
#include "platform/BusyGuard.h"

#include <functional>

class CMySettingDlgVP;
class CSetObjProcess;

class PageOperation
{
public:
    PageOperation();
    explicit PageOperation(CMySettingDlgVP* page);
    ~PageOperation();
    PageOperation(const PageOperation&) = delete;
    PageOperation& operator=(const PageOperation&) = delete;

    // False when another operation was running: this one must not start.
    explicit operator bool() const { return m_Started; }

    // True while any page operation runs.
    static bool Running();
    // Whether the point was ticked when the running operation started; false (tick unknown)
    // outside an operation on its page.
    static bool TickAtStart(const CSetObjProcess* point, bool* ticked);
    // Told each time an operation has ended (the remote control's held command may run).
    static void SetEndListener(void (*listener)());

private:
    BusyGuard m_Busy;
    bool m_Started = false;
};

// Runs body as one page operation; false (body not run) when another one is running.
bool RunPageOperation(const std::function<bool()>& body, CMySettingDlgVP* page = nullptr);
