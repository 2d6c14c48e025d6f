// Loading the configuration at start-up: a generated catalogue of N models whose versions
// carry every feature record in full (loading must grow linearly with N; measured on a warm
// heap, the first load reported apart), the catalogue's shapes at its bounds measured the same
// way, and the whole sample installation in the loader's order.
#include "GeneratedCatalogue.h"

#include "config/ConfigXml.h"
#include "config/FileBounds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <string>

namespace {

// Times the loads of one catalogue text after an untimed first load.
void LoadWarm(benchmark::State& state, const std::string& xml)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ModelXml.xml");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(xml.data(), static_cast<qint64>(xml.size())) != qint64(xml.size())) {
            state.SkipWithError("cannot write the catalogue");
            return;
        }
    }
    std::vector<SeriesRecord> list;
    // The first load pays for the heap growing to the catalogue's size: the allocator's cost and
    // the machine's, not the reader's. Its processor time is reported apart (cold_cpu_ms; a fresh
    // heap's only for the first benchmark a process runs), the loads timed after it.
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
    state.counters["bytes"] = static_cast<double>(QFile(path).size());
    state.counters["cold_cpu_ms"] = coldMs;
}

void BM_LoadCatalogue(benchmark::State& state)
{
    const int models = static_cast<int>(state.range(0));
    LoadWarm(state, bench::Catalogue(models));
    state.SetComplexityN(models);
}
// Several warm loads a size (at least a second of them), not one.
BENCHMARK(BM_LoadCatalogue)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The worst shape (every model at the bound, both names of Chinese characters at the bound) and
// names at the bound on every record kind up to the byte cap, against the 1,000-model catalogue
// above: the same warm loads, so their ratio is the reader's. bench_crafted_files gives their
// cold first loads and peak memory, each in a child process.
const FileBounds& kCat = filebounds::Catalogue;

void BM_LoadCatalogueWorstShape(benchmark::State& state)
{
    LoadWarm(state, bench::WorstCatalogue(kCat.models, kCat.valueChars));
}
BENCHMARK(BM_LoadCatalogueWorstShape)->MinTime(1.0)->Unit(benchmark::kMillisecond);

void BM_LoadCatalogueLongNamesEverywhere(benchmark::State& state)
{
    LoadWarm(state, bench::LongNamesCatalogue(kCat.series, kCat.models, kCat.valueChars, kCat.maxBytes));
}
BENCHMARK(BM_LoadCatalogueLongNamesEverywhere)->MinTime(1.0)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv)
{
    // A warm heap keeps what a load freed: glibc would otherwise give the top of the heap back
    // after every load (its thresholds move with the sizes seen), so each timed load of the larger
    // catalogues faulted its pages in again and the fit read quadratic.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
