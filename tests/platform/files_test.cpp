// File dialogs and the viewer behind scriptable handlers; PNG and BMP pictures under their
// bounds; only regular files read; saves that leave nothing behind.
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Pictures.h"
#include "platform/XmlText.h"
#include "support/CraftedPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

TEST(FileDialog, ScriptedHandlerGetsTheRequestAndItsAnswerIsReturned)
{
    QWidget mainWindow;
    QWidget* previousMain = MainWindow();
    SetMainWindow(&mainWindow);
    FileDialogRequest seen;
    QWidget* seenOwner = nullptr;
    const FileDialogHandler previous = SetFileDialogHandler([&](QWidget* owner, const FileDialogRequest& r) {
        seen = r;
        seenOwner = owner;
        return r.save ? QStringLiteral("/tmp/saved.xml") : QString();
    });

    FileDialogRequest save;
    save.save = true;
    save.caption = "Save";
    save.directory = "/tmp";
    save.defaultName = "Param.xml";
    save.filter = "XML files (*.xml)";
    EXPECT_EQ(GetFileName(nullptr, save), "/tmp/saved.xml");
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.defaultName, "Param.xml");
    EXPECT_EQ(seen.filter, "XML files (*.xml)");
    EXPECT_EQ(seenOwner, &mainWindow) << "no owner: the main window";

    EXPECT_EQ(GetFileName(nullptr, FileDialogRequest{}), "") << "cancelled";

    // Asked from a worker, answered on the UI thread.
    QString fromWorker;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        fromWorker = GetFileName(nullptr, save);
        finished = true;
        WakeNestedLoops();
    });
    EXPECT_TRUE(RunNestedLoopUntil([&] { return finished.load(); }, 20000));
    worker.join();
    EXPECT_EQ(fromWorker, "/tmp/saved.xml");

    SetFileDialogHandler(previous);
    SetMainWindow(previousMain);
}

TEST(Viewer, HandlerOpensExistingFilesOnly)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("Tessarin.chm");
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList opened;
    const ViewerHandler previous = SetViewerHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_TRUE(OpenWithViewer(help));
    EXPECT_FALSE(OpenWithViewer(dir.filePath("missing.chm")));
    EXPECT_FALSE(OpenWithViewer(dir.path())) << "a folder is not a document";
    EXPECT_FALSE(OpenWithViewer(QString()));
    EXPECT_EQ(opened, QStringList{help});
    SetViewerHandler(previous);
}

