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
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
