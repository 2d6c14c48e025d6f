// File dialogs and the viewer behind scriptable handlers; PNG and BMP pictures.
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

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

}  // namespace
