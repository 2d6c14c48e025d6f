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
SaveFaultHandler g_saveFaultHandler;    // empty: every step as the system does it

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

SaveFaultHandler SetSaveFaultHandler(SaveFaultHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    SaveFaultHandler old = std::move(g_saveFaultHandler);
    g_saveFaultHandler = std::move(handler);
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

// 0, or the errno of the failure.
int WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// What a test made the step fail with; 0 lets the system do it.
int InjectedFault(SaveStep step, const QString& path)
{
    SaveFaultHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_saveFaultHandler;
    }
    return handler ? handler(step, path) : 0;
}

// 0 when the running user may write the file, with its effective ids (root may, except on a
// read-only file system); else the errno.
int WriteAccess(const QString& path, const QByteArray& native)
{
    if (const int fault = InjectedFault(SaveStep::Access, path))
        return fault;
    return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The new file takes the old one's owner and group where the running user may give them
// (root; a member of the group for the group), else it stays the running user's. The mode is
// set after, as a change of owner drops the set-id bits.
void TakeOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now
    {
    };
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        int given = ::fchown(fd, old.st_uid, old.st_gid);
        if (given != 0 && now.st_gid != old.st_gid)
            given = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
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
    why = SaveRefusal{SaveRefusal::Failed, EINVAL};
    const auto fail = [&why](int error) {
        why = SaveRefusal{SaveRefusal::Failed, error};
        return false;
    };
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
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old
    {
    };
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // Looked at before anything in the folder changes: the rename asks only the folder, so
    // neither the owner's word (root's rename would not ask either) nor the running user's
    // access to the file would be.
    if (exists) {
        if ((old.st_mode & S_IWUSR) == 0) {
            why = SaveRefusal{SaveRefusal::Protected, 0};
            return false;
        }
        if (const int error = WriteAccess(target, nativeTarget)) {
            if (error == EACCES || error == EPERM)
                why = SaveRefusal{SaveRefusal::NotWritable, error};
            else
                why = SaveRefusal{SaveRefusal::Failed, error};
            return false;
        }
        // A new file would leave the other names with the old text.
        if (old.st_nlink > 1) {
            why = SaveRefusal{SaveRefusal::Linked, 0};
            return false;
        }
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
        if (const int fault = InjectedFault(SaveStep::Create, target))
            return fail(fault);
        // 0666 less the umask, as a new file gets; an existing file's mode is kept below.
        fd = ::open(nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    if (exists)
        TakeOwnerAndMode(fd, old);
    // A full disk or the file-size limit shows in the write or in the sync; either keeps the
    // old file.
    int error = InjectedFault(SaveStep::Write, target);
    if (error == 0)
        error = WriteAll(fd, bytes, size);
    if (error == 0)
        error = SyncFileData(fd);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = InjectedFault(SaveStep::Rename, target);
    if (error == 0 && ::rename(nativeTemp.constData(), nativeTarget.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(nativeTemp.constData());
        return fail(error);
    }
    why = SaveRefusal{};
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
