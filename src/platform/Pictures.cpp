#include "platform/Pictures.h"

#include "platform/XmlText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <zlib.h>

#include <string>

namespace {

// The reader's own allocation guard, in megabytes, behind the header check: a format whose
// header understates what it decodes still stops here.
constexpr int kAllocationLimitMb = 64;

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kPngSignatureBytes = 8;

bool IsChunkLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What an image of this size and format takes, lines aligned as QImage aligns them.
long long ImageBytes(QSize size, QImage::Format format)
{
    const long long bits = QImage::toPixelFormat(format).bitsPerPixel();
    return (size.width() * bits + 31) / 32 * 4 * size.height();
}

quint32 ChunkCrc(const char* nameAndData, qsizetype bytes)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(nameAndData),
                         uInt(bytes)));
}

void AppendChunk(QByteArray* file, const char* name, const QByteArray& data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    file->append(length, 4);
    const qsizetype from = file->size();
    file->append(name, 4);
    file->append(data);
    char sum[4];
    qToBigEndian(ChunkCrc(file->constData() + from, file->size() - from), sum);
    file->append(sum, 4);
}

// What a picture needs of a PNG file, in its order: the chunks before the image data (IHDR,
// PLTE, tRNS), where the image data stands, and the chunks met after its start.
struct PngParts
{
    QByteArray head;  // signature and the chunks before the first IDAT, whole
    QByteArray tail;  // PLTE and tRNS after the first IDAT, whole
    std::vector<QByteArrayView> data;  // each IDAT's data, in the file
    QByteArrayView header;  // IHDR's data
};

enum class PngWalk { Whole, Broken, BrokenChecksum };

// Walks the chunk list to its IEND. Metadata is dropped unread; so are a tRNS after the first
// and a tRNS whose CRC fails (the decoder would drop them with a warning each: 80,000 of them
// were 80,000 lines); any other chunk kept must pass its CRC.
PngWalk WalkPng(const QByteArray& file, PngParts* parts)
{
    if (!file.startsWith(QByteArrayView(kPngSignature, kPngSignatureBytes)))
        return PngWalk::Broken;
    parts->head.append(file.constData(), kPngSignatureBytes);
    bool transparency = false;
    qsizetype at = kPngSignatureBytes;
    for (bool first = true;; first = false) {
        // Length, name and check sum: twelve bytes around the data.
        if (file.size() - at < 12)
            return PngWalk::Broken;
        const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
        if (length > 0x7fffffffu || qsizetype(length) > file.size() - at - 12)
            return PngWalk::Broken;
        const QByteArrayView name(file.constData() + at + 4, 4);
        for (char c : name) {
            if (!IsChunkLetter(c))
                return PngWalk::Broken;
        }
        if (first != (name == "IHDR"))
            return PngWalk::Broken;
        const qsizetype whole = 12 + qsizetype(length);
        const bool wanted = name == "IHDR" || name == "PLTE" || name == "tRNS" || name == "IDAT";
        if (wanted) {
            const bool sound =
                ChunkCrc(file.constData() + at + 4, 4 + qsizetype(length)) ==
                qFromBigEndian<quint32>(file.constData() + at + 8 + qsizetype(length));
            const QByteArrayView data(file.constData() + at + 8, qsizetype(length));
            if (name == "tRNS") {
                QByteArray& kept = parts->data.empty() ? parts->head : parts->tail;
                if (sound && !transparency)
                    kept.append(file.constData() + at, whole);
                transparency = transparency || sound;
            } else if (!sound) {
                return PngWalk::BrokenChecksum;
            } else if (name == "IDAT") {
                parts->data.push_back(data);
            } else {
                if (name == "IHDR")
                    parts->header = data;
                QByteArray& kept = parts->data.empty() ? parts->head : parts->tail;
                kept.append(file.constData() + at, whole);
            }
        }
        at += whole;
        if (name == "IEND")
            return PngWalk::Whole;
    }
}

struct PngHeader
{
    QSize size;
    // The inflated image data: each row of each pass, its filter byte first.
    long long rowBytes = 0;
};