TEST(Pictures, PngAndBmpLoadOthersAreNull)
{
    QTemporaryDir dir;
    QImage image(8, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("a.png"), "PNG"));
    ASSERT_TRUE(image.save(dir.filePath("b.bmp"), "BMP"));
    // The content decides, not the name.
    ASSERT_TRUE(image.save(dir.filePath("c.bmp"), "PNG"));
    ASSERT_TRUE(image.save(dir.filePath("d.ppm"), "PPM"));
    {
        QFile junk(dir.filePath("e.png"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture at all");
    }
    {
        QFile png(dir.filePath("a.png"));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        QFile cut(dir.filePath("f.png"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(png.read(40));  // truncated
    }

    for (const char* name : {"a.png", "b.bmp", "c.bmp"}) {
        const QImage loaded = PicturePage().Load(dir.filePath(name));
        ASSERT_FALSE(loaded.isNull()) << name;
        EXPECT_EQ(loaded.size(), QSize(8, 5)) << name;
        EXPECT_EQ(loaded.pixelColor(3, 3), QColor(Qt::red)) << name;
    }
    for (const char* name : {"d.ppm", "e.png", "f.png", "missing.png"})
        EXPECT_TRUE(PicturePage().Load(dir.filePath(name)).isNull()) << name;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Nothing that is not a regular file is waited on: each read below would block for ever on
// the FIFO (no writer ever comes) if it opened it as a file.
TEST(RegularFiles, AFifoADeviceAndAFolderAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.xml"));
    ASSERT_TRUE(Write(dir.filePath("plain.xml"), "<a/>"));
    // A link to a FIFO is the FIFO.
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link.png")));
    for (const QString& path : {fifo, dir.filePath("folder.xml"), QStringLiteral("/dev/zero"),
                                dir.filePath("link.png")}) {
        SCOPED_TRACE(path.toStdString());
        std::string bytes;
        EXPECT_EQ(xmltext::ReadFile(path, bytes), xmltext::Refusal::NotRegular);
        int descriptor = 0;
        EXPECT_EQ(OpenRegularFile(path, &descriptor), FileKind::NotRegular);
        EXPECT_EQ(descriptor, -1);
        PicturePage page;
        EXPECT_TRUE(page.Load(path).isNull());
        ASSERT_EQ(page.Notes().size(), 1u);
        EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::NotRegular);
    }
    std::string bytes;
    EXPECT_EQ(xmltext::ReadFile(dir.filePath("missing.xml"), bytes), xmltext::Refusal::Missing);
    EXPECT_EQ(xmltext::ReadFile(dir.filePath("plain.xml"), bytes), xmltext::Refusal::None);
    EXPECT_EQ(bytes, "<a/>");
}

// A name swapped between a regular file and a FIFO while it is read: the FIFO is never opened
// (a writer waiting on it would be let go), whichever the name holds when it is judged.
TEST(RegularFiles, ANameSwappedForAFifoDuringAReadNeverOpensTheFifo)
{
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.filePath("flows.xml"));
    const QByteArray spare = QFile::encodeName(dir.filePath("spare"));
    const QByteArray writerName = QFile::encodeName(dir.filePath("writer-end"));
    ASSERT_TRUE(Write(QFile::decodeName(name), "<a/>"));
    ASSERT_EQ(::mkfifo(spare.constData(), 0600), 0);
    // The writer holds the FIFO by a name of its own, whichever name the swap gives it.
    ASSERT_EQ(::link(spare.constData(), writerName.constData()), 0);

    std::atomic<bool> done{false};
    std::atomic<int> released{0};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(writerName.constData(), O_WRONLY);
            if (fd >= 0) {
                if (!done)
                    ++released;
                ::close(fd);
            }
        }
    });
    std::thread swapper([&] {
        while (!done)
            ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, spare.constData(), RENAME_EXCHANGE);
    });
    int regular = 0;
    for (int i = 0; i < 20000; ++i) {
        int descriptor = -1;
        if (OpenRegularFile(QFile::decodeName(name), &descriptor) == FileKind::Regular) {
            ++regular;
            char bytes[8] = {};
            EXPECT_EQ(::read(descriptor, bytes, sizeof bytes), 4);
            ::close(descriptor);
        }
    }
    done = true;
    swapper.join();
    // The writer's last open waits for a reader: this one, which the count leaves out.
    const int last = ::open(writerName.constData(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (last >= 0)
        ::close(last);
    EXPECT_EQ(released.load(), 0);
    EXPECT_GT(regular, 0);
}

// A file reached through another user's link to something not theirs is not read, as a save
// would not write through it; the running user's own links are followed.
TEST(RegularFiles, ALinkIsFollowedByTheSavesRule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(Write(dir.filePath("plain.xml"), "<a/>"));
    ASSERT_TRUE(QFile::link(dir.filePath("plain.xml"), dir.filePath("mine.xml")));
    int descriptor = -1;
    EXPECT_EQ(OpenRegularFile(dir.filePath("mine.xml"), &descriptor), FileKind::Regular);
    ::close(descriptor);
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user's needs root to make";
    const QByteArray theirs = QFile::encodeName(dir.filePath("theirs.xml"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("plain.xml")).constData(), theirs.constData()), 0);
    ASSERT_EQ(::lchown(theirs.constData(), 65534, 65534), 0);
    EXPECT_EQ(OpenRegularFile(QFile::decodeName(theirs), &descriptor), FileKind::Missing);
    EXPECT_EQ(descriptor, -1);
}

