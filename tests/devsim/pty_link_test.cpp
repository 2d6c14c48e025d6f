// A simulator's link in the ports folder: a leftover is replaced only while it is proved the
// same leftover, one simulator at a time; a line's exclusive mark is cleared only when nobody
// has the line open.
#include "devsim/Pty.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pty_link {

using devsim::PtyLink;
using devsim::PtyStep;

// Installs a step hook while it lives.
class StepHook
{
public:
    explicit StepHook(devsim::PtyStepHook hook) : m_previous(devsim::SetPtyStepHook(std::move(hook))) {}
    ~StepHook() { devsim::SetPtyStepHook(std::move(m_previous)); }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;

private:
    devsim::PtyStepHook m_previous;
};

QByteArray LinkTextOf(const QString& link)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return n > 0 ? QByteArray(text, int(n)) : QByteArray();
}

ino_t InodeOf(const QString& path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A simulator's leftover: a link to a pseudo-terminal that is gone. A freed number may be taken
// at once by a test running beside this one, so the link names a number above the kernel's
// limit, which no pseudo-terminal can ever have.
QByteArray MakeLeftover(const QString& link)
{
    static int next = 0;
    const QByteArray name = "/dev/pts/" + QByteArray::number(900000 + next++);
    if (QFileInfo::exists(QString::fromLocal8Bit(name)) ||
        ::symlink(name.constData(), QFile::encodeName(link).constData()) != 0)
        return QByteArray();
    return name;
}

// A simulator set up on another thread: the link it made, or why it refused.
struct Starting
{
    std::unique_ptr<PtyLink> link;
    std::string taken;  // a LinkTaken's message
    std::string failed;
    std::thread thread;

    void Start(const QString& folder, int com)
    {
        thread = std::thread([this, folder, com] {
            try {
                link = std::make_unique<PtyLink>(folder, com);
            } catch (const devsim::LinkTaken& e) {
                taken = e.what();
            } catch (const std::exception& e) {
                failed = e.what();
            }
        });
    }
};

}  // namespace pty_link

using namespace pty_link;

// Two simulators started on one leftover: the second looks only once the first has replaced it
// (it finds the folder locked meanwhile), so it finds a live line and refuses; the link leads to
// the live simulator, in either order of arrival.
TEST(PtyLink, TwoSimulatorsOnOneLeftoverLeaveOneLiveLink)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir ports;
        const QString link = ports.filePath("com5");
        const QByteArray leftover = MakeLeftover(link);
        ASSERT_FALSE(leftover.isEmpty());

        std::mutex mutex;
        std::condition_variable changed;
        int looked = 0;
        int busy = 0;
        bool release = false;
        StepHook hook([&](PtyStep step, const QString&) {
            std::unique_lock lock(mutex);
            if (step == PtyStep::LockBusy)
                ++busy;
            if (step == PtyStep::Looked && ++looked == 1) {
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            }
            changed.notify_all();
        });
        Starting first, second;
        first.Start(ports.path(), 5);
        second.Start(ports.path(), 5);
        {
            std::unique_lock lock(mutex);
            const bool paused = changed.wait_for(lock, std::chrono::seconds(4), [&] { return looked == 1 && busy > 0; });
            EXPECT_TRUE(paused) << "looked " << looked << ", found the lock held " << busy << " times";
            EXPECT_EQ(looked, 1) << "one simulator looks at a time";
            release = true;
            changed.notify_all();
        }
        first.thread.join();
        second.thread.join();
        EXPECT_EQ(first.failed + second.failed, "");
        ASSERT_NE(bool(first.link), bool(second.link)) << first.taken << " | " << second.taken;
        const Starting& live = first.link ? first : second;
        const Starting& refused = first.link ? second : first;
        EXPECT_NE(refused.taken.find("already exists"), std::string::npos) << refused.taken;
        EXPECT_EQ(live.link->ReplacedTarget(), QString::fromLocal8Bit(leftover));
        EXPECT_EQ(LinkTextOf(link), QFile::encodeName(live.link->SlavePath()));
        EXPECT_TRUE(QFileInfo::exists(link)) << "the link leads to a live line";
        EXPECT_TRUE(live.link->IsOpen());
    }
}

