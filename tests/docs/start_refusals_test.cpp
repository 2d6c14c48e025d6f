// Starts the program and the simulator refuse, and what they leave alone when they do: a folder
// another program runs in, a lock file that is no plain file of one name, a picture that cannot
// be saved, port links that are someone else's.
#include "support/RunToEnd.h"
#include "support/TempInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString BuiltProgram(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a command to its end (bounded) with these settings added to the environment.
int RunUntilEnd(QProcess& process, const QString& program, const QStringList& args,
             const QList<std::pair<QString, QString>>& settings = {}, const QString& folder = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : settings)
        env.insert(name, value);
    return RunToEnd(process, program, args, env, folder);
}

// Starts the program in the folder and waits (bounded) until the lock file names it: its process
// id, to compare with the file (it ended or never took the lock when they differ).
QByteArray StartTakingTheLock(QProcess& program, const QString& work)
{
    program.setWorkingDirectory(work);
    program.start(BuiltProgram("tessarin"), {});
    if (!program.waitForStarted())
        return {};
    const QByteArray pid = QByteArray::number(program.processId());
    const QString lock = work + QStringLiteral("/.tessarin.lock");
    // The caller judges the file against the id: a program that ended shows there too.
    static_cast<void>(QTest::qWaitFor(
        [&] { return FileBytes(lock).trimmed() == pid || program.state() != QProcess::Running; }, 60000));
    return pid;
}

// Waits (bounded) until a started simulator says it is ready: its first line.
bool WaitForSimulator(QProcess& devsim, QByteArray& said)
{
    while (!said.contains(" device on COM")) {
        if (!devsim.waitForReadyRead(30000))
            return false;
        said += devsim.readAllStandardOutput();
    }
    return true;
}

}  // namespace

namespace {

// A copy of data/ to start the program in.
bool CopyOfData(const QString& work)
{
    QProcess copy;
    return RunUntilEnd(copy, QStringLiteral("cp"), {QStringLiteral("-a"), TempInstallation::SourceDir() + QStringLiteral("/data/."), work}) == 0;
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

// ./run.sh with a PATH whose dpkg-query and locale say every package and locale is there (so
// nothing is installed) and whose cmake writes its arguments to stubs/reached, making nothing:
// it fails the program's build, which comes after the lock, so a run that gets past its lock
// shows there and ends with 1.
int RunScriptUntilItsBuild(QProcess& run, const QString& work, const QString& stubs)
{
    const QByteArray mark = QFile::encodeName(stubs + QStringLiteral("/reached"));
    const std::pair<const char*, QByteArray> stubbed[] = {
        {"dpkg-query", "printf 'install ok installed'"},
        {"locale", "echo de_DE.utf8"},
        {"cmake", "echo \"$*\" >>'" + mark + "'\ncase \"$*\" in *lang_modules*) exit 1 ;; esac"}};
    for (const auto& [name, says] : stubbed) {
        QFile stub(stubs + QLatin1Char('/') + QLatin1String(name));
        if (!stub.open(QIODevice::WriteOnly))
            return -2;
        stub.write(QByteArray("#!/bin/sh\n") + says + "\n");
        stub.close();
        stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return RunUntilEnd(run, QStringLiteral("bash"), {TempInstallation::SourceDir() + QStringLiteral("/run.sh")},
                       {{QStringLiteral("TESSARIN_WORK"), work},
                        {QStringLiteral("TESSARIN_FOLDER_TOOL"), BuiltProgram("tessarin-folder")},
                        {QStringLiteral("PATH"), stubs + QLatin1Char(':') + qEnvironmentVariable("PATH")}});
}

// Whether a ./run.sh of RunScriptUntilItsBuild got past its lock to the program's build.
bool BuiltPastTheLock(const QString& stubs)
{
    return FileBytes(stubs + QStringLiteral("/reached")).contains("lang_modules");
}

}  // namespace

// A second program in a folder in use says so and ends with 2 before touching anything, and
// ./run.sh copies nothing there; a lock whose holder died is taken over.
TEST(StartRefusals, OneProgramPerWorkingFolder)
{
    QTemporaryDir dir;
    const QString work = dir.path();
    QProcess copy;
    ASSERT_EQ(RunUntilEnd(copy, QStringLiteral("cp"), {QStringLiteral("-a"), TempInstallation::SourceDir() + QStringLiteral("/data/."), work}), 0);
    const QString lock = work + QStringLiteral("/.tessarin.lock");
    const QString frame = work + QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
    const QString entry = work + QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");

    QProcess first;
    const QByteArray firstPid = StartTakingTheLock(first, work);
    ASSERT_EQ(FileBytes(lock).trimmed(), firstPid) << first.readAllStandardError().constData();

    // What a second program or run.sh's copy would change: the copy of data/'s frame file, the
    // last choices, the lock's holder.
    QFile marked(frame);
    ASSERT_TRUE(marked.open(QIODevice::Append));
    marked.write("<!-- the first one's -->\n");
    marked.close();
    const QByteArray frameBefore = FileBytes(frame);
    const QByteArray entryBefore = FileBytes(entry);

    QProcess second;
    EXPECT_EQ(RunUntilEnd(second, BuiltProgram("tessarin"), {}, {}, work), 2);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("another Tessarin"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir(work).absolutePath())) << said.toStdString();

    QTemporaryDir stubs;
    QProcess run;
    EXPECT_EQ(RunScriptUntilItsBuild(run, work, stubs.path()), 2);
    EXPECT_TRUE(run.readAllStandardError().contains("another Tessarin"));
    EXPECT_FALSE(BuiltPastTheLock(stubs.path()));

    EXPECT_EQ(FileBytes(frame), frameBefore);
    EXPECT_EQ(FileBytes(entry), entryBefore);
    EXPECT_EQ(FileBytes(lock).trimmed(), firstPid);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Killed, the first leaves its lock file behind but not its lock.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));
    QProcess third;
    const QString picture = work + QStringLiteral("/window.png");
    EXPECT_EQ(RunUntilEnd(third, BuiltProgram("tessarin"), {}, {{QStringLiteral("TESSARIN_SCREENSHOT"), picture}}, work), 1)
        << third.readAllStandardError().constData();
    EXPECT_TRUE(QFileInfo(picture).size() > 0);
}


