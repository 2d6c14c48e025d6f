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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
void RemoveLeftovers(int dirFd, const QString& stem)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    std::vector<QByteArray> leftovers;
    while (const dirent* found = ::readdir(listing)) {
        if (IsLeftoverOf(QFile::decodeName(found->d_name), stem))
            leftovers.emplace_back(found->d_name);
    }
    ::closedir(listing);
    for (const QByteArray& native : leftovers) {
        struct stat info
        {
        };
        // Only a regular file this program could have left.
        if (::fstatat(dirFd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(dirFd, native.constData(), 0);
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
int WriteAccess(const QString& path, int dirFd, const QByteArray& name)
{
    if (const int fault = InjectedFault(SaveStep::Access, path))
        return fault;
    return ::faccessat(dirFd, name.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The system follows at most this many links in one name.
constexpr int kMaxLinks = 40;

// A descriptor that closes itself.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Where a name leads, found one name at a time from a folder already open, never by the name
// again: a folder swapped for a link after it was opened changes nothing, and each link met is
// read through the very entry that was judged.
struct PathWalk
{
    Fd folder;               // the folder that holds the last name
    QByteArray folderShown;  // its path as the walk spelled it (never tidied)
    QByteArray name;         // the last name, in that folder
    struct stat entry{};     // what the name holds, when it exists
    bool exists = false;
    Fd last;                 // the last name's own entry (O_PATH), when it exists
    int error = 0;           // why the walk could not end (a missing last name is fine)
    QByteArray foreignLink;  // the first link the rule does not let a save follow
};

PathWalk WalkPath(const QByteArray& path, bool announce)
{
    PathWalk walk;
    if (path.isEmpty()) {
        walk.error = ENOENT;
        return walk;
    }
    struct Step
    {
        QByteArray name;
        int endOf = -1;     // else the end of that link's text: what it led to is open now
        bool top = false;   // a text that starts at "/"
    };
    struct Link
    {
        QByteArray shown;
        uid_t owner;
        bool judged;
    };
    std::deque<Step> steps;
    std::vector<Link> links;
    // A text's names go first, then the mark that ends the link it came from. A closing "/"
    // asks for a folder: as "." it is never taken for a file's name.
    const auto put = [&steps](const QByteArray& text, int endOf) {
        std::vector<Step> names;
        if (text.startsWith('/'))
            names.push_back(Step{{}, -1, true});
        for (const QByteArray& part : text.split('/')) {
            if (!part.isEmpty())
                names.push_back(Step{part, -1, false});
        }
        if (text.endsWith('/'))
            names.push_back(Step{".", -1, false});
        if (endOf >= 0)
            names.push_back(Step{{}, endOf, false});
        steps.insert(steps.begin(), names.begin(), names.end());
    };
    const uid_t me = ::geteuid();
    // A link is followed only where its maker could reach what it leads to anyway: the running
    // user's, root's, or the link of that file's or folder's owner. Nothing at the end: only
    // the running user's and root's.
    const auto judge = [&](std::size_t index, const struct stat* reached) {
        Link& link = links[index];
        link.judged = true;
        if (link.owner != me && link.owner != 0 && !(reached && link.owner == reached->st_uid))
            walk.foreignLink = link.shown;
        return walk.foreignLink.isEmpty();
    };
    walk.folder.Reset(::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    walk.folderShown = path.startsWith('/') ? QByteArray("/") : QByteArray();
    if (walk.folder.Get() < 0) {
        walk.error = errno;
        return walk;
    }
    put(path, -1);
    bool ended = false;  // at a last name: a text that ends at a folder names none
    while (!steps.empty()) {
        const Step step = steps.front();
        steps.pop_front();
        if (step.top) {
            walk.folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            walk.folderShown = "/";
            if (walk.folder.Get() < 0) {
                walk.error = errno;
                return walk;
            }
            continue;
        }
        if (step.endOf >= 0) {
            // A folder link: the folder it led to is the one open now. The links that end
            // here together are judged in the order they were met.
            std::vector<int> ending{step.endOf};
            while (!steps.empty() && steps.front().endOf >= 0) {
                ending.push_back(steps.front().endOf);
                steps.pop_front();
            }
            std::sort(ending.begin(), ending.end());
            struct stat reached{};
            if (::fstat(walk.folder.Get(), &reached) != 0) {
                walk.error = errno;
                return walk;
            }
            for (const int index : ending) {
                if (!judge(std::size_t(index), &reached))
                    return walk;
            }
            continue;
        }
        const bool last = std::none_of(steps.begin(), steps.end(),
                                       [](const Step& s) { return s.endOf < 0; });
        if (last && (step.name == "." || step.name == "..")) {
            walk.error = EINVAL;
            return walk;
        }
        if (step.name == ".")
            continue;
        if (last)
            walk.name = step.name;
        Fd next(::openat(walk.folder.Get(), step.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info{};
        if (next.Get() < 0 || ::fstat(next.Get(), &info) != 0) {
            if (last && errno == ENOENT) {
                ended = true;
                break;
            }
            walk.error = errno;
            return walk;
        }
        const QByteArray shown = Join(walk.folderShown, step.name);
        if (S_ISLNK(info.st_mode)) {
            if (int(links.size()) == kMaxLinks) {
                walk.error = ELOOP;
                return walk;
            }
            char text[4096];
            const ssize_t n = ::readlinkat(next.Get(), "", text, sizeof text);
            if (n <= 0 || std::size_t(n) == sizeof text) {
                walk.error = n < 0 ? errno : ENAMETOOLONG;
                return walk;
            }
            // Taken as the system takes it: from the link's folder, never tidied (a ".." after
            // a linked folder is not the folder before it).
            links.push_back(Link{shown, info.st_uid, false});
            put(QByteArray(text, int(n)), int(links.size()) - 1);
            continue;
        }
        if (last) {
            walk.exists = true;
            walk.entry = info;
            walk.last = std::move(next);
            ended = true;
            break;
        }
        if (!S_ISDIR(info.st_mode)) {
            walk.error = ENOTDIR;
            return walk;
        }
        walk.folder = std::move(next);
        walk.folderShown = shown;
        if (announce) {
            if (const int fault = InjectedFault(SaveStep::Opened, QFile::decodeName(shown))) {
                walk.error = fault;
                return walk;
            }
        }
    }
    if (!ended) {
        walk.error = EISDIR;
        return walk;
    }
    // The last name: what its links led to is the file, or nothing yet.
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!links[i].judged && !judge(i, walk.exists ? &walk.entry : nullptr))
            return walk;
    }
    return walk;
}

// The attributes that protect a file and go with it: its access ACL and the user's own.
// Security and trusted attributes are the system's to set.
const char kAccessAcl[] = "system.posix_acl_access";

bool CopiesAttribute(const char* name)
{
    return std::strcmp(name, kAccessAcl) == 0 || std::strncmp(name, "user.", 5) == 0;
}

// The old file, as the save found it: read through a descriptor, or through the descriptor's
// name in /proc when the running user may write but not read it (its ACL is still there to read).
class OldFile
{
public:
    OldFile() = default;
    ~OldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OldFile(const OldFile&) = delete;
    OldFile& operator=(const OldFile&) = delete;

    // 0, or the errno; EAGAIN when the name no longer holds the file looked at.
    int Open(int dirFd, const QByteArray& name, const struct stat& seen)
    {
        m_fd = ::openat(dirFd, name.constData(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0 && (errno == EACCES || errno == EPERM)) {
            m_fd = ::openat(dirFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            m_pathOnly = true;
        }
        if (m_fd < 0)
            return errno;
        struct stat now
        {
        };
        if (::fstat(m_fd, &now) != 0)
            return errno;
        if (now.st_dev != seen.st_dev || now.st_ino != seen.st_ino || !S_ISREG(now.st_mode))
            return EAGAIN;
        m_info = now;
        m_procPath = "/proc/self/fd/" + QByteArray::number(m_fd);
        return 0;
    }
    const struct stat& Info() const { return m_info; }

    // The names of its extended attributes, each ended by a NUL; errno on failure.
    int List(QByteArray* names) const
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ssize_t size = m_pathOnly ? ::listxattr(m_procPath.constData(), nullptr, 0)
                                            : ::flistxattr(m_fd, nullptr, 0);
            if (size < 0)
                return errno == ENOTSUP ? 0 : errno;
            names->resize(size);
            const ssize_t got = m_pathOnly ? ::listxattr(m_procPath.constData(), names->data(), size_t(size))
                                           : ::flistxattr(m_fd, names->data(), size_t(size));
            if (got >= 0) {
                names->resize(got);
                return 0;
            }
            if (errno != ERANGE)
                return errno;
        }
        return ERANGE;
    }
    // The value; ENODATA when it is gone since the list.
    int Get(const char* name, QByteArray* value) const
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ssize_t size = m_pathOnly ? ::getxattr(m_procPath.constData(), name, nullptr, 0)
                                            : ::fgetxattr(m_fd, name, nullptr, 0);
            if (size < 0)
                return errno;
            value->resize(size);
            const ssize_t got = m_pathOnly
                                    ? ::getxattr(m_procPath.constData(), name, value->data(), size_t(size))
                                    : ::fgetxattr(m_fd, name, value->data(), size_t(size));
            if (got >= 0) {
                value->resize(got);
                return 0;
            }
            if (errno != ERANGE)
                return errno;
        }
        return ERANGE;
    }

private:
    int m_fd = -1;
    bool m_pathOnly = false;
    QByteArray m_procPath;
    struct stat m_info
    {
    };
};

// The temporary file, made 0600, takes what protects the old file one step at a time, each step
// never giving anyone more than the old file gives: the old one's owner and group where the
// running user may give them (root; a member of the group for the group), else it stays the
// running user's; then the ACL and the user attributes (an ACL the folder gave the new file goes
// when the old had none); then the mode without its set-id bits (a change of owner drops them,
// and so does the write). An attribute that cannot be copied refuses the save: the file would
// lose what guards it. Each step is shown to a test (SaveStep::Protect, the temporary file).
SaveRefusal TakeWhatProtects(int fd, const OldFile& old, const QString& path, const QString& temp)
{
    const auto step = [&temp]() -> SaveRefusal {
        if (const int fault = InjectedFault(SaveStep::Protect, temp))
            return SaveRefusal{SaveRefusal::Failed, fault, {}, 0};
        return SaveRefusal{};
    };
    const struct stat& info = old.Info();
    struct stat now
    {
    };
    if (::fstat(fd, &now) == 0 && (now.st_uid != info.st_uid || now.st_gid != info.st_gid)) {
        int given = ::fchown(fd, info.st_uid, info.st_gid);
        if (given != 0 && now.st_gid != info.st_gid)
            given = ::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
        if (const SaveRefusal stopped = step(); stopped.kind != SaveRefusal::None)
            return stopped;
    }
    QByteArray names;
    if (const int error = old.List(&names))
        return SaveRefusal{SaveRefusal::Failed, error, {}, 0};
    bool hadAcl = false;
    QByteArray value;
    for (const char* name = names.constData(); name < names.constData() + names.size();
         name += std::strlen(name) + 1) {
        if (!CopiesAttribute(name))
            continue;
        const QString shown = QString::fromUtf8(name);
        int error = old.Get(name, &value);
        if (error == ENODATA)
            continue;
        if (error == 0)
            error = InjectedFault(SaveStep::Attribute, path);
        if (error == 0 && ::fsetxattr(fd, name, value.constData(), std::size_t(value.size()), 0) != 0)
            error = errno;
        if (error != 0)
            return SaveRefusal{SaveRefusal::Attribute, error, shown, 0};
        hadAcl = hadAcl || std::strcmp(name, kAccessAcl) == 0;
        if (const SaveRefusal stopped = step(); stopped.kind != SaveRefusal::None)
            return stopped;
    }
    // Only one the folder gave it: removing none succeeds on some file systems.
    if (!hadAcl && ::fgetxattr(fd, kAccessAcl, nullptr, 0) >= 0) {
        if (::fremovexattr(fd, kAccessAcl) == 0) {
            if (const SaveRefusal stopped = step(); stopped.kind != SaveRefusal::None)
                return stopped;
        } else if (errno != ENODATA && errno != ENOTSUP) {
            return SaveRefusal{SaveRefusal::Attribute, errno, QString::fromLatin1(kAccessAcl), 0};
        }
    }
    if (::fchmod(fd, info.st_mode & 01777) != 0)
        return SaveRefusal{SaveRefusal::Failed, errno, {}, 0};
    return step();
}

// Set last, as the write drops them. Each stays only with the owner or group it names: on a
// file now another user's it would run as someone else.
int TakeSetIdBits(int fd, const struct stat& old)
{
    const mode_t wanted = old.st_mode & (S_ISUID | S_ISGID);
    if (wanted == 0)
        return 0;
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0)
        return errno;
    mode_t kept = 0;
    if ((wanted & S_ISUID) && now.st_uid == old.st_uid)
        kept |= S_ISUID;
    if ((wanted & S_ISGID) && now.st_gid == old.st_gid)
        kept |= S_ISGID;
    if (kept == 0)
        return 0;
    return ::fchmod(fd, (old.st_mode & 01777) | kept) == 0 ? 0 : errno;
}

}  // namespace

FileKind OpenRegularFile(const QString& path, int* descriptor, long long* size)
{
    *descriptor = -1;
    // Found as a save finds its file, one name at a time and under its rule for links; what
    // the last name holds is judged on its own entry and opened through that entry, never by
    // the name again: a name swapped meanwhile for a FIFO or a device opens neither.
    const PathWalk walk = WalkPath(QFile::encodeName(path), false);
    if (walk.error == EISDIR)
        return FileKind::NotRegular;
    if (walk.error != 0 || !walk.exists || !walk.foreignLink.isEmpty())
        return FileKind::Missing;
    if (!S_ISREG(walk.entry.st_mode))
        return FileKind::NotRegular;
    const QByteArray reopen = "/proc/self/fd/" + QByteArray::number(walk.last.Get());
    int fd;
    do
        fd = ::open(reopen.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FileKind::Missing;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino != walk.entry.st_ino ||
        info.st_dev != walk.entry.st_dev) {
        ::close(fd);
        return FileKind::NotRegular;
    }
    *descriptor = fd;
    if (size)
        *size = static_cast<long long>(info.st_size);
    return FileKind::Regular;
}

int OpenFolderAsSaved(const QString& path, bool make, QString* foreignLink)
{
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    // A missing folder before the last name, then the last name, then the folder made.
    for (int round = 0; round < 3; ++round) {
        const PathWalk walk = WalkPath(native, false);
        if (!walk.foreignLink.isEmpty()) {
            if (foreignLink)
                *foreignLink = QFile::decodeName(walk.foreignLink);
            errno = EPERM;
            return -1;
        }
        if (walk.error == ENOENT && make) {
            // A folder before the last name is missing: made first, by the same walk.
            const int slash = native.lastIndexOf('/');
            if (slash <= 0) {
                errno = ENOENT;
                return -1;
            }
            const int parent = OpenFolderAsSaved(QFile::decodeName(native.left(slash)), true, foreignLink);
            if (parent < 0)
                return -1;
            ::close(parent);
            continue;
        }
        if (walk.error != 0) {
            errno = walk.error;
            return -1;
        }
        if (!walk.exists) {
            if (!make) {
                errno = ENOENT;
                return -1;
            }
            if (::mkdirat(walk.folder.Get(), walk.name.constData(), 0777) != 0 && errno != EEXIST)
                return -1;
            continue;
        }
        if (!S_ISDIR(walk.entry.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        const QByteArray reopen = "/proc/self/fd/" + QByteArray::number(walk.last.Get());
        const int fd = ::open(reopen.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat info{};
        if (::fstat(fd, &info) != 0 || info.st_dev != walk.entry.st_dev || info.st_ino != walk.entry.st_ino) {
            ::close(fd);
            errno = EAGAIN;
            return -1;
        }
        return fd;
    }
    errno = EAGAIN;
    return -1;
}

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
    why = SaveRefusal{SaveRefusal::Failed, EINVAL, {}, 0};
    const auto fail = [&why](int error) {
        why = SaveRefusal{SaveRefusal::Failed, error, {}, 0};
        return false;
    };
    const auto refuse = [&why](SaveRefusal::Kind kind, const QString& where, unsigned type = 0) {
        why = SaveRefusal{kind, 0, where, type};
        return false;
    };
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.isEmpty())
        return false;
    // Everything from here on happens in the folder the walk opened, whatever its name leads to
    // later; the entry judged is the one replaced.
    const PathWalk walk = WalkPath(nativePath, true);
    if (!walk.foreignLink.isEmpty())
        return refuse(SaveRefusal::ForeignLink, QFile::decodeName(walk.foreignLink));
    if (walk.error != 0)
        return fail(walk.error);
    const int dir = walk.folder.Get();
    const QByteArray& nativeName = walk.name;
    const QString target = QFile::decodeName(Join(walk.folderShown, nativeName));
    const bool exists = walk.exists;
    const struct stat& entry = walk.entry;
    const uid_t me = ::geteuid();
    struct stat dirInfo
    {
    };
    if (::fstat(dir, &dirInfo) != 0)
        return fail(errno);
    // A FIFO, a socket or a device is somebody's channel, a folder somebody's files: a regular
    // file in its place would take it from them.
    if (exists && !S_ISREG(entry.st_mode))
        return refuse(SaveRefusal::NotRegular, QString(), unsigned(entry.st_mode & S_IFMT));
    OldFile old;
    if (exists) {
        if (const int error = old.Open(dir, nativeName, entry))
            return error == EAGAIN || error == ELOOP ? refuse(SaveRefusal::Changed, path) : fail(error);
        const struct stat& info = old.Info();
        // Looked at before anything in the folder changes: the rename asks only the folder, so
        // neither the owner's word (root's rename would not ask either) nor the running user's
        // access to the file would be.
        if ((info.st_mode & S_IWUSR) == 0)
            return refuse(SaveRefusal::Protected, QString());
        if (const int error = WriteAccess(target, dir, nativeName)) {
            if (error == EACCES || error == EPERM)
                why = SaveRefusal{SaveRefusal::NotWritable, error, {}, 0};
            else
                why = SaveRefusal{SaveRefusal::Failed, error, {}, 0};
            return false;
        }
        // A new file would leave the other names with the old text.
        if (info.st_nlink > 1)
            return refuse(SaveRefusal::Linked, QString());
    }
    // The folder decides whether its files may be replaced; said as the folder's answer, not
    // as the file's. Root passes both (a read-only file system says so at the create).
    const QString shownDir =
        QFileInfo(walk.folderShown.isEmpty() ? QStringLiteral(".") : QFile::decodeName(walk.folderShown))
            .absoluteFilePath();
    if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return refuse(SaveRefusal::FolderNotWritable, shownDir);
    if (exists && (dirInfo.st_mode & S_ISVTX) && me != 0 && old.Info().st_uid != me &&
        dirInfo.st_uid != me)
        return refuse(SaveRefusal::FolderSticky, shownDir);

    const QString stem = TemporaryStem(QFile::decodeName(nativeName));
    RemoveLeftovers(dir, stem);

    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray nativeTemp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString random;
        for (int i = 0; i < kTempRandom; ++i)
            random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        nativeTemp = QFile::encodeName(stem + QLatin1String(kTempInfix) + random + QLatin1String(kTempSuffix));
        if (const int fault = InjectedFault(SaveStep::Create, target))
            return fail(fault);
        // A new file as any file made here would be (0666 less the umask, or the folder's
        // default ACL); the new text of an existing one is readable by no one but its maker
        // until it has the old file's protection.
        fd = ::openat(dir, nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    const QString temp = QFile::decodeName(Join(walk.folderShown, nativeTemp));
    const auto drop = [&](const SaveRefusal& reason) {
        ::close(fd);
        ::unlinkat(dir, nativeTemp.constData(), 0);
        why = reason;
        return false;
    };
    int error = 0;
    if (exists) {
        error = InjectedFault(SaveStep::Protect, temp);
        if (error != 0)
            return drop(SaveRefusal{SaveRefusal::Failed, error, {}, 0});
        const SaveRefusal taken = TakeWhatProtects(fd, old, target, temp);
        if (taken.kind != SaveRefusal::None)
            return drop(taken);
    }
    // A full disk or the file-size limit shows in the write or in the sync; either keeps the
    // old file.
    error = InjectedFault(SaveStep::Write, target);
    if (error == 0)
        error = WriteAll(fd, bytes, size);
    if (error == 0 && exists && (old.Info().st_mode & (S_ISUID | S_ISGID))) {
        error = TakeSetIdBits(fd, old.Info());
        if (error == 0)
            error = InjectedFault(SaveStep::Protect, temp);
    }
    if (error == 0)
        error = SyncFileData(fd);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = InjectedFault(SaveStep::Rename, target);
    if (error != 0) {
        ::unlinkat(dir, nativeTemp.constData(), 0);
        return fail(error);
    }
    // The path walked again must lead to the same folder and the name hold what was judged: a
    // folder or link of the path replaced since then is a change the save does not write over.
    const PathWalk again = WalkPath(nativePath, false);
    struct stat againDir
    {
    };
    const bool same = again.error == 0 && again.foreignLink.isEmpty() && again.name == nativeName &&
                      ::fstat(again.folder.Get(), &againDir) == 0 && againDir.st_dev == dirInfo.st_dev &&
                      againDir.st_ino == dirInfo.st_ino && again.exists == exists &&
                      (!exists || (again.entry.st_dev == entry.st_dev && again.entry.st_ino == entry.st_ino));
    if (!same) {
        ::unlinkat(dir, nativeTemp.constData(), 0);
        return refuse(SaveRefusal::Changed, path);
    }
    if (::renameat(dir, nativeTemp.constData(), dir, nativeName.constData()) != 0) {
        error = errno;
        ::unlinkat(dir, nativeTemp.constData(), 0);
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