// A link put in the leftover's place by someone who takes no lock, naming the very same
// pseudo-terminal, is not the leftover seen: it stays, and the simulator refuses.
TEST(PtyLink, ALinkPutInTheLeftoversPlaceStays)
{
    QTemporaryDir ports;
    const QString link = ports.filePath("com6");
    const QByteArray leftover = MakeLeftover(link);
    ASSERT_FALSE(leftover.isEmpty());
    ino_t planted = 0;
    StepHook hook([&](PtyStep step, const QString&) {
        if (step != PtyStep::Looked)
            return;
        // Made beside it and renamed over it: a new link with the same text.
        const QString beside = link + ".new";
        if (::symlink(leftover.constData(), QFile::encodeName(beside).constData()) == 0 &&
            ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(link).constData()) == 0)
            planted = InodeOf(link);
    });
    try {
        PtyLink made(ports.path(), 6);
        ADD_FAILURE() << "took the name over: " << made.SlavePath().toStdString();
    } catch (const devsim::LinkTaken& e) {
        EXPECT_NE(std::string(e.what()).find("was just made by someone else"), std::string::npos) << e.what();
    }
    ASSERT_NE(planted, ino_t(0));
    EXPECT_EQ(InodeOf(link), planted);
    EXPECT_EQ(LinkTextOf(link), leftover);
}

// The simulator's own link goes when it ends; a link put in its place after its line was hung
// up (another simulator took the leftover) stays.
TEST(PtyLink, OnlyItsOwnLinkGoesAtTheEnd)
{
    QTemporaryDir ports;
    const QString link = ports.filePath("com7");
    {
        PtyLink made(ports.path(), 7);
        EXPECT_EQ(LinkTextOf(link), QFile::encodeName(made.SlavePath()));
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    {
        PtyLink made(ports.path(), 7);
        made.Close();  // hung up: the link dangles, a leftover for the next simulator
        PtyLink next(ports.path(), 7);
        EXPECT_EQ(next.ReplacedTarget(), made.SlavePath());
        const QByteArray nextText = QFile::encodeName(next.SlavePath());
        made.RemoveLink();
        EXPECT_EQ(LinkTextOf(link), nextText) << "the other simulator's link stays";
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// The line's exclusive mark: a program that holds the line's lock keeps it; one that ended
// without clearing it (nobody has the line open) has it cleared; one that has the line open
// without the lock keeps it, and its line keeps working.
TEST(PtyLink, AMarkIsClearedOnlyWhenNobodyHasTheLineOpen)
{
    QTemporaryDir ports;
    PtyLink line(ports.path(), 8);
    const QByteArray slave = QFile::encodeName(line.SlavePath());
    const auto marked = [&] {
        const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        int mark = -1;
        if (fd >= 0) {
            ::ioctl(fd, TIOCGEXCL, &mark);
            ::close(fd);
        }
        return mark;
    };
    EXPECT_EQ(line.CheckExclusiveMark(), PtyLink::Mark::None);

    // A connected program: lock and mark.
    int program = ::open(slave.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(program, 0);
    ASSERT_EQ(::flock(program, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(program, TIOCEXCL), 0);
    EXPECT_EQ(line.CheckExclusiveMark(), PtyLink::Mark::Held);
    EXPECT_EQ(marked(), 1);
    // Killed: its descriptor and lock go, the mark stays.
    ::close(program);
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(line.CheckExclusiveMark(), PtyLink::Mark::Cleared);
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(line.CheckExclusiveMark(), PtyLink::Mark::None);

    // A live program that marks the line without locking it.
    program = ::open(slave.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(program, 0);
    ASSERT_EQ(::ioctl(program, TIOCEXCL), 0);
    for (int check = 0; check < 3; ++check) {
        EXPECT_EQ(line.CheckExclusiveMark(), PtyLink::Mark::HeldWithoutLock);
        int mark = 0;
        ASSERT_EQ(::ioctl(program, TIOCGEXCL, &mark), 0);
        EXPECT_EQ(mark, 1) << "its mark is left";
    }
    ASSERT_EQ(::write(program, "ping", 4), 4);
    pollfd ready{line.MasterFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    char got[8] = {};
    EXPECT_EQ(::read(line.MasterFd(), got, sizeof got), 4);
    EXPECT_STREQ(got, "ping");
    ::close(program);
    EXPECT_EQ(line.CheckExclusiveMark(), PtyLink::Mark::Cleared);
    EXPECT_EQ(marked(), 0);
}
