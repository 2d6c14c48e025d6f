// Start-up of the program on the sample installation without a splash file: from the main
// window's construction to the window shown. The start-up's own floor is the 100 ms splash
// timer; the counter "above_floor_ms" is what the program adds to it (loading the files on
// the loader thread, the language modules, the tabs and the first port scan).
// "rss_mb" is the resident memory of the process after the start.
#include "BenchSupport.h"
#include "app/TessarinDlg.h"
#include "platform/MessageBox.h"
#include "SampleInstallation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void BM_StartupWithoutSplash(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::CopySample(dir.path())) {
        state.SkipWithError("cannot copy the sample installation");
        return;
    }
    QFile::remove(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Boxes would wait for a user: answer them at once (there should be none).
    SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&) {
        return MbAnswer::Ok;
    });

    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CTessarinDlg dlg;
        SetMainWindow(&dlg);
        if (!dlg.OnInitDialog()) {
            state.SkipWithError("start-up failed");
            break;
        }
        dlg.show();
        QApplication::processEvents();
        const auto shown = std::chrono::steady_clock::now();
        totalMs += std::chrono::duration<double, std::milli>(shown - start).count();
        state.counters["rss_mb"] = ResidentMegabytes();
        dlg.OnBnClickedOk();
        dlg.DestroyWindow();
    }
    state.counters["above_floor_ms"] =
        state.iterations() ? totalMs / double(state.iterations()) - 100.0 : 0.0;
    SetMessageBoxHandler(nullptr);
    QDir::setCurrent(previous);
}
BENCHMARK(BM_StartupWithoutSplash)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (!bench::LanguageModulesLoad())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
