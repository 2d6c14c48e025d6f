// What a technician waits for after Upload and Download on the configuration tab of the running
// window: the real tab, its pages and progress bar, the device simulated in its own process (the
// devsim command beside this benchmark). Each figure is the median of interleaved rounds with
// the bar shown and hidden, so a loaded machine stretches both alike. "ratio" is the time over
// requests x 30 ms (the protocol's reply window, the floor); "bar_cost" is the ratio with the bar
// shown less the ratio without it (target: at most 0.01). "cpu_ms" is the program's processor
// time (the simulator's is its own process's). An Ostra transmitter and a register-framing
// Brennik, each in the "User" release.
#include "BenchSupport.h"
#include "app/TessarinDlg.h"
#include "comm/DeviceReplyTiming.h"
#include "config/ConfigGlobals.h"
#include "framework/LangString.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/SerialDevice.h"
#include "tabs/ConfigDlg.h"
#include "ChildCost.h"
#include "SampleInstallation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kCom = 6;
constexpr int kRounds = 5;

int g_Boxes = 0;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The first model whose first version has this feature (and chip, when one is given), and the
// port.
bool SelectModel(CTessarinDlg& dlg, const char* feature, const char* chip)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s)
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            const auto& versions = g_SeriesList[s].models[m].versions;
            if (versions.empty() || versions.front().typeFeature != QLatin1String(feature) ||
                (chip && versions.front().SOstraQarv.solutionMCU != QLatin1String(chip)))
                continue;
            dlg.ModelSelect().SeriesList()->setCurrentRow(int(s));
            dlg.ModelSelect().ModelList()->setCurrentRow(int(m));
            QComboBox* ports = dlg.ModelSelect().PortList();
            const int row = ports->findText(QStringLiteral("COM%1").arg(kCom));
            if (row < 0)
                return false;
            ports->setCurrentIndex(row);
            return true;
        }
    return false;
}

struct Program
{
    QTemporaryDir dir;
    QString previous = QDir::currentPath();
    QProcess simulator;
    std::unique_ptr<CTessarinDlg> dlg;
    QString error;

    Program(const char* framing, const char* feature, const char* chip)
    {
        if (!dir.isValid() || !bench::CopySample(dir.path())) {
            error = QStringLiteral("cannot copy the sample installation");
            return;
        }
        QFile::remove(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"));
        QDir::setCurrent(dir.path());
        const QString ports = dir.path() + QStringLiteral("/ConfigFile/ports");
        QDir().mkpath(ports);
        SetSerialPortsFolder(ports);
        const QString command = QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
        if (!QFileInfo::exists(command)) {
            error = QStringLiteral("the devsim command is not beside the benchmark");
            return;
        }
        simulator.start(command, {"--framing", framing, "--com", QString::number(kCom), "--ports", ports});
        const QString link = ports + QStringLiteral("/com%1").arg(kCom);
        for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i)
            QThread::msleep(10);
        // The download's commit question is answered Yes: a No discards what was written and
        // the round is not a download.
        SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons buttons, MbIcon, const MbLabels&) {
            ++g_Boxes;
            return buttons == MbButtons::YesNo || buttons == MbButtons::YesNoCancel ? MbAnswer::Yes : MbAnswer::Ok;
        });
        dlg = std::make_unique<CTessarinDlg>();
        SetMainWindow(dlg.get());
        if (!dlg->OnInitDialog()) {
            error = QStringLiteral("start-up failed");
            return;
        }
        if (const char* missing = bench::MissingLanguageModule()) {
            error = QString::fromLatin1(missing);
            return;
        }
        if (!SelectModel(*dlg, feature, chip)) {
            error = QStringLiteral("no such model or port");
            return;
        }
        dlg->show();
        const int boxes = g_Boxes;
        dlg->ModelSelect().OnBnClickedStart();
        if (g_Boxes != boxes) {
            error = QStringLiteral("communication did not start");
            return;
        }
        ConfigDlg& tab = dlg->Config();
        for (std::size_t i = 0; i < dlg->TabCtrl().m_Pages.size(); ++i)
            if (dlg->TabCtrl().m_Pages[i] == &tab)
                dlg->TabCtrl().setCurrentIndex(int(i));
        HandlePendingEvents();
        if (!tab.isVisible() || !tab.Progress() || !tab.Progress()->isVisible())
            error = QStringLiteral("the configuration tab and its bar are not shown");
    }

    ~Program()
    {
        if (dlg) {
            dlg->OnBnClickedOk();
            dlg->DestroyWindow();
        }
        dlg.reset();
        SetMainWindow(nullptr);
        SetMessageBoxHandler(nullptr);
        if (simulator.state() != QProcess::NotRunning) {
            simulator.terminate();
            simulator.waitForFinished(5000);
        }
        QDir::setCurrent(previous);
    }
};

