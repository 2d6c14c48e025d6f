// Round trip of a message sent by a worker to the UI thread: the serial watcher sends one per
// received byte, so at 115200 baud (about 11.5 bytes per millisecond) it must stay far below
// 87 microseconds.
#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Counter : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned, WPARAM wParam, LPARAM) override
    {
        ++handled;
        return static_cast<LRESULT>(wParam);
    }
    long handled = 0;
};

void BM_SendFromWorker(benchmark::State& state)
{
    Counter target;
    const long perBatch = 1000;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (long i = 0; i < perBatch; ++i)
                benchmark::DoNotOptimize(SendMessage(&target, WM_SERIAL_BYTE, 0x55, 1));
            done = true;
            WakeNestedLoops();
        });
        RunNestedLoopUntil([&] { return done.load(); });
        worker.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * perBatch);
    // Round trip per message in microseconds (the time column is per batch of 1000).
    state.counters["us_per_message"] =
        seconds * 1e6 / static_cast<double>(state.iterations() * perBatch);
}
BENCHMARK(BM_SendFromWorker)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SendOnUiThread(benchmark::State& state)
{
    Counter target;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(&target, WM_SERIAL_BYTE, 0x55, 1));
}
BENCHMARK(BM_SendOnUiThread);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
