// The Ostra input page's linearisation-table download against the simulated transmitter: one
// Regular frame per word (a thermocouple sends some 180). Each write waits for its reply and the
// reply's 30 ms of silence, so the download's time per word should stay within a few
// milliseconds of that floor plus the 14 bytes on the wire at 9600 baud.
#include "BenchSupport.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/OstraDevice.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "platform/SerialDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The environment variable wins over the source tree built in; an empty one counts as unset. The
// slash at the end is needed because the caller appends the file name directly: a root of /src
// gives /src/data/ConfigFile/ConfigXML/.
QString SampleFolder()
{
    const QByteArray source = qgetenv("TESSARIN_SOURCE_DIR");
    const QString root = source.isEmpty()
                             ? QStringLiteral(TESSARIN_SOURCE_TREE)
                             : QString::fromLocal8Bit(source);
    return QDir(root).filePath("data/ConfigFile/ConfigXML") + QLatin1Char('/');
}

void BM_OstraTableDownload(benchmark::State& state)
{
    std::vector<GraduationGroup> brennik, zindel, wend;
    // The catalogue is a global, so it is emptied for the loop below to find just the sample's
    // groups.
    g_GradOstraQarv.clear();
    if (!CConfigXml::ReadGraduationXml(SampleFolder() + QStringLiteral("GraduationXml.xml"), g_GradOstraQarv,
                                       brennik, zindel, wend)) {
        state.SkipWithError("cannot read the sample sensor catalogue (set TESSARIN_SOURCE_DIR)");
        return;
    }
    g_Selection.version.SOstraQarv.inputType = QStringLiteral("TC");
    g_Selection.version.SOstraQarv.solutionMCU = QStringLiteral("C8051F350");
    g_Selection.version.SOstraQarv.numOfCH = QStringLiteral("1In1Out");
    // There is no break, so the last TC group with entries decides: of two such groups, the second
    // one's first sensor is selected.
    for (const GraduationGroup& group : g_GradOstraQarv)
        if (group.proType == QLatin1String("TC") && !group.entries.empty())
            g_Selection.version.selectedSensor[0] = group.entries.front();

    QTemporaryDir dir;
    SetSerialPortsFolder(dir.path());
    devsim::OstraDevice device(dir.path(), 3);
    bench::MainWindowStandIn window;
    if (!bench::OpenChannel(window, "COMforRegular", 9600, 3)) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    ConfigOstraInputDlg page;
    page.Create(nullptr);
    // Counted once, outside the timed stretch.
    const int words = page.ExtraDownloadCount();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = page.DownloadExtra();
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took / 1000.0);
        // A download without words would give a time that means nothing, so it counts as failed.
        // Leaving by break, not return, still closes the channel.
        if (!ok || words == 0) {
            state.SkipWithError("table download failed");
            break;
        }
        state.counters["words"] = words;
        state.counters["ms_per_word"] = took / (words + 1);
        // The time on the wire is not taken off. For 180 words in 8145 ms, 8145 / 181 is 45 ms per
        // word; with a silence of 30 ms, 15 remain, of which 14 bytes at ten bits each and 9600
        // baud account for about 14.6.
        state.counters["above_floor_ms_per_word"] = took / (words + 1) - kReplySilenceMs;
    }
    bench::CloseChannel();
}
// The counters are overwritten on each pass, so they show the second download, while the reported
// time averages both.
BENCHMARK(BM_OstraTableDownload)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunOffscreen(argc, argv);
}