TEST(Pictures, AreRefusedByTheirHeaderBeforeDecodingAndWithinThePageBound)
{
    QTemporaryDir dir;
    const PictureBounds bounds;
    ASSERT_TRUE(Write(dir.filePath("rle.bmp"), RunLengthBombBmp(5790, 5790)));
    ASSERT_TRUE(Write(dir.filePath("mono.png"), MonoBombPng(2049, 2048)));
    {
        QFile big(dir.filePath("big.bmp"));  // sparse: the size is all that counts
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(bounds.fileBytes + 1));
    }
    EXPECT_LT(QFileInfo(dir.filePath("rle.bmp")).size(), 2000);

    PicturePage page;
    EXPECT_TRUE(page.Load(dir.filePath("rle.bmp")).isNull());
    EXPECT_TRUE(page.Load(dir.filePath("mono.png")).isNull());
    EXPECT_TRUE(page.Load(dir.filePath("big.bmp")).isNull());
    EXPECT_EQ(page.Decodes(), 0);
    ASSERT_EQ(page.Notes().size(), 3u);
    EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::TooManyPixels);
    EXPECT_EQ(page.Notes()[0].size, QSize(5790, 5790));
    EXPECT_EQ(page.Notes()[0].limit, bounds.pixels);
    EXPECT_EQ(page.Notes()[1].refusal, PictureRefusal::TooManyPixels);
    EXPECT_EQ(page.Notes()[2].refusal, PictureRefusal::TooLarge);
    EXPECT_EQ(page.Notes()[2].limit, bounds.fileBytes);

    // At the bound a picture decodes; the page takes as many as its own bound leaves.
    PictureBounds small;
    small.pixels = 40 * 30;
    small.pageBytes = 3 * small.pixels * 4;
    for (int i = 0; i <= 3; ++i)
        ASSERT_TRUE(Write(dir.filePath(QStringLiteral("e%1.png").arg(i)), PlainPicture(40, 30, "PNG")));
    ASSERT_TRUE(Write(dir.filePath("over.png"), PlainPicture(41, 30, "PNG")));
    PicturePage full({"png"}, small);
    EXPECT_TRUE(full.Load(dir.filePath("over.png")).isNull());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(full.Load(dir.filePath(QStringLiteral("e%1.png").arg(i))).size(), QSize(40, 30));
    EXPECT_TRUE(full.Load(dir.filePath("e3.png")).isNull());
    ASSERT_EQ(full.Notes().size(), 2u);
    EXPECT_EQ(full.Notes()[0].refusal, PictureRefusal::TooManyPixels);
    EXPECT_EQ(full.Notes()[1].refusal, PictureRefusal::PageFull);
    EXPECT_EQ(full.DecodedBytes(), small.pageBytes);
    EXPECT_EQ(full.Decodes(), 3);
}

// Metadata reaches no decoder: ten compressed texts of 7,900,000 bytes each (under the 8,000,000
// the PNG library inflates) before the image data (Qt's reader would inflate them all to tell
// the size), the same after it, and a large
// colour profile are dropped unread, and the picture decodes as it stands.
TEST(Pictures, APngsMetadataIsDroppedWhereverItStands)
{
    QTemporaryDir dir;
    const QByteArray plain = PlainPicture(16, 16, "PNG");
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(plain, "PNG"));
    QByteArray texts;
    for (int i = 0; i < 10; ++i)
        texts += CompressedText("Comment", 7900000);
    const QByteArray profile = PngChunk(
        "iCCP", QByteArray("icc") + QByteArray(2, '\0') + Deflated(QByteArray(7900000, '\1')));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"texts-before.png", WithPngChunks(plain, texts)},
        {"texts-after.png", WithPngChunks(plain, QByteArray(), texts)},
        {"profile.png", WithPngChunks(plain, profile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 100000);
        ASSERT_TRUE(Write(dir.filePath(c.name), c.bytes));
        PicturePage page;
        const QImage image = page.Load(dir.filePath(c.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image, expected);
        EXPECT_TRUE(image.textKeys().isEmpty()) << image.textKeys().join(',').toStdString();
        EXPECT_TRUE(page.Notes().empty());
        EXPECT_EQ(page.Decodes(), 1);
    }
}

