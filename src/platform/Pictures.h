#pragma once
// Pictures of the splash, the About page and model selection. A picture costs what it decodes
// to, not what its file weighs (a kilobyte of compressed file can declare a billion pixels), so
// the header's size is checked against bounds before anything is decoded, and a file named in
// many spellings is decoded once. A PNG reaches the decoder with only the chunks a picture
// needs: its metadata (compressed texts, colour profiles) is dropped unread wherever it stands.
// Its image data is inflated here first, into a small window it overwrites, never past the size
// its header gives and in no more deflate blocks than its size can need: the decoder gets the
// original stream only once it is known to end with the rows (else a stream of exactly the
// rows). A BMP's pixel data must give every pixel its header declares. A picture that is not
// shown says why (Notes).
#include <QImage>
#include <QList>
#include <QHash>
#include <QSize>
#include <QString>
#include <vector>

struct PictureBounds
{
    // The sample's largest picture is the 240 x 120 splash; a photo the size of a large screen
    // still fits one picture, and a page of a few of them fits the page.
    long long fileBytes = 24LL * 1024 * 1024;
    long long pixels = 2048LL * 2048;
    // What a page's images take in memory, premultiplied copies included: four 2048 x 2048
    // pictures of 8 bits a channel (a 16-bit one counts twice).
    long long pageBytes = 64LL * 1024 * 1024;
};

enum class PictureRefusal
{
    None,
    Missing,        // no such file, or unreadable
    NotRegular,     // a folder, a FIFO, a device
    TooLarge,       // the file is over fileBytes
    TooManyPixels,  // the header declares more than pixels
    PageFull,       // with it the page's images would take more than pageBytes
    Empty,          // the file is empty (refused by its size, before any read)
    Damaged,        // a PNG whose chunk list is broken
    NotAPicture,    // neither PNG nor BMP by its content
    NotABitmap,     // not a BMP where only BMP is read (the splash)
    BrokenChecksum, // a PNG chunk the picture needs fails its CRC
    DamagedData,    // the image data does not inflate to the rows, or the decoder refused it
    LibraryLimit,   // a side longer than the PNG decoder reads (limit)
    InvalidHeader,  // no valid size or pixel format in the header
    SizeDiffers,    // decoded to another size than the header gave
    DataRunsOn,     // shown, but the image data ran on past its rows and the rest was dropped
    TooManyBlocks,  // the image data is coded in far more deflate blocks than its rows need (limit)
    PixelDataShort, // a BMP whose pixel data (or runs) end before every pixel is given
};

// A picture refused, or shown without part of its file (DataRunsOn); never a missing one.
struct PictureNote
{
    QString path;  // as named, trimmed
    PictureRefusal refusal = PictureRefusal::None;
    QSize size;       // what the header declares (TooManyPixels, LibraryLimit)
    long long limit = 0;  // the bound broken
};

// The pictures of one page (or of the splash), decoded under the page's bounds.
class PicturePage
{
public:
    // formats: what may be decoded, told by content ("png", "bmp").
    explicit PicturePage(QList<QByteArray> formats = {"png", "bmp"},
                         const PictureBounds& bounds = PictureBounds());

    // The picture the path names (blanks around it ignored), decoded once per file however it
    // is spelled; premultiplied gives it premultiplied with integer truncation. A null image
    // when it is missing or refused.
    QImage Load(const QString& path, bool premultiplied = false);

    // Bytes of every image this page holds, premultiplied copies included.
    long long DecodedBytes() const { return m_Bytes; }
    // How many files were decoded.
    int Decodes() const { return m_Decodes; }
    // Bytes of image data this page's checks inflated: at most one past each picture's rows (a
    // stream that runs on is inflated once more to its rows, to be rebuilt).
    long long InflatedBytes() const { return m_Inflated; }
    // Deflate blocks those checks began.
    long long InflatedBlocks() const { return m_Blocks; }
    // Each file refused, or shown without the data past its rows, once, in the order met.
    const std::vector<PictureNote>& Notes() const { return m_Notes; }
    const PictureBounds& Bounds() const { return m_Bounds; }

private:
    struct Entry
    {
        QImage plain;
        QImage premultiplied;
        bool decoded = false;  // plain holds the decoding's outcome (null when refused)
    };

    QImage Decode(const QString& path);

    QList<QByteArray> m_Formats;
    PictureBounds m_Bounds;
    QHash<QString, Entry> m_Entries;  // by canonical path
    long long m_Bytes = 0;
    int m_Decodes = 0;
    long long m_Inflated = 0;
    long long m_Blocks = 0;
    std::vector<PictureNote> m_Notes;
};

// The longest side, in pixels, the PNG decoder reads.
constexpr int kPngDecoderMaxSide = 1000000;

// Premultiplies each colour by alpha with integer truncation: value x alpha / 255.
QImage PremultiplyTruncating(const QImage& image);
