// Crafted files cost little. Files with more nodes than their bound are refused before TinyXML
// builds a tree: 12 M empty elements (48 MB), 9 M empty comments (63 MB), 8 MB of elements
// with 256 attributes each, an unknown node ahead of 100 000 nested elements, one element with
// 80 000 attributes. Files right at the bound (400 000 nodes, the model catalogue 3 200 000)
// show the worst each reader can be made to do: the processor time ("Time"), the wall time
// ("wall_s") and the peak memory ("peak_MiB") of one read, each in a child process of its own.
#include "ChildCost.h"

#include "config/ConfigXml.h"
#include "platform/LanguageModule.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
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

std::string Repeated(const std::string& piece, long long times)
{
    std::string text;
    text.reserve(piece.size() * std::size_t(times));
    for (long long i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Head and tail around pieces; the head's own nodes count against the bound.
struct Frame
{
    std::string head;
    int headNodes;
    std::string tail;
};

std::string AtBound(const Frame& frame, const std::string& piece, int pieceNodes, long long bound)
{
    return frame.head + Repeated(piece, (bound - frame.headNodes) / pieceNodes) + frame.tail;
}

// A declaration, the root and its model name.
const Frame kParamFile{"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Model Model=\"Ostra-T\">", 3,
                       "</Model>\n"};
const Frame kCatalogue{"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ModelXml><Series "
                       "SeriesName=\"S\"><Model modelName=\"M\" modelNameEng=\"M\">",
                       7, "</Model></Series></ModelXml>\n"};

std::string AttributeElement(int attributes)
{
    std::string text = "<a";
    for (int i = 0; i < attributes; ++i)
        text += " n" + std::to_string(i) + "=\"\"";
    return text + "/>";
}

// Every run of the work in a child: the time of the read alone, and its peak memory.
void Measure(benchmark::State& state, const std::string& text, bool expected,
             const std::function<bool(const QString&)>& read, const char* name = "file.xml")
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, name, text);
    double peak = 0;
    double wall = 0;
    for (auto _ : state) {
        const bench::ChildCost cost = bench::RunInChild([&] { return read(path); });
        if (!cost.ran || cost.result != expected) {
            state.SkipWithError("unexpected result");
            return;
        }
        state.SetIterationTime(cost.seconds);
        peak = std::max(peak, cost.peakMiB);
        wall = std::max(wall, cost.wallSeconds);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["wall_s"] = wall;
    state.counters["MB"] = double(text.size()) / 1e6;
}

bool ReadParamFile(const QString& path)
{
    ParamFileRecord record;
    return CConfigXml::LoadParamFile(path, record);
}

bool ReadCatalogue(const QString& path)
{
    std::vector<SeriesRecord> series;
    return CConfigXml::ReadModelXml(path, series);
}

void ParamFile(benchmark::State& state, const std::string& text, bool expected)
{
    Measure(state, text, expected, ReadParamFile);
}

// --- Refused -------------------------------------------------------------------------------

void BM_RefuseUnknownNodeNesting(benchmark::State& state)
{
    ParamFile(state, "<1 \"> " + Repeated("<a>", 100000), false);
}
BENCHMARK(BM_RefuseUnknownNodeNesting)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseManyAttributes(benchmark::State& state)
{
    std::string text = "<Model Model=\"x\"><a";
    for (int i = 0; i < 80000; ++i)
        text += " n" + std::to_string(i) + "=\"1\"";
    ParamFile(state, text + "/></Model>", false);
}
BENCHMARK(BM_RefuseManyAttributes)->UseManualTime()->Unit(benchmark::kMillisecond);

// TinyXML took 15 s and 3.7 GB over this one.
void BM_Refuse12MEmptyElements(benchmark::State& state)
{
    ParamFile(state, kParamFile.head + Repeated("<a/>", 12000000) + kParamFile.tail, false);
}
BENCHMARK(BM_Refuse12MEmptyElements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Refuse9MEmptyComments(benchmark::State& state)
{
    ParamFile(state, Repeated("<!---->", 9000000), false);
}
BENCHMARK(BM_Refuse9MEmptyComments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Refuse8MBOf256AttributeElements(benchmark::State& state)
{
    const std::string element = AttributeElement(256);
    ParamFile(state,
              kParamFile.head + Repeated(element, 8000000 / long(element.size())) + kParamFile.tail,
              false);
}
BENCHMARK(BM_Refuse8MBOf256AttributeElements)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseOneNodeOverTheBound(benchmark::State& state)
{
    ParamFile(state, AtBound(kParamFile, "<a/>", 1, CConfigXml::MaxNodes) + "<!---->", false);
}
BENCHMARK(BM_RefuseOneNodeOverTheBound)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseCatalogueOverTheBound(benchmark::State& state)
{
    Measure(state, kCatalogue.head + Repeated("<a/>", 12000000) + kCatalogue.tail, false,
            ReadCatalogue);
}
BENCHMARK(BM_RefuseCatalogueOverTheBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// --- Parameter files at the bound ----------------------------------------------------------

void BM_ParamFileAtBound(benchmark::State& state, std::string piece, int nodes)
{
    ParamFile(state, AtBound(kParamFile, piece, nodes, CConfigXml::MaxNodes), true);
}
BENCHMARK_CAPTURE(BM_ParamFileAtBound, empty_elements, std::string("<a/>"), 1)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ParamFileAtBound, pairs, std::string("<DevID>17</DevID>"), 2)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ParamFileAtBound, empty_comments, std::string("<!---->"), 1)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ParamFileAtBound, elements_of_256_attributes, AttributeElement(256), 257)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Pairs as long as the 64 MiB cap lets them be.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, pairs_filling_64_MiB,
                  "<a>" + std::string(64 * 1024 * 1024 / (CConfigXml::MaxNodes / 2) - 8, 'x') +
                      "</a>",
                  2)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// An ordinary file of 100 000 keys (300 000 nodes) read in full.
