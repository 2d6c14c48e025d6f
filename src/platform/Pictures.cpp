#include "platform/Pictures.h"

#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <unistd.h>

namespace {

// The reader's own allocation guard, in megabytes, behind the header check: a format whose
// header understates what it decodes still stops here.
constexpr int kAllocationLimitMb = 64;

}  // namespace

QImage PremultiplyTruncating(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            line[x] = qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a);
        }
    }
    // The pixels now are premultiplied: say so, so that drawing does not multiply again.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

PicturePage::PicturePage(QList<QByteArray> formats, const PictureBounds& bounds)
    : m_Formats(std::move(formats)), m_Bounds(bounds)
{
}

QImage PicturePage::Load(const QString& named, bool premultiplied)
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
        const long long pixels = static_cast<long long>(entry.plain.width()) * entry.plain.height();
        if (m_Pixels + pixels > m_Bounds.pagePixels) {
            m_Notes.push_back({path, PictureRefusal::PageFull, entry.plain.size(), m_Bounds.pagePixels});
            return QImage();
        }
        entry.premultiplied = PremultiplyTruncating(entry.plain);
        m_Pixels += pixels;
    }
    return entry.premultiplied;
}

QImage PicturePage::Decode(const QString& path)
{
    auto note = [&](PictureRefusal refusal, long long limit, QSize size = QSize()) {
        m_Notes.push_back({path, refusal, size, limit});
        return QImage();
    };
    int fd = -1;
    long long bytes = 0;
    const FileKind kind = OpenRegularFile(path, &fd, &bytes);
    if (kind == FileKind::NotRegular)
        return note(PictureRefusal::NotRegular, 0);
    if (kind != FileKind::Regular)
        return QImage();
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QImage();
    }
    if (bytes > m_Bounds.fileBytes)
        return note(PictureRefusal::TooLarge, m_Bounds.fileBytes);

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!m_Formats.contains(reader.format()))
        return QImage();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QImage();  // damaged: no header to go by
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels > m_Bounds.pixels)
        return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
    if (m_Pixels + pixels > m_Bounds.pagePixels)
        return note(PictureRefusal::PageFull, m_Bounds.pagePixels, size);
    reader.setAllocationLimit(kAllocationLimitMb);
    ++m_Decodes;
    QImage image = reader.read();  // null when damaged
    if (image.isNull())
        return image;
    if (image.size() != size)
        return QImage();  // a header that lied is not believed twice
    m_Pixels += pixels;
    return image;
}
