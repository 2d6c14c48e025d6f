// File dialogs and the viewer behind scriptable handlers; PNG and BMP pictures under their
// bounds; only regular files read; saves that leave nothing behind.
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Pictures.h"
#include "platform/XmlText.h"
#include "support/CraftedPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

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
        const QImage loaded = LoadPicture(dir.filePath(name));
        ASSERT_FALSE(loaded.isNull()) << name;
        EXPECT_EQ(loaded.size(), QSize(8, 5)) << name;
        EXPECT_EQ(loaded.pixelColor(3, 3), QColor(Qt::red)) << name;
    }
    for (const char* name : {"d.ppm", "e.png", "f.png", "missing.png"})
        EXPECT_TRUE(LoadPicture(dir.filePath(name)).isNull()) << name;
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
    small.pagePixels = 3 * small.pixels;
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
    EXPECT_EQ(full.DecodedPixels(), small.pagePixels);
    EXPECT_EQ(full.Decodes(), 3);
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
    // The decoded picture and its premultiplied form.
    EXPECT_EQ(page.DecodedPixels(), 2 * 30 * 20);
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

}  // namespace
