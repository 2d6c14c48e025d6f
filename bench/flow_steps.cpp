// What a flow step costs beyond its own work: 1000 quick steps run by the flow assistant (which
// handles input and Stop after every step and paints at a pace) against the same 1000 steps
// called directly, on one tab and switching the tab at every page switch. The steps are
// ShowWindow only, or ShowWindow alternating with Wait 0 (mixed). Run it on the offscreen
// platform and on an X display (QT_QPA_PLATFORM=xcb with DISPLAY set): the shown window is
// painted on both. "run_ms" and "alone_ms" are medians of one batch of 1000 steps; "ratio" is
// run / alone (target: at most 1.5 without tab switches); "ms_per_step" is run / 1000 (target
// for mixed flows: at most 0.5 on one tab, 1.5 with tab switches).
#include "BenchSupport.h"
#include "app/TessarinDlg.h"
#include "automation/AssistantWindows.h"
#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"
#include "OstraSelection.h"
#include "SampleInstallation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kCom = 5;
constexpr int kSteps = 1000;
constexpr int kUnsavedPointsNote = 9750;

// A box during a run means a step failed and the run ended early (its figure would mean
// nothing), but for the one a whole run ends with: these steps calibrate none of the page's
// points, which the run's end says.
std::vector<QString> g_Boxes;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Program
{
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    std::unique_ptr<devsim::OstraDevice> device;
    std::unique_ptr<CTessarinDlg> dlg;
    QString error;

    Program()
    {
        if (!dir.isValid() || !bench::CopySample(dir.path())) {
            error = QStringLiteral("cannot copy the sample installation");
            return;
        }
        QFile::remove(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"));
        // Flows run in the "Factory" release, whose tabs include the debug tab the steps switch to.
        const QString frame = dir.path() + QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
        QFile file(frame);
        QByteArray xml = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        if (!xml.contains("Release=\"User\"") ||
            !bench::WriteBytes(frame, xml.replace("Release=\"User\"", "Release=\"Factory\""))) {
            error = QStringLiteral("cannot set the Factory release");
            return;
        }
        QDir::setCurrent(dir.path());
        QDir().mkpath(QStringLiteral("ConfigFile/ports"));
        SetSerialPortsFolder(dir.path() + QStringLiteral("/ConfigFile/ports"));
        device = std::make_unique<devsim::OstraDevice>(dir.path() + QStringLiteral("/ConfigFile/ports"), kCom);
        SetMessageBoxHandler([](QWidget*, const QString& text, const QString&, MbButtons, MbIcon, const MbLabels&) {
            g_Boxes.push_back(text);
            return MbAnswer::Ok;
        });
        dlg = std::make_unique<CTessarinDlg>();
        SetMainWindow(dlg.get());
        if (!dlg->OnInitDialog() || !bench::SelectOstra(*dlg, kCom, "C8051F350")) {
            error = QStringLiteral("cannot start the program on the simulated Ostra");
            return;
        }
        dlg->ModelSelect().OnBnClickedStart();
        dlg->show();
        SendMessage(dlg.get(), WM_SHOW_ASSISTANT, 0, 0);
        HandlePendingEvents();
    }

    ~Program()
    {
        if (dlg)
            dlg->DestroyWindow();
        dlg.reset();
        SetMainWindow(nullptr);
        SetMessageBoxHandler(nullptr);
        QDir::setCurrent(previous);
    }
};

Program* g_Program = nullptr;

std::vector<StepRecord> Steps(bool switching, bool mixed)
{
    std::vector<StepRecord> steps(kSteps);
    int shown = 0;
    for (int i = 0; i < kSteps; ++i) {
        StepRecord& step = steps[std::size_t(i)];
        step.region = QStringLiteral("Null");
        if (mixed && i % 2 == 1) {
            step.actionCommand = QStringLiteral("Wait");
            step.valueRecv = QStringLiteral("0");
        } else {
            step.actionCommand = QStringLiteral("ShowWindow");
            step.targetObject = switching && shown++ % 2 == 1 ? QStringLiteral("DebugDlg") : QStringLiteral("ConfigDlg");
        }
        step.CommandStr = step.actionCommand;
    }
    return steps;
}

double MsOf(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ShowWindowSteps(benchmark::State& state)
{
    if (!g_Program || !g_Program->error.isEmpty()) {
        state.SkipWithError(g_Program ? g_Program->error.toStdString().c_str() : "no program");
        return;
    }
    const bool switching = state.range(0) != 0;
    const bool mixed = state.range(1) != 0;
    CTessarinDlg& dlg = *g_Program->dlg;
    g_CurrentFlow.name = QStringLiteral("bench");
    g_CurrentFlow.steps = Steps(switching, mixed);
    std::vector<double> alone, run;
    bool failed = false;
    for (auto _ : state) {
        alone.push_back(MsOf([&] {
            for (StepRecord step : g_CurrentFlow.steps)
                failed = dlg.ExecuteStep(step) != STEP_OK || failed;
        }));
        // What the direct steps left to paint is not the run's.
        HandlePendingEvents();
        g_Boxes.clear();
        run.push_back(MsOf([&] { dlg.Assistant().RunFlow(0, true); }));
        HandlePendingEvents();
        const QString endNote = LoadLangString(kUnsavedPointsNote).section(QStringLiteral("%1"), 0, 0);
        failed = failed || g_Boxes.size() != 1 || !g_Boxes.front().startsWith(endNote);
    }
    if (failed) {
        state.SkipWithError("a step failed");
        return;
    }
    state.counters["alone_ms"] = Median(alone);
    state.counters["run_ms"] = Median(run);
    state.counters["ratio"] = Median(run) / std::max(Median(alone), 1e-9);
    state.counters["ms_per_step"] = Median(run) / kSteps;
    state.SetLabel(QGuiApplication::platformName().toStdString() + (switching ? ", tab switches" : ", one tab") +
                   (mixed ? ", mixed with Wait 0" : ", ShowWindow only"));
}
BENCHMARK(BM_ShowWindowSteps)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (!bench::LanguageModulesLoad())
        return 1;
    benchmark::Initialize(&argc, argv);
    {
        Program program;
        g_Program = &program;
        benchmark::RunSpecifiedBenchmarks();
        g_Program = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
