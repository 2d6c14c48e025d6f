/*
 * Judges a folder tree by owner and write permission and words the first failure as a message for
 * the user. The open folder itself is judged first, then EntryRefusal and SubtreeRefusal call each
 * other depth first below ConfigFile. Each lookup is relative to an open descriptor; the path
 * strings are carried along for the messages only. An empty string means nothing was refused.
 */
#include "platform/WorkingFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

EntryFault JudgeEntry(const struct stat& entry)
{
    // Ownership is judged before the mode, so another user's entry with mode 0666 is reported as
    // Owner.
    if (entry.st_uid != ::geteuid() && entry.st_uid != 0)
        return EntryFault::Owner;
    // Linux gives links mode 0777, so without the link exemption each one would be refused. Mode
    // 0775 passes (0775 & 0002 is 0), 0777 does not.
    if (!S_ISLNK(entry.st_mode) && (entry.st_mode & S_IWOTH) != 0)
        return EntryFault::OthersWrite;
    return EntryFault::None;
}

namespace {

QString Refusal(const QString& what, const struct stat& entry, EntryFault fault)
{
    if (fault == EntryFault::Owner) {
        return QStringLiteral("%1 belongs to another user (%2), who could change what the program reads "
                              "and which lines it opens; remove it or make it yours (chown), or start in "
                              "another folder")
            .arg(what)
            .arg(entry.st_uid);
    }
    // The mask drops the file type bits: st_mode 0100666 is shown as 0666.
    return QStringLiteral("%1 can be written by other users (mode %2), who could change what the program "
                          "reads and which lines it opens; take their write permission away (chmod o-w), "
                          "or start in another folder")
        .arg(what)
        .arg(entry.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString SubtreeRefusal(int fd, const QString& shown);

// The entry name of the folder open at fd, as it is (never through a link), and for a folder
// everything under it, walked through its own descriptor. A folder this user may not read is
// not read by the program either.
QString EntryRefusal(int fd, const QByteArray& name, const QString& path)
{
    struct stat entry{};
    if (::fstatat(fd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (const EntryFault fault = JudgeEntry(entry); fault != EntryFault::None)
        return Refusal(path, entry, fault);
    // A link ends here as well, because the lookup above described the link and not its target.
    if (!S_ISDIR(entry.st_mode))
        return {};
    const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0)
        return {};
    QString refusal;
    // A folder swapped since it was judged is judged as it is now.
    struct stat opened{};
    if (::fstat(sub, &opened) == 0) {
        const EntryFault fault = JudgeEntry(opened);
        refusal = fault != EntryFault::None ? Refusal(path, opened, fault) : SubtreeRefusal(sub, path);
    }
    ::close(sub);
    return refusal;
}

// Sorted, so that a refusal names the same entry each time.
QString SubtreeRefusal(int fd, const QString& shown)
{
    // Opening "." gives the listing its own read position and descriptor; closedir closes that
    // one, and fd stays the caller's.
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return {};
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return {};
    }
    // Names are copied out and the listing closed before descending, so each level of nesting
    // keeps one descriptor open, not two.
    std::vector<QByteArray> names;
    while (const dirent* found = ::readdir(listing)) {
        if (qstrcmp(found->d_name, ".") != 0 && qstrcmp(found->d_name, "..") != 0)
            names.emplace_back(found->d_name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        // The raw bytes go to the system calls; the decoded name is only for display.
        const QString refusal = EntryRefusal(fd, name, shown + QLatin1Char('/') + QFile::decodeName(name));
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

}  // namespace

QString WorkingFolderRefusal(int folderFd, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    struct stat info{};
    if (::fstat(folderFd, &info) != 0)
        return QStringLiteral("the working folder %1 cannot be looked at").arg(shown);
    if (const EntryFault fault = JudgeEntry(info); fault != EntryFault::None)
        return Refusal(QStringLiteral("the working folder %1").arg(shown), info, fault);
    return EntryRefusal(folderFd, "ConfigFile", shown + QStringLiteral("/ConfigFile"));
}
