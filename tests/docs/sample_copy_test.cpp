// What ./run.sh does to the sample before the program starts (tools/copy-sample.sh), and the
// sample generator's command line.
#include "support/TempInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a command to its end (bounded); its exit code, -1 when it did not end.
int RunToEnd(QProcess& process, const QString& program, const QStringList& args,
             const QString& release = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TESSARIN_RELEASE"));
    env.insert(QStringLiteral("TESSARIN_FOLDER_TOOL"), QCoreApplication::applicationDirPath() + QStringLiteral("/tessarin-folder"));
    if (!release.isNull())
        env.insert(QStringLiteral("TESSARIN_RELEASE"), release);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

// The copy keeps its own last choices and ports folder, takes nothing of data/'s ports folder,
// and gets the release asked for while data/ stays as it was.
TEST(SampleCopy, KeepsTheCopysChoicesAndPortsAndSetsTheReleaseInTheCopyOnly)
{
    const QString source = TempInstallation::SourceDir();
    const QString script = source + QStringLiteral("/tools/copy-sample.sh");
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString work = dir.filePath(QStringLiteral("sample"));
    const QString frame = QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
    const QString entry = QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");
    const QByteArray generatedFrame = ReadAll(source + QStringLiteral("/data") + frame);
    ASSERT_TRUE(generatedFrame.contains("<FrameXml Release=\"User\""));
    ASSERT_TRUE(WriteAll(data + frame, generatedFrame));
    ASSERT_TRUE(WriteAll(data + entry, "<LocalEntry>from data</LocalEntry>"));
    // A stale simulator link left in data/ and a live one in the copy.
    QDir().mkpath(data + QStringLiteral("/ConfigFile/ports"));
    QDir().mkpath(work + QStringLiteral("/ConfigFile/ports"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), data + QStringLiteral("/ConfigFile/ports/com3")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), work + QStringLiteral("/ConfigFile/ports/com4")));
    ASSERT_TRUE(WriteAll(work + entry, "<LocalEntry>last choices</LocalEntry>"));

    QProcess copy;
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}, QStringLiteral("Factory")), 0)
        << copy.readAllStandardError().constData();
    EXPECT_TRUE(ReadAll(work + frame).contains("<FrameXml Release=\"Factory\""));
    EXPECT_EQ(ReadAll(data + frame), generatedFrame);
    EXPECT_EQ(ReadAll(work + entry), QByteArray("<LocalEntry>last choices</LocalEntry>"));
    EXPECT_FALSE(QFileInfo(work + QStringLiteral("/ConfigFile/ports/com3")).isSymLink());
    EXPECT_EQ(QFileInfo(work + QStringLiteral("/ConfigFile/ports/com4")).symLinkTarget(), QStringLiteral("/dev/zero"));

    // Without the variable the copy is the generated release again; a wrong name changes nothing.
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0);
    EXPECT_EQ(ReadAll(work + frame), generatedFrame);
    EXPECT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}, QStringLiteral("factory")), 2);
    EXPECT_TRUE(copy.readAllStandardError().contains("User, Factory or Test"));
    EXPECT_EQ(ReadAll(work + frame), generatedFrame);
}

