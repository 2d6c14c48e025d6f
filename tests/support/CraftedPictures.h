#pragma once
// Pictures that are small files and huge pictures: what a crafted installation can hold.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <vector>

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

// The rows of an 8-bit RGB picture's inflated image data (Adam7 passes when interlaced), each
// unfiltered, its filter byte first.
inline std::vector<QByteArray> ImageRowList(const QImage& picture, bool interlaced)
{
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const int whole[1][4] = {{0, 0, 1, 1}};
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QByteArray> rows;
    for (int p = 0; p < (interlaced ? 7 : 1); ++p) {
        const int* pass = interlaced ? passes[p] : whole[0];
        const int width = image.width() > pass[0] ? (image.width() - pass[0] + pass[2] - 1) / pass[2] : 0;
        if (width == 0)
            continue;
        for (int y = pass[1]; y < image.height(); y += pass[3]) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            QByteArray row(1 + 3 * width, '\0');
            char* out = row.data() + 1;
            for (int x = pass[0]; x < image.width(); x += pass[2]) {
                *out++ = char(qRed(line[x]));
                *out++ = char(qGreen(line[x]));
                *out++ = char(qBlue(line[x]));
            }
            rows.push_back(row);
        }
    }
    return rows;
}

inline QByteArray ImageRows(const QImage& image, bool interlaced)
{
    QByteArray joined;
    for (const QByteArray& row : ImageRowList(image, interlaced))
        joined += row;
    return joined;
}

// The inflated image data of an 8-bit RGB picture of width x height (Adam7 passes when
// interlaced), each row unfiltered and every pixel the colour.
inline QByteArray RgbRows(int width, int height, bool interlaced, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return ImageRows(image, interlaced);
}

// How a zlib stream of image data is coded: zlib's default; fixed codes only; a sync or a full
// flush after every row (each adds an empty block); stored (level 0).
enum class RowCoding { Default, Fixed, SyncPerRow, FullFlushPerRow, Stored };

