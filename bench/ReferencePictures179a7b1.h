// The picture loader as it stood at commit 179a7b1 (this project's own code), kept as the
// reference the loader's benchmark measures the present one against, in the same run: it hands
// the decoder the kept chunks and lets it inflate the image data as it likes. Its premultiplying
// was the present one's (PremultiplyTruncating).
#pragma once

#include "platform/Pictures.h"
#include "platform/XmlText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QtEndian>

#include <string>
#include <vector>

namespace reference179a7b1 {

class PicturePage
{
public:
    explicit PicturePage(QList<QByteArray> formats = {"png", "bmp"},
                         const PictureBounds& bounds = PictureBounds());
    QImage Load(const QString& path, bool premultiplied = false);
    long long DecodedBytes() const { return m_Bytes; }
    int Decodes() const { return m_Decodes; }
    const std::vector<PictureNote>& Notes() const { return m_Notes; }

private:
    struct Entry
    {
        QImage plain;
        QImage premultiplied;
        bool decoded = false;
    };

    QImage Decode(const QString& path);

    QList<QByteArray> m_Formats;
    PictureBounds m_Bounds;
    QHash<QString, Entry> m_Entries;
    long long m_Bytes = 0;
    int m_Decodes = 0;
    std::vector<PictureNote> m_Notes;
};

namespace detail {

// The reader's own allocation guard, in megabytes, behind the header check: a format whose
// header understates what it decodes still stops here.
constexpr int kAllocationLimitMb = 64;

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kPngSignatureBytes = 8;

inline bool IsChunkLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What an image of this size and format takes, lines aligned as QImage aligns them.
inline long long ImageBytes(QSize size, QImage::Format format)
{
    const long long bits = QImage::toPixelFormat(format).bitsPerPixel();
    return (size.width() * bits + 31) / 32 * 4 * size.height();
}

}  // namespace detail

using namespace detail;

inline bool PngEssentials(const QByteArray& file, QByteArray* kept)
{
    kept->clear();
    if (!file.startsWith(QByteArrayView(kPngSignature, kPngSignatureBytes)))
        return false;
    kept->append(file.constData(), kPngSignatureBytes);
    qsizetype at = kPngSignatureBytes;
    for (bool first = true;; first = false) {
        // Length, name and check sum: twelve bytes around the data.
        if (file.size() - at < 12)
            return false;
        const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
        if (length > 0x7fffffffu || qsizetype(length) > file.size() - at - 12)
            return false;
        const QByteArrayView name(file.constData() + at + 4, 4);
        for (char c : name) {
            if (!IsChunkLetter(c))
                return false;
        }
        if (first && name != "IHDR")
            return false;
        const qsizetype whole = 12 + qsizetype(length);
        if (name == "IHDR" || name == "PLTE" || name == "tRNS" || name == "IDAT" || name == "IEND")
            kept->append(file.constData() + at, whole);
        at += whole;
        if (name == "IEND")
            return true;
    }
}

inline PicturePage::PicturePage(QList<QByteArray> formats, const PictureBounds& bounds)
    : m_Formats(std::move(formats)), m_Bounds(bounds)
{
}

inline QImage PicturePage::Load(const QString& named, bool premultiplied)
{
    const QString path = named.trimmed();
    if (path.isEmpty())
        return QImage();
    // Every spelling of one file (./, .., a link, another case on a folder that ignores it)
    // comes to one entry; a missing file has no canonical path and keys by its absolute one.
    const QFileInfo info(path);
    QString key = info.canonicalFilePath();
    if (key.isEmpty())
        key = QLatin1Char('?') + info.absoluteFilePath();
    Entry& entry = m_Entries[key];
    if (!entry.decoded) {
        entry.decoded = true;
        entry.plain = Decode(path);
    }
    if (!premultiplied || entry.plain.isNull())
        return entry.plain;
    if (entry.premultiplied.isNull()) {
        const long long bytes = ImageBytes(entry.plain.size(), QImage::Format_ARGB32);
        if (m_Bytes + bytes > m_Bounds.pageBytes) {
            m_Notes.push_back({path, PictureRefusal::PageFull, entry.plain.size(), m_Bounds.pageBytes});
            return QImage();
        }
        entry.premultiplied = ::PremultiplyTruncating(entry.plain);
        m_Bytes += entry.premultiplied.sizeInBytes();
    }
    return entry.premultiplied;
}

inline QImage PicturePage::Decode(const QString& path)
{
    auto note = [&](PictureRefusal refusal, long long limit, QSize size = QSize()) {
        m_Notes.push_back({path, refusal, size, limit});
        return QImage();
    };
    // Read whole (to the size seen at open) before the decoder sees a byte of it.
    std::string read;
    switch (xmltext::ReadFile(path, read, m_Bounds.fileBytes)) {
    case xmltext::Refusal::None: break;
    case xmltext::Refusal::NotRegular: return note(PictureRefusal::NotRegular, 0);
    case xmltext::Refusal::Empty: return note(PictureRefusal::Empty, 0);
    case xmltext::Refusal::TooLarge: return note(PictureRefusal::TooLarge, m_Bounds.fileBytes);
    default: return QImage();
    }
    QByteArray bytes = QByteArray::fromRawData(read.data(), qsizetype(read.size()));
    if (bytes.startsWith(QByteArrayView(kPngSignature, kPngSignatureBytes))) {
        QByteArray kept;
        if (!PngEssentials(bytes, &kept))
            return note(PictureRefusal::Damaged, 0);
        bytes = std::move(kept);
        read = std::string();
    }

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!m_Formats.contains(reader.format()))
        return QImage();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QImage();  // damaged: no header to go by
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels > m_Bounds.pixels)
        return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid)
        return QImage();
    const long long cost = ImageBytes(size, format);
    if (m_Bytes + cost > m_Bounds.pageBytes)
        return note(PictureRefusal::PageFull, m_Bounds.pageBytes, size);
    reader.setAllocationLimit(kAllocationLimitMb);
    ++m_Decodes;
    QImage image = reader.read();  // null when damaged
    if (image.isNull())
        return image;
    // A header that lied is not believed twice.
    if (image.size() != size || image.sizeInBytes() > cost)
        return QImage();
    m_Bytes += image.sizeInBytes();
    return image;
}

}  // namespace reference179a7b1
