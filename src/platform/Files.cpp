#include "platform/Files.h"

#include "platform/MessageBox.h"
#include "platform/UiThread.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_handlerMutex;
FileDialogHandler g_fileDialogHandler;  // empty: QFileDialog
ViewerHandler g_viewerHandler;          // empty: the desktop's viewer
SyncHandler g_syncHandler;              // empty: fdatasync

QString ShowFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    QString start = request.directory;
    if (!request.defaultName.isEmpty())
        start = start.isEmpty() ? request.defaultName : QDir(start).filePath(request.defaultName);
    if (request.save && !request.defaultSuffix.isEmpty()) {
        // The dialog adds the suffix before it asks about replacing a file of that name.
        QFileDialog dialog(owner, request.caption, start, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    }
    if (request.save)
        return QFileDialog::getSaveFileName(owner, request.caption, start, request.filter);
    return QFileDialog::getOpenFileName(owner, request.caption, start, request.filter);
}

bool OpenInDesktopViewer(const QString& path)
{
    // Always a local file: a name is never taken for a URL or a command.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace

QString GetFileName(QWidget* owner, const FileDialogRequest& request)
{
    QString result;
    RunOnUiThread([&] {
        QWidget* parent = owner ? owner : MainWindow();
        FileDialogHandler handler;
        {
            std::lock_guard lock(g_handlerMutex);
            handler = g_fileDialogHandler;
        }
        result = handler ? handler(parent, request) : ShowFileDialog(parent, request);
    });
    return result;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    FileDialogHandler old = std::move(g_fileDialogHandler);
    g_fileDialogHandler = std::move(handler);
    return old;
}

int SyncFileData(int descriptor)
{
    SyncHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_syncHandler;
    }
    if (handler)
        return handler(descriptor);
    int result;
    do
        result = fdatasync(descriptor);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

SyncHandler SetSyncHandler(SyncHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    SyncHandler old = std::move(g_syncHandler);
    g_syncHandler = std::move(handler);
    return old;
}

bool OpenWithViewer(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    ViewerHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_viewerHandler;
    }
    if (handler)
        return handler(path);
    bool opened = false;
    RunOnUiThread([&] { opened = OpenInDesktopViewer(path); });
    return opened;
}

ViewerHandler SetViewerHandler(ViewerHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    ViewerHandler old = std::move(g_viewerHandler);
    g_viewerHandler = std::move(handler);
    return old;
}

QImage LoadPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "bmp")
        return QImage();
    return reader.read();  // null when damaged
}