inline QByteArray CodedStream(const std::vector<QByteArray>& rows, RowCoding coding)
{
    z_stream z{};
    deflateInit2(&z, coding == RowCoding::Stored ? 0 : 6, Z_DEFLATED, 15, 8,
                 coding == RowCoding::Fixed ? Z_FIXED : Z_DEFAULT_STRATEGY);
    const int flush = coding == RowCoding::SyncPerRow        ? Z_SYNC_FLUSH
                      : coding == RowCoding::FullFlushPerRow ? Z_FULL_FLUSH
                                                             : Z_NO_FLUSH;
    QByteArray stream;
    QByteArray out(64 * 1024, '\0');
    auto put = [&](const QByteArray& bytes, int mode) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, mode);
            stream.append(out.constData(), out.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const QByteArray& row : rows)
        put(row, flush);
    put(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    return stream;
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

// An 8-bit RGB PNG of the picture, its image data coded so, in IDAT chunks of 8 KB.
inline QByteArray CodedPng(const QImage& image, bool interlaced, RowCoding coding)
{
    const QByteArray stream = CodedStream(ImageRowList(image, interlaced), coding);
    QByteArray data;
    for (qsizetype at = 0; at < stream.size(); at += 8192)
        data += PngChunk("IDAT", stream.mid(at, 8192));
    return PngOf(PngHeaderData(quint32(image.width()), quint32(image.height()), 8, 2, interlaced ? 1 : 0),
                 QByteArray(), data);
}

// Deflate's bits: each value's first bit first, from the low end of each byte.
class DeflateBits
{
public:
    void Put(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i)
            Bit((value >> i) & 1);
    }
    // A Huffman code goes its highest bit first.
    void PutCode(quint32 code, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    bool Aligned() const { return m_used == 0; }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    void Bit(quint32 bit)
    {
        if (m_used == 0)
            m_bytes.append('\0');
        m_bytes[m_bytes.size() - 1] = char(quint8(m_bytes.back()) | (bit << m_used));
        m_used = (m_used + 1) % 8;
    }
    QByteArray m_bytes;
    int m_used = 0;
};

enum class EmptyBlock { Fixed, Dynamic };

// Empty deflate blocks (none the last), as many as fit in bytes, ending on a byte: a fixed one
// is ten bits; a dynamic one, with its code tables (only an end-of-block code), 92.
inline QByteArray EmptyDeflateBlocks(EmptyBlock kind, qsizetype bytes)
{
    DeflateBits unit;
    do {
        if (kind == EmptyBlock::Fixed) {
            unit.Put(0, 1);      // not the last
            unit.Put(1, 2);      // fixed codes
            unit.PutCode(0, 7);  // end of block
            continue;
        }
        unit.Put(0, 1);
        unit.Put(2, 2);   // dynamic codes
        unit.Put(0, 5);   // 257 literal and length codes
        unit.Put(0, 5);   // one distance code
        unit.Put(14, 4);  // 18 code length codes, in their order:
        // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1; 18 one bit, 0 and 1 two (codes 0, 10, 11).
        const int lengths[18] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
        for (int length : lengths)
            unit.Put(quint32(length), 3);
        unit.PutCode(0, 1);  // 138 zeros
        unit.Put(127, 7);
        unit.PutCode(0, 1);  // 118 zeros: no literal
        unit.Put(107, 7);
        unit.PutCode(3, 2);  // end of block, one bit
        unit.PutCode(2, 2);  // no distance
        unit.PutCode(0, 1);  // the block: its end
    } while (!unit.Aligned());
    const qsizetype count = unit.Bytes().isEmpty() ? 0 : bytes / unit.Bytes().size();
    return unit.Bytes().repeated(count);
}

// A width x height 8-bit RGB PNG, every pixel the colour, whose one zlib stream holds emptyBytes
// of empty deflate blocks before (or after) the blocks of its rows, in IDAT chunks of 64 KB.
inline QByteArray EmptyBlocksPng(int width, int height, qsizetype emptyBytes, EmptyBlock kind,
                                 bool afterRows = false, QRgb colour = qRgb(40, 90, 160))
{
    const QByteArray rows = RgbRows(width, height, false, colour);
    const QByteArray empty = EmptyDeflateBlocks(kind, emptyBytes);
    const QByteArray piece = DeflatedPiece(rows);
    QByteArray stream;
    stream.reserve(piece.size() + empty.size() + 8);
    stream.append("\x78\x9c", 2).append(afterRows ? piece : empty).append(afterRows ? empty : piece);
    stream.append("\x03\x00", 2);  // an empty last block
    char sum[4];
    qToBigEndian(quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.constData()),
                                 uInt(rows.size()))),
                 sum);
    stream.append(sum, 4);
    QByteArray png = PngOf(PngHeaderData(quint32(width), quint32(height)), QByteArray(), QByteArray());
    const QByteArray end = png.right(12);
    png.chop(12);
    png.reserve(png.size() + stream.size() + stream.size() / 65536 * 12 + 24);
    for (qsizetype at = 0; at < stream.size(); at += 65536)
        png += PngChunk("IDAT", stream.mid(at, 65536));
    return png + end;
}

// A BMP of width x height at bits a pixel, its rows stored from the bottom or (topDown) from
// the top: 1, 4 and 8 bits index a palette of that many colours (PatternPaletteColour) by
// PatternIndex, 16 bits are 5-5-5, 24 and 32 bits the colour PatternColour.
inline QRgb PatternPaletteColour(int index) { return qRgb(index * 37 % 256, index * 91 % 256, 255 - index); }
inline int PatternIndex(int x, int y, int bits) { return (x * 7 + y * 3) % (1 << bits); }
inline QRgb PatternColour(int x, int y)
{
    return qRgb((x * 29 + y * 7) & 255, (x * 3 + y * 41) & 255, (x * y * 5) & 255);
}

