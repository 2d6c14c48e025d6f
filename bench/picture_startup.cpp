// The start-up to the painted window with every picture at its bound, against the sample's in
// the same run. At the bound: every PNG of the installation a 16-bit 2048 x 2048
// picture (eight bytes a pixel) carrying ten compressed texts of 7,900,000 bytes before its
// image data, and the splash naming five distinct 24-bit 2048 x 2048 bitmaps, so each page
// fills its 64 MiB and refuses the rest. "Time" is the processor time of one start (all
// threads), "wall_s" its wall time (the splash's three seconds included), "peak_MiB" the rise
// of the resident set, "kept_MiB" what stays resident once the window is painted. Qt's
// painting cannot run in a forked child: run one benchmark a process (--benchmark_filter),
// pinned to one core (taskset -c N).
// Image data that runs on: every PNG of the installation a 16 x 16 picture whose data runs on
// to the file bound (24 MiB, some 25 GB of deflated zeros), interlaced; the start, and three
// choices of a model whose two pictures are such files ("Time" is the dearest choice).
#include "ChildCost.h"
#include "SampleInstallation.h"
#include "../tests/support/CraftedPictures.h"

#include "app/TessarinDlg.h"
#include "platform/Pictures.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// A 16-bit 2048 x 2048 PNG with ten 7,900,000-byte compressed texts before its image data.
// Each file is another picture by its name alone: a page decodes each name once.
QByteArray DeepPngWithTexts()
{
    QImage image(2048, 2048, QImage::Format_RGBA64);
    image.fill(QColor(30, 90, 160, 220));
    const QByteArray png = Encoded(image, "PNG");
    return WithPngChunks(png, CompressedText("Comment", 7900000).repeated(10));
}

QByteArray WideBitmap()
{
    QImage image(2048, 2048, QImage::Format_RGB888);
    image.fill(QColor(200, 120, 40));
    return Encoded(image, "BMP");
}

bool WriteAtBound(const QString& root)
{
    const QByteArray deep = DeepPngWithTexts();
    QDirIterator pictures(root + QStringLiteral("/ConfigFile/Picture"), QDir::Files);
    while (pictures.hasNext()) {
        const QString path = pictures.next();
        if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            continue;
        if (!bench::WriteBytes(path, deep))
            return false;
    }
    const QByteArray wide = WideBitmap();
    QByteArray entries;
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("ConfigFile/splash/Wide%1.bmp").arg(i);
        if (!bench::WriteBytes(root + QLatin1Char('/') + name, wide))
            return false;
        entries += "<Picture><Position staticTop=\"4\" staticBottom=\"60\" staticLeft=\"10\" "
                   "staticRight=\"90\"/><FilePath>" + name.toLatin1() + "</FilePath></Picture>";
    }
    QFile splash(root + QStringLiteral("/ConfigFile/ConfigXML/SplashXml.xml"));
    if (!splash.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = splash.readAll();
    splash.close();
    content.replace("</SplashBitmap>", entries + "</SplashBitmap>");
    return bench::WriteBytes(splash.fileName(), content);
}

bool WriteRunningOn(const QString& root)
{
    const QByteArray png = RunsOnPng(16, 16, true, PictureBounds().fileBytes);
    QDirIterator pictures(root + QStringLiteral("/ConfigFile/Picture"), QDir::Files);
    while (pictures.hasNext()) {
        const QString path = pictures.next();
        if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && !bench::WriteBytes(path, png))
            return false;
    }
    return true;
}

enum class Pictures { Sample, AtBound, RunningOn };

void Startup(benchmark::State& state, Pictures pictures)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::CopySample(dir.path()) ||
        (pictures == Pictures::AtBound && !WriteAtBound(dir.path())) ||
        (pictures == Pictures::RunningOn && !WriteRunningOn(dir.path()))) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&) {
        return MbAnswer::Ok;
    });
    double peak = 0;
    double wall = 0;
    double kept = 0;
    for (auto _ : state) {
        const long before = bench::detail::StatusKiB("VmRSS:");
        long after = before;
        CTessarinDlg dlg;
        const bench::ChildCost cost = bench::RunHere([&] {
            SetMainWindow(&dlg);
            if (!dlg.OnInitDialog())
                return false;
            dlg.show();
            QApplication::processEvents();
            dlg.repaint();
            after = bench::detail::StatusKiB("VmRSS:");
            return true;
        });
        if (!cost.result) {
            state.SkipWithError("start-up failed");
            break;
        }
        state.SetIterationTime(cost.seconds);
        peak = std::max(peak, cost.peakMiB);
        wall = std::max(wall, cost.wallSeconds);
        kept = std::max(kept, double(after - before) / 1024.0);
        dlg.OnBnClickedOk();
        dlg.DestroyWindow();
    }
    state.counters["peak_MiB"] = peak;
    state.counters["kept_MiB"] = kept;
    state.counters["wall_s"] = wall;
    SetMessageBoxHandler(nullptr);
    QDir::setCurrent(previous);
}

void BM_StartupSamplePictures(benchmark::State& state) { Startup(state, Pictures::Sample); }
BENCHMARK(BM_StartupSamplePictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartupEveryPictureAtItsBound(benchmark::State& state) { Startup(state, Pictures::AtBound); }
BENCHMARK(BM_StartupEveryPictureAtItsBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartupImageDataRunsOn(benchmark::State& state) { Startup(state, Pictures::RunningOn); }
BENCHMARK(BM_StartupImageDataRunsOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Three choices of a model whose series and model pictures run on to the file bound: each
// choice loads both, and the dearest of the three is the figure.
void BM_ModelChoicesImageDataRunsOn(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::CopySample(dir.path()) || !WriteRunningOn(dir.path())) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    SetMessageBoxHandler([](QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&) {
        return MbAnswer::Ok;
    });
    for (auto _ : state) {
        CTessarinDlg dlg;
        SetMainWindow(&dlg);
        if (!dlg.OnInitDialog()) {
            state.SkipWithError("start-up failed");
            break;
        }
        dlg.show();
        QApplication::processEvents();
        QListWidget* models = dlg.ModelSelect().ModelList();
        if (models->count() < 2) {
            state.SkipWithError("fewer than two models");
            break;
        }
        const int chosen = models->currentRow() == 0 ? 1 : 0;
        double dearest = 0;
        double peak = 0;
        for (int choice = 0; choice < 3; ++choice) {
            models->setCurrentRow(1 - chosen);
            const bench::ChildCost cost = bench::RunHere([&] {
                models->setCurrentRow(chosen);
                dlg.repaint();
                return !dlg.ModelSelect().ModelImage().isNull();
            });
            dearest = std::max(dearest, cost.seconds);
            peak = std::max(peak, cost.peakMiB);
            if (!cost.result)
                state.SkipWithError("the model's picture was not shown");
        }
        state.SetIterationTime(dearest);
        state.counters["peak_MiB"] = peak;
        dlg.OnBnClickedOk();
        dlg.DestroyWindow();
    }
    SetMessageBoxHandler(nullptr);
    QDir::setCurrent(previous);
}
BENCHMARK(BM_ModelChoicesImageDataRunsOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