// The first copy in a new working folder takes over the old one (build/sample, before the copy
// had a folder of its own) with its last choices, port links and saved files; a default
// parameter file the technician changed is never written over, an unchanged one follows data/.
TEST(SampleCopy, TakesOverTheOldCopyAndKeepsChangedDefaultParameterFiles)
{
    const QString source = TempInstallation::SourceDir();
    const QString script = source + QStringLiteral("/tools/copy-sample.sh");
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString old = dir.filePath(QStringLiteral("build/sample"));
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString frame = QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
    const QString entry = QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");
    const QString edited = QStringLiteral("/ConfigFile/ConfigXML/DefalutParameter/RConfig.xml");
    const QString followed = QStringLiteral("/ConfigFile/ConfigXML/DefalutParameter/TCConfig.xml");
    const QString saved = QStringLiteral("/ConfigFile/my-transmitter.xml");
    for (const QString& base : {data, old}) {
        ASSERT_TRUE(WriteAll(base + frame, ReadAll(source + QStringLiteral("/data") + frame)));
        ASSERT_TRUE(WriteAll(base + edited, "<Model>sample R</Model>"));
        ASSERT_TRUE(WriteAll(base + followed, "<Model>sample TC</Model>"));
    }
    ASSERT_TRUE(WriteAll(old + entry, "<LocalEntry>last choices</LocalEntry>"));
    ASSERT_TRUE(WriteAll(old + saved, "<Model>saved</Model>"));
    ASSERT_TRUE(WriteAll(old + edited, "<Model>edited R</Model>"));
    QDir().mkpath(old + QStringLiteral("/ConfigFile/ports"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), old + QStringLiteral("/ConfigFile/ports/com7")));

    QProcess copy;
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work, old}), 0)
        << copy.readAllStandardError().constData();
    const QByteArray said = copy.readAllStandardError();
    EXPECT_TRUE(said.contains(work.toUtf8())) << said.constData();
    EXPECT_EQ(ReadAll(work + entry), QByteArray("<LocalEntry>last choices</LocalEntry>"));
    EXPECT_EQ(ReadAll(work + saved), QByteArray("<Model>saved</Model>"));
    EXPECT_EQ(QFileInfo(work + QStringLiteral("/ConfigFile/ports/com7")).symLinkTarget(), QStringLiteral("/dev/zero"));
    EXPECT_EQ(ReadAll(work + edited), QByteArray("<Model>edited R</Model>"));
    EXPECT_TRUE(said.contains("RConfig.xml")) << "it says which file it kept";

    // A newer sample: the unchanged file follows it, the changed one stays; the old folder is
    // taken over only once.
    ASSERT_TRUE(WriteAll(data + edited, "<Model>newer R</Model>"));
    ASSERT_TRUE(WriteAll(data + followed, "<Model>newer TC</Model>"));
    ASSERT_TRUE(WriteAll(old + entry, "<LocalEntry>older choices</LocalEntry>"));
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work, old}), 0);
    EXPECT_EQ(ReadAll(work + followed), QByteArray("<Model>newer TC</Model>"));
    EXPECT_EQ(ReadAll(work + edited), QByteArray("<Model>edited R</Model>"));
    EXPECT_EQ(ReadAll(work + entry), QByteArray("<LocalEntry>last choices</LocalEntry>"));

    // Deleted by the technician, the file comes from data/ again and follows it from then on.
    ASSERT_TRUE(QFile::remove(work + edited));
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0);
    EXPECT_EQ(ReadAll(work + edited), QByteArray("<Model>newer R</Model>"));
    ASSERT_TRUE(WriteAll(data + edited, "<Model>newest R</Model>"));
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0);
    EXPECT_EQ(ReadAll(work + edited), QByteArray("<Model>newest R</Model>"));
}

namespace {

// What a refresh must leave of a file: its text, mode, owner, inode and, for a link, where it
// points.
struct RefreshedFile
{
    QByteArray text;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    ino_t inode = 0;
    QString linksTo;

    bool operator==(const RefreshedFile&) const = default;
};

RefreshedFile RefreshedStateOf(const QString& path)
{
    RefreshedFile state;
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.mode = info.st_mode;
    state.owner = info.st_uid;
    state.group = info.st_gid;
    state.inode = info.st_ino;
    state.linksTo = QFileInfo(path).symLinkTarget();
    state.text = ReadAll(path);
    return state;
}

std::ostream& operator<<(std::ostream& out, const RefreshedFile& state)
{
    return out << "text " << state.text.constData() << ", mode " << std::oct << state.mode << std::dec
               << ", owner " << state.owner << ":" << state.group << ", inode " << state.inode
               << ", link " << state.linksTo.toStdString();
}

}  // namespace

