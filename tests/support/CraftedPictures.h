#pragma once
// Pictures that are small files and huge pictures: what a crafted installation can hold.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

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
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 4; i < chunk.size(); ++i) {
        crc ^= quint8(chunk[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    QByteArray sum(4, '\0');
    qToBigEndian(crc ^ 0xffffffffu, sum.data());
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
