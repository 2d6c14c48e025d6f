// Which existing files a save may replace, what the replaced file keeps, and the system's reason
// a failed save reaches its caller with: through the stand-in system everywhere, and for real
// (other users, a full and a read-only file system) where the suite runs as root.
#include "platform/Files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <ostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace saves {

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct stat StatOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    names.sort();
    return names;
}

// While one lives, the named step of every save fails with the error.
class FaultyStep
{
public:
    FaultyStep(SaveStep step, int error)
    {
        m_Previous = SetSaveFaultHandler([step, error](SaveStep asked, const QString&) {
            return asked == step ? error : 0;
        });
    }
    ~FaultyStep() { SetSaveFaultHandler(std::move(m_Previous)); }
    FaultyStep(const FaultyStep&) = delete;
    FaultyStep& operator=(const FaultyStep&) = delete;

private:
    SaveFaultHandler m_Previous;
};

std::string Describe(const SaveRefusal& refusal)
{
    return "kind " + std::to_string(refusal.kind) + " error " + std::to_string(refusal.error);
}

// Runs body in a child process and returns what it wrote to its pipe; "exit N" when it ended
// without saying anything else. The child may change its ids or mounts: the suite keeps its own.
std::string InChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        const std::string said = body();
        const char* at = said.data();
        std::size_t left = said.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], at, left);
            if (n <= 0)
                break;
            at += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (said.empty())
        return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return said;
}

// What a save of "new" to the path did: the refusal, and the file's text after.
std::string SaveAndSay(const QString& path)
{
    SaveRefusal refusal{SaveRefusal::Failed, -1};
    const bool saved = SaveFileWhole(path, "new", 3, &refusal);
    return std::string(saved ? "saved, " : "kept, ") + Describe(refusal) + ", holds " +
           Bytes(path).toStdString();
}

// Ids no account of this machine is likely to hold; the checks compare them, nothing more.
constexpr uid_t kOwner = 47101;
constexpr uid_t kThirdUser = 47102;
constexpr gid_t kGroup = 47201;
constexpr gid_t kOtherGroup = 47202;

}  // namespace saves

using namespace saves;

// Through the stand-in system: each refusal or failure keeps the old file whole, leaves nothing
// beside it, and reaches the caller with its kind and the system's error.
TEST(Saves, EachRefusalAndFailureKeepsTheOldFileAndSaysWhy)
{
    const struct
    {
        SaveStep step;
        int error;
        SaveRefusal::Kind kind;
        int reported;
    } cases[] = {
        {SaveStep::Access, EACCES, SaveRefusal::NotWritable, EACCES},  // another user's file
        {SaveStep::Access, EPERM, SaveRefusal::NotWritable, EPERM},
        {SaveStep::Access, EROFS, SaveRefusal::Failed, EROFS},  // a read-only file system
        {SaveStep::Create, EROFS, SaveRefusal::Failed, EROFS},
        {SaveStep::Create, EACCES, SaveRefusal::Failed, EACCES},  // a folder it may not write
        {SaveStep::Create, ENOSPC, SaveRefusal::Failed, ENOSPC},
        {SaveStep::Write, ENOSPC, SaveRefusal::Failed, ENOSPC},  // a full disk
        {SaveStep::Write, EDQUOT, SaveRefusal::Failed, EDQUOT},  // a quota used up
        {SaveStep::Rename, EXDEV, SaveRefusal::Failed, EXDEV},   // anything else
        {SaveStep::Rename, EPERM, SaveRefusal::Failed, EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.step)) + " " + std::to_string(c.error));
        QTemporaryDir dir;
        const QString path = dir.filePath("p.xml");
        ASSERT_TRUE(WriteBytes(path, "old"));
        const ino_t inode = StatOf(path).st_ino;
        SaveRefusal refusal;
        {
            FaultyStep faulty(c.step, c.error);
            EXPECT_FALSE(SaveFileWhole(path, "new", 3, &refusal));
        }
        EXPECT_EQ(refusal.kind, c.kind);
        EXPECT_EQ(refusal.error, c.reported);
        EXPECT_EQ(Bytes(path), QByteArray("old"));
        EXPECT_EQ(StatOf(path).st_ino, inode);
        EXPECT_EQ(Entries(dir.path()), QStringList{"p.xml"});
        // The same save on the system as it is.
        EXPECT_TRUE(SaveFileWhole(path, "new", 3, &refusal));
        EXPECT_EQ(refusal.kind, SaveRefusal::None);
        EXPECT_EQ(Bytes(path), QByteArray("new"));
    }
}

// A new file is not looked at for access: only the folder decides, and its failure is said.
TEST(Saves, ANewFilesFailureIsTheFolders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.xml");
    SaveRefusal refusal;
    {
        FaultyStep faulty(SaveStep::Access, EACCES);
        EXPECT_TRUE(SaveFileWhole(path, "new", 3, &refusal));
    }
    EXPECT_EQ(Bytes(path), QByteArray("new"));
    EXPECT_FALSE(SaveFileWhole(dir.filePath("no/such/folder/p.xml"), "new", 3, &refusal));
    EXPECT_EQ(refusal.kind, SaveRefusal::Failed);
    EXPECT_EQ(refusal.error, ENOENT);
}

