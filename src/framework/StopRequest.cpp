#include "framework/StopRequest.h"

#include "comm/HeldValues.h"

namespace {

bool g_requested = false;

// The outermost operation: the operations' own store count when it began, and whether it
// stopped. A put-back it sends first stores what an earlier operation wrote, not its own.
struct Outermost
{
    const CHeldValues* held = nullptr;
    int stores = 0;
    bool stopped = false;
    int depth = 0;
};
Outermost g_outermost;

}  // namespace

void RequestStop() { g_requested = true; }

void ForgetStopRequest() { g_requested = false; }

StopPoint::StopPoint(const CHeldValues& held)
{
    if (g_outermost.depth++ == 0)
        g_outermost = Outermost{&held, held.OwnStores(), false, 1};
}

StopPoint::~StopPoint() { --g_outermost.depth; }

bool StopPoint::StopHere()
{
    if (!g_requested || g_outermost.held->OwnStores() != g_outermost.stores)
        return false;
    g_outermost.stopped = true;
    return true;
}

bool StopPoint::Stopped() const { return g_outermost.stopped; }
