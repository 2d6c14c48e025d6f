#include "platform/Files.h"

#include "platform/MessageBox.h"
#include "platform/Pictures.h"
#include "platform/UiThread.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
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

FileKind OpenRegularFile(const QString& path, int* descriptor, long long* size)
{
    *descriptor = -1;
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::stat(native.constData(), &info) != 0)
        return FileKind::Missing;
    if (!S_ISREG(info.st_mode))
        return FileKind::NotRegular;
    // What was opened is checked again: the name may have been replaced since, and a FIFO
    // opened without O_NONBLOCK waits for a writer.
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FileKind::Missing;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileKind::NotRegular;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *descriptor = fd;
    if (size)
        *size = static_cast<long long>(info.st_size);
    return FileKind::Regular;
}

namespace {

const char kTempInfix[] = ".tessarin-";
const char kTempSuffix[] = ".tmp";
constexpr int kTempRandom = 6;

bool IsTempChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// "<name>.tessarin-XXXXXX.tmp" for this name, and nothing else.
bool IsLeftoverOf(const QString& entry, const QString& name)
{
    const QString head = name + QLatin1String(kTempInfix);
    const QString tail = QLatin1String(kTempSuffix);
    if (entry.size() != head.size() + kTempRandom + tail.size() || !entry.startsWith(head) ||
        !entry.endsWith(tail))
        return false;
    for (int i = 0; i < kTempRandom; ++i) {
        if (!IsTempChar(entry.at(head.size() + i)))
            return false;
    }
    return true;
}

void RemoveLeftovers(const QDir& dir, const QString& name)
{
    const QStringList entries = dir.entryList(
        {name + QLatin1String(kTempInfix) + QLatin1Char('*') + QLatin1String(kTempSuffix)},
        QDir::Files | QDir::System | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (!IsLeftoverOf(entry, name))
            continue;
        const QByteArray native = QFile::encodeName(dir.filePath(entry));
        struct stat info
        {
        };
        // Only a regular file this program could have left.
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(native.constData());
    }
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool SaveFileWhole(const QString& path, const char* bytes, std::size_t size)
{
    QString target = path;
    const QFileInfo link(path);
    if (link.isSymLink()) {
        target = link.canonicalFilePath();
        if (target.isEmpty())
            target = link.symLinkTarget();
    }
    const QFileInfo info(target);
    const QDir dir = info.dir();
    const QString name = info.fileName();
    if (name.isEmpty())
        return false;
    RemoveLeftovers(dir, name);

    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString temp;
    QByteArray nativeTemp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString random;
        for (int i = 0; i < kTempRandom; ++i)
            random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        temp = dir.filePath(name + QLatin1String(kTempInfix) + random + QLatin1String(kTempSuffix));
        nativeTemp = QFile::encodeName(temp);
        // 0666 less the umask, as a new file gets; an existing file's mode is kept below.
        fd = ::open(nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    struct stat old
    {
    };
    if (::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    // A full disk or the file-size limit shows in the write or in the sync; either keeps the
    // old file.
    bool done = WriteAll(fd, bytes, size) && SyncFileData(fd) == 0;
    if (::close(fd) != 0)
        done = false;
    if (done)
        done = ::rename(nativeTemp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!done)
        ::unlink(nativeTemp.constData());
    return done;
}

QString RenameAside(const QString& path, const QString& tag)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + tag +
                                             QLatin1Char('-') + stamp);
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= 100; ++n) {
        const QString target = stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return QString();
        // A file system without the no-replace rename: look first.
        struct stat existing
        {
        };
        if (::lstat(to.constData(), &existing) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return target;
        return QString();
    }
    return QString();
}

QImage LoadPicture(const QString& path)
{
    PicturePage page;
    return page.Load(path);
}
