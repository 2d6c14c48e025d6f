#pragma once
// A request that the running device operation stop: the close box and the end signals ask it,
// and the program closes once the operation has stopped.
//
// A configuration transfer and a calibration save ask at each point between their items. Until
// the device has confirmed a store of the operation's own (a commit, the store after an item or
// a page on the lines that store so, a write on a line that stores each write at once, a save),
// what the operation wrote goes back and the device is as it was before: it stops there. The
// stores of a put-back it sends first are not its own. From its first store on it finishes, tables included, so that the device never keeps
// part of it. UI thread only.

class CHeldValues;

void RequestStop();
// The program's own start, and tests that run it more than once.
void ForgetStopRequest();

// One operation's stopping points. Opened inside another it answers for the outermost one: a
// page's writes stop only while nothing of the whole download is stored.
class StopPoint
{
public:
    explicit StopPoint(const CHeldValues& held);
    ~StopPoint();
    StopPoint(const StopPoint&) = delete;
    StopPoint& operator=(const StopPoint&) = delete;

    // Asked between items: true when the operation is to stop here (a stop was requested and
    // the device has stored nothing of it).
    bool StopHere();
    // The operation stopped at one of its points, this one's or a nested one's.
    bool Stopped() const;
};
