#include "platform/Pictures.h"

#include "platform/XmlText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// The reader's own allocation guard, in megabytes, behind the header check: a format whose
// header understates what it decodes still stops here.
constexpr int kAllocationLimitMb = 64;

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kPngSignatureBytes = 8;

// What the check of a PNG's image data inflates into, over and over.
constexpr long long kDiscardWindow = 64 * 1024;

// A file that shrinks by this much once its metadata is dropped gives the rest back.
constexpr qsizetype kGiveBackBytes = 1024 * 1024;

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

// The decoder's warnings (Qt's image category) while one file is decoded: the first passes, the
// rest are dropped, so a file writes at most one line however many chunks it repeats and however
// often its header is read. Other messages pass untouched. Pictures are decoded on the window's
// thread, one at a time.
class OneLibraryLine
{
public:
    OneLibraryLine()
    {
        s_Passed = 0;
        s_Previous = qInstallMessageHandler(&OneLibraryLine::Filter);
    }
    ~OneLibraryLine() { qInstallMessageHandler(s_Previous); }
    OneLibraryLine(const OneLibraryLine&) = delete;
    OneLibraryLine& operator=(const OneLibraryLine&) = delete;

private:
    static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        const bool library = context.category && qstrcmp(context.category, "qt.gui.imageio") == 0;
        if (library && s_Passed.fetch_add(1) > 0)
            return;
        if (s_Previous)
            s_Previous(type, context, text);
    }

    static inline QtMessageHandler s_Previous = nullptr;
    static inline std::atomic<int> s_Passed = 0;
};

// What a picture needs of a PNG file, in its order: the chunks before the image data (IHDR, the
// first PLTE, the first sound tRNS) and every IDAT; an IEND of its own follows them. Nothing
// after the first IDAT but IDAT reaches the decoder: it ignores a PLTE or tRNS there, with a
// warning each. The image data is one entry however many chunks it comes in: a file of a
// million tiny IDATs costs no more than one of a single IDAT.
struct PngParts
{
    struct Chunk
    {
        qsizetype at;     // its length field, in the file
        qsizetype bytes;  // the whole chunk (length, name, data and sum); of the image data, from
                          // the first IDAT to the end of the last, what lies between included
        bool data;        // the image data
    };
    std::vector<Chunk> kept;
    std::vector<QByteArrayView> data;  // each IDAT's data, where it stands now
    QByteArrayView header;             // IHDR's data
    qsizetype beforeData = 0;          // where the first IDAT stands now
};

enum class PngWalk { Whole, Broken, BrokenChecksum };

// Walks the chunk list to its IEND. Metadata is dropped unread; so are a second PLTE or tRNS, a
// tRNS whose CRC fails, and everything after the first IDAT but IDAT (the decoder would drop them
// with a warning each, or stop on a second PLTE); any other chunk kept must pass its CRC.
PngWalk WalkPng(const QByteArray& file, PngParts* parts)
{
    if (!file.startsWith(QByteArrayView(kPngSignature, kPngSignatureBytes)))
        return PngWalk::Broken;
    bool palette = false;
    bool transparency = false;
    bool data = false;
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
        auto sound = [&] {
            return ChunkCrc(file.constData() + at + 4, 4 + qsizetype(length)) ==
                   qFromBigEndian<quint32>(file.constData() + at + 8 + qsizetype(length));
        };
        bool keep = false;
        if (name == "IHDR" || name == "IDAT" || (name == "PLTE" && !palette && !data)) {
            if (!sound())
                return PngWalk::BrokenChecksum;
            keep = true;
            palette = palette || name == "PLTE";
            data = data || name == "IDAT";
        } else if (name == "tRNS" && !transparency && !data) {
            keep = transparency = sound();
        }
        if (keep && data && !parts->kept.empty() && parts->kept.back().data)
            parts->kept.back().bytes = at + whole - parts->kept.back().at;
        else if (keep)
            parts->kept.push_back({at, whole, name == "IDAT"});
        if (name == "IHDR")
            parts->header = QByteArrayView(file.constData() + at + 8, qsizetype(length));
        at += whole;
        if (name == "IEND")
            return PngWalk::Whole;
    }
}

