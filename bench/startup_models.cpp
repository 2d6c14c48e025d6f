// What the program keeps for each model of its catalogue: the start-up (without a splash file,
// to the window shown and its events handled) on the sample installation (45 models) and on
// generated catalogues of 250 and 1,000 models whose versions carry every feature record in
// full, each start in a fresh process (this program run again), so that no earlier start's heap
// counts. "rss_mib" is the resident memory once the window is shown, "peak_mib" the high-water
// mark, "heap_mib" what the allocator has handed out and not had back then, "free_mib" what it
// holds free (pages given back to the system included: mallinfo2 still counts them);
// "kib_per_model" is the resident memory above the sample's over the models added (target: at
// most 35 KiB a model at 250 and at 1,000 models). With
// TESSARIN_BENCH_STARTUP_MODELS=N set it is one start of N models (45: the sample), the window
// left standing at the end, for a heap profiler: heaptrack bench_startup_models.
#include "BenchSupport.h"
#include "ChildCost.h"
#include "GeneratedCatalogue.h"
#include "SampleInstallation.h"
#include "app/TessarinDlg.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

constexpr int kSampleModels = 45;
constexpr const char* kChildVariable = "TESSARIN_BENCH_STARTUP_MODELS";

// The child: starts the program on a copy of the sample, with a generated catalogue unless
// models is the sample's, and prints "rss_kib peak_kib heap_kib free_kib".
int RunChild(int models)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::CopySample(dir.path()))
        return 3;
    QFile::remove(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"));
    if (models != kSampleModels) {
        const std::string xml = bench::Catalogue(models);
        if (!bench::WriteBytes(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/ModelXml.xml"),
                               QByteArray(xml.data(), qsizetype(xml.size()))))
            return 3;
    }
    QDir::setCurrent(dir.path());
    int boxes = 0;
    SetMessageBoxHandler([&boxes](QWidget*, const QString& text, const QString&, MbButtons, MbIcon, const MbLabels&) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
        return MbAnswer::Ok;
    });
    // Left standing: what a heap profiler sees as not freed is what the start kept.
    auto* dlg = new CTessarinDlg;
    SetMainWindow(dlg);
    if (!dlg->OnInitDialog())
        return 4;
    dlg->show();
    HandlePendingEvents();
    const long rss = bench::detail::StatusKiB("VmRSS:");
    const long peak = bench::detail::StatusKiB("VmHWM:");
    const struct mallinfo2 heap = mallinfo2();
    if (boxes != 0)
        return 5;
    std::printf("%ld %ld %ld %ld\n", rss, peak, long((heap.uordblks + heap.hblkhd) / 1024),
                long(heap.fordblks / 1024));
    std::fflush(stdout);
    dir.remove();
    // No teardown: the process ends here, with the window as the start left it.
    std::_Exit(0);
}

struct Start
{
    bool ok = false;
    double rssMiB = 0;
    double peakMiB = 0;
    double heapMiB = 0;
    double freeMiB = 0;
};

Start StartInChild(int models)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QString::number(models));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    Start start;
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return start;
    long rss = 0, peak = 0, heap = 0, held = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld %ld", &rss, &peak, &heap, &held) != 4)
        return start;
    start.ok = true;
    start.rssMiB = double(rss) / 1024.0;
    start.peakMiB = double(peak) / 1024.0;
    start.heapMiB = double(heap) / 1024.0;
    start.freeMiB = double(held) / 1024.0;
    return start;
}

void BM_StartupMemory(benchmark::State& state)
{
    const int models = int(state.range(0));
    // Each round starts the sample and this catalogue in turn, so both meet the same load.
    std::vector<double> sample, rss, peak, heap, held;
    for (auto _ : state) {
        const Start base = StartInChild(kSampleModels);
        const Start start = models == kSampleModels ? base : StartInChild(models);
        if (!base.ok || !start.ok) {
            state.SkipWithError("a start-up failed");
            return;
        }
        sample.push_back(base.rssMiB);
        rss.push_back(start.rssMiB);
        peak.push_back(start.peakMiB);
        heap.push_back(start.heapMiB);
        held.push_back(start.freeMiB);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["rss_mib"] = median(rss);
    state.counters["peak_mib"] = median(peak);
    state.counters["heap_mib"] = median(heap);
    state.counters["free_mib"] = median(held);
    if (models != kSampleModels)
        state.counters["kib_per_model"] = (median(rss) - median(sample)) * 1024.0 / (models - kSampleModels);
}
BENCHMARK(BM_StartupMemory)->Arg(kSampleModels)->Arg(250)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::LanguageModulesLoad())
        return 1;
    const QByteArray child = qgetenv(kChildVariable);
    if (!child.isEmpty())
        return RunChild(child.toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
