// Loading the configuration at start-up: a generated catalogue of N models whose versions
// carry every feature record in full (loading must grow linearly with N; measured on a warm
// heap, the first load reported apart), and the whole
// sample installation in the loader's order.
#include "GeneratedCatalogue.h"

#include "config/ConfigXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

void BM_LoadCatalogue(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("ModelXml.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the catalogue");
            return;
        }
        const std::string xml = bench::Catalogue(models);
        file.write(xml.data(), static_cast<qint64>(xml.size()));
    }
    std::vector<SeriesRecord> list;
    // The first load pays for the heap growing to the catalogue's size, six to ten times a later
    // one on a loaded machine; that is the allocator's cost, not the reader's, and would bend the
    // complexity fit. Its processor time is reported apart (cold_cpu_ms), the loads timed after it.
    const std::clock_t coldStart = std::clock();
    if (!CConfigXml::ReadModelXml(path, list)) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    const double coldMs = 1000.0 * double(std::clock() - coldStart) / CLOCKS_PER_SEC;
    for (auto _ : state) {
        if (!CConfigXml::ReadModelXml(path, list)) {
            state.SkipWithError("the catalogue did not load");
            return;
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetComplexityN(models);
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["cold_cpu_ms"] = coldMs;
}
// Several warm loads a size (at least a second of them), not one.
BENCHMARK(BM_LoadCatalogue)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

QString SampleFolder()
{
    const QByteArray source = qgetenv("TESSARIN_SOURCE_DIR");
    const QString root = source.isEmpty()
                             ? QStringLiteral(TESSARIN_SOURCE_TREE)
                             : QString::fromLocal8Bit(source);
    return QDir(root).filePath("data/ConfigFile/ConfigXML");
}

// Every file the start-up loader reads, in its order, plus the splash page.
void BM_LoadSampleInstallation(benchmark::State& state)
{
    const QDir folder(SampleFolder());
    if (!folder.exists("ModelXml.xml")) {
        state.SkipWithError("no sample installation in data/");
        return;
    }
    for (auto _ : state) {
        LocalEntryRecord local;
        std::vector<SeriesRecord> series;
        FrameInfoRecord frame;
        std::vector<PortTypeRecord> ports;
        std::vector<GraduationGroup> ostra, brennik, jask, wend;
        std::vector<FlowRecord> flows;
        std::vector<TextItem> texts, textsEng, splashTexts;
        std::vector<PictureItem> pictures, picturesEng, splashPictures;
        CConfigXml::ReadLocalEntry(folder.filePath("LocalEntry.xml"), local);
        const bool ok =
            CConfigXml::ReadModelXml(folder.filePath("ModelXml.xml"), series) &&
            CConfigXml::ReadFrameXml(folder.filePath("FrameXml.xml"), frame, ports) &&
            CConfigXml::ReadGraduationXml(folder.filePath("GraduationXml.xml"), ostra, brennik,
                                          jask, wend) &&
            CConfigXml::ReadAutoSetFlowXml(folder.filePath("AutoSetFlowXml.xml"), flows) &&
            CConfigXml::ReadTextPage(folder.filePath("AboutTextXmlEng.xml"), textsEng,
                                     picturesEng) &&
            CConfigXml::ReadTextPage(folder.filePath("AboutTextXml.xml"), texts, pictures);
        CConfigXml::ReadTextPage(folder.filePath("SplashXml.xml"), splashTexts, splashPictures);
        if (!ok) {
            state.SkipWithError("a file of the sample installation did not load");
            return;
        }
        benchmark::DoNotOptimize(series.data());
    }
}
BENCHMARK(BM_LoadSampleInstallation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
