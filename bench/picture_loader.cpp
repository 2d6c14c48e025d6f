// The picture loader against the loader of commit 179a7b1 (ReferencePictures179a7b1.h), in the
// same run, rounds alternating, each round in a forked child (a fresh allocator, the resident
// set's high-water mark set back at its start). "now_cpu_ms" and "ref_cpu_ms" are the median
// processor time of a round, "cpu_ratio" now over ref; "now_peak_MiB" and "ref_peak_MiB" the
// highest rise of the resident set, "peak_over_ref_MiB" their difference; "now_shown" and
// "ref_shown" the pictures each shows. Pin the process to one core (taskset -c N).
// - AtBound: every page with every picture at its bound, as the pages load them: the splash's
//   five 24-bit 2048 x 2048 bitmaps (four fill its 64 MiB, the fifth is refused), model
//   selection's series and model pictures and an About page of three pictures (the third
//   refused), each PNG a 16-bit 2048 x 2048 picture carrying ten compressed texts of 7,900,000
//   bytes before its image data.
// - Noise: an About page of 2048 x 2048 8-bit RGBA noise PNGs (16.8 MB files, data that does not
//   compress), as many as the page takes.
// - EmptyBlocks: a 16 x 16 PNG and a 2048 x 2048 one of one colour whose image data begins with
//   24 MB of empty deflate blocks (each with its code tables): refused now at the block bound;
//   the reference reads them all.
// - ManyIdats: against a control instead of the reference, both by this loader: a 16 x 16 PNG
//   after some two million empty IDATs (23 MB), and an 800 x 720 noise PNG in 1.7 million
//   one-byte IDATs (22 MB), each against a file of the same size that holds the picture in one
//   IDAT after chunks the loader skips. "file_cpu_ms", "control_cpu_ms", "cpu_ratio" (file over
//   control, held within 1.25), "file_peak_MiB", "control_peak_MiB", "peak_over_control_MiB"
//   (held within 8; the suite's PictureData row checks it too).
#include "ReferencePictures179a7b1.h"
#include "ChildCost.h"
#include "SampleInstallation.h"
#include "../tests/support/CraftedPictures.h"

#include "platform/Pictures.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

// The pages of one round: each list is one page, loaded in order (premultiplied for a name
// that ends in ".PNG", as the pages do).
struct Pages
{
    std::vector<QStringList> png;
    QStringList splash;  // read as bitmaps only
};

// How many pictures the pages show.
template <class Page>
int LoadPages(const Pages& pages)
{
    int shown = 0;
    for (const QStringList& list : pages.png) {
        Page page;
        for (const QString& path : list)
            shown += page.Load(path, path.endsWith(QLatin1String(".PNG"))).isNull() ? 0 : 1;
    }
    if (!pages.splash.isEmpty()) {
        Page page({"bmp"});
        for (const QString& path : pages.splash)
            shown += page.Load(path).isNull() ? 0 : 1;
    }
    return shown;
}

QByteArray DeepPngWithTexts()
{
    QImage image(2048, 2048, QImage::Format_RGBA64);
    image.fill(QColor(30, 90, 160, 220));
    return WithPngChunks(Encoded(image, "PNG"), CompressedText("Comment", 7900000).repeated(10));
}

QByteArray NoisePng()
{
    QImage noise(2048, 2048, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate();
    }
    return Encoded(noise, "PNG");
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    return bench::WriteBytes(path, bytes) ? path : QString();
}

