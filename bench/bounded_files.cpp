// What the user waits for with a configuration file at its bounds (bench_crafted_files times the
// readers alone). Start-up: the sample installation with one file replaced by its worst shape,
// from the main window's construction to the window shown (the 100 ms splash floor included);
// the splash: its file read and its window built and shown. Open: a parameter file opened
// through the configuration tab of a started Ostra model, applied and shown. "Time" is the
// processor time of one run (all threads), "wall_s" its wall time, "peak_MiB" the rise of the
// resident set. Qt's painting cannot run in a forked child: run one benchmark a process
// (--benchmark_filter), pinned to one core (taskset -c N).
#include "ChildCost.h"
#include "OstraSelection.h"
#include "SampleInstallation.h"

#include "app/SplashDlg.h"
#include "BenchSupport.h"
#include "app/TessarinDlg.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/OstraDevice.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/SerialDevice.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

// A count of zero or less gives an empty array, which matters for callers that subtract a margin
// from a bound. The count must fit an int, or the cast changes it.
QByteArray Times(const QByteArray& piece, long long n)
{
    return piece.repeated(int(std::max(0LL, n)));
}

// Pieces up to a byte budget, or a count, whichever ends first.
QByteArray Fill(const QByteArray& piece, long long bytes, long long count)
{
    // The division rounds down, so a piece is never cut and its tags stay paired: 1,000 bytes of a
    // 300-byte piece give three pieces, or fewer if count is lower. The inner maximum keeps an
    // empty piece from dividing by zero.
    return Times(piece, std::min(count, bytes / std::max<long long>(1, piece.size())));
}

// The index comes before the padding and makes each attribute name unique, as XML demands within
// one element. A name is nameLength characters plus the n and the digits: 102 for the first one at
// a length of 100.
QByteArray LongAttributes(int count, int nameLength)
{
    QByteArray element = "<a";
    for (int i = 0; i < count; ++i)
        element += " n" + QByteArray::number(i) + QByteArray(nameLength, 'x') + "=\"1\"";
    return element + "/>";
}

// Runs the work once per iteration in this process and turns its cost into the benchmark's
// figures. What the caller built beforehand, the content included, is already resident when the
// cost is taken, so it is not part of the peak.
void Report(benchmark::State& state, const std::function<bool()>& work, long long bytes)
{
    double peak = 0;
    double wall = 0;
    for (auto _ : state) {
        const bench::ChildCost cost = bench::RunHere(work);
        if (!cost.ran) {
            state.SkipWithError("the child did not report");
            return;
        }
        // The registrations ask for manual time, so this processor time is what the library prints
        // as the benchmark's time.
        state.SetIterationTime(cost.seconds);
        peak = std::max(peak, cost.peakMiB);
        wall = std::max(wall, cost.wallSeconds);
        // 1 when the work returned true, 0 when not. A false result does not stop the benchmark,
        // so a time should be read together with this counter.
        state.counters["read"] = cost.result;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["wall_s"] = wall;
    // Millions of bytes, unlike the peak, which is in units of 1,048,576.
    state.counters["MB"] = double(bytes) / 1e6;
}

// --- Start-up ------------------------------------------------------------------------------

// The sample with the file replaced; no splash unless the file is the splash.
bool StartWith(const QString& folder)
{
    // Relative paths, such as the splash bitmap's in the crafted files, resolve against the
    // current folder, so this points them at the copy.
    QDir::setCurrent(folder);
    // Answers each message box at once; a box waiting for a click would hang an unattended run.
    // The handler captures nothing, so it may stay set after this function returns.
    SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&) {
        return MbAnswer::Ok;
    });
    // A local, so the window's destruction also falls inside the timed work.
    CTessarinDlg dlg;
    SetMainWindow(&dlg);
    const bool started = dlg.OnInitDialog();
    if (started) {
        dlg.show();
        // Showing a widget leaves events waiting in the queue; they are handled here so that the
        // first painting is timed too.
        QApplication::processEvents();
    }
    return started;
}