struct Round
{
    double ms = 0;
    double cpuMs = 0;
    double requests = 0;
};

// One press of the button, timed from the click to the tab's return. (A question the download
// asks is answered at once, Yes.)
bool Press(ConfigDlg& tab, QPushButton* button, const QString& done, Round* round)
{
    const std::uint32_t before = g_DeviceComm.m_SerialPort.CurrentExchange();
    const double cpu = bench::ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    button->click();
    round->ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    round->cpuMs = (bench::ProcessorSeconds() - cpu) * 1000.0;
    round->requests = double(g_DeviceComm.m_SerialPort.CurrentExchange() - before);
    // What the click left to paint is not the next round's.
    HandlePendingEvents();
    return tab.StatusLine()->text() == done;
}

void Transfers(benchmark::State& state, const char* framing, const char* feature, const char* chip)
{
    Program program(framing, feature, chip);
    if (!program.error.isEmpty()) {
        state.SkipWithError(program.error.toStdString().c_str());
        return;
    }
    ConfigDlg& tab = program.dlg->Config();
    const QString uploaded = LoadLangString(3102);
    const QString downloaded = LoadLangString(3106);
    // [shown][upload/download]
    std::vector<Round> rounds[2][2];
    bool failed = false;
    for (auto _ : state) {
        for (int r = 0; r < kRounds && !failed; ++r) {
            // Which goes first alternates, so neither always follows the other.
            for (int k = 0; k < 2; ++k) {
                const bool shown = (r + k) % 2 == 0;
                tab.Progress()->setVisible(shown);
                HandlePendingEvents();
                Round up, down;
                failed = !Press(tab, tab.UploadButton(), uploaded, &up) ||
                         !Press(tab, tab.DownloadButton(), downloaded, &down) || failed;
                rounds[shown][0].push_back(up);
                rounds[shown][1].push_back(down);
            }
        }
    }
    tab.Progress()->setVisible(true);
    if (failed) {
        state.SkipWithError("a transfer failed");
        return;
    }
    const char* names[2] = {"up", "down"};
    for (int op = 0; op < 2; ++op) {
        double ratio[2] = {0, 0};
        for (int shown = 0; shown < 2; ++shown) {
            std::vector<double> ms, cpu, ratios;
            double requests = 0;
            for (const Round& round : rounds[shown][op]) {
                ms.push_back(round.ms);
                cpu.push_back(round.cpuMs);
                ratios.push_back(round.ms / std::max(1.0, round.requests * kReplySilenceMs));
                requests = round.requests;
            }
            ratio[shown] = Median(ratios);
            const std::string key = std::string(names[op]) + (shown ? "_bar" : "_nobar");
            state.counters[key + "_ms"] = Median(ms);
            state.counters[key + "_cpu_ms"] = Median(cpu);
            state.counters[key + "_ratio"] = ratio[shown];
            state.counters[std::string(names[op]) + "_requests"] = requests;
        }
        state.counters[std::string(names[op]) + "_bar_cost"] = ratio[1] - ratio[0];
    }
}

void BM_WindowTransfersOstra(benchmark::State& state) { Transfers(state, "ostra", "Feature_Ostra_Qarv", "C8051F350"); }
void BM_WindowTransfersBrennik(benchmark::State& state) { Transfers(state, "brennik", "Feature_Brennik", nullptr); }
BENCHMARK(BM_WindowTransfersOstra)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowTransfersBrennik)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunOffscreen(argc, argv);
}