// The refresh never rewrites the last choices, whatever they are (write-protected, plain, a
// link to a file elsewhere), nor a default parameter file whose owner may not write it: each
// keeps its text, mode, owner, inode and link. The protected file is said once when data/ has
// another one; the rest is refreshed as before.
TEST(SampleCopy, TheRefreshLeavesTheLastChoicesAndProtectedDefaultFilesAsTheyAre)
{
    const QString source = TempInstallation::SourceDir();
    const QString script = source + QStringLiteral("/tools/copy-sample.sh");
    const QString frame = QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
    const QString entry = QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");
    const QString protectedDefault = QStringLiteral("/ConfigFile/ConfigXML/DefalutParameter/RConfig.xml");
    const QString followed = QStringLiteral("/ConfigFile/ConfigXML/DefalutParameter/TCConfig.xml");
    enum class Entry { Protected, Plain, Link };
    for (const Entry kind : {Entry::Protected, Entry::Plain, Entry::Link}) {
        SCOPED_TRACE(int(kind));
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(WriteAll(data + frame, ReadAll(source + QStringLiteral("/data") + frame)));
        ASSERT_TRUE(WriteAll(data + entry, "<LocalEntry>from data</LocalEntry>"));
        ASSERT_TRUE(WriteAll(data + protectedDefault, "<Model>sample R</Model>"));
        ASSERT_TRUE(WriteAll(data + followed, "<Model>sample TC</Model>"));
        // A first refresh makes the copy; then the technician's own last choices and protection.
        QProcess copy;
        ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0)
            << copy.readAllStandardError().constData();
        const QString elsewhere = dir.filePath(QStringLiteral("station/LocalEntry.xml"));
        ASSERT_TRUE(QFile::remove(work + entry));
        if (kind == Entry::Link) {
            ASSERT_TRUE(WriteAll(elsewhere, "<LocalEntry>the station's</LocalEntry>"));
            ASSERT_TRUE(QFile::link(elsewhere, work + entry));
        } else {
            ASSERT_TRUE(WriteAll(work + entry, "<LocalEntry>Chinese, COM1</LocalEntry>"));
            ASSERT_EQ(::chmod(QFile::encodeName(work + entry).constData(), kind == Entry::Protected ? 0444 : 0644), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(work + protectedDefault).constData(), 0444), 0);
        if (::geteuid() == 0) {
            // Root runs the refresh: the group stays too (an owner but the user or root is refused).
            for (const QString& path : {work + entry, work + protectedDefault})
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid_t(-1), 47201), 0);
        }
        const RefreshedFile entryBefore = RefreshedStateOf(work + entry);
        const RefreshedFile elsewhereBefore = RefreshedStateOf(elsewhere);
        const RefreshedFile defaultBefore = RefreshedStateOf(work + protectedDefault);

        // Unchanged in data/: nothing to say. Changed in data/: kept and said once.
        ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0);
        EXPECT_EQ(copy.readAllStandardError(), QByteArray());
        ASSERT_TRUE(WriteAll(data + protectedDefault, "<Model>newer R</Model>"));
        ASSERT_TRUE(WriteAll(data + followed, "<Model>newer TC</Model>"));
        ASSERT_TRUE(WriteAll(data + entry, "<LocalEntry>newer from data</LocalEntry>"));
        ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0);
        const QByteArray said = copy.readAllStandardError();
        EXPECT_EQ(said.count("RConfig.xml"), 1) << said.constData();
        EXPECT_TRUE(said.contains("write-protected")) << said.constData();

        EXPECT_EQ(RefreshedStateOf(work + entry), entryBefore);
        EXPECT_EQ(RefreshedStateOf(elsewhere), elsewhereBefore);
        EXPECT_EQ(RefreshedStateOf(work + protectedDefault), defaultBefore);
        EXPECT_EQ(ReadAll(work + followed), QByteArray("<Model>newer TC</Model>"));
    }
}

// Without last choices of its own the copy takes data/'s, as at its first start.
TEST(SampleCopy, ACopyWithoutLastChoicesTakesDatas)
{
    const QString source = TempInstallation::SourceDir();
    const QString script = source + QStringLiteral("/tools/copy-sample.sh");
    const QString frame = QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
    const QString entry = QStringLiteral("/ConfigFile/ConfigXML/LocalEntry.xml");
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(WriteAll(data + frame, ReadAll(source + QStringLiteral("/data") + frame)));
    ASSERT_TRUE(WriteAll(data + entry, "<LocalEntry>from data</LocalEntry>"));
    ASSERT_TRUE(WriteAll(work + QStringLiteral("/ConfigFile/mine.xml"), "<Model>mine</Model>"));
    QProcess copy;
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0)
        << copy.readAllStandardError().constData();
    EXPECT_EQ(ReadAll(work + entry), QByteArray("<LocalEntry>from data</LocalEntry>"));
    ASSERT_TRUE(QFile::remove(work + entry));
    ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 0);
    EXPECT_EQ(ReadAll(work + entry), QByteArray("<LocalEntry>from data</LocalEntry>"));
}

