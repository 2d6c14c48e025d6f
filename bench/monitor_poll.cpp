// The monitoring pages' poll cadence against simulated devices that answer at once: an Ostra-U2
// page with every value ticked (the heaviest poll) and a Brennik thermocouple page, 60 ticks of
// the real page timer each. The timer restarts a second after each poll ends, so tick 60 should
// come 59 × (1000 ms + mean poll) after tick 1 (within 1 %), and the program should be all but
// idle between polls (CPU under 2 % of the wall time there).
#include "BenchSupport.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "devsim/Devices.h"
#include "devsim/OstraDevice.h"
#include "framework/CustomControls.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "platform/SerialDevice.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kTicks = 60;

// Adds user and system time of the whole process, all threads included, so work a simulated device
// does in this process counts too.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using Clock = std::chrono::steady_clock;

// Records when each poll starts and ends, and the CPU used in between.
template <class Page>
class TimedPage : public Page
{
public:
    // The page's own timer reaches this override, which brackets the real poll with clock and CPU
    // readings. The readings are taken in the same order on both sides, so the idle figures cover
    // just the stretch from one poll's end to the next one's start.
    void PollTick() override
    {
        const auto start = Clock::now();
        const double cpu = CpuSeconds();
        // The first tick has no earlier end to measure from, so 60 ticks give 59 idle stretches.
        if (!m_Ends.empty()) {
            m_IdleCpu += cpu - m_LastCpu;
            m_IdleWall += std::chrono::duration<double>(start - m_Ends.back()).count();
        }
        m_Starts.push_back(start);
        Page::PollTick();
        m_Ends.push_back(Clock::now());
        m_LastCpu = CpuSeconds();
        // Checked after both vectors have got their entry, so when the loop ends here index 59
        // exists in each.
        if (int(m_Starts.size()) >= kTicks && m_Loop)
            m_Loop->quit();
    }

    // Entry i of m_Starts and entry i of m_Ends belong to the same poll; outside PollTick both
    // have the same length.
    std::vector<Clock::time_point> m_Starts;
    std::vector<Clock::time_point> m_Ends;
    double m_IdleCpu = 0;
    double m_IdleWall = 0;
    double m_LastCpu = 0;
    // Not owned: points at a local of RunTicks. While it is null, ticks are recorded but end
    // nothing.
    QEventLoop* m_Loop = nullptr;
};

template <class Page>
void RunTicks(benchmark::State& state, TimedPage<Page>& page)
{
    page.Create(nullptr);
    // Items without a select box hold null here and are passed over.
    for (CConfigObjProcess* value : page.m_Values.m_Items)
        if (value->m_pSelectBox)
            value->m_pSelectBox->setChecked(true);
    QEventLoop loop;
    page.m_Loop = &loop;
    // Ends the wait if the page stops ticking; with short polls the 60 ticks take about a minute.
    // As the loop is the shot's receiver, the shot is dropped when the loop is destroyed first.
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
    page.show();  // starts the page's poll timer
    loop.exec();
    page.hide();
    // Fewer ticks mean the time limit ended the loop; the sums below would then index past the end
    // of the vectors.
    if (int(page.m_Starts.size()) < kTicks) {
        state.SkipWithError("the page stopped polling");
        return;
    }
    double polls = 0;
    for (int i = 0; i < kTicks; ++i)
        polls += std::chrono::duration<double, std::milli>(page.m_Ends[std::size_t(i)] - page.m_Starts[std::size_t(i)]).count();
    const double meanPoll = polls / kTicks;
    const double span = std::chrono::duration<double, std::milli>(page.m_Starts.back() - page.m_Starts.front()).count();
    // With a mean poll of 200 ms this is 59 × 1200 = 70800 ms, and a span of 71508 ms deviates by
    // 1 %.
    const double expected = (kTicks - 1) * (1000.0 + meanPoll);
    state.counters["mean_poll_ms"] = meanPoll;
    state.counters["tick60_after_tick1_ms"] = span;
    state.counters["expected_ms"] = expected;
    state.counters["deviation_percent"] = 100.0 * std::fabs(span - expected) / expected;
    state.counters["idle_cpu_percent"] = page.m_IdleWall > 0 ? 100.0 * page.m_IdleCpu / page.m_IdleWall : 0;
    state.SetIterationTime(span / 1000.0);
}

void BM_OstraU2AllTicked(benchmark::State& state)
{
    // Declared first so that it is destroyed last: the folder is still there while the window and
    // the simulator go.
    QTemporaryDir dir;
    SetSerialPortsFolder(dir.path());
    // The port number must match the one given to OpenChannel below.
    devsim::OstraDevice device(dir.path(), 3);
    device.Memory().SetU16(272, 16);
    bench::MainWindowStandIn window;
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("UniV");
    g_Selection.version.SOstraQarv.solutionMCU = QStringLiteral("Aducm361");
    g_Selection.version.SOstraQarv.numOfCH = QStringLiteral("2In2Out");
    if (!bench::OpenChannel(window, "COMforRegular", 9600, 3)) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    // A new page for each pass starts with empty records, and it is destroyed before the channel
    // is closed.
    for (auto _ : state) {
        TimedPage<MonitOstraValueDlg> page;
        RunTicks(state, page);
    }
    bench::CloseChannel();
}
// One pass already averages 60 polls. Manual time reports the span set in RunTicks, leaving out
// the set-up and the page's creation.
BENCHMARK(BM_OstraU2AllTicked)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BrennikThermocouple(benchmark::State& state)
{
    QTemporaryDir dir;
    SetSerialPortsFolder(dir.path());
    devsim::RegisterDevice device(dir.path(), 4);
    device.Memory().SetFloat(148, 25.0f);
    bench::MainWindowStandIn window;
    g_Selection.version.SBrennik.inputType = QStringLiteral("TC");
    if (!bench::OpenChannel(window, "COMforBrennik", 19200, 4)) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    for (auto _ : state) {
        TimedPage<MonitBrennikValueDlg> page;
        RunTicks(state, page);
    }
    bench::CloseChannel();
}
BENCHMARK(BM_BrennikThermocouple)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunOffscreen(argc, argv);
}