// Points the parts at the image data where the kept chunks stand in the file: the data is a
// few IDATs by now (GatherData).
void PointAtData(const std::string& file, PngParts* parts)
{
    parts->data.clear();
    parts->beforeData = -1;
    for (const PngParts::Chunk& chunk : parts->kept) {
        if (!chunk.data)
            continue;
        parts->beforeData = chunk.at;
        for (qsizetype at = chunk.at; at < chunk.at + chunk.bytes;) {
            const qsizetype length = qFromBigEndian<quint32>(file.data() + at);
            parts->data.emplace_back(file.data() + at + 8, length);
            at += 12 + length;
        }
    }
    parts->header = QByteArrayView();
}

// Writes the IDATs' data of the walked stretch [from, from + bytes) to `to` as IDATs of the
// largest length a chunk may have (the last one shorter); returns the bytes written. Never
// more than it read (each IDAT read is at most that long and carries twelve bytes of its own),
// so it works in place.
qsizetype GatherData(char* file, qsizetype to, qsizetype from, qsizetype bytes)
{
    constexpr qsizetype kLongest = 0x7fffffff;
    const qsizetype start = to;
    qsizetype length = 0;  // of the chunk being written
    quint32 sum = 0;
    const auto finish = [&] {
        qToBigEndian(quint32(length), file + to);
        std::memcpy(file + to + 4, "IDAT", 4);
        qToBigEndian(sum, file + to + 8 + length);
        to += 12 + length;
        length = 0;
    };
    const auto begin = [&] { sum = ChunkCrc("IDAT", 4); };
    begin();
    for (qsizetype at = from; at < from + bytes;) {
        const qsizetype piece = qFromBigEndian<quint32>(file + at);
        if (std::memcmp(file + at + 4, "IDAT", 4) == 0) {
            for (qsizetype done = 0; done < piece;) {
                if (length == kLongest) {
                    finish();
                    begin();
                }
                const qsizetype part = std::min(piece - done, kLongest - length);
                char* here = file + to + 8 + length;
                std::memmove(here, file + at + 8 + done, size_t(part));
                sum = quint32(crc32(sum, reinterpret_cast<const Bytef*>(here), uInt(part)));
                length += part;
                done += part;
            }
        }
        at += 12 + piece;
    }
    finish();
    return to - start;
}

// Moves the kept chunks together at the file's start, in their order, the image data gathered
// into as few IDATs as it fits, and ends them with an IEND (the file's own, at least as long,
// was not kept): the decoder reads the file in place, with its original image data.
void KeepOnly(std::string* file, PngParts* parts)
{
    static const char kEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";
    qsizetype to = kPngSignatureBytes;
    for (PngParts::Chunk& chunk : parts->kept) {
        if (chunk.data)
            chunk.bytes = GatherData(file->data(), to, chunk.at, chunk.bytes);
        else if (chunk.at != to)
            std::memmove(file->data() + to, file->data() + chunk.at, size_t(chunk.bytes));
        chunk.at = to;
        to += chunk.bytes;
    }
    std::memcpy(file->data() + to, kEnd, 12);
    to += 12;
    const bool shrunk = qsizetype(file->size()) - to >= kGiveBackBytes;
    file->resize(size_t(to));
    if (shrunk)
        file->shrink_to_fit();
    PointAtData(*file, parts);
}

struct PngHeader
{
    QSize size;
    int depth = 0;
    int colour = 0;
    bool interlaced = false;
    // The inflated image data: each row of each pass, its filter byte first.
    long long rowBytes = 0;
    long long rows = 0;  // of all passes
};

// The header's size and form; false when the header is not one a PNG may have.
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
    if (colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6)
        return false;
    const bool small = depth == 1 || depth == 2 || depth == 4;
    const bool depthValid = colour == 0   ? (small || depth == 8 || depth == 16)
                            : colour == 3 ? (small || depth == 8)
                                          : (depth == 8 || depth == 16);
    if (!depthValid)
        return false;
    header->size = QSize(int(width), int(height));
    header->depth = depth;
    header->colour = colour;
    header->interlaced = ihdr[12] == 1;
    return true;
}