// The lock is taken only on a plain file with one name: a second hard link to a file of the
// test's, a symbolic link to it, or a FIFO under the lock's name stops the program and ./run.sh
// (before the program is built or anything copied) with status 2, naming the lock file; the file, the
// link and the FIFO stay as they were.
TEST(StartRefusals, TheLockIsTakenOnlyOnAPlainFileWithOneName)
{
    enum class Planted { HardLink, SymbolicLink, Fifo };
    for (const Planted planted : {Planted::HardLink, Planted::SymbolicLink, Planted::Fifo}) {
        SCOPED_TRACE(int(planted));
        QTemporaryDir dir;
        const QString work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(work));
        ASSERT_TRUE(CopyOfData(work));
        const QString lock = work + QStringLiteral("/.tessarin.lock");
        const QString mine = dir.filePath(QStringLiteral("mine.txt"));
        QFile file(mine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the test's own text\n");
        file.close();
        const QByteArray nativeLock = QFile::encodeName(lock);
        switch (planted) {
        case Planted::HardLink:
            ASSERT_EQ(::link(QFile::encodeName(mine).constData(), nativeLock.constData()), 0);
            break;
        case Planted::SymbolicLink:
            ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(), nativeLock.constData()), 0);
            break;
        case Planted::Fifo:
            ASSERT_EQ(::mkfifo(nativeLock.constData(), 0644), 0);
            break;
        }
        const struct stat lockBefore = LstatOf(lock);
        const struct stat mineBefore = LstatOf(mine);

        // A start that ran on would end after its picture (status 1) rather than run on.
        const QString picture = dir.filePath(QStringLiteral("window.png"));
        QProcess program;
        EXPECT_EQ(RunUntilEnd(program, BuiltProgram("tessarin"), {}, {{QStringLiteral("TESSARIN_SCREENSHOT"), picture}},
                              work),
                  2);
        const QByteArray said = program.readAllStandardError();
        EXPECT_TRUE(said.contains("the lock file " + nativeLock)) << said.constData();
        EXPECT_FALSE(QFileInfo::exists(picture));

        const QString stubs = dir.filePath(QStringLiteral("stubs"));
        ASSERT_TRUE(QDir().mkpath(stubs));
        QProcess run;
        EXPECT_EQ(RunScriptUntilItsBuild(run, work, stubs), 2);
        const QByteArray runSaid = run.readAllStandardError();
        EXPECT_TRUE(runSaid.contains("the lock file " + nativeLock)) << runSaid.constData();
        EXPECT_FALSE(BuiltPastTheLock(stubs));

        const struct stat lockAfter = LstatOf(lock);
        EXPECT_EQ(lockAfter.st_ino, lockBefore.st_ino);
        EXPECT_EQ(lockAfter.st_mode, lockBefore.st_mode);
        EXPECT_EQ(LstatOf(mine).st_nlink, mineBefore.st_nlink);
        EXPECT_EQ(LstatOf(mine).st_mtim.tv_nsec, mineBefore.st_mtim.tv_nsec);
        EXPECT_EQ(FileBytes(mine), QByteArray("the test's own text\n"));
    }
}