// Copies the sample, swaps in the file and times one start on the copy. The copying and writing
// happen before Report and are not in the figures.
void Startup(benchmark::State& state, const char* file, const QByteArray& content)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::CopySample(dir.path())) {
        state.SkipWithError("cannot copy the sample installation");
        return;
    }
    const QString xml = dir.path() + QStringLiteral("/ConfigFile/ConfigXML/");
    // Removed before the write below, so that a splash passed as the replaced file would still be
    // in place for the start.
    QFile::remove(xml + QStringLiteral("SplashXml.xml"));
    bench::WriteBytes(xml + QString::fromLatin1(file), content);
    const QString previous = QDir::currentPath();
    Report(state, [&] { return StartWith(dir.path()); }, content.size());
    // Done before dir is destroyed: QTemporaryDir deletes its folder, and the process must not be
    // left standing in it.
    QDir::setCurrent(previous);
}

// The benchmarks below put it before content built from ASCII text, for which the GB2312 label
// holds as it is.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";

// One series with one model around the given versions. With the declaration the wrapper takes 121
// bytes, which the margins of 200 below must cover.
QByteArray Catalogue(const QByteArray& inModel)
{
    return kDeclaration + "<ModelXml><S SeriesName=\"S\"><M modelName=\"M\" modelNameEng=\"M\">" +
           inModel + "</M></S></ModelXml>";
}