// A file with other hard links is refused: a new file would leave them with the old text.
// Alone again, it is saved.
TEST(Saves, AFileWithOtherHardLinksIsKeptWithItsLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.xml");
    const QString other = dir.filePath("other-name.xml");
    ASSERT_TRUE(WriteBytes(path, "old"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(QFile::link(path, dir.filePath("symbolic.xml")));
    for (const QString& named : {path, other, dir.filePath("symbolic.xml")}) {
        SCOPED_TRACE(named.toStdString());
        SaveRefusal refusal;
        EXPECT_FALSE(SaveFileWhole(named, "new", 3, &refusal));
        EXPECT_EQ(refusal.kind, SaveRefusal::Linked);
    }
    EXPECT_EQ(Bytes(path), QByteArray("old"));
    EXPECT_EQ(StatOf(path).st_ino, StatOf(other).st_ino);
    EXPECT_EQ(StatOf(path).st_nlink, nlink_t(2));
    EXPECT_EQ(Entries(dir.path()), (QStringList{"other-name.xml", "p.xml", "symbolic.xml"}));

    ASSERT_TRUE(QFile::remove(other));
    EXPECT_TRUE(SaveFileWhole(path, "new", 3));
    EXPECT_EQ(Bytes(path), QByteArray("new"));
}

// The saved file keeps the old one's mode, whatever the umask would give a new file.
TEST(Saves, ASavedFileKeepsItsMode)
{
    const mode_t umaskBefore = ::umask(077);
    for (const mode_t mode : {mode_t(0644), mode_t(0664), mode_t(0640), mode_t(0604), mode_t(0600),
                              mode_t(0755), mode_t(0666), mode_t(0200)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("p.xml");
        ASSERT_TRUE(WriteBytes(path, "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_TRUE(SaveFileWhole(path, "new", 3));
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
        ::chmod(QFile::encodeName(path).constData(), 0600);
        EXPECT_EQ(Bytes(path), QByteArray("new"));
    }
    ::umask(umaskBefore);
}

// As root, a technician's file saved keeps its owner and group.
TEST(Saves, RootsSaveKeepsTheOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    QTemporaryDir dir;
    const QString path = dir.filePath("p.xml");
    ASSERT_TRUE(WriteBytes(path, "old"));
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    const ino_t inode = StatOf(path).st_ino;
    SaveRefusal refusal;
    EXPECT_TRUE(SaveFileWhole(path, "new", 3, &refusal)) << Describe(refusal);
    const struct stat after = StatOf(path);
    EXPECT_NE(after.st_ino, inode) << "a whole new file";
    EXPECT_EQ(after.st_uid, kOwner);
    EXPECT_EQ(after.st_gid, kGroup);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(Bytes(path), QByteArray("new"));
}

// For real, as a third user in a folder anyone may write: another user's file it may not write
// is kept; one its group lets it write is saved, and becomes the running user's with the group
// kept (the running user may not give a file away).
TEST(Saves, AnotherUsersFileIsSavedOnlyWhenTheRunningUserMayWriteIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString theirs = dir.filePath("theirs.xml");
    const QString shared = dir.filePath("shared.xml");
    for (const auto& [path, mode] : {std::pair{theirs, mode_t(0644)}, std::pair{shared, mode_t(0664)}}) {
        ASSERT_TRUE(WriteBytes(path, "old"));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    const ino_t theirsInode = StatOf(theirs).st_ino;
    const std::string said = InChild([&] {
        const gid_t groups[] = {kGroup};
        if (::setgroups(1, groups) != 0 || ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
            ::setresuid(kThirdUser, kThirdUser, kThirdUser) != 0)
            return std::string("could not become the third user");
        return SaveAndSay(theirs) + "; " + SaveAndSay(shared);
    });
    EXPECT_EQ(said, "kept, kind 3 error 13, holds old; saved, kind 0 error 0, holds new");
    EXPECT_EQ(StatOf(theirs).st_ino, theirsInode);
    EXPECT_EQ(StatOf(theirs).st_uid, kOwner);
    EXPECT_EQ(StatOf(theirs).st_mode & 07777, mode_t(0644));
    const struct stat after = StatOf(shared);
    EXPECT_EQ(after.st_uid, kThirdUser);
    EXPECT_EQ(after.st_gid, kGroup);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0664));
    EXPECT_EQ(Entries(dir.path()), (QStringList{"shared.xml", "theirs.xml"}));
}

// For real, in a mount namespace of its own: a full file system and a read-only one keep the old
// file and give the system's reason. Skipped where mounting is not permitted.
TEST(Saves, AFullAndAReadOnlyFileSystemKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.path();
    const std::string said = InChild([&]() -> std::string {
        const QByteArray point = QFile::encodeName(mountPoint);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
            return "no mount";
        const QString path = mountPoint + "/p.xml";
        if (!WriteBytes(path, "old"))
            return "could not write the first file";
        // Fill the file system with a file of its own.
        QFile filler(mountPoint + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return "no filler";
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        std::string result = "full: " + SaveAndSay(path);
        if (::mount("tmpfs", point.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return result + "; no read-only remount";
        result += "; read-only: " + SaveAndSay(path);
        result += "; a new file there: " + SaveAndSay(mountPoint + "/new.xml");
        return result;
    });
    if (said == "no mount")
        GTEST_SKIP() << "mounting is not permitted here";
    EXPECT_EQ(said,
              "full: kept, kind 1 error 28, holds old; read-only: kept, kind 1 error 30, holds old; "
              "a new file there: kept, kind 1 error 30, holds <unreadable>");
    EXPECT_EQ(Entries(mountPoint), QStringList{}) << "the mount was the child's only";
}

namespace saves {

// A third unprivileged user, a member of kOwner's group.
constexpr uid_t kGroupMate = 47103;

struct Who
{
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
const Who kRoot{"root", 0, 0, {}};
const Who kUserA{"A", kOwner, kGroup, {kGroup}};
const Who kUserB{"B", kThirdUser, kOtherGroup, {kOtherGroup}};
const Who kUserC{"C", kGroupMate, kOtherGroup, {kOtherGroup, kGroup}};

// Runs body as the user, in a child process.
std::string As(const Who& who, const std::function<std::string()>& body)
{
    return InChild([&] {
        if (who.uid != 0 &&
            (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
             ::setresgid(who.gid, who.gid, who.gid) != 0 || ::setresuid(who.uid, who.uid, who.uid) != 0))
            return std::string("could not become ") + who.name;
        return body();
    });
}

std::string Octal(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%o", value);
    return text;
}

// What became of a save, in words a row can spell out.
std::string Said(bool saved, const SaveRefusal& refusal)
{
    const std::string where = refusal.where.toStdString();
    switch (refusal.kind) {
    case SaveRefusal::None:
        return saved ? "saved" : "refused with no reason";
    case SaveRefusal::Failed:
        return "failed " + std::to_string(refusal.error);
    case SaveRefusal::Protected:
        return "protected";
    case SaveRefusal::NotWritable:
        return "not writable";
    case SaveRefusal::Linked:
        return "linked";
    case SaveRefusal::NotRegular:
        return "not regular " + Octal(refusal.type);
    case SaveRefusal::ForeignLink:
        return "foreign link " + where;
    case SaveRefusal::Attribute:
        return "attribute " + where + " " + std::to_string(refusal.error);
    case SaveRefusal::FolderNotWritable:
        return "folder not writable " + where;
    case SaveRefusal::FolderSticky:
        return "sticky folder " + where;
    case SaveRefusal::Changed:
        return "changed " + where;
    }
    return "?";
}

std::string SaveAs(const Who& who, const QString& path, const char* text = "new")
{
    return As(who, [&] {
        SaveRefusal refusal;
        const bool saved = SaveFileWhole(path, text, std::strlen(text), &refusal);
        return Said(saved, refusal);
    });
}

bool Own(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), uid, gid) == 0 && ::chmod(native.constData(), mode) == 0;
}

bool MakeFile(const QString& path, const QByteArray& text, uid_t uid, gid_t gid, mode_t mode)
{
    return WriteBytes(path, text) && Own(path, uid, gid, mode);
}

bool MakeFolder(const QString& path, uid_t uid, mode_t mode)
{
    return QDir().mkpath(path) && Own(path, uid, uid == 0 ? 0 : kGroup, mode);
}

bool MakeLink(const QString& link, const QString& target, uid_t owner)
{
    const QByteArray native = QFile::encodeName(link);
    return ::symlink(QFile::encodeName(target).constData(), native.constData()) == 0 &&
           ::lchown(native.constData(), owner, owner == 0 ? 0 : kOtherGroup) == 0;
}

struct stat LstatOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

QString LinkText(const QString& link)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return n > 0 ? QFile::decodeName(QByteArray(text, int(n))) : QString();
}

// An extended attribute's value; "<none>" when it has none, "<errno N>" when it cannot be read.
QByteArray Attribute(const QString& path, const char* name)
{
    char value[4096];
    const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    if (n < 0)
        return errno == ENODATA ? QByteArray("<none>") : "<errno " + QByteArray::number(errno) + ">";
    return QByteArray(value, int(n));
}

int SetAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(),
                       std::size_t(value.size()), 0) == 0
               ? 0
               : errno;
}

// A POSIX ACL in the system's attribute form: a version, then (tag, permissions, id) entries
// ordered by tag and id.
struct AclEntry
{
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
    bool operator==(const AclEntry&) const = default;
};
constexpr std::uint16_t kUserObj = 0x01, kNamedUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xffffffffu;
const char kAccessAcl[] = "system.posix_acl_access";
const char kDefaultAcl[] = "system.posix_acl_default";

QByteArray AclBytes(const std::vector<AclEntry>& entries)
{
    QByteArray bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return bytes;
}

// The entries read back; empty when the file has no such ACL.
std::vector<AclEntry> AclOf(const QString& path, const char* name = kAccessAcl)
{
    const QByteArray bytes = Attribute(path, name);
    std::vector<AclEntry> entries;
    if (bytes.startsWith('<') || bytes.size() < 4)
        return entries;
    const auto get = [&bytes](int at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | std::uint8_t(bytes.at(at + i));
        return value;
    };
    for (int at = 4; at + 8 <= bytes.size(); at += 8)
        entries.push_back({std::uint16_t(get(at, 2)), std::uint16_t(get(at + 2, 2)), get(at + 4, 4)});
    return entries;
}

std::string AclText(const std::vector<AclEntry>& entries)
{
    std::string text;
    for (const AclEntry& e : entries)
        text += Octal(e.tag) + ":" + std::to_string(e.perm) + ":" +
                (e.id == kNoId ? std::string("-") : std::to_string(e.id)) + " ";
    return text;
}

// The state a refused save must leave untouched, and a saved one partly keeps.
struct FileState
{
    ino_t inode;
    uid_t owner;
    gid_t group;
    unsigned mode;
    std::string text;
    std::string acl;
    std::string note;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const QString& path)
{
    const struct stat info = LstatOf(path);
    return FileState{info.st_ino,
                     info.st_uid,
                     info.st_gid,
                     unsigned(info.st_mode),
                     S_ISREG(info.st_mode) ? Bytes(path).toStdString() : std::string(),
                     AclText(AclOf(path)),
                     S_ISREG(info.st_mode) ? Attribute(path, "user.note").toStdString() : std::string()};
}

void PrintTo(const FileState& s, std::ostream* out)
{
    *out << "inode " << s.inode << " owner " << s.owner << ":" << s.group << " mode " << Octal(s.mode)
         << " text \"" << s.text << "\" acl " << s.acl << " note " << s.note;
}

// Whether the file system under the folder keeps ACLs; the reason when it does not.
std::string AclSupport(const QString& folder)
{
    const QString probe = folder + "/acl-probe";
    if (!WriteBytes(probe, "probe"))
        return "cannot write a probe file";
    const int error = SetAttribute(probe, kAccessAcl,
                                   AclBytes({{kUserObj, 6, kNoId}, {kNamedUser, 6, kThirdUser},
                                             {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId}}));
    QFile::remove(probe);
    return error == 0 ? std::string() : "the file system keeps no ACLs here (errno " + std::to_string(error) + ")";
}

}  // namespace saves

// A link is followed only where its maker could have written what it leads to: the running
// user's own link, or the link of the file's owner. Any other is refused, named, and nothing
// changes, in a folder anyone may write, sticky or not (the kernel's own guard may be off).
TEST(Saves, ALinkIsFollowedOnlyWhereItsMakerCouldWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const struct
    {
        const char* what;
        const Who* linkOwner;
        const Who* fileOwner;  // null: the link leads nowhere
        mode_t fileMode;
        const Who* saver;
        bool followed;  // else refused, naming the link
        const char* afterFollowing;  // what a followed save says
    } cases[] = {
        {"B's link to root's file, root saves", &kUserB, &kRoot, 0640, &kRoot, false, ""},
        {"B's link to root's file, A saves", &kUserB, &kRoot, 0644, &kUserA, false, ""},
        {"B's link to A's file, A saves", &kUserB, &kUserA, 0644, &kUserA, false, ""},
        {"B's dangling link, root saves", &kUserB, nullptr, 0, &kRoot, false, ""},
        {"B's link to root's file, B saves", &kUserB, &kRoot, 0640, &kUserB, true, "not writable"},
        {"A's link to A's file, A saves", &kUserA, &kUserA, 0644, &kUserA, true, "saved"},
        {"B's link to B's file, root saves", &kUserB, &kUserB, 0600, &kRoot, true, "saved"},
        {"root's dangling link, root saves", &kRoot, nullptr, 0, &kRoot, true, "saved"},
        {"A's dangling link, A saves", &kUserA, nullptr, 0, &kUserA, true, "saved"},
    };
    for (const mode_t sharedMode : {mode_t(0777), mode_t(01777)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sharedMode & S_ISVTX ? ", sticky" : ", not sticky"));
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            const QString shared = dir.filePath("shared");
            const Who& owner = c.fileOwner ? *c.fileOwner : *c.linkOwner;
            const QString home = dir.filePath("home");  // the file's owner's own folder
            ASSERT_TRUE(MakeFolder(shared, 0, sharedMode));
            ASSERT_TRUE(MakeFolder(home, owner.uid, 0755));
            const QString file = home + "/file.xml";
            if (c.fileOwner) {
                ASSERT_TRUE(MakeFile(file, "old", c.fileOwner->uid, c.fileOwner->gid, c.fileMode));
            }
            const QString link = shared + "/LocalEntry.xml";
            ASSERT_TRUE(MakeLink(link, file, c.linkOwner->uid));
            const FileState before = StateOf(file);
            const FileState linkBefore = StateOf(link);

            const std::string said = SaveAs(*c.saver, link);
            EXPECT_EQ(said, c.followed ? std::string(c.afterFollowing) : "foreign link " + link.toStdString());
            EXPECT_EQ(StateOf(link), linkBefore) << "the link itself stays";
            EXPECT_EQ(LinkText(link), file);
            if (said != "saved") {
                EXPECT_EQ(StateOf(file), before);
            } else {
                const FileState after = StateOf(file);
                EXPECT_NE(after.inode, before.inode);
                EXPECT_EQ(after.text, "new");
                EXPECT_EQ(after.owner, c.fileOwner ? c.fileOwner->uid : c.saver->uid);
                if (c.fileOwner) {
                    EXPECT_EQ(after.mode & 07777, c.fileMode);
                }
            }
            EXPECT_EQ(Entries(shared), QStringList{"LocalEntry.xml"});
            EXPECT_EQ(Entries(home), c.fileOwner || said == "saved" ? QStringList{"file.xml"} : QStringList{});
        }
    }
}

// Every link on the way counts: a link of the saver's own to another user's link to root's
// file is refused, naming the other user's link; anyone else's save names the first link.
TEST(Saves, EachLinkOfAChainIsLookedAt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString file = dir.filePath("root.xml");
    ASSERT_TRUE(MakeFile(file, "old", 0, 0, 0666));
    const QString middle = dir.filePath("middle.xml");
    const QString first = dir.filePath("first.xml");
    ASSERT_TRUE(MakeLink(middle, "root.xml", kUserB.uid));  // relative, as links often are
    ASSERT_TRUE(MakeLink(first, middle, kUserA.uid));
    const FileState before = StateOf(file);
    EXPECT_EQ(SaveAs(kUserA, first), "foreign link " + middle.toStdString());
    EXPECT_EQ(SaveAs(kRoot, first), "foreign link " + first.toStdString());
    EXPECT_EQ(SaveAs(kUserB, first), "foreign link " + first.toStdString());
    EXPECT_EQ(StateOf(file), before);
    // B's own link is followed: root's file is one anyone may write.
    EXPECT_EQ(SaveAs(kUserB, middle), "saved");
    EXPECT_EQ(Bytes(file), QByteArray("new"));
    EXPECT_EQ(StateOf(file).owner, kThirdUser);
    EXPECT_EQ(Entries(dir.path()), (QStringList{"first.xml", "middle.xml", "root.xml"}));
}

// A FIFO, a socket, a device or a folder under the name is kept whoever saves, its owner and
// root included: a regular file in its place would take it from its user.
TEST(Saves, AnythingButARegularFileIsKeptForEveryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString fifo = dir.filePath("fifo.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath("socket.xml");
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(socketPath);
        ASSERT_LT(std::size_t(native.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    const QString folder = dir.filePath("folder.xml");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString device = dir.filePath("device.xml");
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Row
    {
        QString path;
        mode_t type;
        mode_t mode;
    };
    std::vector<Row> rows{{fifo, S_IFIFO, 0600}, {socketPath, S_IFSOCK, 0600}, {folder, S_IFDIR, 0777}};
    if (haveDevice)
        rows.push_back({device, S_IFCHR, 0666});
    else
        std::printf("No device node could be made here; devices are not tried.\n");
    for (const Row& row : rows) {
        ASSERT_TRUE(Own(row.path, kUserB.uid, kUserB.gid, row.mode));
        const FileState before = StateOf(row.path);
        for (const Who* saver : {&kRoot, &kUserA, &kUserB}) {
            SCOPED_TRACE(row.path.toStdString() + " saved by " + saver->name);
            EXPECT_EQ(SaveAs(*saver, row.path), "not regular " + Octal(row.type));
            EXPECT_EQ(StateOf(row.path), before);
        }
        // Through the saver's own link too.
        const QString link = dir.filePath("link-to-" + QFileInfo(row.path).fileName());
        ASSERT_TRUE(MakeLink(link, row.path, kUserB.uid));
        EXPECT_EQ(SaveAs(kUserB, link), "not regular " + Octal(row.type));
        EXPECT_EQ(StateOf(row.path), before);
        ASSERT_TRUE(QFile::remove(link));
    }
    QStringList expected{"fifo.xml", "socket.xml"};
    if (haveDevice)
        expected.prepend("device.xml");
    EXPECT_EQ(Entries(dir.path()), expected);
}

// The saved file keeps its ACL (named users' entries and the mask) and its user attributes,
// whoever saves it: root, its owner, or the user the ACL lets write it.
TEST(Saves, TheAclAndUserAttributesAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    if (const std::string none = AclSupport(dir.path()); !none.empty())
        GTEST_SKIP() << none;
    const std::vector<AclEntry> acl{{kUserObj, 6, kNoId},
                                    {kNamedUser, 6, kThirdUser},
                                    {kGroupObj, 4, kNoId},
                                    {kMask, 6, kNoId},
                                    {kOther, 4, kNoId}};
    for (const Who* saver : {&kRoot, &kUserA, &kUserB}) {
        SCOPED_TRACE(saver->name);
        const QString path = dir.filePath("acl.xml");
        ASSERT_TRUE(MakeFile(path, "old", kOwner, kGroup, 0644));
        ASSERT_EQ(SetAttribute(path, kAccessAcl, AclBytes(acl)), 0);
        ASSERT_EQ(SetAttribute(path, "user.note", "calibrated"), 0);
        const FileState before = StateOf(path);
        ASSERT_EQ(before.mode & 07777, 0664u) << "the mask shows as the group's bits";

        EXPECT_EQ(SaveAs(*saver, path), "saved");
        const FileState after = StateOf(path);
        EXPECT_NE(after.inode, before.inode);
        EXPECT_EQ(after.text, "new");
        EXPECT_EQ(AclOf(path), acl) << AclText(AclOf(path));
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.note, "calibrated");
        // Root gives the file back; a user may not, and keeps the group only as its member.
        EXPECT_EQ(after.owner, saver == &kUserB ? kThirdUser : kOwner);
        EXPECT_EQ(after.group, saver == &kUserB ? kOtherGroup : kGroup);
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_EQ(Entries(dir.path()), QStringList{});
}

// A folder's default ACL gives each new file an ACL; the file saved had none and keeps none.
// A file first made there takes what the folder gives.
TEST(Saves, AFoldersDefaultAclGoesWhenTheOldFileHadNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    if (const std::string none = AclSupport(dir.path()); !none.empty())
        GTEST_SKIP() << none;
    const QString old = dir.filePath("old.xml");
    ASSERT_TRUE(MakeFile(old, "old", kOwner, kGroup, 0644));
    const std::vector<AclEntry> folderDefault{{kUserObj, 7, kNoId},
                                              {kNamedUser, 7, kThirdUser},
                                              {kGroupObj, 5, kNoId},
                                              {kMask, 7, kNoId},
                                              {kOther, 5, kNoId}};
    ASSERT_EQ(SetAttribute(dir.path(), kDefaultAcl, AclBytes(folderDefault)), 0);
    for (const Who* saver : {&kRoot, &kUserA}) {
        SCOPED_TRACE(saver->name);
        EXPECT_EQ(SaveAs(*saver, old), "saved");
        const FileState after = StateOf(old);
        EXPECT_EQ(after.acl, "") << "no ACL, as before";
        EXPECT_EQ(after.mode & 07777, 0644u);
        EXPECT_EQ(after.owner, kOwner);
        EXPECT_EQ(after.text, "new");
    }
    const QString made = dir.filePath("made.xml");
    EXPECT_EQ(SaveAs(kUserA, made), "saved");
    const std::vector<AclEntry> inherited{{kUserObj, 6, kNoId},
                                          {kNamedUser, 7, kThirdUser},
                                          {kGroupObj, 5, kNoId},
                                          {kMask, 6, kNoId},
                                          {kOther, 4, kNoId}};
    EXPECT_EQ(AclOf(made), inherited) << AclText(AclOf(made));
}

// The set-id bits survive the write, each while the file keeps the owner or group it names.
TEST(Saves, SetIdBitsAreKeptWithTheirOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const struct
    {
        mode_t mode;
        const Who* saver;
        mode_t after;
        uid_t owner;
    } cases[] = {
        {06775, &kRoot, 06775, kOwner},
        {04755, &kUserA, 04755, kOwner},
        {02775, &kUserA, 02775, kOwner},
        {06775, &kUserA, 06775, kOwner},
        // The group's member saves: the file becomes its own, in the same group.
        {06775, &kUserC, 02775, kGroupMate},
        {04775, &kUserC, 00775, kGroupMate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Octal(c.mode) + " saved by " + c.saver->name);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString path = dir.filePath("p.xml");
        ASSERT_TRUE(MakeFile(path, "old", kOwner, kGroup, c.mode));
        EXPECT_EQ(SaveAs(*c.saver, path), "saved");
        const FileState after = StateOf(path);
        EXPECT_EQ(after.mode & 07777, c.after);
        EXPECT_EQ(after.owner, c.owner);
        EXPECT_EQ(after.group, kGroup);
        EXPECT_EQ(after.text, "new");
    }
}

// An attribute the saver cannot copy refuses the save, naming it; the old file stays whole.
// One it can copy (an ACL is readable without reading the file) does not.
TEST(Saves, AnAttributeThatCannotBeCopiedRefusesTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // C may write A's file through the group but not read it, nor so its user attribute.
    const QString noted = dir.filePath("noted.xml");
    ASSERT_TRUE(MakeFile(noted, "old", kOwner, kGroup, 0620));
    ASSERT_EQ(SetAttribute(noted, "user.note", "calibrated"), 0);
    const FileState before = StateOf(noted);
    EXPECT_EQ(SaveAs(kUserC, noted), "attribute user.note " + std::to_string(EACCES));
    EXPECT_EQ(StateOf(noted), before);
    // Root could copy it, but the system refuses (as a full disk would).
    {
        FaultyStep faulty(SaveStep::Attribute, ENOSPC);
        SaveRefusal refusal;
        EXPECT_FALSE(SaveFileWhole(noted, "new", 3, &refusal));
        EXPECT_EQ(Said(false, refusal), "attribute user.note " + std::to_string(ENOSPC));
    }
    EXPECT_EQ(StateOf(noted), before);
    EXPECT_EQ(Entries(dir.path()), QStringList{"noted.xml"});

    if (const std::string none = AclSupport(dir.path()); !none.empty())
        GTEST_SKIP() << none;
    const QString guarded = dir.filePath("guarded.xml");
    ASSERT_TRUE(MakeFile(guarded, "old", kOwner, kGroup, 0620));
    const std::vector<AclEntry> acl{{kUserObj, 6, kNoId},
                                    {kNamedUser, 2, kThirdUser},
                                    {kGroupObj, 2, kNoId},
                                    {kMask, 2, kNoId},
                                    {kOther, 0, kNoId}};
    ASSERT_EQ(SetAttribute(guarded, kAccessAcl, AclBytes(acl)), 0);
    EXPECT_EQ(SaveAs(kUserC, guarded), "saved");
    EXPECT_EQ(AclOf(guarded), acl) << AclText(AclOf(guarded));
    EXPECT_EQ(StateOf(guarded).mode & 07777, 0620u);
    EXPECT_EQ(StateOf(guarded).owner, kGroupMate);
    EXPECT_EQ(Bytes(guarded), QByteArray("new"));
}

// The folder's refusal is said as the folder's: one the saver may not write, or a sticky one
// holding another user's file. Root passes both; the file's owner passes the sticky one.
TEST(Saves, TheFolderThatStopsASaveIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString closed = dir.filePath("closed");
    ASSERT_TRUE(MakeFolder(closed, kOwner, 0555));
    const QString sticky = dir.filePath("sticky");
    ASSERT_TRUE(MakeFolder(sticky, 0, 01777));
    const QString open = dir.filePath("open");
    ASSERT_TRUE(MakeFolder(open, 0, 0777));
    const struct
    {
        QString path;
        const Who* owner;  // null: no file there yet
        mode_t mode;
        const Who* saver;
        std::string said;
    } cases[] = {
        {closed + "/mine.xml", &kUserA, 0644, &kUserA, "folder not writable " + closed.toStdString()},
        {closed + "/new.xml", nullptr, 0, &kUserA, "folder not writable " + closed.toStdString()},
        {sticky + "/theirs.xml", &kUserB, 0666, &kUserA, "sticky folder " + sticky.toStdString()},
        {sticky + "/theirs2.xml", &kUserB, 0666, &kUserB, "saved"},
        {sticky + "/theirs3.xml", &kUserB, 0666, &kRoot, "saved"},
        {sticky + "/mine.xml", &kUserA, 0644, &kUserA, "saved"},
        {sticky + "/new.xml", nullptr, 0, &kUserA, "saved"},
        {open + "/theirs.xml", &kUserB, 0666, &kUserA, "saved"},
        {closed + "/root.xml", &kUserA, 0644, &kRoot, "saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " saved by " + c.saver->name);
        if (c.owner) {
            // Made by root in the closed folder; the folder is opened only for that.
            ASSERT_TRUE(MakeFile(c.path, "old", c.owner->uid, c.owner->gid, c.mode));
        }
        const FileState before = StateOf(c.path);
        EXPECT_EQ(SaveAs(*c.saver, c.path), c.said);
        if (c.said != "saved") {
            EXPECT_EQ(StateOf(c.path), before);
        } else {
            EXPECT_EQ(Bytes(c.path), QByteArray("new"));
            EXPECT_EQ(StateOf(c.path).owner, c.saver == &kRoot ? c.owner->uid : c.saver->uid);
        }
    }
    EXPECT_EQ(Entries(closed), (QStringList{"mine.xml", "root.xml"}));
    EXPECT_EQ(Entries(sticky), (QStringList{"mine.xml", "new.xml", "theirs.xml", "theirs2.xml", "theirs3.xml"}));
}

// A link at a folder of the path counts as one at the file: followed only when it is the saver's,
// root's, or the link of the owner of the folder it leads to. Any other is refused and named, and
// the file it led to keeps everything, in a shared folder sticky or not (the walk reads each link
// itself, so the refusal is the program's wherever the kernel guards links or not).
TEST(Saves, ALinkAtAFolderOfThePathIsFollowedOnlyWhereItsMakerCouldWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const struct
    {
        const char* what;
        const Who* linkOwner;
        const Who* folderOwner;  // of the folder the link leads to
        const Who* saver;
        bool followed;
        const Who* fileOwner = nullptr;  // of the file in it: the folder's owner when not named
    } cases[] = {
        {"B's link to root's folder, root saves", &kUserB, &kRoot, &kRoot, false},
        {"B's link to A's folder, A saves", &kUserB, &kUserA, &kUserA, false},
        {"B's link to A's folder, root saves", &kUserB, &kUserA, &kRoot, false},
        {"A's own link to A's folder, A saves", &kUserA, &kUserA, &kUserA, true},
        {"root's link to A's folder, A saves", &kRoot, &kUserA, &kUserA, true},
        {"B's link to B's folder, root saves", &kUserB, &kUserB, &kRoot, true},
        // The folder decides, not the file at the end of the path.
        {"B's link to A's folder holding B's file, root saves", &kUserB, &kUserA, &kRoot, false, &kUserB},
    };
    for (const mode_t sharedMode : {mode_t(0777), mode_t(01777)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sharedMode & S_ISVTX ? ", sticky" : ", not sticky"));
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            const QString shared = dir.filePath("shared");
            const QString home = dir.filePath("home");
            ASSERT_TRUE(MakeFolder(shared, 0, sharedMode));
            ASSERT_TRUE(MakeFolder(home, c.folderOwner->uid, 0700));
            const QString file = home + "/LocalEntry.xml";
            const Who& fileOwner = c.fileOwner ? *c.fileOwner : *c.folderOwner;
            ASSERT_TRUE(MakeFile(file, "old", fileOwner.uid, fileOwner.gid, 0640));
            const QString link = shared + "/cfg";
            ASSERT_TRUE(MakeLink(link, "../home", c.linkOwner->uid));
            const FileState before = StateOf(file);
            const FileState linkBefore = StateOf(link);

            const std::string said = SaveAs(*c.saver, link + "/LocalEntry.xml");
            EXPECT_EQ(said, c.followed ? std::string("saved") : "foreign link " + link.toStdString());
            EXPECT_EQ(StateOf(link), linkBefore) << "the link itself stays";
            if (!c.followed) {
                EXPECT_EQ(StateOf(file), before);
            } else {
                const FileState after = StateOf(file);
                EXPECT_NE(after.inode, before.inode);
                EXPECT_EQ(after.text, "new");
                EXPECT_EQ(after.owner, fileOwner.uid);
                EXPECT_EQ(after.mode & 07777, 0640u);
            }
            EXPECT_EQ(Entries(home), QStringList{"LocalEntry.xml"});
        }
    }
}

namespace saves {

// Runs body as the user with root kept aside (the saved id): StepAsRoot lends it back for a
// step a hook takes on another user's behalf.
std::string AsWithRootAside(const Who& who, const std::function<std::string()>& body)
{
    return InChild([&] {
        if (who.uid != 0 &&
            (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
             ::setresgid(who.gid, who.gid, 0) != 0 || ::setresuid(who.uid, who.uid, 0) != 0))
            return std::string("could not become ") + who.name;
        return body();
    });
}

void StepAsRoot(const std::function<void()>& step)
{
    const uid_t was = ::geteuid();
    if (was != 0 && ::seteuid(0) != 0)
        return;
    step();
    if (was != 0 && ::seteuid(was) != 0)
        std::abort();
}

}  // namespace saves

// A folder of the path swapped for another user's link to the saver's own folder at a step of
// the save (after each folder the walk opens in the shared tree, and just before the rename):
// met by the walk, the link is refused; met after it, the change is. Neither the saver's file
// the link leads to nor the file the path named is touched, and nothing is left beside either.
TEST(Saves, AFolderSwappedForALinkDuringASaveNeverLeadsItElsewhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const QStringList chain{"u", "d1", "d2"};  // B's folders, anyone may write them
    for (const Who* saver : {&kRoot, &kUserA}) {
        for (int swapped = 0; swapped < chain.size(); ++swapped) {
            // 0: shared opened, 1-3: the chain's folders opened, 4: just before the rename.
            for (int at = 0; at <= 4; ++at) {
                SCOPED_TRACE(std::string(saver->name) + " saves, " + chain[swapped].toStdString() +
                             " swapped at step " + std::to_string(at));
                QTemporaryDir dir;
                ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
                const QString shared = dir.filePath("shared");
                ASSERT_TRUE(MakeFolder(shared, 0, 0777));
                QString folder = shared;
                QString swappedPath;
                for (int i = 0; i < chain.size(); ++i) {
                    folder += "/" + chain[i];
                    ASSERT_TRUE(MakeFolder(folder, kUserB.uid, 0777));
                    if (i == swapped)
                        swappedPath = folder;
                }
                const QString path = folder + "/LocalEntry.xml";
                ASSERT_TRUE(MakeFile(path, "old", saver->uid, saver->gid, 0640));
                // The saver's own folder, holding what the rest of the path names after the swap.
                const QString victim = dir.filePath("victim");
                QString victimFolder = victim;
                ASSERT_TRUE(MakeFolder(victim, saver->uid, 0700));
                for (int i = swapped + 1; i < chain.size(); ++i) {
                    victimFolder += "/" + chain[i];
                    ASSERT_TRUE(MakeFolder(victimFolder, saver->uid, 0700));
                }
                const QString victimFile = victimFolder + "/LocalEntry.xml";
                ASSERT_TRUE(MakeFile(victimFile, "secret", saver->uid, saver->gid, 0600));
                const FileState victimBefore = StateOf(victimFile);
                const FileState fileBefore = StateOf(path);

                const std::string said = AsWithRootAside(*saver, [&] {
                    int step = 0;
                    SetSaveFaultHandler([&](SaveStep asked, const QString& where) {
                        const bool counted = (asked == SaveStep::Opened && where.startsWith(shared)) ||
                                             asked == SaveStep::Rename;
                        if (counted && step++ == at) {
                            StepAsRoot([&] {
                                const QByteArray native = QFile::encodeName(swappedPath);
                                if (::rename(native.constData(), (native + ".aside").constData()) == 0)
                                    MakeLink(swappedPath, victim, kUserB.uid);
                            });
                        }
                        return 0;
                    });
                    SaveRefusal refusal;
                    const bool saved = SaveFileWhole(path, "new", 3, &refusal);
                    return Said(saved, refusal) + " after " + std::to_string(step) + " steps";
                });
                const std::string expected = at <= swapped ? "foreign link " + swappedPath.toStdString()
                                                           : "changed " + path.toStdString();
                EXPECT_EQ(said.substr(0, said.find(" after ")), expected) << said;
                EXPECT_EQ(LinkText(swappedPath), victim) << "the swap was made";
                EXPECT_EQ(StateOf(victimFile), victimBefore);
                EXPECT_EQ(Entries(victimFolder), QStringList{"LocalEntry.xml"});
                QString original = swappedPath + ".aside";
                for (int i = swapped + 1; i < chain.size(); ++i)
                    original += "/" + chain[i];
                EXPECT_EQ(StateOf(original + "/LocalEntry.xml"), fileBefore);
                EXPECT_EQ(Entries(original), QStringList{"LocalEntry.xml"});
            }
        }
    }
}

// The temporary file of a replaced file, looked at right after it is made and after each change
// of its protection: its mode and ACL give no one what the old file does not, and (as root)
// another user's open of it fails each time. Old files 0600, and 0640 in a folder whose default
// ACL gives that user everything.
TEST(Saves, TheTemporaryFileIsNeverOpenToMoreThanTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    for (const bool folderAcl : {false, true}) {
        const mode_t oldMode = folderAcl ? 0640 : 0600;
        for (const Who* saver : {&kRoot, &kUserA}) {
            SCOPED_TRACE(Octal(oldMode) + (folderAcl ? " under a default ACL" : "") + ", saved by " + saver->name);
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            const QString station = dir.filePath("station");
            ASSERT_TRUE(MakeFolder(station, kUserA.uid, 0755));
            const QString path = station + "/p.xml";
            ASSERT_TRUE(MakeFile(path, "old", kUserA.uid, kUserA.gid, oldMode));
            if (folderAcl) {
                if (const std::string none = AclSupport(station); !none.empty())
                    GTEST_SKIP() << none;
                ASSERT_EQ(SetAttribute(station, kDefaultAcl,
                                       AclBytes({{kUserObj, 7, kNoId}, {kNamedUser, 7, kUserB.uid},
                                                 {kGroupObj, 5, kNoId}, {kMask, 7, kNoId}, {kOther, 5, kNoId}})),
                          0);
            }

            const std::string said = As(*saver, [&] {
                std::string seen;
                int looks = 0;
                SetSaveFaultHandler([&](SaveStep asked, const QString& temp) {
                    if (asked != SaveStep::Protect)
                        return 0;
                    ++looks;
                    const struct stat info = LstatOf(temp);
                    std::string wider;
                    if ((info.st_mode & 0777 & ~oldMode) != 0)
                        wider += " mode " + Octal(info.st_mode & 07777);
                    std::uint16_t mask = 7;
                    for (const AclEntry& e : AclOf(temp))
                        mask = e.tag == kMask ? e.perm : mask;
                    for (const AclEntry& e : AclOf(temp)) {
                        if (e.tag == kNamedUser && (e.perm & mask) != 0)
                            wider += " user " + std::to_string(e.id) + ":" + std::to_string(e.perm & mask);
                    }
                    if (::geteuid() == 0) {
                        for (const int flags : {O_RDONLY, O_WRONLY}) {
                            const std::string opened = As(kUserB, [&] {
                                const int fd = ::open(QFile::encodeName(temp).constData(), flags | O_NONBLOCK);
                                if (fd < 0)
                                    return std::string("refused");
                                ::close(fd);
                                return std::string("opened");
                            });
                            if (opened != "refused")
                                wider += " B " + opened + (flags == O_RDONLY ? " to read" : " to write");
                        }
                    }
                    if (!wider.empty())
                        seen += "look " + std::to_string(looks) + ":" + wider + "; ";
                    return 0;
                });
                SaveRefusal refusal;
                const bool saved = SaveFileWhole(path, "new", 3, &refusal);
                return seen + Said(saved, refusal) + " after " + std::to_string(looks) + " looks";
            });
            // Made, then its mode; under the folder's ACL also the ACL it inherited taken off;
            // saved by root, given to A first.
            const int looks = 2 + (folderAcl ? 1 : 0) + (saver == &kRoot ? 1 : 0);
            EXPECT_EQ(said, "saved after " + std::to_string(looks) + " looks");
            EXPECT_EQ(Bytes(path), QByteArray("new"));
            EXPECT_EQ(StateOf(path).mode & 07777, oldMode);
            EXPECT_EQ(AclOf(path), std::vector<AclEntry>{});
            EXPECT_EQ(Entries(station), QStringList{"p.xml"});
        }
    }
}