// A lock file of another user's in the working folder (left there while the folder was shared):
// that user can hold its lock whenever they like, so the start refuses it, naming it, and
// leaves it as it is; ./run.sh the same.
TEST(StartRefusals, AnotherUsersLockFileIsRefusedAndLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to leave a lock file of another user's";
    QTemporaryDir dir;
    const QString work = dir.path();
    ASSERT_TRUE(CopyOfData(work));
    const QString lock = work + QStringLiteral("/.tessarin.lock");
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\n");
    }
    const QByteArray nativeLock = QFile::encodeName(lock);
    ASSERT_EQ(::chown(nativeLock.constData(), 47101, 47201), 0);
    ASSERT_EQ(::chmod(nativeLock.constData(), 0644), 0);
    const struct stat before = LstatOf(lock);

    QProcess first;
    EXPECT_EQ(RunUntilEnd(first, BuiltProgram("tessarin"), {}, {}, work), 2);
    const QString said = QString::fromLocal8Bit(first.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("the lock file %1 belongs to another user (47101)").arg(lock)))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("4242"))) << said.toStdString();
    QTemporaryDir stubs;
    QProcess run;
    EXPECT_EQ(RunScriptUntilItsBuild(run, work, stubs.path()), 2);
    EXPECT_TRUE(run.readAllStandardError().contains("the lock file " + nativeLock + " belongs to another user (47101)"));
    EXPECT_FALSE(BuiltPastTheLock(stubs.path()));

    const struct stat after = LstatOf(lock);
    EXPECT_EQ(FileBytes(lock), QByteArray("4242\n"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The lock file is the running user's alone: made 0600, and an older one readable by others is
// narrowed when its lock is taken. A holder is named only when it is this program.
TEST(StartRefusals, TheLockFileIsReadableByItsOwnerOnlyAndItsHolderIsNamedFromTheSystem)
{
    QTemporaryDir dir;
    const QString work = dir.path();
    ASSERT_TRUE(CopyOfData(work));
    const QString lock = work + QStringLiteral("/.tessarin.lock");
    {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4242\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    // Another program holds the lock: it is not named, and the note in the file is not believed.
    QProcess holder;
    // flock keeps the lock itself (-o), until cat ends with its input.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), lock, QStringLiteral("cat")});
    ASSERT_TRUE(holder.waitForStarted());
    bool held = false;
    for (int i = 0; i < 1200 && !held && holder.state() == QProcess::Running; ++i) {
        held = QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"), lock,
                                                           QStringLiteral("true")}) != 0;
        if (!held)
            QTest::qWait(50);
    }
    ASSERT_TRUE(held);
    QProcess second;
    EXPECT_EQ(RunUntilEnd(second, BuiltProgram("tessarin"), {}, {}, work), 2);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("a process this program cannot name holds the lock file"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("4242"))) << said.toStdString();
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));

    QProcess first;
    const QByteArray firstPid = StartTakingTheLock(first, work);
    ASSERT_EQ(FileBytes(lock).trimmed(), firstPid) << first.readAllStandardError().constData();
    EXPECT_EQ(LstatOf(lock).st_mode & 0777, 0600u);
    QProcess third;
    EXPECT_EQ(RunUntilEnd(third, BuiltProgram("tessarin"), {}, {}, work), 2);
    const QString thirdSaid = QString::fromLocal8Bit(third.readAllStandardError());
    EXPECT_TRUE(thirdSaid.contains(QLatin1String("another Tessarin (process ") + QLatin1String(firstPid) + QLatin1String(") runs")))
        << thirdSaid.toStdString();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));

    // Made anew by the program: its owner's alone.
    ASSERT_TRUE(QFile::remove(lock));
    QProcess fresh;
    const QByteArray freshPid = StartTakingTheLock(fresh, work);
    ASSERT_EQ(FileBytes(lock).trimmed(), freshPid) << fresh.readAllStandardError().constData();
    EXPECT_EQ(LstatOf(lock).st_mode & 0777, 0600u);
    fresh.kill();
    ASSERT_TRUE(fresh.waitForFinished(30000));
}