// An empty file (as /proc/kmsg, which would wait for ever, shows itself) and a PNG whose chunk
// list is broken are refused before any decoder reads them, each said once.
TEST(Pictures, AnEmptyFileAndABrokenChunkListAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    const QByteArray plain = PlainPicture(16, 16, "PNG");
    const QByteArray signature = plain.left(8);
    const QByteArray header = plain.mid(8, 25);
    const QByteArray end = plain.right(12);
    const QByteArray body = plain.mid(33, plain.size() - 33 - 12);
    QByteArray pastTheEnd = WithPngChunks(plain, PngChunk("tEXt", "a"));
    pastTheEnd[33 + 3] = char(0x7f);  // the tEXt chunk claims more than the file holds
    QByteArray badName = WithPngChunks(plain, PngChunk("tEXt", "a"));
    badName[33 + 4] = '1';
    QByteArray hugeLength = WithPngChunks(plain, PngChunk("tEXt", "a"));
    hugeLength[33] = char(0xff);
    const struct
    {
        const char* name;
        QByteArray bytes;
        PictureRefusal refusal;
    } cases[] = {
        {"empty.png", QByteArray(), PictureRefusal::Empty},
        {"past-the-end.png", pastTheEnd, PictureRefusal::Damaged},
        {"bad-name.png", badName, PictureRefusal::Damaged},
        {"huge-length.png", hugeLength, PictureRefusal::Damaged},
        {"no-end.png", signature + header + body, PictureRefusal::Damaged},
        {"header-not-first.png", signature + body + header + end, PictureRefusal::Damaged},
        {"signature-only.png", signature, PictureRefusal::Damaged},
        {"cut-in-a-chunk.png", plain.left(plain.size() - 5), PictureRefusal::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write(dir.filePath(c.name), c.bytes));
        PicturePage page;
        EXPECT_TRUE(page.Load(dir.filePath(c.name)).isNull());
        EXPECT_TRUE(page.Load(dir.filePath(c.name), true).isNull());
        EXPECT_EQ(page.Decodes(), 0);
        ASSERT_EQ(page.Notes().size(), 1u);
        EXPECT_EQ(page.Notes()[0].refusal, c.refusal);
        EXPECT_EQ(page.Notes()[0].path, dir.filePath(c.name));
    }
    // The same chunks whole decode.
    ASSERT_TRUE(Write(dir.filePath("whole.png"), signature + header + body + end));
    EXPECT_FALSE(PicturePage().Load(dir.filePath("whole.png")).isNull());
}

