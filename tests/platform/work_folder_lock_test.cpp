// The working folder's lock holds only while its name leads to the locked file: a file removed
// and made again, or a FIFO put in its place, between the open and the lock.
#include "platform/WorkFolderLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts the hook back whatever the test does.
struct BeforeLockHook
{
    explicit BeforeLockHook(std::function<void()> hook) { WorkFolderLock::SetBeforeLockHook(std::move(hook)); }
    ~BeforeLockHook() { WorkFolderLock::SetBeforeLockHook({}); }
};

}  // namespace

// The name is swapped once, after the program opened and judged the file and before it locks
// it: for a new lock file that another program (here the test) then holds, the lock the program
// got on the old one counts for nothing and the start is refused; for a FIFO, the start is
// refused without opening it. With the name left alone the next start takes the folder.
TEST(WorkFolderLockTake, TheLockCountsOnlyWhileTheNameStillLeadsToTheLockedFile)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO swapped in" : "the file made again and held");
        QTemporaryDir dir;
        const QByteArray lockPath = QFile::encodeName(dir.filePath(QLatin1String(WorkFolderLock::kFileName)));
        const QByteArray aside = lockPath + ".old";
        {
            QFile file(QFile::decodeName(lockPath));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        int held = -1;
        int swaps = 0;
        BeforeLockHook hook([&] {
            if (swaps++ > 0)
                return;
            ASSERT_EQ(::rename(lockPath.constData(), aside.constData()), 0);
            if (fifo) {
                ASSERT_EQ(::mkfifo(lockPath.constData(), 0600), 0);
                return;
            }
            held = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        });
        WorkFolderLock lock;
        EXPECT_FALSE(lock.Take(dir.path()));
        // Tried again on what the name holds now: the FIFO is refused before its lock.
        EXPECT_EQ(swaps, fifo ? 1 : 2);
        const QString refusal = lock.Refusal();
        if (fifo) {
            EXPECT_TRUE(refusal.contains(QLatin1String("is not a plain file with one name"))) << refusal.toStdString();
            // Nobody has the FIFO open for reading: a writer is not let through.
            const int writer = ::open(lockPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            EXPECT_LT(writer, 0);
            EXPECT_EQ(errno, ENXIO);
            if (writer >= 0)
                ::close(writer);
            ASSERT_EQ(::unlink(lockPath.constData()), 0);
        } else {
            EXPECT_TRUE(refusal.contains(QLatin1String("another Tessarin runs in the working folder"))) << refusal.toStdString();
            ::close(held);
        }
        WorkFolderLock next;
        EXPECT_TRUE(next.Take(dir.path())) << next.Refusal().toStdString();
    }
}