// The picture is saved as every file is: another user's link at its name, made after the check
// at the start would pass it, is not written through, and the file it leads to stays as it was.
TEST(StartRefusals, APictureIsNeverWrittenThroughAnotherUsersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a link of another user's";
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(CopyOfData(work));
    const QString secret = dir.filePath(QStringLiteral("secret"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root's own\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString picture = dir.filePath(QStringLiteral("shot.png"));
    const QByteArray link = QFile::encodeName(picture);
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), 47101, 47201), 0);
    QProcess program;
    EXPECT_EQ(RunUntilEnd(program, BuiltProgram("tessarin"), {}, {{QStringLiteral("TESSARIN_SCREENSHOT"), picture}}, work), 2)
        << program.readAllStandardError().constData();
    EXPECT_EQ(FileBytes(secret), QByteArray("root's own\n"));
    EXPECT_TRUE(QFileInfo(picture).isSymLink());
}

// A picture the program cannot save is refused at the start, with why.
TEST(StartRefusals, APictureThatCannotBeSavedEndsWith2)
{
    QTemporaryDir dir;
    QProcess run;
    EXPECT_EQ(RunUntilEnd(run, BuiltProgram("tessarin"), {},
                       {{QStringLiteral("TESSARIN_SCREENSHOT"), dir.filePath(QStringLiteral("missing/window.png"))}},
                       dir.path()),
              2);
    EXPECT_TRUE(run.readAllStandardError().contains(dir.filePath(QStringLiteral("missing")).toLocal8Bit() +
                                                    " does not exist"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

// devsim never touches a comN that is not its own: it refuses a link to something or to a missing
// adapter (the try-without-hardware examples stop with its refusal), takes over only its own
// leftover, and
// removes its link at its end only while it is still its own, a hang-up included.
TEST(StartRefusals, SimulatorLinksNeverReplaceSomeoneElses)
{
    QTemporaryDir dir;
    const QString ports = dir.filePath(QStringLiteral("ports"));
    ASSERT_TRUE(QDir().mkpath(ports));
    const QString com3 = ports + QStringLiteral("/com3");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), com3));

    QProcess refused;
    EXPECT_EQ(RunUntilEnd(refused, BuiltProgram("devsim"),
                       {QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"), QStringLiteral("3"),
                        QStringLiteral("--ports"), ports}),
              2);
    const QByteArray why = refused.readAllStandardError();
    EXPECT_TRUE(why.contains(com3.toLocal8Bit()) && why.contains("/dev/null") && why.contains("rm ")) << why.constData();
    EXPECT_EQ(QFileInfo(com3).symLinkTarget(), QStringLiteral("/dev/null"));

    for (const char* example : {"regular", "flow"}) {
        const QString taken = ports + (qstrcmp(example, "regular") == 0 ? QStringLiteral("/com3") : QStringLiteral("/com6"));
        if (!QFileInfo(taken).isSymLink()) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), taken));
        }
        QProcess script;
        EXPECT_EQ(RunUntilEnd(script, QStringLiteral("bash"),
                           {TempInstallation::SourceDir() + QStringLiteral("/tools/try-without-hardware.sh"),
                            QString::fromLatin1(example)},
                           {{QStringLiteral("DEVSIM"), BuiltProgram("devsim")},
                            {QStringLiteral("PORTS"), ports},
                            {QStringLiteral("METER_COM"), QStringLiteral("12")},
                            {QStringLiteral("GATEWAY_PORT"), QStringLiteral("0")}}),
                  2)
            << example;
        EXPECT_TRUE(script.readAllStandardError().contains(taken.toLocal8Bit() + " already exists")) << example;
        EXPECT_TRUE(QFileInfo(taken).isSymLink()) << example;
        EXPECT_FALSE(QFileInfo::exists(ports + QStringLiteral("/com12"))) << "the flow's meter is gone with it";
    }

    // A technician's link to an unplugged adapter dangles: refused, saying its target is missing,
    // and left as it was.
    const QString com9 = ports + QStringLiteral("/com9");
    const QString adapter = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0");
    ASSERT_FALSE(QFileInfo::exists(adapter));
    ASSERT_TRUE(QFile::link(adapter, com9));
    QProcess unplugged;
    EXPECT_EQ(RunUntilEnd(unplugged, BuiltProgram("devsim"),
                       {QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"), QStringLiteral("9"),
                        QStringLiteral("--ports"), ports}),
              2);
    const QByteArray missing = unplugged.readAllStandardError();
    EXPECT_TRUE(missing.contains(com9.toLocal8Bit() + " is a link to " + adapter.toLocal8Bit() + ", which is missing") &&
                missing.contains("rm " + com9.toLocal8Bit()))
        << missing.constData();
    EXPECT_EQ(QFileInfo(com9).symLinkTarget(), adapter);

    // A simulator's leftover, a link to a pseudo-terminal that is gone, is taken over, saying so;
    // a second simulator on that number is refused.
    const QString com5 = ports + QStringLiteral("/com5");
    QString gonePty;
    for (int n = 99999; gonePty.isEmpty(); --n) {
        if (!QFileInfo::exists(QStringLiteral("/dev/pts/%1").arg(n)))
            gonePty = QStringLiteral("/dev/pts/%1").arg(n);
    }
    ASSERT_TRUE(QFile::link(gonePty, com5));
    const QStringList com5Args{QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"),
                               QStringLiteral("5"), QStringLiteral("--ports"), ports};
    QProcess first;
    first.start(BuiltProgram("devsim"), com5Args);
    QByteArray said;
    ASSERT_TRUE(WaitForSimulator(first, said)) << first.readAllStandardError().constData();
    EXPECT_TRUE(said.contains("replaced " + com5.toLocal8Bit()) && said.contains(gonePty.toLocal8Bit())) << said.constData();
    const QString ownPty = QFileInfo(com5).symLinkTarget();
    EXPECT_TRUE(ownPty.startsWith(QLatin1String("/dev/pts/"))) << ownPty.toStdString();
    QProcess second;
    EXPECT_EQ(RunUntilEnd(second, BuiltProgram("devsim"), com5Args), 2);
    EXPECT_EQ(QFileInfo(com5).symLinkTarget(), ownPty);

    // Its terminal closed, it removes its link and ends.
    ::kill(static_cast<pid_t>(first.processId()), SIGHUP);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_FALSE(QFileInfo(com5).isSymLink());

    for (const char* com : {"0", "33"}) {
        QProcess outside;
        EXPECT_EQ(RunUntilEnd(outside, BuiltProgram("devsim"),
                           {QStringLiteral("--framing"), QStringLiteral("ostra"), QStringLiteral("--com"),
                            QString::fromLatin1(com), QStringLiteral("--ports"), ports}),
                  2)
            << com;
        EXPECT_TRUE(outside.readAllStandardError().contains("1 to 32")) << com;
    }
}