// The length of the inflated image data and its rows, summed over the passes; false when they
// do not fit the arithmetic (a header no bound lets through gets here).
bool MeasureImageData(PngHeader* header)
{
    const int channels = header->colour == 2 ? 3 : header->colour == 4 ? 2 : header->colour == 6 ? 4 : 1;
    const long long bits = (long long)channels * header->depth;
    // The seven passes of Adam7: where each starts and how far it steps, across and down.
    static const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static const int whole[1][4] = {{0, 0, 1, 1}};
    const auto& passes = header->interlaced ? adam7 : whole;
    const int count = header->interlaced ? 7 : 1;
    const long long width = header->size.width();
    const long long height = header->size.height();
    header->rowBytes = 0;
    header->rows = 0;
    for (int p = 0; p < count; ++p) {
        const int* pass = passes[p];
        const long long w = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const long long h = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (w == 0 || h == 0)
            continue;
        // Sides below 2^31 and 64 bits a pixel: a row is below 2^38 bytes, its pass may not fit.
        long long bytes = 0;
        if (__builtin_mul_overflow(h, 1 + (w * bits + 7) / 8, &bytes) ||
            __builtin_add_overflow(header->rowBytes, bytes, &header->rowBytes))
            return false;
        header->rows += h;
    }
    return true;
}

enum class Inflated { Exact, RunsOn, Damaged, TooManyBlocks };

struct InflateCount
{
    long long bytes = 0;
    long long blocks = 0;  // deflate blocks begun
    long long bound = 0;   // of blocks, where it was broken
};

// The most deflate blocks the rows may take by the bytes given so far: three a row (a row may
// be flushed, and a flush adds an empty block), one a kilobyte, and a margin.
long long BlockBound(long long bytes, long long rows) { return bytes / 1024 + 3 * rows + 64; }

// Inflates the image data into a small window it overwrites, deflate block by block, to the
// rows and one byte more: a stream that runs on costs no more than one that ends, and one coded
// in far more blocks than its rows need stops at the bound. Exact when the stream ends with the
// rows and nothing follows it. rows, when given, holds rowBytes + 1 and receives the data.
Inflated InflateImageData(const std::vector<QByteArrayView>& data, const PngHeader& header,
                          QByteArray* rows, InflateCount* count)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return Inflated::Damaged;
    const long long limit = header.rowBytes + 1;
    std::vector<Bytef> window(rows ? 0 : size_t(kDiscardWindow));
    long long produced = 0;
    int status = Z_OK;
    std::size_t next = 0;
    bool tooMany = false;
    while (produced < limit) {
        while (z.avail_in == 0 && next < data.size()) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data[next].data()));
            z.avail_in = uInt(data[next].size());
            ++next;
        }
        const uInt room = uInt(rows ? limit - produced : std::min(kDiscardWindow, limit - produced));
        z.next_out = rows ? reinterpret_cast<Bytef*>(rows->data()) + produced : window.data();
        z.avail_out = room;
        const uInt given = z.avail_in;
        status = inflate(&z, Z_BLOCK);
        produced += room - z.avail_out;
        if (status != Z_OK)
            break;
        // Stopped before a block's header: another block begins (the first after the zlib
        // header; the last block ends into the check sum instead).
        if ((z.data_type & 128) != 0 && ++count->blocks > BlockBound(produced, header.rows)) {
            tooMany = true;
            break;
        }
        if (z.avail_in == 0 && next == data.size() && given == 0 && z.avail_out == room)
            break;  // wants input there is not
    }
    bool after = z.avail_in > 0;  // input left once the stream ended
    for (; next < data.size(); ++next)
        after = after || !data[next].empty();
    count->bytes += produced;
    inflateEnd(&z);
    if (tooMany) {
        count->bound = BlockBound(produced, header.rows);
        return Inflated::TooManyBlocks;
    }
    if (produced > header.rowBytes)
        return Inflated::RunsOn;
    if (status != Z_STREAM_END || produced < header.rowBytes)
        return Inflated::Damaged;  // corrupt, cut short, or ends before the rows do
    return after ? Inflated::RunsOn : Inflated::Exact;
}

// The PNG the decoder reads when the image data runs on: the chunks before the data, and the
// rows in one IDAT as a stored stream (no compression to undo twice; the decoder's inflating is
// a copy).
bool RebuiltPng(QByteArrayView head, QByteArray rows, QByteArray* file)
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
    file->reserve(head.size() + stream.size() + 24);
    file->append(head);
    AppendChunk(file, "IDAT", stream);
    AppendChunk(file, "IEND", QByteArray());
    return true;
}

struct BmpHeader
{
    QSize size;       // the height as a count of rows, whichever way they are stored
    bool known = false;  // a header form read here (else the decoder's size stands alone)
    int bits = 0;
    quint32 compression = 0;
    qsizetype pixelData = 0;  // where the decoder reads the pixels from
};

enum class BmpRead { Known, Unknown, Invalid };