// A 16-bit picture takes eight bytes a pixel, twice an 8-bit one: the page's byte bound holds
// four 8-bit 2048 x 2048 pictures, and a 16-bit one in place of the fourth is refused.
TEST(Pictures, ThePageBoundCountsTheBytesEachFormatDecodesTo)
{
    QTemporaryDir dir;
    const PictureBounds bounds;
    auto deep = [](int mark) {
        QImage image(2048, 2048, QImage::Format_RGBA64);
        image.fill(QColor(10, 20, 30, 200));
        image.setPixelColor(0, 0, QColor(mark, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    QStringList deepFiles;
    for (int i = 0; i < 4; ++i) {
        deepFiles << dir.filePath(QStringLiteral("deep%1.png").arg(i));
        ASSERT_TRUE(Write(deepFiles.back(), deep(i)));
        ASSERT_TRUE(Write(dir.filePath(QStringLiteral("plain%1.png").arg(i)),
                          PlainPicture(2048, 2048, "PNG")));
    }
    {
        SCOPED_TRACE("four 16-bit pictures");
        PicturePage page;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(page.Load(deepFiles[i]).format(), QImage::Format_RGBA64) << i;
        EXPECT_EQ(page.DecodedBytes(), bounds.pageBytes);
        EXPECT_TRUE(page.Load(deepFiles[2]).isNull());
        EXPECT_TRUE(page.Load(deepFiles[3]).isNull());
        ASSERT_EQ(page.Notes().size(), 2u);
        for (const PictureNote& note : page.Notes()) {
            EXPECT_EQ(note.refusal, PictureRefusal::PageFull);
            EXPECT_EQ(note.limit, bounds.pageBytes);
        }
        EXPECT_EQ(page.Decodes(), 2);
    }
    {
        SCOPED_TRACE("three 8-bit pictures and a 16-bit one");
        PicturePage page;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(page.Load(dir.filePath(QStringLiteral("plain%1.png").arg(i))).isNull());
        EXPECT_TRUE(page.Load(deepFiles[0]).isNull());
        ASSERT_EQ(page.Notes().size(), 1u);
        EXPECT_EQ(page.Notes()[0].refusal, PictureRefusal::PageFull);
        // An 8-bit one fits the same room.
        EXPECT_FALSE(page.Load(dir.filePath(QStringLiteral("plain3.png"))).isNull());
        EXPECT_EQ(page.DecodedBytes(), bounds.pageBytes);
        EXPECT_EQ(page.Decodes(), 4);
    }
    {
        SCOPED_TRACE("a premultiplied copy counts again");
        PicturePage page;
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(page.Load(dir.filePath(QStringLiteral("plain%1.png").arg(i)), true).isNull());
        EXPECT_EQ(page.DecodedBytes(), bounds.pageBytes);
        EXPECT_TRUE(page.Load(dir.filePath(QStringLiteral("plain2.png"))).isNull());
        EXPECT_EQ(page.Decodes(), 2);
    }
}

// However a file is named (blanks, "./", "..", a link, another case of the suffix's letters
// is another file), it is decoded once.
TEST(Pictures, AFileNamedInManySpellingsIsDecodedOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(Write(dir.filePath("x.PNG"), PlainPicture(30, 20, "PNG")));
    ASSERT_TRUE(QFile::link(dir.filePath("x.PNG"), dir.filePath("sub/link.PNG")));
    const QString base = dir.path();
    const QStringList spellings = {
        base + "/x.PNG", base + "/x.PNG  ", " " + base + "/./x.PNG", base + "/sub/../x.PNG",
        base + "//x.PNG", base + "/sub/link.PNG", base + "/./sub/./../sub/link.PNG\t"};
    PicturePage page;
    QImage first;
    for (const QString& spelling : spellings) {
        const QImage image = page.Load(spelling, true);
        ASSERT_FALSE(image.isNull()) << spelling.toStdString();
        if (first.isNull())
            first = image;
        EXPECT_EQ(image.cacheKey(), first.cacheKey());
    }
    EXPECT_EQ(page.Decodes(), 1);
    // The decoded picture and its premultiplied form, four bytes a pixel each.
    EXPECT_EQ(page.DecodedBytes(), 2 * 30 * 20 * 4);
}

TEST(SaveFile, ASaveRemovesItsOwnLeftoversOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.xml");
    ASSERT_TRUE(Write(path, "old"));
    const QStringList leftovers = {"p.xml.tessarin-AbC123.tmp", "p.xml.tessarin-zzzzzz.tmp"};
    const QStringList kept = {"p.xml.backup", "p.xml.tessarin-AbC12.tmp", "p.xml.tessarin-AbC1234.tmp",
                              "p.xml.tessarin-AbC123.tmp.keep", "q.xml.tessarin-AbC123.tmp",
                              "p.xml.tessarin-Ab_123.tmp", "p.xml.AbC123"};
    for (const QString& name : leftovers + kept)
        ASSERT_TRUE(Write(dir.filePath(name), "x"));
    ASSERT_TRUE(SaveFileWhole(path, "new", 3));
    QStringList after = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = kept;
    expected << "p.xml";
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("new"));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

mode_t ModeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The owner's write bit decides, whoever runs the suite (root's rename asks nothing): a file
// without it is refused and the folder is left as it was, its leftovers included.
TEST(SaveFile, AFileWithoutItsOwnersWriteBitIsNeverReplaced)
{
    const struct
    {
        mode_t mode;
        bool saved;
    } cases[] = {{0444, false}, {0555, false}, {0066, false}, {0400, false},
                 {0644, true},  {0600, true},  {0200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("p.xml");
        ASSERT_TRUE(Write(path, "old"));
        ASSERT_TRUE(Write(dir.filePath("p.xml.tessarin-AbC123.tmp"), "x"));
        ASSERT_TRUE(QFile::link(path, dir.filePath("link.xml")));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        for (const QString& named : {path, dir.filePath("link.xml")}) {
            SaveRefusal refusal{SaveRefusal::Failed, EIO};
            EXPECT_EQ(SaveFileWhole(named, "new", 3, &refusal), c.saved);
            EXPECT_EQ(refusal.kind, c.saved ? SaveRefusal::None : SaveRefusal::Protected);
        }
        EXPECT_EQ(ModeOf(path), c.mode);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        EXPECT_EQ(ReadAll(path), QByteArray(c.saved ? "new" : "old"));
        QStringList expected = {"link.xml", "p.xml"};
        if (!c.saved)
            expected << "p.xml.tessarin-AbC123.tmp";
        QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::System);
        after.sort();
        EXPECT_EQ(after, expected);
    }
}

// A name is never taken for a pattern: "a[1].xml" sweeps its own leftover, not "a1.xml"'s.
TEST(SaveFile, ANameWithBracketsSweepsItsOwnLeftovers)
{
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("a[1].xml"), QStringLiteral("b*?.xml")}) {
        SCOPED_TRACE(name.toStdString());
        const QString mine = name + ".tessarin-AbC123.tmp";
        ASSERT_TRUE(Write(dir.filePath(mine), "x"));
        ASSERT_TRUE(SaveFileWhole(dir.filePath(name), "new", 3));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(mine)));
        EXPECT_EQ(ReadAll(dir.filePath(name)), QByteArray("new"));
    }
    QStringList after = QDir(dir.path()).entryList(QDir::Files);
    after.sort();
    EXPECT_EQ(after, (QStringList{"a[1].xml", "b*?.xml"}));
    ASSERT_TRUE(Write(dir.filePath("a1.xml.tessarin-AbC123.tmp"), "x"));
    ASSERT_TRUE(Write(dir.filePath("bxy.xml.tessarin-AbC123.tmp"), "x"));
    ASSERT_TRUE(SaveFileWhole(dir.filePath("a[1].xml"), "again", 5));
    ASSERT_TRUE(SaveFileWhole(dir.filePath("b*?.xml"), "again", 5));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("a1.xml.tessarin-AbC123.tmp")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("bxy.xml.tessarin-AbC123.tmp")));
}