// The header's size and the exact length of the inflated image data; false when the header is
// not one a PNG may have.
bool ReadPngHeader(QByteArrayView ihdr, PngHeader* header)
{
    if (ihdr.size() != 13)
        return false;
    const quint32 width = qFromBigEndian<quint32>(ihdr.data());
    const quint32 height = qFromBigEndian<quint32>(ihdr.data() + 4);
    const int depth = quint8(ihdr[8]);
    const int colour = quint8(ihdr[9]);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return false;
    if (ihdr[10] != 0 || ihdr[11] != 0 || (ihdr[12] != 0 && ihdr[12] != 1))
        return false;
    int channels = 0;
    switch (colour) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
    }
    const bool small = depth == 1 || depth == 2 || depth == 4;
    const bool depthValid = colour == 0   ? (small || depth == 8 || depth == 16)
                            : colour == 3 ? (small || depth == 8)
                                          : (depth == 8 || depth == 16);
    if (!depthValid)
        return false;
    const long long bits = (long long)channels * depth;
    auto rows = [&](long long w, long long h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * bits + 7) / 8);
    };
    header->size = QSize(int(width), int(height));
    if (ihdr[12] == 0) {
        header->rowBytes = rows(width, height);
        return true;
    }
    // The seven passes of Adam7: where each starts and how far it steps, across and down.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    header->rowBytes = 0;
    for (const auto& p : passes) {
        const long long w = width > quint32(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
        const long long h = height > quint32(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
        header->rowBytes += rows(w, h);
    }
    return true;
}

enum class Inflated { Exact, RunsOn, Damaged };

// Inflates the image data into rows, which holds rowBytes + 1: it stops at the first byte past
// the rows, so a stream that runs on costs no more than one that ends. Exact when the stream
// ends with the rows and nothing follows it.
Inflated InflateRows(const std::vector<QByteArrayView>& data, QByteArray* rows, long long* inflated)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return Inflated::Damaged;
    z.next_out = reinterpret_cast<Bytef*>(rows->data());
    z.avail_out = uInt(rows->size());
    int status = Z_OK;
    bool after = false;  // input left once the stream ended
    for (QByteArrayView chunk : data) {
        if (status == Z_STREAM_END) {
            after = after || !chunk.empty();
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        z.avail_in = uInt(chunk.size());
        while (z.avail_in > 0 && z.avail_out > 0 && status == Z_OK)
            status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            after = after || z.avail_in > 0;
        if ((status != Z_OK && status != Z_STREAM_END) || z.avail_out == 0)
            break;
    }
    const long long produced = rows->size() - z.avail_out;
    *inflated += produced;
    inflateEnd(&z);
    const long long needed = rows->size() - 1;
    if (produced > needed)
        return Inflated::RunsOn;
    if (status != Z_STREAM_END || produced < needed)
        return Inflated::Damaged;  // corrupt, cut short, or ends before the rows do
    return after ? Inflated::RunsOn : Inflated::Exact;
}

// The PNG the decoder reads: the chunks kept, and the rows in one IDAT as a stored stream (no
// compression to undo twice; the decoder's inflating is a copy).
bool RebuiltPng(const PngParts& parts, QByteArray rows, QByteArray* file)
{
    rows.chop(1);
    uLongf bound = compressBound(uLong(rows.size()));
    QByteArray stream(qsizetype(bound), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &bound,
                  reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()),
                  Z_NO_COMPRESSION) != Z_OK)
        return false;
    stream.truncate(qsizetype(bound));
    rows = QByteArray();
    file->clear();
    file->reserve(parts.head.size() + stream.size() + parts.tail.size() + 24);
    file->append(parts.head);
    AppendChunk(file, "IDAT", stream);
    file->append(parts.tail);
    AppendChunk(file, "IEND", QByteArray());
    return true;
}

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
        const long long bytes = ImageBytes(entry.plain.size(), QImage::Format_ARGB32);
        if (m_Bytes + bytes > m_Bounds.pageBytes) {
            m_Notes.push_back({path, PictureRefusal::PageFull, entry.plain.size(), m_Bounds.pageBytes});
            return QImage();
        }
        entry.premultiplied = PremultiplyTruncating(entry.plain);
        m_Bytes += entry.premultiplied.sizeInBytes();
    }
    return entry.premultiplied;
}