inline QByteArray PatternBmp(int width, int height, int bits, bool topDown)
{
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int stride = (width * bits + 31) / 32 * 4;
    const int start = 14 + 40 + 4 * colours;
    QByteArray bmp(start + stride * height, '\0');
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bmp.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, quint32(start));
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(topDown ? -height : height));
    put16(26, 1);
    put16(28, quint16(bits));
    put32(34, quint32(stride * height));
    put32(46, quint32(colours));
    for (int i = 0; i < colours; ++i) {
        const QRgb c = PatternPaletteColour(i);
        bmp[54 + 4 * i] = char(qBlue(c));
        bmp[55 + 4 * i] = char(qGreen(c));
        bmp[56 + 4 * i] = char(qRed(c));
    }
    for (int y = 0; y < height; ++y) {
        uchar* row = reinterpret_cast<uchar*>(bmp.data()) + start + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = PatternColour(x, y);
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const int bit = x * bits;
                row[bit / 8] |= uchar(PatternIndex(x, y, bits) << (8 - bits - bit % 8));
                break;
            }
            case 16:
                qToLittleEndian(quint16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3), row + 2 * x);
                break;
            default:
                row[x * bits / 8] = uchar(qBlue(c));
                row[x * bits / 8 + 1] = uchar(qGreen(c));
                row[x * bits / 8 + 2] = uchar(qRed(c));
            }
        }
    }
    return bmp;
}

// An 8-bit (or 4-bit) run-length BMP of width x height with these runs as its pixel data and a
// palette of two colours: index 0 red, 1 blue.
inline QByteArray RunLengthBmp(int width, int height, const QByteArray& runs, bool fourBits = false)
{
    QByteArray bmp(14 + 40 + 8, '\0');
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bmp.data() + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(10, 14 + 40 + 8);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, fourBits ? 4 : 8);
    put32(30, fourBits ? 2 : 1);  // BI_RLE4, BI_RLE8
    put32(34, quint32(runs.size()));
    put32(46, 2);
    put32(54, 0x00ff0000);
    put32(58, 0x000000ff);
    bmp += runs;
    put32(2, quint32(bmp.size()));
    return bmp;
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

// The image data's zlib stream in IDATs of one byte each.
inline QByteArray OneByteIdats(const QByteArray& stream)
{
    const uLong named = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>("IDAT"), 4);
    QByteArray chunks;
    chunks.reserve(stream.size() * 13);
    char chunk[13] = {0, 0, 0, 1, 'I', 'D', 'A', 'T'};
    for (const char byte : stream) {
        chunk[8] = byte;
        qToBigEndian(quint32(crc32(named, reinterpret_cast<const Bytef*>(&byte), 1)), chunk + 9);
        chunks.append(chunk, 13);
    }
    return chunks;
}

// A picture's file whose image data comes in a great many IDATs, and its control: a file of
// the same size (within a chunk) that holds the same picture in one IDAT after chunks the
// loader skips, as many as fill the difference.
struct ManyIdats
{
    QByteArray file;
    QByteArray control;
};

// A 16 x 16 picture of one colour after as many empty IDATs as fill the file to fileBytes.
inline ManyIdats EmptyIdatsPng(qsizetype fileBytes, QRgb colour)
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray rows;
    for (int y = 0; y < 16; ++y)
        rows += '\0' + QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), 48);
    const QByteArray data = PngChunk("IDAT", qCompress(rows).mid(4));
    const qsizetype count = (fileBytes - PngOf(PngHeaderData(16, 16), {}, data).size()) / 12;
    return {PngOf(PngHeaderData(16, 16), {}, PngChunk("IDAT", {}).repeated(count) + data),
            PngOf(PngHeaderData(16, 16), PngChunk("skIp", {}).repeated(count), data)};
}

// A width x height picture of noise, its image data stored (deflate without compression) in
// IDATs of one byte: some 13 bytes of file a pixel's byte.
inline ManyIdats OneByteIdatsPng(int width, int height)
{
    QByteArray rows;
    quint32 state = 7;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < 3 * width; ++x) {
            state = state * 1664525u + 1013904223u;
            rows += char(state >> 24);
        }
    }
    uLongf bound = compressBound(uLong(rows.size()));
    QByteArray stream(qsizetype(bound), '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &bound, reinterpret_cast<const Bytef*>(rows.constData()),
              uLong(rows.size()), Z_NO_COMPRESSION);
    stream.truncate(qsizetype(bound));
    const QByteArray ihdr = PngHeaderData(quint32(width), quint32(height));
    const QByteArray file = PngOf(ihdr, {}, OneByteIdats(stream));
    const QByteArray one = PngOf(ihdr, {}, PngChunk("IDAT", stream));
    return {file, PngOf(ihdr, PngChunk("skIp", QByteArray(1, 'x')).repeated((file.size() - one.size()) / 13),
                        PngChunk("IDAT", stream))};
}