// The size, form and pixel data's start of a BMP, read as the decoder reads it: the pixels
// start at the header's offset when that lies past the header and within the file, else right
// after the header (the decoder reads there then).
BmpRead ReadBmpHeader(QByteArrayView file, BmpHeader* header)
{
    if (file.size() < 18 || file[0] != 'B' || file[1] != 'M')
        return BmpRead::Unknown;
    const quint32 offset = qFromLittleEndian<quint32>(file.data() + 10);
    const quint32 info = qFromLittleEndian<quint32>(file.data() + 14);
    long long width = 0;
    long long height = 0;
    if (info == 12 && file.size() >= 26) {
        width = qFromLittleEndian<quint16>(file.data() + 18);
        height = qFromLittleEndian<quint16>(file.data() + 20);
        header->bits = qFromLittleEndian<quint16>(file.data() + 24);
    } else if (info >= 40 && file.size() >= 34) {
        width = qFromLittleEndian<qint32>(file.data() + 18);
        height = qFromLittleEndian<qint32>(file.data() + 22);
        header->bits = qFromLittleEndian<quint16>(file.data() + 28);
        header->compression = qFromLittleEndian<quint32>(file.data() + 30);
    } else {
        return BmpRead::Unknown;
    }
    // A negative height stores the rows from the top; a side of 0 or past 2^31 - 1 is none.
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff)
        return BmpRead::Invalid;
    header->size = QSize(int(width), int(height));
    const long long afterHeader = std::min<long long>(14LL + info, file.size());
    header->pixelData = qsizetype(offset > afterHeader && offset <= file.size() ? offset : afterHeader);
    header->known = true;
    return BmpRead::Known;
}

// Whether run-length pixel data gives every pixel before it stops (at its end-of-bitmap code or
// the file's end): the decoder leaves what the runs never reach as whatever the memory held.
// Pixels skipped by an end of line or a move are given (the decoder fills them).
bool RunsGiveEveryPixel(QByteArrayView runs, long long width, long long height, bool fourBits)
{
    const auto* p = reinterpret_cast<const uchar*>(runs.data());
    const qsizetype n = runs.size();
    long long x = 0;
    long long y = 0;
    auto given = [&] { return y >= height || (y == height - 1 && x >= width); };
    qsizetype i = 0;
    while (i + 2 <= n && y < height) {
        const int count = p[i];
        const int code = p[i + 1];
        i += 2;
        if (count > 0) {
            x += count;
        } else if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of bitmap
            return given();
        } else if (code == 2) {  // a move right and up
            if (i + 2 > n)
                return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {  // that many pixels as they stand, padded to a word
            const qsizetype bytes = fourBits ? (code + 1) / 2 : code;
            if (bytes + (bytes & 1) > n - i)
                return false;
            i += bytes + (bytes & 1);
            x += code;
        }
    }
    return given();
}

