// One register-framing read against a simulator that answers at once. The protocol's floor is
// the 30 ms of silence that ends every reply (plus wire time, nothing on a pseudo-terminal):
// target, median no more than 2 ms above it. A run of 200 reads: the process's CPU time stays
// under 5 % of the wall time (the waits block, they do not spin).
#include "BenchSupport.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "platform/SerialDevice.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The simulator runs as its own process (the devsim command beside this benchmark), so that the
// CPU time measured is the program's alone; in-process when the command is not there.
struct Setup
{
    Setup()
    {
        SetSerialPortsFolder(dir.path());
        const QString command = QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
        if (QFileInfo::exists(command)) {
            simulator.start(command, {"--framing", "register", "--com", "3", "--ports", dir.path(), "--float", "0x10=25.5"});
            const QString link = dir.filePath(QStringLiteral("com3"));
            for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i)
                QThread::msleep(10);
        } else {
            device = std::make_unique<devsim::RegisterDevice>(dir.path(), 3);
            device->Memory().SetFloat(0x10, 25.5f);
        }
        ok = bench::OpenChannel(window, "COMforBrennik", 9600, 3);
    }
    ~Setup()
    {
        bench::CloseChannel();
        if (simulator.state() != QProcess::NotRunning) {
            simulator.terminate();
            simulator.waitForFinished(5000);
        }
    }
    QTemporaryDir dir;
    QProcess simulator;
    bench::MainWindowStandIn window;
    std::unique_ptr<devsim::RegisterDevice> device;
    bool ok = false;
};

void BM_RegisterRead(benchmark::State& state)
{
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    std::vector<double> ms;
    float value = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = g_DeviceComm.ReadFloat(0x10, 32, &value);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took / 1000.0);
        if (!ok) {
            state.SkipWithError("read failed");
            return;
        }
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["above_floor_ms"] = median - kReplySilenceMs;
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_RegisterRead)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TwoHundredReadsCpu(benchmark::State& state)
{
    Setup setup;
    if (!setup.ok) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) {
            if (!g_DeviceComm.ReadFloat(0x10, 32, nullptr)) {
                state.SkipWithError("read failed");
                return;
            }
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent_of_wall"] = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
        state.counters["wall_s"] = wall;
    }
}
BENCHMARK(BM_TwoHundredReadsCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
