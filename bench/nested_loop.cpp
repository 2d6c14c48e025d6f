// CPU time a nested loop spends while it waits. A transaction waits for its reply in one, so
// an idle wait must cost next to nothing: target under 1 % of one core.
#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class ReplyTimer : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    void OnTimer(unsigned) override { ++ticks; }
    long ticks = 0;
};

// Waits `waitMs` in a nested loop, optionally with a 30 ms window timer ticking (the reply
// timer of a transaction), and reports the CPU time used per second of waiting.
void BM_NestedLoopWait(benchmark::State& state)
{
    const int waitMs = static_cast<int>(state.range(0));
    const bool ticking = state.range(1) != 0;
    ReplyTimer timer;
    if (ticking)
        timer.SetTimer(1, 30);
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        RunNestedLoopUntil([] { return false; }, waitMs);
        cpu += ProcessCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    timer.KillTimer(1);
    state.counters["cpu_percent_of_wait"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["timer_ticks"] = static_cast<double>(timer.ticks);
}
BENCHMARK(BM_NestedLoopWait)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