// --help prints the usage and an unknown argument is refused; neither writes a file.
TEST(SampleCopy, TheGeneratorsHelpAndUnknownArgumentsWriteNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    // The generator writes ../../data beside its own folder: run a copy of it.
    const QString tools = dir.filePath(QStringLiteral("tools/gradgen"));
    QDir().mkpath(tools);
    const QDir gradgen(TempInstallation::SourceDir() + QStringLiteral("/tools/gradgen"));
    for (const QString& name : gradgen.entryList({QStringLiteral("*.py")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(gradgen.filePath(name), tools + QLatin1Char('/') + name));
    const QString generator = tools + QStringLiteral("/installation.py");

    QProcess help;
    EXPECT_EQ(RunToEnd(help, QStringLiteral("python3"), {generator, QStringLiteral("--help")}), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("usage:"));
    QProcess unknown;
    EXPECT_EQ(RunToEnd(unknown, QStringLiteral("python3"), {generator, QStringLiteral("--chek")}), 2);
    EXPECT_TRUE(unknown.readAllStandardError().contains("--chek"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("data"))));
}

// Links planted in the working folder are never written through: the manifest of the copied
// default files replaces a link at its name (the file it led to keeps its text), a linked
// ConfigFile stops the copy with 2, naming it, before anything is written where it leads; and a
// working folder of the user's own in a shared station folder (1777, as root another user's) is
// taken, the station folder keeping its own mode and owner.
TEST(SampleCopy, PlantedLinksAreNotFollowedAndTheStationFolderKeepsItsMode)
{
    const QString source = TempInstallation::SourceDir();
    const QString script = source + QStringLiteral("/tools/copy-sample.sh");
    const QString frame = QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml");
    const QString followed = QStringLiteral("/ConfigFile/ConfigXML/DefalutParameter/TCConfig.xml");
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(WriteAll(data + frame, ReadAll(source + QStringLiteral("/data") + frame)));
    ASSERT_TRUE(WriteAll(data + followed, "<Model>sample TC</Model>"));
    const QString target = dir.filePath(QStringLiteral("someone/notes.txt"));
    ASSERT_TRUE(WriteAll(target, "someone's notes\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const RefreshedFile targetBefore = RefreshedStateOf(target);

    const QString station = dir.filePath(QStringLiteral("station"));
    ASSERT_TRUE(QDir().mkpath(station));
    const QByteArray nativeStation = QFile::encodeName(station);
    ASSERT_EQ(::chmod(nativeStation.constData(), 01777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(nativeStation.constData(), 47101, 47201), 0);
    }
    const QString copyDir = station + QStringLiteral("/tessarin");
    ASSERT_TRUE(QDir().mkpath(copyDir));
    const QString manifest = copyDir + QStringLiteral("/.copied-defaults.sha256");
    ASSERT_TRUE(QFile::link(target, manifest));
    struct stat stationBefore
    {
    };
    ASSERT_EQ(::stat(nativeStation.constData(), &stationBefore), 0);

    QProcess copy;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, copyDir}), 0)
            << copy.readAllStandardError().constData();
        EXPECT_EQ(RefreshedStateOf(target), targetBefore);
        EXPECT_FALSE(QFileInfo(manifest).isSymLink());
        EXPECT_TRUE(ReadAll(manifest).contains("  ConfigFile/ConfigXML/DefalutParameter/TCConfig.xml\n"))
            << ReadAll(manifest).constData();
        EXPECT_EQ(ReadAll(copyDir + followed), QByteArray("<Model>sample TC</Model>"));
        struct stat after{};
        ASSERT_EQ(::stat(nativeStation.constData(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode_t(01777));
        EXPECT_EQ(after.st_uid, stationBefore.st_uid);
        EXPECT_EQ(after.st_gid, stationBefore.st_gid);
    }

    // A ConfigFile linked to a folder elsewhere: refused, and nothing made or written there.
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString elsewhere = dir.filePath(QStringLiteral("someone/config"));
    ASSERT_TRUE(WriteAll(elsewhere + QStringLiteral("/theirs.xml"), "<Model>theirs</Model>"));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QFile::link(elsewhere, work + QStringLiteral("/ConfigFile")));
    const QString workManifest = work + QStringLiteral("/.copied-defaults.sha256");
    ASSERT_TRUE(QFile::link(target, workManifest));
    EXPECT_EQ(RunToEnd(copy, QStringLiteral("bash"), {script, data, work}), 2);
    const QByteArray said = copy.readAllStandardError();
    EXPECT_TRUE(said.contains(QFile::encodeName(work + QStringLiteral("/ConfigFile is a link")))) << said.constData();
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("theirs.xml")});
    EXPECT_EQ(ReadAll(elsewhere + QStringLiteral("/theirs.xml")), QByteArray("<Model>theirs</Model>"));
    EXPECT_EQ(RefreshedStateOf(target), targetBefore);
    EXPECT_TRUE(QFileInfo(workManifest).isSymLink());
}
