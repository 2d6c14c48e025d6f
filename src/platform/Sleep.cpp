/*
 * Pauses the calling thread for the requested milliseconds times a shared scale, after running the
 * hook if one is set: at scale 0.5, 30 ms becomes 15000 microseconds.
 */
#include "platform/Sleep.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {
std::atomic<double> g_sleepScale{1.0};
std::function<void(unsigned)> g_sleepHook;
}

void BlockingSleep(unsigned ms)
{
    if (g_sleepHook)
        g_sleepHook(ms);
    const double scaled = ms * g_sleepScale.load();
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(scaled * 1000)));
}

void SetSleepScale(double scale)
{
    g_sleepScale.store(scale < 0 ? 0 : scale);
}

void SetSleepHook(std::function<void(unsigned ms)> hook)
{
    g_sleepHook = std::move(hook);
}