// The yardstick for the crafted files: the sample's own catalogue goes through the same
// replacement, so the rest of the start is alike and a difference comes from the file.
void BM_StartupSample(benchmark::State& state)
{
    QFile sample(QStringLiteral(TESSARIN_SOURCE_TREE "/data/ConfigFile/ConfigXML/ModelXml.xml"));
    sample.open(QIODevice::ReadOnly);
    Startup(state, "ModelXml.xml", sample.readAll());
}
// Manual time takes the figure from Report. A fixed count of one keeps the library from repeating
// a start until it has run long enough. The registrations below do the same.
BENCHMARK(BM_StartupSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// BENCHMARK_CAPTURE evaluates its arguments when the benchmark runs, not when it is registered, so
// a filtered run builds the content of the chosen benchmarks alone.
void BM_StartupCatalogue(benchmark::State& state, QByteArray content)
{
    Startup(state, "ModelXml.xml", content);
}
// The sizes below are worked out from the program's bounds, so a changed bound moves its benchmark
// along.
const FileBounds& kCat = filebounds::Catalogue;
BENCHMARK_CAPTURE(BM_StartupCatalogue, versions_at_bound,
                  Catalogue(Times("<V version=\"1\"/>", kCat.versions)))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Each model needs a version of its own, so the smaller of the two bounds decides: with 5 models
// and 3 versions allowed, 3 are written.
BENCHMARK_CAPTURE(BM_StartupCatalogue, models_at_bound,
                  kDeclaration + "<ModelXml><S SeriesName=\"S\">" +
                      Times("<M modelName=\"M\" modelNameEng=\"M\"><V version=\"1\"/></M>",
                            std::min(kCat.models, kCat.versions)) +
                      "</S></ModelXml>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Each series brings one model and one version, so the file has as many of those as it has series.
BENCHMARK_CAPTURE(BM_StartupCatalogue, series_at_bound,
                  kDeclaration + "<ModelXml>" +
                      Times("<S SeriesName=\"S\"><M modelName=\"M\"><V version=\"1\"/></M></S>",
                            kCat.series) +
                      "</ModelXml>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// An empty comment is a whole node in seven bytes, so the node bound is reached with little text.
// Ten nodes are left for the elements around them.
BENCHMARK_CAPTURE(BM_StartupCatalogue, comments_at_node_bound,
                  Catalogue("<V version=\"1\"/>" + Times("<!---->", kCat.maxNodes - 10)))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Declaration, wrapper and the version's own tag take 136 bytes, so the 200 held back keep the
// file under the cap.
BENCHMARK_CAPTURE(BM_StartupCatalogue, one_long_value_at_byte_cap,
                  Catalogue("<V version=\"" + QByteArray(int(kCat.maxBytes) - 200, 'x') + "\"/>"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// An x is one byte in GB2312, so each name takes valueChars bytes and a model twice that.
BENCHMARK_CAPTURE(BM_StartupCatalogue, names_at_bound,
                  kDeclaration + "<ModelXml><S SeriesName=\"S\">" +
                      Times("<M modelName=\"" + QByteArray(int(kCat.valueChars), 'x') +
                                "\" modelNameEng=\"" + QByteArray(int(kCat.valueChars), 'x') +
                                "\"><V version=\"1\"/></M>",
                            kCat.models) +
                      "</S></ModelXml>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Skipping three characters drops the opening of the helper's own element and keeps its
// attributes, which then follow the version: 255 and one make 256 on each element.
BENCHMARK_CAPTURE(BM_StartupCatalogue, attributes_at_byte_cap,
                  Catalogue(Fill("<V version=\"1\" " + LongAttributes(255, 100).mid(3),
                                 kCat.maxBytes - 200, kCat.versions)))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Any one configuration file can be the crafted one; the others stay as the sample has them, apart
// from the removed splash.
void BM_StartupFile(benchmark::State& state, const char* file, QByteArray content)
{
    Startup(state, file, content);
}
const FileBounds& kSen = filebounds::Sensors;
// The three tables of each sensor are present but empty, so the load is the number of sensor
// records and not their values.
BENCHMARK_CAPTURE(BM_StartupFile, sensors_at_bound, "GraduationXml.xml",
                  "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\">" +
                      Times("<Sensor unit=\"u\"><table/><invTable/><cjcTable/></Sensor>", kSen.sensors) +
                      "</Class></SOstraQarv>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Each value costs two nodes, the element and its text, hence half the bound: 1,000 nodes would
// give 490 values and leave 20 for the rest.
BENCHMARK_CAPTURE(BM_StartupFile, sensor_tables_at_node_bound, "GraduationXml.xml",
                  "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\"><Sensor><table>" +
                      Times("<v>1</v>", kSen.maxNodes / 2 - 10) +
                      "</table><invTable/><cjcTable/></Sensor></Class></SOstraQarv>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// A sensor takes 2,061 bytes here, so a budget of 1,000,000 would hold 485 of them unless the
// sensor bound is lower.
BENCHMARK_CAPTURE(BM_StartupFile, sensor_texts_at_byte_cap, "GraduationXml.xml",
                  "<SOstraQarv><Class proType=\"RTD\" proTypeCode=\"1\">" +
                      Fill("<Sensor strDisplay=\"" + QByteArray(2000, 'x') +
                               "\"><table/><invTable/><cjcTable/></Sensor>",
                           kSen.maxBytes - 100, kSen.sensors) +
                      "</Class></SOstraQarv>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
const FileBounds& kFlo = filebounds::Flows;
BENCHMARK_CAPTURE(BM_StartupFile, steps_at_bound, "AutoSetFlowXml.xml",
                  "<Flow name=\"F\">" + Times("<Step/>", kFlo.steps) + "</Flow>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The counterpart of the empty steps above: a step takes 438 bytes, so text and not only the
// number of steps fills the file.
BENCHMARK_CAPTURE(BM_StartupFile, long_steps_at_byte_cap, "AutoSetFlowXml.xml",
                  "<Flow name=\"F\">" +
                      Fill("<Step><CommandStr>" + QByteArray(400, 'x') + "</CommandStr></Step>",
                           kFlo.maxBytes - 100, kFlo.steps) +
                      "</Flow>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The flows are identical, their names of 1,000 characters included.
BENCHMARK_CAPTURE(BM_StartupFile, flows_at_bound, "AutoSetFlowXml.xml",
                  Times("<Flow name=\"" + QByteArray(1000, 'x') + "\"><Step/></Flow>", kFlo.flows))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
const FileBounds& kFra = filebounds::Frame;
BENCHMARK_CAPTURE(BM_StartupFile, frame_buttons_at_bound, "FrameXml.xml",
                  "<FrameXml Release=\"User\" Title=\"T\"><Tab><T releaseName=\"User\" "
                  "ModelSelectDlg=\"true\" ConfigDlg=\"true\" AboutDlg=\"true\"/></Tab><FrmBtn>" +
                      Fill("<b><BtnText>" + QByteArray(800, 'x') + "</BtnText></b>",
                           kFra.maxBytes - 300, kFra.entries) +
                      "</FrmBtn></FrameXml>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StartupFile, frame_long_title_at_byte_cap, "FrameXml.xml",
                  "<FrameXml Release=\"User\" Title=\"" + QByteArray(int(kFra.maxBytes) - 300, 'x') +
                      "\"><Tab><T releaseName=\"User\" ModelSelectDlg=\"true\" ConfigDlg=\"true\"/>"
                      "</Tab></FrameXml>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
const FileBounds& kPag = filebounds::TextPage;
// Left open on purpose: the user appends the text and then the two closing tags. Opening and
// closing together take 121 bytes.
const QByteArray kTextItem = "<T><Position staticTop=\"1\" staticBottom=\"90\" staticLeft=\"1\" "
                             "staticRight=\"99\"/><txtColor/><bakgrndColor/><Text>";
// An item comes out 79 bytes below its even share of the cap, so from two texts up the full number
// fits within the budget and the file nears both bounds at once.
BENCHMARK_CAPTURE(BM_StartupFile, about_texts_at_byte_cap, "AboutTextXml.xml",
                  "<Page>" +
                      Fill(kTextItem + QByteArray(int(kPag.maxBytes / kPag.texts) - 200, 'x') +
                               "</Text></T>",
                           kPag.maxBytes - 100, kPag.texts) +
                      "</Page>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Words of two letters give the layout many places to break a line; a text of 1,000 characters
// would hold 333 words. The 200 added to each text's size cover the 121 bytes of tags around it.
BENCHMARK_CAPTURE(BM_StartupFile, about_words_at_bound, "AboutTextXml.xml",
                  "<Page>" +
                      Times(kTextItem + Times("xx ", kPag.valueChars / 3) + "</Text></T>",
                            std::min(kPag.texts, kPag.maxBytes / (kPag.valueChars + 200))) +
                      "</Page>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The page has no texts, so the pictures are the load; they all name the same bitmap.
BENCHMARK_CAPTURE(BM_StartupFile, about_pictures_at_bound, "AboutTextXml.xml",
                  "<Page/><SplashBitmap>" +
                      Times("<P><Position staticTop=\"4\" staticBottom=\"60\" staticLeft=\"10\" "
                            "staticRight=\"90\"/><FilePath>ConfigFile/splash/Splash.bmp</FilePath></P>",
                            kPag.pictures) +
                      "</SplashBitmap>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The tags take 54 of the 100 bytes held back.
BENCHMARK_CAPTURE(BM_StartupFile, last_choices_at_byte_cap, "LocalEntry.xml",
                  "<LocalEntry><nameOfSeries>" +
                      QByteArray(int(filebounds::LocalEntry.maxBytes) - 100, 'x') +
                      "</nameOfSeries></LocalEntry>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The splash ----------------------------------------------------------------------------

void BM_SplashAtBound(benchmark::State& state, QByteArray content)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::CopySample(dir.path())) {
        state.SkipWithError("cannot copy the sample installation");
        return;
    }
    // Start-up removes this file, whereas here it is the one under test, so it is overwritten in
    // the copy.
    bench::WriteBytes(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"), content);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    Report(state, [] {
        // The lists are globals that outlive a run; emptying them makes each run start alike,
        // whatever an earlier one left.
        g_SplashTexts.clear();
        g_SplashPictures.clear();
        if (!CConfigXml::ReadTextPage(QString::fromLatin1(ConfigPath::SplashXml), g_SplashTexts,
                                      g_SplashPictures))
            return false;
        // Destroyed when the work returns, so building, painting and taking down the window are
        // all timed.
        SplashDlg splash(nullptr);
        splash.Create();
        splash.show();
        QApplication::processEvents();
        return true;
    }, content.size());
    // Leaves the folder before QTemporaryDir deletes it.
    QDir::setCurrent(previous);
}
BENCHMARK_CAPTURE(BM_SplashAtBound, one_picture_named_at_bound,
                  "<Page/><SplashBitmap>" +
                      Times("<P><Position staticTop=\"0\" staticBottom=\"100\" staticLeft=\"0\" "
                            "staticRight=\"100\"/><FilePath>ConfigFile/splash/Splash.bmp</FilePath></P>",
                            kPag.pictures) +
                      "</SplashBitmap>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Bottom falls from 100 to 51 over fifty pictures, then right drops by one: picture 0 is 100 by
// 100, picture 49 has bottom 51, picture 50 has bottom 100 and right 99. No two share both edges,
// so a result kept for one size does not serve the next.
BENCHMARK_CAPTURE(BM_SplashAtBound, pictures_of_every_size_at_bound,
                  [] {
                      QByteArray items;
                      for (long long i = 0; i < kPag.pictures; ++i)
                          items += "<P><Position staticTop=\"0\" staticBottom=\"" +
                                   QByteArray::number(100 - i % 50) +
                                   "\" staticLeft=\"0\" staticRight=\"" + QByteArray::number(100 - i / 50) +
                                   "\"/><FilePath>ConfigFile/splash/Splash.bmp</FilePath></P>";
                      return "<Page/><SplashBitmap>" + items + "</SplashBitmap>";
                  }())
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SplashAtBound, texts_at_byte_cap,
                  "<Page>" +
                      Fill(kTextItem + QByteArray(int(kPag.maxBytes / kPag.texts) - 200, 'x') +
                               "</Text></T>",
                           kPag.maxBytes - 100, kPag.texts) +
                      "</Page>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Open through the configuration tab ----------------------------------------------------

constexpr int kCom = 5;

// The sample with an Ostra model started on COM5 of a simulated device.
struct Started
{
    // Declared first and so destroyed last: the device and the window use this folder and must be
    // gone before it is deleted.
    QTemporaryDir dir;
    // Read before the constructor's body changes the current folder, so the destructor can go
    // back.
    QString previous = QDir::currentPath();
    std::unique_ptr<devsim::OstraDevice> device;
    std::unique_ptr<CTessarinDlg> dlg;
    // Stays false on an early return; the benchmarks check it before they touch dlg.
    bool ok = false;

    Started()
    {
        if (!dir.isValid() || !bench::CopySample(dir.path()))
            return;
        QFile::remove(dir.path() + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"));
        QDir::setCurrent(dir.path());
        // A relative path, so it must come after the change of folder; it names the same place as
        // the two absolute paths below.
        QDir().mkpath(QStringLiteral("ConfigFile/ports"));
        SetSerialPortsFolder(dir.path() + QStringLiteral("/ConfigFile/ports"));
        // Made before the window is, because SelectOstra gives false when the port list has no
        // COM5.
        device = std::make_unique<devsim::OstraDevice>(dir.path() + QStringLiteral("/ConfigFile/ports"), kCom);
        SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&) {
            return MbAnswer::Ok;
        });
        dlg = std::make_unique<CTessarinDlg>();
        SetMainWindow(dlg.get());
        ok = dlg->OnInitDialog() && bench::SelectOstra(*dlg, kCom);
        if (!ok)
            return;
        dlg->show();
        dlg->ModelSelect().OnBnClickedStart();
        // Open is what the benchmarks click, so a start that left no such button counts as failed.
        ok = dlg->Config().OpenButton() != nullptr;
    }

    ~Started()
    {
        // After a failed copy there is no window, and the remaining steps still apply.
        if (dlg)
            dlg->DestroyWindow();
        // Reset by hand, while the message box handler is still set and the current folder is
        // still the copy, in case the window needs either as it goes.
        dlg.reset();
        SetMainWindow(nullptr);
        SetMessageBoxHandler(nullptr);
        QDir::setCurrent(previous);
    }

};

// Made by the first Open benchmark of the process, so a start-up benchmark runs alone.
std::unique_ptr<Started> g_Started;

// Opens the crafted file in a program that is already running. The program is shared, so a later
// benchmark finds it as the earlier one left it, and starting it is not part of the time.
void BM_OpenParamFile(benchmark::State& state, QByteArray body)
{
    if (!g_Started)
        g_Started = std::make_unique<Started>();
    // A failed start is kept and not tried again, so each later Open benchmark is skipped for the
    // same reason.
    if (!g_Started->ok) {
        state.SkipWithError("cannot start the program on the simulated Ostra");
        return;
    }
    // The root names the model picked at the start, which is known only after Started has run.
    const QByteArray content = kDeclaration + "<Model Model=\"" +
                               QByteArray::fromStdString(ToAnsi(g_Selection.modelName)) + "\">" +
                               body + "</Model>";
    // The same name for each benchmark; the write replaces the file before it.
    const QString path = g_Started->dir.filePath(QStringLiteral("crafted.xml"));
    bench::WriteBytes(path, content);
    Report(state, [&] {
        // Gives the path at once instead of asking the user. It refers to this call's path, so it
        // is set anew before each click.
        SetFileDialogHandler([&](QWidget*, const FileDialogRequest&) { return path; });
        g_Started->dlg->Config().OnBnClickedOpen();
        QApplication::processEvents();
        // The read counter therefore tells that the run came to its end, not that the file was
        // accepted.
        return true;
    }, content.size());
}
const FileBounds& kPar = filebounds::ParamFile;
// The 300 bytes held back are for the declaration, the root with the model's name and the
// parameter's tags.
BENCHMARK_CAPTURE(BM_OpenParamFile, one_long_number, "<OutHigh>" + QByteArray(int(kPar.maxBytes) - 300, '1') + "</OutHigh>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenParamFile, one_long_text, "<TagName>" + QByteArray(int(kPar.maxBytes) - 300, 'x') + "</TagName>")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// Many middling values instead of one huge one: 259 bytes each, until the budget or the parameter
// bound ends them.
BENCHMARK_CAPTURE(BM_OpenParamFile, long_values_at_bound,
                  Fill("<OutHigh>" + QByteArray(240, '1') + "</OutHigh>", kPar.maxBytes - 300, kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenParamFile, empty_parameters_at_bound, Times("<OutHigh/>", kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// One ordinary parameter, with the comments after it as the load.
BENCHMARK_CAPTURE(BM_OpenParamFile, comments_at_node_bound, "<OutHigh>5</OutHigh>" + Times("<!---->", kPar.maxNodes - 10))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenParamFile, attributes_at_byte_cap,
                  Fill(LongAttributes(256, 200), kPar.maxBytes - 300, kPar.parameters))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The root is the 255th level around the 254 here. A nest costs 254 nodes, and the count stays
// below the node bound: 2,550 nodes would allow 9 nests, or 2,286 nodes.
BENCHMARK_CAPTURE(BM_OpenParamFile, nesting_255_deep,
                  Fill(Times("<a>", 254) + Times("</a>", 254), kPar.maxBytes - 300, kPar.maxNodes / 255 - 1))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Does not use RunOffscreen, because the shared program must be taken down between the last
// benchmark and the end of the application object.
int main(int argc, char** argv)
{
    // Keeps a platform the user has set and falls back to offscreen. It must come before
    // QApplication, which reads the variable when it is built.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (!bench::LanguageModulesLoad())
        return 1;
    // QApplication has already taken its own options out of argc and argv, so the library sees
    // what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The window must go while app still exists. Left to the end of the program, this global would
    // be destroyed after main has returned and app is gone.
    g_Started.reset();
    benchmark::Shutdown();
    return 0;
}