// A name the temporary one would push past 255 bytes is saved through a shorter temporary name,
// whose leftovers the next save sweeps; two long names with one start keep theirs apart.
TEST(SaveFile, ALongNameIsSavedAndItsLeftoversSwept)
{
    QTemporaryDir dir;
    const QString ascii = QString(236, QLatin1Char('a')) + ".xml";  // 240 bytes
    const QString cjk = QString(78, QChar(0x53c2)) + ".xml";        // 238 bytes
    const QString other = QString(236, QLatin1Char('a')) + ".XML";
    for (const QString& name : {ascii, cjk}) {
        SCOPED_TRACE(name.toStdString());
        const QString stem = TemporaryStem(name);
        EXPECT_NE(stem, name);
        EXPECT_LE(QFile::encodeName(stem).size() + 20, 255);
        EXPECT_TRUE(name.startsWith(stem.left(stem.size() - 9)));
        const QString leftover = stem + ".tessarin-AbC123.tmp";
        ASSERT_TRUE(Write(dir.filePath(leftover), "x"));
        ASSERT_TRUE(SaveFileWhole(dir.filePath(name), "new", 3));
        EXPECT_EQ(ReadAll(dir.filePath(name)), QByteArray("new"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(leftover)));
        ASSERT_TRUE(SaveFileWhole(dir.filePath(name), "newer", 5));
        EXPECT_EQ(ReadAll(dir.filePath(name)), QByteArray("newer"));
    }
    EXPECT_NE(TemporaryStem(other), TemporaryStem(ascii));
    const QString otherLeftover = TemporaryStem(other) + ".tessarin-AbC123.tmp";
    ASSERT_TRUE(Write(dir.filePath(otherLeftover), "x"));
    ASSERT_TRUE(SaveFileWhole(dir.filePath(ascii), "again", 5));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(otherLeftover)));
    // A name that leaves room keeps its own.
    EXPECT_EQ(TemporaryStem(QString(235, QLatin1Char('b'))), QString(235, QLatin1Char('b')));
    EXPECT_NE(TemporaryStem(QString(236, QLatin1Char('b'))), QString(236, QLatin1Char('b')));
    QStringList after = QDir(dir.path()).entryList(QDir::Files);
    after.sort();
    QStringList expected = {ascii, cjk, otherLeftover};
    expected.sort();
    EXPECT_EQ(after, expected);
}

}  // namespace
