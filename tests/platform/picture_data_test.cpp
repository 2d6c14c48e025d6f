// A picture's image data is inflated no further than its header's rows and one byte more,
// however far it runs on, and in no more deflate blocks than its rows can need; every picture
// not shown is noted with its file and the reason; a file writes at most one line of warning;
// a BMP is shown whichever way its rows are stored, and only when its data gives every pixel.
#include "platform/Pictures.h"
#include "support/CraftedPictures.h"
#include "support/StandardError.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace picture_data {

const QRgb kColour = qRgb(40, 90, 160);

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A zlib stream of the bytes.
QByteArray ZStream(const QByteArray& bytes) { return Deflated(bytes); }

void ExpectEveryPixel(const QImage& image, QRgb colour)
{
    ASSERT_EQ(image.size(), QSize(16, 16));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), colour) << x << "," << y;
}

// Image data that runs on, at 64 KB, 1 MB and the file bound, plain and interlaced: the picture
// is shown from its rows, the rest is dropped and said, and no more than the rows and one byte
// are inflated (the whole stream of the largest holds some 25 GB).
TEST(PictureData, DataThatRunsOnIsInflatedOnlyToItsRowsAndOneByteMore)
{
    QTemporaryDir dir;
    const PictureBounds bounds;
    for (const qsizetype bytes : {qsizetype(64 * 1024), qsizetype(1024 * 1024), qsizetype(bounds.fileBytes)}) {
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << bytes << (interlaced ? " interlaced" : ""));
            const QString path = dir.filePath(QStringLiteral("runs-on.png"));
            const QByteArray png = RunsOnPng(16, 16, interlaced, bytes, kColour);
            ASSERT_LE(png.size(), bytes);
            ASSERT_GT(png.size(), bytes - 2048);
            ASSERT_TRUE(WriteFile(path, png));
            const qsizetype rows = RgbRows(16, 16, interlaced, kColour).size();
            // The seven passes of 16 x 16: rows x (filter byte + 3 bytes a pixel).
            ASSERT_EQ(rows, interlaced ? 2 * 7 + 2 * 7 + 2 * 13 + 4 * 13 + 4 * 25 + 8 * 25 + 8 * 49
                                       : 16 * 49);

            PicturePage page;
            const QImage image = page.Load(path);
            ExpectEveryPixel(image, kColour);
            EXPECT_EQ(page.InflatedBytes(), rows + 1);
            ASSERT_EQ(page.Notes().size(), 1u);
            EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::DataRunsOn);
            EXPECT_EQ(page.Notes()[0].path, path);
        }
    }
}

// A stream that ends with the rows is inflated to them and no further, and says nothing; one
// that ends there but has bytes after its end runs on all the same.
TEST(PictureData, DataThatEndsWithTheRowsIsShownUnsaid)
{
    QTemporaryDir dir;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        const QString path = dir.filePath(QStringLiteral("exact.png"));
        ASSERT_TRUE(WriteFile(path, RunsOnPng(16, 16, interlaced, 0, kColour)));
        PicturePage page;
        ExpectEveryPixel(page.Load(path), kColour);
        EXPECT_EQ(page.InflatedBytes(), RgbRows(16, 16, interlaced, kColour).size());
        EXPECT_TRUE(page.Notes().empty());
    }
    const QByteArray rows = RgbRows(16, 16, false, kColour);
    const QString path = dir.filePath(QStringLiteral("after.png"));
    ASSERT_TRUE(WriteFile(path, RgbPng(ZStream(rows) + QByteArray(100, '\0'))));
    PicturePage page;
    ExpectEveryPixel(page.Load(path), kColour);
    EXPECT_EQ(page.InflatedBytes(), rows.size());
    ASSERT_EQ(page.Notes().size(), 1u);
    EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::DataRunsOn);
}

