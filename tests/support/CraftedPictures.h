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