namespace {

// A FIFO, or a device node of the null device's numbers, at path; false when it cannot be made.
bool MakeSpecialFile(const QByteArray& path, bool device)
{
    return device ? ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 : ::mkfifo(path.constData(), 0600) == 0;
}

// Whether a process has the FIFO at path open to read: a writer that does not wait gets in only then.
bool FifoHasAReader(const QByteArray& path)
{
    const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0)
        return false;
    ::close(writer);
    return true;
}

// ./run.sh again and again while another hand swaps the lock file's name between a plain file
// and a FIFO or a device node: every run ends, refused with 2 or past its lock to the (stubbed)
// build with 1, and no run has the FIFO open.
void ExpectRunShLockBoundedAgainstSwaps(bool device)
{
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(CopyOfData(work));
    const QByteArray lock = QFile::encodeName(work + QStringLiteral("/.tessarin.lock"));
    const QByteArray plain = lock + ".plain";
    const QByteArray special = lock + ".special";
    std::atomic<bool> stop{false};
    std::atomic<int> readers{0};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            const int made = ::open(plain.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made >= 0)
                ::close(made);
            ::rename(plain.constData(), lock.constData());
            std::this_thread::yield();
            if (MakeSpecialFile(special, device) && ::rename(special.constData(), lock.constData()) == 0) {
                ++swaps;
                if (!device && FifoHasAReader(lock))
                    ++readers;
            }
            std::this_thread::yield();
        }
    });
    int refused = 0;
    int past = 0;
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir stubs;
        QProcess script;
        const int status = RunScriptUntilItsBuild(script, work, stubs.path());
        EXPECT_TRUE(status == 1 || status == 2) << "run " << run << " ended with " << status << ": "
                                                << script.readAllStandardError().constData();
        (status == 2 ? refused : past) += 1;
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(readers.load(), 0);
    std::fprintf(stderr, "run.sh against swaps: %d refused, %d past the lock, %d swaps\n", refused, past, swaps.load());
}