// Each way a picture is not shown is noted once, naming the file and the reason, and no
// picture's data is inflated past its rows.
TEST(PictureData, EveryPictureNotShownIsNotedWithItsReason)
{
    QTemporaryDir dir;
    const QByteArray rows = RgbRows(16, 16, false, kColour);
    const QByteArray stream = ZStream(rows);
    QImage plain(16, 16, QImage::Format_RGB32);
    plain.fill(kColour);
    QByteArray corrupt = stream;
    corrupt[0] = 0;  // no zlib header
    QByteArray wrongCheck = stream;
    wrongCheck[wrongCheck.size() - 1] = char(wrongCheck[wrongCheck.size() - 1] ^ 1);
    // All the rows, the stream never ended.
    const QByteArray unended = QByteArray("\x78\x9c", 2) + DeflatedPiece(rows);
    const QByteArray palette = PngChunk("PLTE", QByteArray("\x28\x5a\xa0", 3));
    const QByteArray paletteRows = (QByteArray(1, '\0') + QByteArray(16, '\0')).repeated(16);
    const QByteArray paletteData = PngChunk("IDAT", ZStream(paletteRows));
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
    const QByteArray tall = ZStream(QByteArray(2, '\0').repeated(1000001));
    QByteArray bmpNoWidth = Encoded(plain, "BMP");
    qToLittleEndian(quint32(0), bmpNoWidth.data() + 18);
    // The largest sides a BMP can give, stored from the top.
    QByteArray hugeBmp = PatternBmp(1, 1, 32, false);
    qToLittleEndian(qint32(0x7fffffff), hugeBmp.data() + 18);
    qToLittleEndian(qint32(-0x7fffffff), hugeBmp.data() + 22);

    const struct
    {
        const char* name;
        QByteArray bytes;
        PictureRefusal refusal;
        QList<QByteArray> formats;
        QSize size;
    } cases[] = {
        {"jpeg.png", Encoded(plain, "JPEG"), PictureRefusal::NotAPicture, {"png", "bmp"}, {}},
        {"gif.png", gif, PictureRefusal::NotAPicture, {"png", "bmp"}, {}},
        {"ico.png", Encoded(plain, "ICO"), PictureRefusal::NotAPicture, {"png", "bmp"}, {}},
        {"tiff.png", QByteArray("II*\0\x08\0\0\0", 8), PictureRefusal::NotAPicture, {"png", "bmp"}, {}},
        {"text.png", "not a picture at all", PictureRefusal::NotAPicture, {"png", "bmp"}, {}},
        {"splash-png.bmp", Encoded(plain, "PNG"), PictureRefusal::NotABitmap, {"bmp"}, {}},
        {"splash-jpeg.bmp", Encoded(plain, "JPEG"), PictureRefusal::NotABitmap, {"bmp"}, {}},
        {"header-sum.png", PngOf(PngHeaderData(16, 16), QByteArray(), PngChunk("IDAT", stream)).replace(
                               29, 4, QByteArray(4, '\0')),
         PictureRefusal::BrokenChecksum, {"png", "bmp"}, {}},
        {"data-sum.png", PngOf(PngHeaderData(16, 16), QByteArray(), WithBrokenSum(PngChunk("IDAT", stream))),
         PictureRefusal::BrokenChecksum, {"png", "bmp"}, {}},
        {"palette-sum.png", PngOf(PngHeaderData(16, 16, 8, 3), WithBrokenSum(palette), paletteData),
         PictureRefusal::BrokenChecksum, {"png", "bmp"}, {}},
        {"corrupt-data.png", RgbPng(corrupt), PictureRefusal::DamagedData, {"png", "bmp"}, {}},
        {"wrong-check.png", RgbPng(wrongCheck), PictureRefusal::DamagedData, {"png", "bmp"}, {}},
        {"short-data.png", RgbPng(ZStream(rows.left(rows.size() - 10))), PictureRefusal::DamagedData,
         {"png", "bmp"}, {}},
        {"unended-data.png", RgbPng(unended), PictureRefusal::DamagedData, {"png", "bmp"}, {}},
        {"no-data.png", PngOf(PngHeaderData(16, 16), QByteArray(), QByteArray()), PictureRefusal::DamagedData,
         {"png", "bmp"}, {}},
        {"no-palette.png", PngOf(PngHeaderData(16, 16, 8, 3), QByteArray(), paletteData),
         PictureRefusal::Damaged, {"png", "bmp"}, {}},
        {"tall.png", PngOf(PngHeaderData(1, 1000001, 8, 0), QByteArray(), PngChunk("IDAT", tall)),
         PictureRefusal::LibraryLimit, {"png", "bmp"}, QSize(1, 1000001)},
        {"wide.png", PngOf(PngHeaderData(1000001, 1, 8, 0), QByteArray(), PngChunk("IDAT", tall)),
         PictureRefusal::LibraryLimit, {"png", "bmp"}, QSize(1000001, 1)},
        {"no-width.png", PngOf(PngHeaderData(0, 16), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
        {"depth-3.png", PngOf(PngHeaderData(16, 16, 3), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
        {"colour-5.png", PngOf(PngHeaderData(16, 16, 8, 5), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
        {"huge.png", PngOf(PngHeaderData(0x7fffffff, 0x7fffffff, 16, 6, 1), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::TooManyPixels, {"png", "bmp"}, QSize(0x7fffffff, 0x7fffffff)},
        {"huge.bmp", hugeBmp, PictureRefusal::TooManyPixels, {"png", "bmp"}, QSize(0x7fffffff, 0x7fffffff)},
        {"interlace-2.png", PngOf(PngHeaderData(16, 16, 8, 2, 2), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
        {"compression-1.png", PngOf(PngHeaderData(16, 16, 8, 2, 0, 1), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
        {"short-header.png", PngOf(PngHeaderData(16, 16).left(12), QByteArray(), PngChunk("IDAT", stream)),
         PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
        {"bmp-no-width.bmp", bmpNoWidth, PictureRefusal::InvalidHeader, {"png", "bmp"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        PicturePage page(c.formats);
        EXPECT_TRUE(page.Load(path).isNull());
        EXPECT_TRUE(page.Load(path, true).isNull());
        ASSERT_EQ(page.Notes().size(), 1u);
        EXPECT_EQ(page.Notes()[0].refusal, c.refusal);
        EXPECT_EQ(page.Notes()[0].path, path);
        EXPECT_EQ(page.Notes()[0].size, c.size);
        if (c.refusal == PictureRefusal::LibraryLimit) {
            EXPECT_EQ(page.Notes()[0].limit, kPngDecoderMaxSide);
        }
        if (c.refusal == PictureRefusal::TooManyPixels) {
            EXPECT_EQ(page.Notes()[0].limit, PictureBounds().pixels);
        }
        EXPECT_LE(page.InflatedBytes(), rows.size() + 1);
        EXPECT_EQ(page.DecodedBytes(), 0);
    }
}

// 80,000 duplicate chunks, before the image data, after it, or with broken sums, and chunks
// the decoder warns of: the picture is shown with at most one line of warning. Only the first
// palette counts, and none after the image data.
TEST(PictureData, ARunOfDuplicateChunksWritesAtMostOneWarningLine)
{
    QTemporaryDir dir;
    const QByteArray stream = ZStream(RgbRows(16, 16, false, kColour));
    const QByteArray transparent = PngChunk("tRNS", QByteArray(6, '\0'));
    const QByteArray palette = PngChunk("PLTE", QByteArray("\x28\x5a\xa0", 3));
    const QByteArray otherPalette = PngChunk("PLTE", QByteArray("\x01\x02\x03", 3));
    const QByteArray paletteRows = (QByteArray(1, '\0') + QByteArray(16, '\0')).repeated(16);
    const QByteArray paletteData = PngChunk("IDAT", ZStream(paletteRows));
    const QByteArray paletteHeader = PngHeaderData(16, 16, 8, 3);
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"before.png", RgbPng(stream, transparent.repeated(80000))},
        {"after.png", RgbPng(stream, QByteArray(), transparent.repeated(80000))},
        {"broken.png", RgbPng(stream, WithBrokenSum(transparent).repeated(80000))},
        {"palettes.png", PngOf(paletteHeader, palette + otherPalette.repeated(80000), paletteData)},
        {"palettes-after.png", PngOf(paletteHeader, palette, paletteData, otherPalette.repeated(80000))},
        {"two-palettes.png", PngOf(paletteHeader, palette + otherPalette, paletteData)},
        // Read by the decoder, which warns of each: a transparency of the wrong length, and a
        // palette in a grey picture, in a stream that runs on (whose picture is read twice).
        {"invalid-transparency.png", RgbPng(stream, PngChunk("tRNS", QByteArray(5, '\0')))},
        {"runs-on-warned.png",
         RgbPng(ZStream(RgbRows(16, 16, false, kColour) + QByteArray(100, '\0')),
                PngChunk("tRNS", QByteArray(5, '\0')))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        PicturePage page;
        StandardError error;
        const QImage image = page.Load(path);
        const QStringList lines = error.Lines();
        EXPECT_LE(lines.size(), 1) << lines.mid(0, 3).join('\n').toStdString();
        ExpectEveryPixel(image, kColour);
        for (const PictureNote& note : page.Notes())
            EXPECT_EQ(note.refusal, PictureRefusal::DataRunsOn);
    }
}

// A stream of empty deflate blocks, before the rows or after them, in a small picture or a large
// compressible one, within the file bound: refused at the block bound, with its own note, long
// before the blocks are all read.
TEST(PictureData, ImageDataInFarMoreBlocksThanItsRowsNeedIsRefused)
{
    QTemporaryDir dir;
    const qsizetype bound = PictureBounds().fileBytes - 1024 * 1024;
    const struct
    {
        const char* name;
        int side;
        EmptyBlock kind;
        qsizetype empty;
        bool afterRows;
    } cases[] = {
        {"dynamic-16.png", 16, EmptyBlock::Dynamic, bound, false},
        {"fixed-16.png", 16, EmptyBlock::Fixed, 64 * 1024, false},
        {"after-rows-16.png", 16, EmptyBlock::Dynamic, 64 * 1024, true},
        {"dynamic-2048.png", 2048, EmptyBlock::Dynamic, bound, false},
        {"fixed-after-rows-2048.png", 2048, EmptyBlock::Fixed, 1024 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        const QByteArray png = EmptyBlocksPng(c.side, c.side, c.empty, c.kind, c.afterRows);
        ASSERT_LE(png.size(), PictureBounds().fileBytes);
        ASSERT_TRUE(WriteFile(path, png));
        PicturePage page;
        EXPECT_TRUE(page.Load(path).isNull());
        ASSERT_EQ(page.Notes().size(), 1u);
        EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::TooManyBlocks);
        EXPECT_EQ(page.Notes()[0].path, path);
        // Three blocks a row, one a kilobyte inflated, and 64 more: the bound is broken by one.
        const long long rows = c.side * (1 + 3LL * c.side);
        const long long inflated = c.afterRows ? rows : 0;
        EXPECT_EQ(page.InflatedBytes(), inflated);
        EXPECT_EQ(page.Notes()[0].limit, inflated / 1024 + 3 * c.side + 64);
        EXPECT_EQ(page.InflatedBlocks(), page.Notes()[0].limit + 1);
        EXPECT_EQ(page.DecodedBytes(), 0);
    }
}

// Image data coded with fixed codes only, a sync or a full flush after every row, or stored,
// interlaced or not, at sizes down to a pixel: shown, every pixel as written, and read no
// further than the rows.
TEST(PictureData, EveryWayOfCodingTheRowsIsShownExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coded.png"));
    for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(1, 40), QSize(97, 61), QSize(640, 48)}) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, PatternColour(x, y));
        for (const bool interlaced : {false, true}) {
            for (const RowCoding coding : {RowCoding::Default, RowCoding::Fixed, RowCoding::SyncPerRow,
                                           RowCoding::FullFlushPerRow, RowCoding::Stored}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height()
                                                << (interlaced ? " interlaced" : "") << " coding "
                                                << int(coding));
                ASSERT_TRUE(WriteFile(path, CodedPng(image, interlaced, coding)));
                PicturePage page;
                const QImage shown = page.Load(path);
                ASSERT_EQ(shown.size(), size);
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        ASSERT_EQ(shown.pixel(x, y), image.pixel(x, y)) << x << "," << y;
                EXPECT_TRUE(page.Notes().empty());
                EXPECT_EQ(page.InflatedBytes(), ImageRows(image, interlaced).size());
            }
        }
    }
}

// BMPs stored from the top, at each depth a BMP has: shown, each pixel as its twin stored from
// the bottom shows it, and that twin as written.
TEST(PictureData, BitmapsStoredFromTheTopAreShownExactly)
{
    QTemporaryDir dir;
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        for (const QSize size : {QSize(1, 1), QSize(13, 7)}) {
            SCOPED_TRACE(testing::Message() << bits << " bits " << size.width() << "x" << size.height());
            const QString top = dir.filePath(QStringLiteral("top.bmp"));
            const QString bottom = dir.filePath(QStringLiteral("bottom.bmp"));
            ASSERT_TRUE(WriteFile(top, PatternBmp(size.width(), size.height(), bits, true)));
            ASSERT_TRUE(WriteFile(bottom, PatternBmp(size.width(), size.height(), bits, false)));
            PicturePage page;
            const QImage fromTop = page.Load(top);
            const QImage fromBottom = page.Load(bottom);
            ASSERT_EQ(fromTop.size(), size);
            ASSERT_EQ(fromBottom.size(), size);
            EXPECT_TRUE(page.Notes().empty());
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    ASSERT_EQ(fromTop.pixel(x, y), fromBottom.pixel(x, y)) << x << "," << y;
                    if (bits == 16)
                        continue;  // five bits a colour: as the decoder widens them
                    const QRgb written = bits <= 8 ? PatternPaletteColour(PatternIndex(x, y, bits))
                                                   : PatternColour(x, y);
                    ASSERT_EQ(fromBottom.pixel(x, y), written) << x << "," << y;
                }
            }
        }
    }
}

// A BMP whose pixel data ends before its last row, or whose runs stop before they give every
// pixel: refused with its note. Runs that give every pixel are shown.
TEST(PictureData, BitmapsWithoutEveryPixelAreRefused)
{
    QTemporaryDir dir;
    const QRgb blue = qRgb(0, 0, 255);
    // Four runs of four blue pixels, each row ended, the last by the end of the bitmap.
    const QByteArray rows("\x04\x01\x00\x00\x04\x01\x00\x00\x04\x01\x00\x01", 12);
    auto cut = [](QByteArray bytes, int less) { return bytes.left(bytes.size() - less); };
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool shown;
    } cases[] = {
        {"24-bits-cut.bmp", cut(PatternBmp(13, 7, 24, false), 1), false},
        {"8-bits-a-row-short.bmp", cut(PatternBmp(13, 7, 8, false), 16), false},
        {"1-bit-cut.bmp", cut(PatternBmp(13, 7, 1, false), 1), false},
        {"top-down-cut.bmp", cut(PatternBmp(13, 7, 32, true), 4), false},
        {"no-pixel-data.bmp", cut(PatternBmp(13, 7, 24, false), 7 * 40), false},
        {"runs-whole.bmp", RunLengthBmp(4, 3, rows), true},
        {"runs-rows-ended.bmp", RunLengthBmp(4, 3, QByteArray("\x04\x01\x00\x00", 4).repeated(3)), true},
        {"runs-4-bits-whole.bmp",
         RunLengthBmp(4, 3, QByteArray("\x04\x11\x00\x00\x04\x11\x00\x00\x04\x11\x00\x01", 12), true),
         true},
        {"runs-end-early.bmp", RunLengthBmp(4, 3, QByteArray("\x04\x01\x00\x01", 4)), false},
        {"runs-end-in-the-last-row.bmp", RunLengthBmp(4, 3, rows.left(8) + QByteArray("\x02\x01\x00\x01", 4)),
         false},
        {"runs-cut.bmp", RunLengthBmp(4, 3, rows.left(6)), false},
        {"runs-cut-in-a-literal.bmp", RunLengthBmp(4, 3, rows.left(4) + QByteArray("\x00\x04\x01", 3)), false},
        {"runs-4-bits-cut.bmp", RunLengthBmp(4, 3, QByteArray("\x04\x11\x00\x00", 4), true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        PicturePage page;
        const QImage image = page.Load(path);
        if (c.shown) {
            ASSERT_EQ(image.size(), QSize(4, 3));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    ASSERT_EQ(image.pixel(x, y), blue) << x << "," << y;
            EXPECT_TRUE(page.Notes().empty());
            continue;
        }
        EXPECT_TRUE(image.isNull());
        ASSERT_EQ(page.Notes().size(), 1u);
        EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::PixelDataShort);
        EXPECT_EQ(page.Notes()[0].path, path);
        EXPECT_EQ(page.DecodedBytes(), 0);
    }
}

// A field of this process's status in KiB.
long StatusKiB(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            value = std::atol(line + length);
    std::fclose(status);
    return value;
}

// The rise of the resident set's high-water mark while a fresh page loads the file, in a
// forked child (a fresh allocator, the mark set back at its start), in KiB; -1 when the child
// did not report or did not show the picture.
long LoadPeakKiB(const QString& path)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        const long before = StatusKiB("VmRSS:");
        long rise = -1;
        {
            PicturePage page;
            if (!page.Load(path).isNull())
                rise = StatusKiB("VmHWM:") - before;
        }
        const bool sent = ::write(channel[1], &rise, sizeof rise) == ssize_t(sizeof rise);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    long rise = -1;
    if (pid < 0 || ::read(channel[0], &rise, sizeof rise) != ssize_t(sizeof rise))
        rise = -1;
    ::close(channel[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return rise;
}

// A picture whose image data comes in millions of IDATs costs no more memory than a file of
// the same size whose chunks the loader skips: the data is one entry, read without a view a
// chunk, and reaches the decoder as a few chunks. (Its time is in bench_picture_loader.)
TEST(PictureData, ImageDataInMillionsOfChunksCostsNoMoreThanSkippedChunks)
{
    QTemporaryDir dir;
    const PictureBounds bounds;
    const struct
    {
        const char* name;
        ManyIdats files;
    } rows[] = {
        {"empty IDATs", EmptyIdatsPng(bounds.fileBytes - 1024 * 1024, kColour)},
        {"one-byte IDATs", OneByteIdatsPng(800, 720)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LE(row.files.file.size(), bounds.fileBytes);
        ASSERT_LE(std::abs(row.files.file.size() - row.files.control.size()), 13);
        const QString file = dir.filePath(QStringLiteral("many.png"));
        const QString control = dir.filePath(QStringLiteral("control.png"));
        ASSERT_TRUE(WriteFile(file, row.files.file));
        ASSERT_TRUE(WriteFile(control, row.files.control));
        const long controlPeak = LoadPeakKiB(control);
        const long peak = LoadPeakKiB(file);
        std::printf("%s: peak %ld KiB, control %ld KiB\n", row.name, peak, controlPeak);
        ASSERT_GE(controlPeak, 0);
        ASSERT_GE(peak, 0) << "shown";
        EXPECT_LE(peak, controlPeak + 8 * 1024);
    }
}

}  // namespace picture_data
