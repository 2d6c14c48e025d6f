// A picture's image data is inflated no further than its header's rows and one byte more,
// however far it runs on; every picture not shown is noted with its file and the reason; a
// run of duplicate chunks writes at most one line of warning.
#include "platform/Pictures.h"
#include "support/CraftedPictures.h"
#include "support/StandardError.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        {"two-palettes.png", PngOf(PngHeaderData(16, 16, 8, 3), palette + palette, paletteData),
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
        EXPECT_LE(page.InflatedBytes(), rows.size() + 1);
        EXPECT_EQ(page.DecodedBytes(), 0);
    }
}

// 80,000 duplicate chunks, before the image data, after it, or with broken sums: the picture is
// shown (or refused) with at most one line of warning.
TEST(PictureData, ARunOfDuplicateChunksWritesAtMostOneWarningLine)
{
    QTemporaryDir dir;
    const QByteArray stream = ZStream(RgbRows(16, 16, false, kColour));
    const QByteArray transparent = PngChunk("tRNS", QByteArray(6, '\0'));
    const QByteArray palette = PngChunk("PLTE", QByteArray("\x28\x5a\xa0", 3));
    const QByteArray paletteRows = (QByteArray(1, '\0') + QByteArray(16, '\0')).repeated(16);
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool shown;
    } cases[] = {
        {"before.png", RgbPng(stream, transparent.repeated(80000)), true},
        {"after.png", RgbPng(stream, QByteArray(), transparent.repeated(80000)), true},
        {"broken.png", RgbPng(stream, WithBrokenSum(transparent).repeated(80000)), true},
        {"palettes.png",
         PngOf(PngHeaderData(16, 16, 8, 3), palette.repeated(80000), PngChunk("IDAT", ZStream(paletteRows))),
         false},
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
        EXPECT_EQ(!image.isNull(), c.shown);
        if (c.shown) {
            ExpectEveryPixel(image, kColour);
            EXPECT_TRUE(page.Notes().empty());
        } else {
            ASSERT_EQ(page.Notes().size(), 1u);
            EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::Damaged);
        }
    }
}

}  // namespace picture_data