void BM_LoadLargeOrdinaryFile(benchmark::State& state)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Model Model=\"Ostra-T\">\n";
    for (int i = 0; i < 100000; ++i)
        text += "  <Key" + std::to_string(i) + " unit=\"mA\">12.345 &amp; more</Key" +
                std::to_string(i) + ">\n";
    ParamFile(state, text + "</Model>\n", true);
}
BENCHMARK(BM_LoadLargeOrdinaryFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Few nodes: one text as long as the size cap allows.
void BM_ParamFileOneLongText(benchmark::State& state)
{
    const std::size_t room = std::size_t(CConfigXml::MaxFileBytes) - kParamFile.head.size() -
                             kParamFile.tail.size() - 7;
    ParamFile(state, kParamFile.head + "<a>" + std::string(room, 'x') + "</a>" + kParamFile.tail,
              true);
}
BENCHMARK(BM_ParamFileOneLongText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The other readers at the bound, each with its cheapest record -------------------------

void BM_FlowStepsAtBound(benchmark::State& state)
{
    const Frame flow{"<Flow name=\"F\">", 2, "</Flow>"};
    Measure(state, AtBound(flow, "<Step/>", 1, CConfigXml::MaxNodes), true,
            [](const QString& path) {
                std::vector<FlowRecord> flows;
                return CConfigXml::ReadAutoSetFlowXml(path, flows);
            });
}
BENCHMARK(BM_FlowStepsAtBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SensorsAtBound(benchmark::State& state)
{
    const Frame sensors{"<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\">", 3,
                        "</Class></SOstraQarv>"};
    Measure(state,
            AtBound(sensors, "<Sensor><table/><invTable/><cjcTable/></Sensor>", 4,
                    CConfigXml::MaxNodes),
            true, [](const QString& path) {
                std::vector<GraduationGroup> a, b, c, d;
                return CConfigXml::ReadGraduationXml(path, a, b, c, d);
            });
}
BENCHMARK(BM_SensorsAtBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FrameButtonsAtBound(benchmark::State& state)
{
    const Frame frame{"<FrameXml Release=\"User\"><Tab><Release releaseName=\"User\"/></Tab><FrmBtn>",
                      6, "</FrmBtn></FrameXml>"};
    Measure(state, AtBound(frame, "<b/>", 1, CConfigXml::MaxNodes), true,
            [](const QString& path) {
                FrameInfoRecord record;
                std::vector<PortTypeRecord> ports;
                return CConfigXml::ReadFrameXml(path, record, ports);
            });
}
BENCHMARK(BM_FrameButtonsAtBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextItemsAtBound(benchmark::State& state)
{
    const Frame page{"<AboutText>", 1, "</AboutText>"};
    const std::string item = "<Text><Position staticTop=\"1\" staticBottom=\"2\" staticLeft=\"1\" "
                             "staticRight=\"2\"/><txtColor/><bakgrndColor/></Text>";
    Measure(state, AtBound(page, item, 8, CConfigXml::MaxNodes), true, [](const QString& path) {
        std::vector<TextItem> texts;
        std::vector<PictureItem> pictures;
        return CConfigXml::ReadTextPage(path, texts, pictures);
    });
}
BENCHMARK(BM_TextItemsAtBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LanguageStringsAtBound(benchmark::State& state)
{
    const Frame table{"<StringTable>", 1, "</StringTable>"};
    std::string text = table.head;
    for (long long id = 1; id <= (CConfigXml::MaxNodes - table.headNodes) / 3; ++id)
        text += "<String id=\"" + std::to_string(id) + "\">x</String>";
    Measure(
        state, text + table.tail, true,
        [](const QString& path) {
            LanguageModule module;
            return module.Load(QStringLiteral("Crafted"), QFileInfo(path).absolutePath());
        },
        "Crafted.xml");
}
BENCHMARK(BM_LanguageStringsAtBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The model catalogue at its bound ------------------------------------------------------

void BM_CatalogueAtBound(benchmark::State& state, std::string piece, int nodes)
{
    Measure(state, AtBound(kCatalogue, piece, nodes, CConfigXml::MaxCatalogueNodes), true,
            ReadCatalogue);
}
// Every version a record of its own, with all nine feature records.
BENCHMARK_CAPTURE(BM_CatalogueAtBound, versions, std::string("<Version version=\"1\"/>"), 2)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