// Rounds alternate between the loaders; the reference's first, so neither gains from the other's
// leftovers in the page cache.
void SideBySide(benchmark::State& state, const Pages& pages, int rounds)
{
    // Both show the same pictures, or the figures compare different work.
    const int shown = LoadPages<PicturePage>(pages);
    const int shownBefore = LoadPages<reference179a7b1::PicturePage>(pages);
    state.counters["now_shown"] = shown;
    state.counters["ref_shown"] = shownBefore;
    for (auto _ : state) {
        std::vector<double> now;
        std::vector<double> ref;
        double nowPeak = 0;
        double refPeak = 0;
        for (int round = 0; round < rounds; ++round) {
            const bench::ChildCost before = bench::RunInChild(
                [&] { return LoadPages<reference179a7b1::PicturePage>(pages) == shownBefore; });
            const bench::ChildCost after =
                bench::RunInChild([&] { return LoadPages<PicturePage>(pages) == shown; });
            if (!before.result || !after.result) {
                state.SkipWithError("a round did not report, or showed other pictures");
                return;
            }
            ref.push_back(before.seconds * 1000);
            now.push_back(after.seconds * 1000);
            refPeak = std::max(refPeak, before.peakMiB);
            nowPeak = std::max(nowPeak, after.peakMiB);
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        state.SetIterationTime(median(now) / 1000);
        state.counters["now_cpu_ms"] = median(now);
        state.counters["ref_cpu_ms"] = median(ref);
        state.counters["cpu_ratio"] = median(now) / median(ref);
        state.counters["now_peak_MiB"] = nowPeak;
        state.counters["ref_peak_MiB"] = refPeak;
        state.counters["peak_over_ref_MiB"] = nowPeak - refPeak;
    }
}

void BM_AtBound(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray deep = DeepPngWithTexts();
    QImage wide(2048, 2048, QImage::Format_RGB888);
    wide.fill(QColor(200, 120, 40));
    const QByteArray bitmap = Encoded(wide, "BMP");
    Pages pages;
    pages.png.push_back({Write(dir, "Series.png", deep), Write(dir, "Model.PNG", deep)});
    pages.png.push_back({Write(dir, "About0.png", deep), Write(dir, "About1.png", deep),
                         Write(dir, "About2.png", deep)});
    for (int i = 0; i < 5; ++i)
        pages.splash << Write(dir, QStringLiteral("Wide%1.bmp").arg(i), bitmap);
    SideBySide(state, pages, int(state.range(0)));
}
BENCHMARK(BM_AtBound)->Arg(9)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Noise(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray noise = NoisePng();
    Pages pages;
    pages.png.push_back({});
    for (int i = 0; i < 5; ++i)
        pages.png.back() << Write(dir, QStringLiteral("Noise%1.png").arg(i), noise);
    SideBySide(state, pages, int(state.range(0)));
}
BENCHMARK(BM_Noise)->Arg(9)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EmptyBlocks(benchmark::State& state)
{
    QTemporaryDir dir;
    const int side = int(state.range(0));
    const qsizetype empty = PictureBounds().fileBytes - 1024 * 1024;
    Pages pages;
    pages.png.push_back({Write(dir, "Blocks.png", EmptyBlocksPng(side, side, empty, EmptyBlock::Dynamic))});
    SideBySide(state, pages, 3);
}
BENCHMARK(BM_EmptyBlocks)->Arg(16)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ManyIdats(benchmark::State& state)
{
    QTemporaryDir dir;
    const ManyIdats files = state.range(0) == 0
                                ? EmptyIdatsPng(PictureBounds().fileBytes - 1024 * 1024, qRgb(40, 90, 160))
                                : OneByteIdatsPng(800, 720);
    Pages file;
    file.png.push_back(QStringList{Write(dir, "Many.png", files.file)});
    Pages control;
    control.png.push_back(QStringList{Write(dir, "Control.png", files.control)});
    if (LoadPages<PicturePage>(file) != 1 || LoadPages<PicturePage>(control) != 1) {
        state.SkipWithError("a picture was not shown");
        return;
    }
    for (auto _ : state) {
        std::vector<double> many;
        std::vector<double> plain;
        double manyPeak = 0;
        double plainPeak = 0;
        for (int round = 0; round < 9; ++round) {
            const bench::ChildCost c = bench::RunInChild([&] { return LoadPages<PicturePage>(control) == 1; });
            const bench::ChildCost f = bench::RunInChild([&] { return LoadPages<PicturePage>(file) == 1; });
            if (!c.result || !f.result) {
                state.SkipWithError("a round did not report");
                return;
            }
            plain.push_back(c.seconds * 1000);
            many.push_back(f.seconds * 1000);
            plainPeak = std::max(plainPeak, c.peakMiB);
            manyPeak = std::max(manyPeak, f.peakMiB);
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        state.SetIterationTime(median(many) / 1000);
        state.counters["file_cpu_ms"] = median(many);
        state.counters["control_cpu_ms"] = median(plain);
        state.counters["cpu_ratio"] = median(many) / median(plain);
        state.counters["file_peak_MiB"] = manyPeak;
        state.counters["control_peak_MiB"] = plainPeak;
        state.counters["peak_over_control_MiB"] = manyPeak - plainPeak;
    }
}
BENCHMARK(BM_ManyIdats)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
