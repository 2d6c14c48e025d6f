// Crafted files cost little. Files over their bounds are refused before TinyXML builds a tree:
// 12 M empty elements (48 MB), 9 M empty comments (63 MB), 8 MB of elements with 256 attributes
// each, an unknown node ahead of 100 000 nested elements, one element with 80 000 attributes.
// Files right at the bounds of their kind (config/FileBounds.h) show the worst each reader can
// be made to do: the processor time ("Time"), the wall time ("wall_s") and the peak memory
// ("peak_MiB") of one read, each in a child process of its own. bench_bounded_files measures
// the same shapes as the user waits for them (start-up, Open with apply and show).
#include "ChildCost.h"
#include "GeneratedCatalogue.h"

#include "config/ConfigXml.h"
#include "config/FileBounds.h"
#include "platform/LanguageModule.h"
#include "platform/Pictures.h"

#include "../tests/support/CraftedPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Puts the crafted text on disk so that the reader under test opens a real path. The QFile closes
// when the function returns, so the text is flushed before a child process opens it. An empty path
// means the file could not be opened.
QString WriteFile(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text.data(), qint64(text.size()));
    return path;
}

// Joins equal pieces into one text. The count must not be negative, since the cast to size_t would
// turn it into a huge reservation; zero gives an empty text.
std::string Repeated(const std::string& piece, long long times)
{
    std::string text;
    // The full size is reserved at once, so that 12 000 000 pieces of four bytes fill one 48 MB
    // block instead of being copied again at every growth step.
    text.reserve(piece.size() * std::size_t(times));
    for (long long i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Head and tail around pieces; the head's own nodes count against the bound.
struct Frame
{
    // Opens the document and leaves its innermost element open, so whatever follows becomes the
    // children of that element.
    std::string head;
    // Counted by hand, an attribute as one node just like an element. It must change together with
    // the head, or the files meant to sit exactly at a node bound miss it.
    int headNodes;
    // Holds closing tags only, so it adds nothing to the node count.
    std::string tail;
};

// Fills the frame with as many pieces as the node bound allows. The division rounds down, so the
// result never passes the bound and meets it exactly for one-node pieces. With a head of 3 and a
// bound of 103, one-node pieces give 100 of them and 103 nodes; seven-node pieces give 14 of them
// and 101 nodes.
std::string AtBound(const Frame& frame, const std::string& piece, int pieceNodes, long long bound)
{
    return frame.head + Repeated(piece, (bound - frame.headNodes) / pieceNodes) + frame.tail;
}

// A declaration, the root and its model name.
const Frame kParamFile{"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Model Model=\"Ostra-T\">", 3,
                       "</Model>\n"};
// Its seven nodes are the declaration, ModelXml, Series with its one attribute, and Model with its
// two.
const Frame kCatalogue{"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ModelXml><Series "
                       "SeriesName=\"S\"><Model modelName=\"M\" modelNameEng=\"M\">",
                       7, "</Model></Series></ModelXml>\n"};

// One empty element with the given number of attributes, which counts as that number plus one in
// nodes. The running index keeps the names distinct, as XML forbids repeating an attribute. A
// count of 2 gives an element "a" with n0 and n1, both empty.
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
    // The folder lives until the function ends, so the file is written once and every child reads
    // the same one.
    QTemporaryDir dir;
    const QString path = WriteFile(dir, name, text);
    double peak = 0;
    double wall = 0;
    for (auto _ : state) {
        const bench::ChildCost cost = bench::RunInChild([&] { return read(path); });
        // A refusal case fails here if its file is accepted, and an at-bound case if its file is
        // refused, so no figure is reported for work other than the intended one.
        if (!cost.ran || cost.result != expected) {
            state.SkipWithError("unexpected result");
            return;
        }
        // The child's own time replaces the library's clock, which would also count starting the
        // child. This takes effect only because each benchmark is registered with UseManualTime.
        state.SetIterationTime(cost.seconds);
        // The counters keep the largest value over the iterations, not the mean, because the worst
        // case is what is being looked for.
        peak = std::max(peak, cost.peakMiB);
        wall = std::max(wall, cost.wallSeconds);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["wall_s"] = wall;
    // Megabytes here are decimal, unlike the binary MiB of the peak.
    state.counters["MB"] = double(text.size()) / 1e6;
}

// Gives the reader the common shape Measure expects, a path in and a success flag out. The parsed
// record is dropped on return, as only the flag is compared. The adapters for the other readers
// work the same way.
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
    // A name cannot begin with a digit, so the first tag is an unknown node. TinyXML ends such a
    // node at the first closing bracket and ignores the lone quote, so the 100 000 elements after
    // it are real nesting. A scan that took the quote for the start of a value would not see them.
    ParamFile(state, "<1 \"> " + Repeated("<a>", 100000), false);
}
BENCHMARK(BM_RefuseUnknownNodeNesting)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseManyAttributes(benchmark::State& state)
{
    // TinyXML looks up each new attribute in a linear list of the earlier ones, so building this
    // element would take about 80 000 x 80 000 / 2 = 3.2 billion name comparisons.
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
// The fixed iteration count stops the library from repeating until the manual times add up to its
// minimum, which for a quick refusal would mean starting a great many children.
BENCHMARK(BM_Refuse12MEmptyElements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Refuse9MEmptyComments(benchmark::State& state)
{
    // There is no root element at all; the comments alone make up the file, and they count as
    // nodes although they carry no data.
    ParamFile(state, Repeated("<!---->", 9000000), false);
}
BENCHMARK(BM_Refuse9MEmptyComments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Refuse8MBOf256AttributeElements(benchmark::State& state)
{
    // Each element is 1942 bytes long, so 8 000 000 / 1942 gives 4119 of them. With 257 nodes
    // apiece that makes 1 058 583 nodes in under 8 MB.
    const std::string element = AttributeElement(256);
    ParamFile(state,
              kParamFile.head + Repeated(element, 8000000 / long(element.size())) + kParamFile.tail,
              false);
}
BENCHMARK(BM_Refuse8MBOf256AttributeElements)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseOneNodeOverTheBound(benchmark::State& state)
{
    // One-node pieces bring the framed text exactly to the bound, and the extra comment after the
    // closing root tag, which XML allows, makes it one node too many.
    ParamFile(state, AtBound(kParamFile, "<!---->", 1, filebounds::ParamFile.maxNodes) + "<!---->",
              false);
}
BENCHMARK(BM_RefuseOneNodeOverTheBound)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseCatalogueOverTheBound(benchmark::State& state)
{
    // The same flood as for the parameter file, sent through the catalogue's reader and so checked
    // against that kind's bounds.
    Measure(state, kCatalogue.head + Repeated("<a/>", 12000000) + kCatalogue.tail, false,
            ReadCatalogue);
}
BENCHMARK(BM_RefuseCatalogueOverTheBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Pieces up to a byte budget or a count, whichever ends first.
std::string Fill(const std::string& piece, long long bytes, long long count)
{
    // With a budget of 1000 bytes, a piece of 257 bytes fits three times; a count of 2 would stop
    // it at two. The piece must not be empty, since its size is the divisor.
    return Repeated(piece, std::min(count, bytes / (long long)piece.size()));
}

// The index stands before the padding, so the names stay distinct whatever their length. Each
// attribute has a one-character value, which puts nearly all the bytes into the names.
std::string LongAttributes(int count, int nameLength)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string(i) + std::string(std::size_t(nameLength), 'x') + "=\"1\"";
    return text + "/>";
}

// --- Parameter files at their bounds -------------------------------------------------------

const FileBounds& kPar = filebounds::ParamFile;

// The body is placed directly under the root and must load, so these cases also check that the
// bounds themselves are still accepted.
void BM_ParamFileAtBound(benchmark::State& state, std::string body)
{
    ParamFile(state, kParamFile.head + body + kParamFile.tail, true);
}
// The library evaluates a captured argument when the case runs, not when it is registered, so
// cases left out by a filter never build their texts.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, empty_parameters, Repeated("<a/>", kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Element and text make two nodes for each parameter, and the same key repeats throughout, so
// duplicates must not make the load fail.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, pairs, Repeated("<DevID>17</DevID>", kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Taking off the head's nodes leaves room for exactly as many one-node comments as reach the
// bound.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, comments_at_node_bound,
                  Repeated("<!---->", kPar.maxNodes - kParamFile.headNodes))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// An element with 256 attributes is 257 nodes, hence the divisor; giving up one element leaves
// room for the head's three nodes. The 100 bytes held back cover the 72 bytes of head and tail.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, elements_of_256_attributes,
                  Fill(AttributeElement(256), kPar.maxBytes - 100, kPar.maxNodes / 257 - 1))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Each element is about 53 KB: 256 attributes of 206 characters plus their index digits.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, long_named_attributes_at_byte_cap,
                  Fill(LongAttributes(256, 200), kPar.maxBytes - 100, kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ParamFileAtBound, long_values_at_byte_cap,
                  Fill("<a>" + std::string(250, 'x') + "</a>", kPar.maxBytes - 100, kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The 200 bytes held back cover head, tail and the element's own tags, 79 bytes together, so a
// single value takes up almost the whole file.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, one_long_text,
                  "<a>" + std::string(std::size_t(kPar.maxBytes) - 200, 'x') + "</a>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Each piece is 254 elements deep, which the root raises to 255. All of its tags are closed again,
// so the pieces stand side by side and the depth does not add up from one to the next.
BENCHMARK_CAPTURE(BM_ParamFileAtBound, nesting_255_deep,
                  Fill(Repeated("<a>", 254) + Repeated("</a>", 254), kPar.maxBytes - 100,
                       kPar.maxNodes / 255 - 1))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// An ordinary file of 1 000 keys read in full.
void BM_LoadOrdinaryFile(benchmark::State& state)
{
    // Every key has an attribute, a text and an entity to decode, so the read goes through the
    // paths that the bare shapes above leave out.
    std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Model Model=\"Ostra-T\">\n";
    for (int i = 0; i < 1000; ++i)
        text += "  <Key" + std::to_string(i) + " unit=\"mA\">12.345 &amp; more</Key" +
                std::to_string(i) + ">\n";
    ParamFile(state, text + "</Model>\n", true);
}
BENCHMARK(BM_LoadOrdinaryFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The other readers at their bounds -----------------------------------------------------

bool ReadFlows(const QString& path)
{
    std::vector<FlowRecord> flows;
    return CConfigXml::ReadAutoSetFlowXml(path, flows);
}

bool ReadSensors(const QString& path)
{
    std::vector<GraduationGroup> a, b, c, d;
    return CConfigXml::ReadGraduationXml(path, a, b, c, d);
}

bool ReadFrame(const QString& path)
{
    FrameInfoRecord record;
    std::vector<PortTypeRecord> ports;
    return CConfigXml::ReadFrameXml(path, record, ports);
}

bool ReadPage(const QString& path)
{
    std::vector<TextItem> texts;
    std::vector<PictureItem> pictures;
    return CConfigXml::ReadTextPage(path, texts, pictures);
}

// Takes the reader as a parameter so that one benchmark serves every file kind. The texts carry no
// XML declaration, and the readers are expected to accept them without one.
void BM_ReaderAtBound(benchmark::State& state, bool (*read)(const QString&), std::string text)
{
    Measure(state, text, true, read);
}
const FileBounds& kFlo = filebounds::Flows;
BENCHMARK_CAPTURE(BM_ReaderAtBound, flow_steps, ReadFlows,
                  "<Flow name=\"F\">" + Repeated("<Step/>", kFlo.steps) + "</Flow>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// A step is 438 bytes, 400 of them command text. Fill stops at the byte cap or at the step bound,
// whichever comes first.
BENCHMARK_CAPTURE(BM_ReaderAtBound, flow_long_steps_at_byte_cap, ReadFlows,
                  "<Flow name=\"F\">" +
                      Fill("<Step><CommandStr>" + std::string(400, 'x') + "</CommandStr></Step>",
                           kFlo.maxBytes - 100, kFlo.steps) +
                      "</Flow>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The Flow element and its name attribute take two of the three nodes held back.
BENCHMARK_CAPTURE(BM_ReaderAtBound, flow_comments_at_node_bound, ReadFlows,
                  "<Flow name=\"F\">" + Repeated("<!---->", kFlo.maxNodes - 3) + "</Flow>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
const FileBounds& kSen = filebounds::Sensors;
// Each sensor brings its three tables, all empty, so this shape measures the cost of the records
// rather than of their values.
BENCHMARK_CAPTURE(BM_ReaderAtBound, sensors, ReadSensors,
                  "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\">" +
                      Repeated("<Sensor><table/><invTable/><cjcTable/></Sensor>", kSen.sensors) +
                      "</Class></SOstraQarv>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// A value is an element and a text, two nodes, so half the bound is the number of values. The ten
// values given up free 20 nodes for the eight of the surrounding elements and attributes.
BENCHMARK_CAPTURE(BM_ReaderAtBound, sensor_table_values_at_node_bound, ReadSensors,
                  "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\"><Sensor><table>" +
                      Repeated("<v>1</v>", kSen.maxNodes / 2 - 10) +
                      "</table><invTable/><cjcTable/></Sensor></Class></SOstraQarv>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// A sensor is 2061 bytes, nearly all of it the display text.
BENCHMARK_CAPTURE(BM_ReaderAtBound, sensor_texts_at_byte_cap, ReadSensors,
                  "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\">" +
                      Fill("<Sensor strDisplay=\"" + std::string(2000, 'x') +
                               "\"><table/><invTable/><cjcTable/></Sensor>",
                           kSen.maxBytes - 100, kSen.sensors) +
                      "</Class></SOstraQarv>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
const FileBounds& kFra = filebounds::Frame;
// The release named on the root is the one listed under Tab. The markup around the buttons is 93
// bytes, so 200 are held back here instead of 100.
BENCHMARK_CAPTURE(BM_ReaderAtBound, frame_buttons_at_byte_cap, ReadFrame,
                  "<FrameXml Release=\"User\"><Tab><Release releaseName=\"User\"/></Tab><FrmBtn>" +
                      Fill("<b><BtnText>" + std::string(800, 'x') + "</BtnText></b>",
                           kFra.maxBytes - 200, kFra.entries) +
                      "</FrmBtn></FrameXml>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
const FileBounds& kPag = filebounds::TextPage;
// Ends inside an open Text element; whoever uses it must add the text and close both Text and T.
// Bottom and right are greater than top and left, so the rectangle is not empty.
const std::string kTextItem = "<T><Position staticTop=\"1\" staticBottom=\"2\" staticLeft=\"1\" "
                              "staticRight=\"2\"/><txtColor/><bakgrndColor/><Text>";
// The byte cap is shared out evenly among the allowed texts. The markup of an item is 119 bytes
// against the 200 taken off, so each item stays 81 bytes below its share, and both bounds are
// approached in one file.
BENCHMARK_CAPTURE(BM_ReaderAtBound, page_texts_at_byte_cap, ReadPage,
                  "<Page>" +
                      Fill(kTextItem + std::string(std::size_t(kPag.maxBytes / kPag.texts) - 200, 'x') +
                               "</Text></T>",
                           kPag.maxBytes - 100, kPag.texts) +
                      "</Page>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReaderAtBound, page_comments_at_node_bound, ReadPage,
                  "<Page>" + Repeated("<!---->", kPag.maxNodes - 2) + "</Page>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LanguageStringsAtBound(benchmark::State& state)
{
    const Frame table{"<StringTable>", 1, "</StringTable>"};
    std::string text = table.head;
    // The loop includes its upper limit and the ids are distinct, so the table holds exactly the
    // greatest number of strings allowed.
    for (long long id = 1; id <= LanguageModule::kMaxStrings; ++id)
        text += "<String id=\"" + std::to_string(id) + "\">x</String>";
    Measure(
        state, text + table.tail, true,
        [](const QString& path) {
            // The module is given a name and a folder instead of a path, which is why Measure has
            // to write this text as Crafted.xml.
            LanguageModule module;
            return module.Load(QStringLiteral("Crafted"), QFileInfo(path).absolutePath());
        },
        "Crafted.xml");
}
BENCHMARK(BM_LanguageStringsAtBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- Pictures ------------------------------------------------------------------------------
// A page's pictures (the splash, an About page, model selection) loaded as the page loads them.
// A picture's file says little of its cost: a 1 KB run-length BMP or a 4 KB 1-bit PNG declares
// 5790 x 5790 pixels, 128 MiB decoded. Those are refused by their header; the worst a page can
// be made to decode is its page bound in pictures at the per-picture bound, as noise that does
// not compress, premultiplied ("PNG" names).

const PictureBounds kPictures;

// The picture files in a folder of their own, the paths as the page names them.
struct PictureFolder
{
    // Removes its files when it is destroyed, so the folder must outlive the children that read
    // from it.
    QTemporaryDir dir;
    QStringList paths;
};

// Fills the folder once through the callback, then loads every path in a fresh child for each
// iteration. What counts as success is set here and not by the caller.
void Pictures(benchmark::State& state, const std::function<void(PictureFolder&)>& make,
              const char* format, bool premultiplied)
{
    PictureFolder folder;
    make(folder);
    long long bytes = 0;
    // Sizes are added up per path, so one file under 64 names counts 64 times in the MB figure.
    for (const QString& path : folder.paths)
        bytes += QFileInfo(path.trimmed()).size();
    double peak = 0;
    double wall = 0;
    for (auto _ : state) {
        const bench::ChildCost cost = bench::RunInChild([&] {
            // One page object takes all the pictures, so its decoded total runs across them, as it
            // does for a real page.
            PicturePage page({format});
            for (const QString& path : folder.paths)
                page.Load(path, premultiplied);
            // The results of the single loads are not looked at, since refusals are expected. The
            // run passes as long as the decoded total stays within the page bound, which also
            // holds when nothing was decoded.
            return page.DecodedBytes() <= kPictures.pageBytes;
        });
        if (!cost.ran || !cost.result) {
            state.SkipWithError("unexpected result");
            return;
        }
        state.SetIterationTime(cost.seconds);
        peak = std::max(peak, cost.peakMiB);
        wall = std::max(wall, cost.wallSeconds);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["wall_s"] = wall;
    state.counters["MB"] = double(bytes) / 1e6;
}

QString WritePicture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// 64 spellings of one file: "./" and "sub/../" put in.
QStringList Spellings(const QTemporaryDir& dir, const QString& name)
{
    // The folder has to exist, because the system resolves "sub" before it steps back out of it.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QStringList paths;
    for (long long i = 0; i < filebounds::TextPage.pictures; ++i)
        paths << dir.path() + QStringLiteral("/./").repeated(int(i % 8)) +
                     QStringLiteral("sub/../").repeated(int(i / 8)) + name;
    return paths;
}

void BM_PicturesRefused(benchmark::State& state, const char* format, bool distinct)
{
    const bool bmp = QByteArray(format) == "bmp";
    // At four bytes a pixel, 5790 x 5790 comes to 134 096 400 bytes, about 127.9 MiB for each
    // picture.
    const QByteArray bomb = bmp ? RunLengthBombBmp(5790, 5790) : MonoBombPng(5790, 5790);
    Pictures(state, [&](PictureFolder& f) {
        // The same bytes are offered either as one file under many names or as separate files, so
        // the cost of repeated names can be compared with that of truly different paths.
        if (!distinct) {
            WritePicture(f.dir, QStringLiteral("bomb.PNG"), bomb);
            f.paths = Spellings(f.dir, QStringLiteral("bomb.PNG"));
            return;
        }
        for (long long i = 0; i < filebounds::TextPage.pictures; ++i)
            f.paths << WritePicture(f.dir, QStringLiteral("bomb%1.PNG").arg(i), bomb);
    }, format, true);
}
BENCHMARK_CAPTURE(BM_PicturesRefused, rle_bmp_5790_named_64_ways, "bmp", false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PicturesRefused, rle_bmp_5790_64_files, "bmp", true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PicturesRefused, mono_png_5790_named_64_ways, "png", false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PicturesRefused, mono_png_5790_64_files, "png", true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Noise at the per-picture bound, 64 files: the page decodes as many as its bound takes.
void BM_PicturesAtPageBound(benchmark::State& state, const char* format)
{
    // Rounding down keeps the square within the pixel bound; a bound of 4 194 304 pixels gives a
    // side of 2048.
    const int side = int(std::sqrt(double(kPictures.pixels)));
    QImage noise(side, side, QImage::Format_ARGB32);
    // The fixed seed gives the same noise in every run, so the figures can be compared between
    // runs.
    QRandomGenerator random(48);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        // ARGB32 holds one 32-bit value per pixel, so a random number fills all four channels at
        // once. Alpha is random too, which gives the premultiplying real work to do.
        for (int x = 0; x < side; ++x)
            line[x] = random.generate();
    }
    QByteArray bytes;
    {
        // The inner block ends the buffer's life before its bytes are copied to the files.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, QByteArray(format).toUpper().constData());
    }
    Pictures(state, [&](PictureFolder& f) {
        for (long long i = 0; i < filebounds::TextPage.pictures; ++i)
            f.paths << WritePicture(f.dir, QStringLiteral("noise%1.PNG").arg(i), bytes);
    }, format, true);
}
BENCHMARK_CAPTURE(BM_PicturesAtPageBound, png_noise_2048, "png")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PicturesAtPageBound, bmp_noise_2048, "bmp")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The model catalogue at its bounds -----------------------------------------------------

const FileBounds& kCat = filebounds::Catalogue;

// Everything is placed inside a single model, so the cost comes from what that model holds and not
// from the number of models.
void BM_CatalogueAtBound(benchmark::State& state, std::string inModel)
{
    Measure(state, kCatalogue.head + inModel + kCatalogue.tail, true, ReadCatalogue);
}
// Every version a record of its own, with all nine feature records.
BENCHMARK_CAPTURE(BM_CatalogueAtBound, versions, Repeated("<Version version=\"1\"/>", kCat.versions))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
// The V element and its attribute are two nodes, which together with the head's seven and the
// comments meet the bound exactly.
BENCHMARK_CAPTURE(BM_CatalogueAtBound, comments_at_node_bound,
                  "<V version=\"1\"/>" + Repeated("<!---->", kCat.maxNodes - kCatalogue.headNodes - 2))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_CatalogueAtBound, one_long_value_at_byte_cap,
                  "<V version=\"" + std::string(std::size_t(kCat.maxBytes) - 300, 'x') + "\"/>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
// Dropping the first three characters removes the opening of the generated element, leaving its
// 255 attributes and its end. With the version in front, the element has 256 attributes.
BENCHMARK_CAPTURE(BM_CatalogueAtBound, versions_of_256_attributes_at_byte_cap,
                  Fill("<V version=\"1\" " + LongAttributes(255, 100).substr(3), kCat.maxBytes - 300,
                       kCat.versions))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The catalogue's figures are given against the 1,000-model catalogue read in the same run: the
// machine's speed and load divide out.
void BM_CatalogueOf1000Models(benchmark::State& state)
{
    Measure(state, bench::Catalogue(1000), true, ReadCatalogue);
}
BENCHMARK(BM_CatalogueOf1000Models)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The worst shape: every model at the bound with both names of Chinese characters at the bound.
void BM_CatalogueWorstShape(benchmark::State& state)
{
    Measure(state, bench::WorstCatalogue(kCat.models, kCat.valueChars), true, ReadCatalogue);
}
BENCHMARK(BM_CatalogueWorstShape)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Every record kind with its names at the bound, up to the byte cap.
void BM_CatalogueLongNamesEverywhere(benchmark::State& state)
{
    Measure(state,
            bench::LongNamesCatalogue(kCat.series, kCat.models, kCat.valueChars, kCat.maxBytes),
            true, ReadCatalogue);
}
BENCHMARK(BM_CatalogueLongNamesEverywhere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The benchmarks register themselves through static objects before main starts, so the library's
// own main only has to read the flags and run them.
BENCHMARK_MAIN();