QImage PicturePage::Decode(const QString& path)
{
    auto note = [&](PictureRefusal refusal, long long limit = 0, QSize size = QSize()) {
        m_Notes.push_back({path, refusal, size, limit});
        return QImage();
    };
    // Read whole (to the size seen at open) before the decoder sees a byte of it.
    std::string read;
    switch (xmltext::ReadFile(path, read, m_Bounds.fileBytes)) {
    case xmltext::Refusal::None: break;
    case xmltext::Refusal::NotRegular: return note(PictureRefusal::NotRegular);
    case xmltext::Refusal::Empty: return note(PictureRefusal::Empty);
    case xmltext::Refusal::TooLarge: return note(PictureRefusal::TooLarge, m_Bounds.fileBytes);
    default: return QImage();
    }
    const PictureRefusal otherKind =
        m_Formats.contains("png") ? PictureRefusal::NotAPicture : PictureRefusal::NotABitmap;
    const QByteArray bytes = QByteArray::fromRawData(read.data(), qsizetype(read.size()));
    const bool png = bytes.startsWith(QByteArrayView(kPngSignature, kPngSignatureBytes));
    // What the header is read from: a PNG's kept chunks before its image data, then an empty
    // IDAT (the header reader stops there) and IEND.
    QByteArray probe = bytes;
    PngParts parts;
    PngHeader header;
    if (png) {
        if (!m_Formats.contains("png"))
            return note(otherKind);
        switch (WalkPng(bytes, &parts)) {
        case PngWalk::Whole: break;
        case PngWalk::Broken: return note(PictureRefusal::Damaged);
        case PngWalk::BrokenChecksum: return note(PictureRefusal::BrokenChecksum);
        }
        if (!ReadPngHeader(parts.header, &header))
            return note(PictureRefusal::InvalidHeader);
        const QSize size = header.size;
        if (static_cast<long long>(size.width()) * size.height() > m_Bounds.pixels)
            return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
        if (size.width() > kPngDecoderMaxSide || size.height() > kPngDecoderMaxSide)
            return note(PictureRefusal::LibraryLimit, kPngDecoderMaxSide, size);
        probe = parts.head;
        AppendChunk(&probe, "IDAT", QByteArray());
        AppendChunk(&probe, "IEND", QByteArray());
    }

    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    {
        QBuffer buffer(&probe);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        if (!m_Formats.contains(reader.format()))
            return note(otherKind);
        // A PNG's header passed above: what the decoder refuses here is the chunks around it (a
        // palette picture without its palette, or with two).
        const PictureRefusal unread = png ? PictureRefusal::Damaged : PictureRefusal::InvalidHeader;
        size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return note(unread);
        const long long pixels = static_cast<long long>(size.width()) * size.height();
        if (pixels > m_Bounds.pixels)
            return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
        format = reader.imageFormat();
        if (format == QImage::Format_Invalid)
            return note(unread);
    }
    const long long cost = ImageBytes(size, format);
    if (m_Bytes + cost > m_Bounds.pageBytes)
        return note(PictureRefusal::PageFull, m_Bounds.pageBytes, size);

    QByteArray whole = bytes;
    bool ranOn = false;
    if (png) {
        QByteArray rows(qsizetype(header.rowBytes + 1), Qt::Uninitialized);
        switch (InflateRows(parts.data, &rows, &m_Inflated)) {
        case Inflated::Exact: break;
        case Inflated::RunsOn: ranOn = true; break;
        case Inflated::Damaged: return note(PictureRefusal::DamagedData);
        }
        if (!RebuiltPng(parts, std::move(rows), &whole))
            return note(PictureRefusal::DamagedData);
        parts = PngParts();
        read = std::string();
    }
    QBuffer buffer(&whole);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    ++m_Decodes;
    QImage image = reader.read();
    if (image.isNull())
        return note(PictureRefusal::DamagedData);
    // A header that lied is not believed twice.
    if (image.size() != size || image.sizeInBytes() > cost)
        return note(PictureRefusal::SizeDiffers, 0, size);
    if (ranOn)
        note(PictureRefusal::DataRunsOn);
    m_Bytes += image.sizeInBytes();
    return image;
}