// Whether a BMP's pixel data holds every pixel its header declares, uncompressed or in runs.
// Forms the decoder reads in other ways are left to it.
bool BmpPixelsWhole(QByteArrayView file, const BmpHeader& header)
{
    const QByteArrayView pixels = file.sliced(header.pixelData);
    const long long width = header.size.width();
    const long long height = header.size.height();
    switch (header.compression) {
    case 0:  // as they stand
    case 3:  // in bit fields
    case 6: {
        if (header.bits != 1 && header.bits != 4 && header.bits != 8 && header.bits != 16 &&
            header.bits != 24 && header.bits != 32)
            return true;
        const long long stride = (width * header.bits + 31) / 32 * 4;
        return pixels.size() / stride >= height;
    }
    case 1: return header.bits != 8 || RunsGiveEveryPixel(pixels, width, height, false);
    case 2: return header.bits != 4 || RunsGiveEveryPixel(pixels, width, height, true);
    default: return true;
    }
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

namespace {

// A reader of a picture held in memory.
struct Reading
{
    explicit Reading(const QByteArray& file) : bytes(file), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
    }

    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
};

}  // namespace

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
    const OneLibraryLine oneLine;
    const PictureRefusal otherKind =
        m_Formats.contains("png") ? PictureRefusal::NotAPicture : PictureRefusal::NotABitmap;
    const bool png = QByteArrayView(read.data(), qsizetype(read.size()))
                         .startsWith(QByteArrayView(kPngSignature, kPngSignatureBytes));
    PngParts parts;
    PngHeader header;
    if (png) {
        if (!m_Formats.contains("png"))
            return note(otherKind);
        switch (WalkPng(QByteArray::fromRawData(read.data(), qsizetype(read.size())), &parts)) {
        case PngWalk::Whole: break;
        case PngWalk::Broken: return note(PictureRefusal::Damaged);
        case PngWalk::BrokenChecksum: return note(PictureRefusal::BrokenChecksum);
        }
        if (!ReadPngHeader(parts.header, &header))
            return note(PictureRefusal::InvalidHeader);
        const QSize size = header.size;
        if (static_cast<long long>(size.width()) * size.height() > m_Bounds.pixels ||
            !MeasureImageData(&header))
            return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
        if (size.width() > kPngDecoderMaxSide || size.height() > kPngDecoderMaxSide)
            return note(PictureRefusal::LibraryLimit, kPngDecoderMaxSide, size);
        // No image data: nothing inflates to the rows.
        if (std::none_of(parts.kept.begin(), parts.kept.end(), [](const auto& c) { return c.data; }))
            return note(PictureRefusal::DamagedData);
        KeepOnly(&read, &parts);
    }

    // One reader tells the size and reads the picture: its header is read once.
    auto reading =
        std::make_unique<Reading>(QByteArray::fromRawData(read.data(), qsizetype(read.size())));
    QImageReader* reader = &reading->reader;
    const QByteArray kind = reader->format();
    if (!m_Formats.contains(kind))
        return note(otherKind);
    BmpHeader bitmap;
    if (kind == "bmp") {
        const QByteArrayView file(read.data(), qsizetype(read.size()));
        if (ReadBmpHeader(file, &bitmap) == BmpRead::Invalid)
            return note(PictureRefusal::InvalidHeader);
        if (bitmap.known) {
            const QSize size = bitmap.size;
            if (static_cast<long long>(size.width()) * size.height() > m_Bounds.pixels)
                return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
            if (!BmpPixelsWhole(file, bitmap))
                return note(PictureRefusal::PixelDataShort);
        }
    }
    // A PNG's header passed above: what the decoder refuses here is the chunks around it (a
    // palette picture without its palette).
    const PictureRefusal unread = png ? PictureRefusal::Damaged : PictureRefusal::InvalidHeader;
    QSize size = reader->size();
    // The decoder gives a BMP stored from the top a negative height.
    if (kind == "bmp" && size.height() < 0 && size.height() > std::numeric_limits<int>::min())
        size.setHeight(-size.height());
    if (!size.isValid() || size.isEmpty() || (png && size != header.size) ||
        (bitmap.known && size != bitmap.size))
        return note(unread);
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels > m_Bounds.pixels)
        return note(PictureRefusal::TooManyPixels, m_Bounds.pixels, size);
    const QImage::Format format = reader->imageFormat();
    if (format == QImage::Format_Invalid)
        return note(unread);
    const long long cost = ImageBytes(size, format);
    if (m_Bytes + cost > m_Bounds.pageBytes)
        return note(PictureRefusal::PageFull, m_Bounds.pageBytes, size);

    bool ranOn = false;
    if (png) {
        // The check costs one inflate into a small window; the decoder then reads the original.
        InflateCount count;
        const Inflated checked = InflateImageData(parts.data, header, nullptr, &count);
        m_Inflated += count.bytes;
        m_Blocks += count.blocks;
        switch (checked) {
        case Inflated::Exact: break;
        case Inflated::Damaged: return note(PictureRefusal::DamagedData);
        case Inflated::TooManyBlocks: return note(PictureRefusal::TooManyBlocks, count.bound);
        case Inflated::RunsOn: {
            // The decoder would inflate all of it: it gets exactly the rows instead.
            ranOn = true;
            QByteArray rows(qsizetype(header.rowBytes + 1), Qt::Uninitialized);
            InflateCount again;
            QByteArray rebuilt;
            if (InflateImageData(parts.data, header, &rows, &again) != Inflated::RunsOn ||
                !RebuiltPng(QByteArrayView(read.data(), parts.beforeData), std::move(rows), &rebuilt))
                return note(PictureRefusal::DamagedData);
            reading.reset();
            parts = PngParts();
            read = std::string();
            reading = std::make_unique<Reading>(rebuilt);
            reader = &reading->reader;
            break;
        }
        }
    }
    reader->setAllocationLimit(kAllocationLimitMb);
    ++m_Decodes;
    QImage image = reader->read();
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
