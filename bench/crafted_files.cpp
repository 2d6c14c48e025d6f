// Crafted parameter files are refused quickly: an unknown node ahead of 100 000 nested
// elements, and one element with 80 000 attributes (TinyXML alone took 15 s over it). The
// last case is the scan's cost on a large ordinary file that is read in full.
#include "config/ConfigXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <string>

namespace {

QString WriteFile(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text.data(), qint64(text.size()));
    return path;
}

void LoadParamFile(benchmark::State& state, const std::string& text, bool expected)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "file.xml", text);
    for (auto _ : state) {
        ParamFileRecord record;
        if (CConfigXml::LoadParamFile(path, record) != expected)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void BM_RefuseUnknownNodeNesting(benchmark::State& state)
{
    std::string text = "<1 \"> ";
    for (int i = 0; i < 100000; ++i)
        text += "<a>";
    LoadParamFile(state, text, false);
}
BENCHMARK(BM_RefuseUnknownNodeNesting)->Unit(benchmark::kMillisecond);

void BM_RefuseManyAttributes(benchmark::State& state)
{
    std::string text = "<Model Model=\"x\"><a";
    for (int i = 0; i < 80000; ++i)
        text += " n" + std::to_string(i) + "=\"1\"";
    LoadParamFile(state, text + "/></Model>", false);
}
BENCHMARK(BM_RefuseManyAttributes)->Unit(benchmark::kMillisecond);

void BM_LoadLargeOrdinaryFile(benchmark::State& state)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Model Model=\"Ostra-T\">\n";
    for (int i = 0; i < 100000; ++i)
        text += "  <Key" + std::to_string(i) + " unit=\"mA\">12.345 &amp; more</Key" +
                std::to_string(i) + ">\n";
    LoadParamFile(state, text + "</Model>\n", true);
}
BENCHMARK(BM_LoadLargeOrdinaryFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
