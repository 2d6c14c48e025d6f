#pragma once
// Pictures that are small files and huge pictures: what a crafted installation can hold.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

// An 8-bit run-length BMP that declares width x height and ends its data at once: about a
// kilobyte whatever it declares.
inline QByteArray RunLengthBombBmp(int width, int height)
{
    QByteArray bmp(14 + 40 + 1024 + 2, '\0');
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bmp.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, 14 + 40 + 1024);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 8);
    put32(30, 1);  // BI_RLE8
    put32(34, 2);
    put32(46, 256);
    bmp[bmp.size() - 2] = 0;
    bmp[bmp.size() - 1] = 1;  // end of bitmap
    return bmp;
}

// A 1-bit PNG of width x height, all one colour: a few kilobytes.
inline QByteArray MonoBombPng(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An ordinary picture of the given size, in the format ("PNG", "BMP").
inline QByteArray PlainPicture(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(40, 90, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG chunk: length, name, data and its CRC-32.
inline QByteArray PngChunk(const char* name, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += QByteArray(name, 4) + data;
    const quint32 crc = quint32(crc32(crc32(0, nullptr, 0),
                                      reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                                      uInt(chunk.size() - 4)));
    QByteArray sum(4, '\0');
    qToBigEndian(crc, sum.data());
    return chunk + sum;
}

// A zlib stream of the bytes, as zTXt and iCCP hold it.
inline QByteArray Deflated(const QByteArray& bytes) { return qCompress(bytes, 9).mid(4); }

// A zTXt chunk that inflates to size bytes under the keyword.
inline QByteArray CompressedText(const char* keyword, qsizetype size)
{
    return PngChunk("zTXt", QByteArray(keyword) + QByteArray(2, '\0') +
                                Deflated(QByteArray(size, 'x')));
}

// The PNG with chunks put in after its IHDR (before the image data) and before its IEND.
inline QByteArray WithPngChunks(const QByteArray& png, const QByteArray& before,
                                const QByteArray& after = QByteArray())
{
    const qsizetype afterHeader = 8 + 12 + 13;
    const qsizetype end = png.size() - 12;
    return png.left(afterHeader) + before + png.mid(afterHeader, end - afterHeader) + after +
           png.mid(end);
}

// Raw deflate of the bytes ending on a byte boundary with nothing it refers back to (a full
// flush): such pieces may follow one another in one stream.
inline QByteArray DeflatedPiece(const QByteArray& bytes)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size())) + 16), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

// The inflated image data of an 8-bit RGB picture of width x height (Adam7 passes when
// interlaced), each row unfiltered and every pixel the colour.
inline QByteArray RgbRows(int width, int height, bool interlaced, QRgb colour)
{
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int whole[1][4] = {{0, 0, 1, 1}};
    QByteArray pixel;
    pixel.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    QByteArray rows;
    for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
        const int* pass = interlaced ? passes[p] : whole[0];
        const int w = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const int h = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (w == 0 || h == 0)
            continue;
        const QByteArray row = QByteArray(1, '\0') + pixel.repeated(w);
        rows += row.repeated(h);
    }
    return rows;
}

// A width x height 8-bit RGB PNG, every pixel the colour, whose image data runs on: the rows
// are followed in the same, complete zlib stream by as many deflated zeros as fit in fileBytes
// (within a kilobyte), in IDAT chunks of 64 KB. A 24 MB file holds some 25 GB of zeros.
inline QByteArray RunsOnPng(int width, int height, bool interlaced, qsizetype fileBytes,
                            QRgb colour = qRgb(40, 90, 160))
{
    const QByteArray rows = RgbRows(width, height, interlaced, colour);
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray piece = DeflatedPiece(zeros);
    uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.constData()),
                          uInt(rows.size()));
    const uLong zerosAdler =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(width), ihdr.data());
    qToBigEndian(quint32(height), ihdr.data() + 4);
    ihdr[8] = 8;   // bits a sample
    ihdr[9] = 2;   // RGB
    ihdr[12] = interlaced ? 1 : 0;
    const QByteArray head = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
    const QByteArray end = PngChunk("IEND", QByteArray());
    QByteArray stream = QByteArray("\x78\x9c", 2) + DeflatedPiece(rows);
    // Room for the chunks' framing (12 bytes each 64 KB), the last block and the check sum.
    const qsizetype chunk = 65536;
    const qsizetype room = fileBytes - head.size() - end.size() - stream.size() - 6 - 64;
    const qsizetype pieces = room > 0 ? room * chunk / (chunk + 12) / piece.size() : 0;
    stream.reserve(stream.size() + pieces * piece.size() + 6);
    for (qsizetype i = 0; i < pieces; ++i) {
        stream += piece;
        adler = adler32_combine(adler, zerosAdler, zeros.size());
    }
    stream += QByteArray("\x03\x00", 2);  // an empty last block
    QByteArray sum(4, '\0');
    qToBigEndian(quint32(adler), sum.data());
    stream += sum;
    QByteArray png = head;
    png.reserve(fileBytes);
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        png += PngChunk("IDAT", stream.mid(at, chunk));
    return png + end;
}

// IHDR's data: width, height, bits a sample, colour type (2: RGB, 3: palette, 0: grey),
// interlacing and compression method as given, valid or not.
inline QByteArray PngHeaderData(quint32 width, quint32 height, int depth = 8, int colour = 2,
                                int interlace = 0, int compression = 0)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colour);
    ihdr[10] = char(compression);
    ihdr[12] = char(interlace);
    return ihdr;
}

// A PNG of the header's data, the chunks before the image data, the image data's chunks and
// the chunks after them.
inline QByteArray PngOf(const QByteArray& ihdr, const QByteArray& before, const QByteArray& data,
                        const QByteArray& after = QByteArray())
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + before + data + after +
           PngChunk("IEND", QByteArray());
}

// A 16 x 16 RGB PNG from its image data's zlib stream, in one IDAT.
inline QByteArray RgbPng(const QByteArray& stream, const QByteArray& before = QByteArray(),
                         const QByteArray& after = QByteArray())
{
    return PngOf(PngHeaderData(16, 16), before, PngChunk("IDAT", stream), after);
}

// The chunk with its CRC broken.
inline QByteArray WithBrokenSum(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 1);
    return chunk;
}

inline QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
