// Blocking pauses and the scale tests put on them.
#include "platform/Sleep.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(BlockingSleep, ScaleShortensEveryPause)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    BlockingSleep(20);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(19));

    // Scaled to nothing, an hour's pause returns (a hang here fails the run's time-out).
    SetSleepScale(0);
    BlockingSleep(3600 * 1000);
    SetSleepScale(-5);  // treated as 0
    BlockingSleep(3600 * 1000);
    SetSleepScale(0.0001);
    BlockingSleep(3600 * 1000);  // 0.36 s
    SetSleepScale(1);
}

}  // namespace
