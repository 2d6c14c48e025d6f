#include "platform/Files.h"

#include "platform/MessageBox.h"
#include "platform/UiThread.h"

#include <QCryptographicHash>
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
// A name in a folder holds at most this many bytes (NAME_MAX of the usual file systems).
constexpr int kNameMaxBytes = 255;
constexpr int kTempExtraBytes = int(sizeof kTempInfix - 1) + kTempRandom + int(sizeof kTempSuffix - 1);
// "~" and eight hex digits after a name cut short.
constexpr int kCutMarkBytes = 9;

bool IsTempChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// "<stem>.tessarin-XXXXXX.tmp" for this stem, and nothing else.
bool IsLeftoverOf(const QString& entry, const QString& stem)
{
    const QString head = stem + QLatin1String(kTempInfix);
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

// Every entry of the folder is listed and matched exactly: a name is never a pattern (a
// "[1]" in it would match other names and miss its own leftovers).
void RemoveLeftovers(const QDir& dir, const QString& stem)
{
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString& entry : entries) {
        if (!IsLeftoverOf(entry, stem))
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

QString TemporaryStem(const QString& name)
{
    const QByteArray native = QFile::encodeName(name);
    if (native.size() + kTempExtraBytes <= kNameMaxBytes)
        return name;
    // The longest start of the name, in whole characters, that leaves room for the mark; the
    // mark tells names with one start apart.
    const int room = kNameMaxBytes - kTempExtraBytes - kCutMarkBytes;
    QString start;
    for (int i = 0; i < name.size();) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString next = start + name.mid(i, length);
        if (QFile::encodeName(next).size() > room)
            break;
        start = next;
        i += length;
    }
    const QByteArray digest = QCryptographicHash::hash(native, QCryptographicHash::Sha1);
    return start + QLatin1Char('~') + QString::fromLatin1(digest.left(4).toHex());
}

bool SaveFileWhole(const QString& path, const char* bytes, std::size_t size, SaveRefusal* refusal)
{
    SaveRefusal ignored;
    SaveRefusal& why = refusal ? *refusal : ignored;
    why = SaveRefusal::Failed;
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
    struct stat old
    {
    };
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode);
    // The owner's write bit is the owner's word, and root's rename would not ask: it is
    // looked at here, before anything in the folder changes.
    if (exists && (old.st_mode & S_IWUSR) == 0) {
        why = SaveRefusal::Protected;
        return false;
    }
    const QString stem = TemporaryStem(name);
    RemoveLeftovers(dir, stem);

    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString temp;
    QByteArray nativeTemp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString random;
        for (int i = 0; i < kTempRandom; ++i)
            random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        temp = dir.filePath(stem + QLatin1String(kTempInfix) + random + QLatin1String(kTempSuffix));
        nativeTemp = QFile::encodeName(temp);
        // 0666 less the umask, as a new file gets; an existing file's mode is kept below.
        fd = ::open(nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    // A full disk or the file-size limit shows in the write or in the sync; either keeps the
    // old file.
    bool done = WriteAll(fd, bytes, size) && SyncFileData(fd) == 0;
    if (::close(fd) != 0)
        done = false;
    if (done)
        done = ::rename(nativeTemp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!done) {
        ::unlink(nativeTemp.constData());
        return false;
    }
    why = SaveRefusal::None;
    return true;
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