// The program started with a plain picture file; once it runs, that name becomes a FIFO or a
// device node: the picture is not written, the program ends with 2 saying so, the FIFO is never
// opened and what is there stays.
void ExpectSwappedPictureNotOpened(bool device)
{
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(CopyOfData(work));
    const QString picture = dir.filePath(QStringLiteral("shot.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an older picture\n");
    }
    const QByteArray native = QFile::encodeName(picture);
    const QString lock = work + QStringLiteral("/.tessarin.lock");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSARIN_SCREENSHOT"), picture);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work);
    program.start(BuiltProgram("tessarin"), {});
    ASSERT_TRUE(program.waitForStarted());
    // Its lock note is written after the picture's check at the start and long before the save.
    const QByteArray pid = QByteArray::number(program.processId());
    for (int i = 0; i < 1200 && FileBytes(lock).trimmed() != pid && program.state() == QProcess::Running; ++i)
        QTest::qWait(50);
    ASSERT_EQ(FileBytes(lock).trimmed(), pid) << program.readAllStandardError().constData();
    const QByteArray special = native + ".special";
    ASSERT_TRUE(MakeSpecialFile(special, device));
    ASSERT_EQ(::rename(special.constData(), native.constData()), 0);
    int readers = 0;
    for (int i = 0; i < 1200 && !program.waitForFinished(50); ++i) {
        if (!device && FifoHasAReader(native))
            ++readers;
    }
    ASSERT_EQ(program.state(), QProcess::NotRunning) << "the program hung at its picture";
    EXPECT_EQ(program.exitCode(), 2);
    const QByteArray said = program.readAllStandardError();
    EXPECT_TRUE(said.contains("could not write the picture " + native)) << said.constData();
    EXPECT_EQ(readers, 0);
    const struct stat after = LstatOf(picture);
    EXPECT_TRUE(device ? S_ISCHR(after.st_mode) : S_ISFIFO(after.st_mode));
}

// Whether this process may make device nodes (root, and not barred by its container).
bool MayMakeDeviceNodes(const QTemporaryDir& dir)
{
    const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe")));
    if (!MakeSpecialFile(probe, true))
        return false;
    ::unlink(probe.constData());
    return true;
}

}  // namespace

TEST(StartRefusals, RunShsLockIsBoundedAgainstAFifoSwappedIn)
{
    ExpectRunShLockBoundedAgainstSwaps(false);
}

TEST(StartRefusals, RunShsLockIsBoundedAgainstADeviceNodeSwappedIn)
{
    QTemporaryDir dir;
    if (!MayMakeDeviceNodes(dir))
        GTEST_SKIP() << "needs root (and a system that lets it make device nodes) to make a device node";
    ExpectRunShLockBoundedAgainstSwaps(true);
}

TEST(StartRefusals, APictureSwappedForAFifoAfterTheStartIsNotOpened)
{
    ExpectSwappedPictureNotOpened(false);
}

TEST(StartRefusals, APictureSwappedForADeviceNodeAfterTheStartIsNotOpened)
{
    QTemporaryDir dir;
    if (!MayMakeDeviceNodes(dir))
        GTEST_SKIP() << "needs root (and a system that lets it make device nodes) to make a device node";
    ExpectSwappedPictureNotOpened(true);
}
