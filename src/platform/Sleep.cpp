#include "platform/Sleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<double> g_sleepScale{1.0};
}

void BlockingSleep(unsigned ms)
{
    const double scaled = ms * g_sleepScale.load();
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(scaled * 1000)));
}

void SetSleepScale(double scale)
{
    g_sleepScale.store(scale < 0 ? 0 : scale);
}
