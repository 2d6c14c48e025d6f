// A working folder another user can steer stops the program and the sample copy: the folder
// itself, or any entry of its ConfigFile, owned by anyone but the running user or root, or
// writable by others. The shared station folder above it, and a copy made under umask 002 by
// its own user, are taken.
#include "support/RunToEnd.h"
#include "support/TempInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace working_folder {

QString Built(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a command to its end (bounded): its exit code, -1 when it did not end normally.
int Run(QProcess& process, const QString& program, const QStringList& args, const QString& folder = QString(),
        const QList<std::pair<QString, QString>>& settings = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TESSARIN_RELEASE"));
    env.insert(QStringLiteral("TESSARIN_FOLDER_TOOL"), Built("tessarin-folder"));
    for (const auto& [name, value] : settings)
        env.insert(name, value);
    return RunToEnd(process, program, args, env, folder);
}

// tools/copy-sample.sh from the clone's data/ into work, under the umask given.
int CopySample(QProcess& copy, const QString& work, const char* umask = "022")
{
    return Run(copy, QStringLiteral("bash"),
               {QStringLiteral("-c"), QStringLiteral("umask %1 && exec bash \"$0\" \"$@\"").arg(QLatin1String(umask)),
                TempInstallation::SourceDir() + QStringLiteral("/tools/copy-sample.sh"),
                TempInstallation::SourceDir() + QStringLiteral("/data"), work});
}

// A 1777 folder, as a station's shared one is, and the working folder's path in it.
QString StationFolder(const QTemporaryDir& dir)
{
    const QString station = dir.filePath(QStringLiteral("station"));
    QDir().mkpath(station);
    ::chmod(QFile::encodeName(station).constData(), 01777);
    return station + QStringLiteral("/tessarin");
}

struct EntryState
{
    mode_t mode = 0;
    uid_t owner = 0;
    QByteArray text;
    bool operator==(const EntryState&) const = default;
};

EntryState StateOf(const QString& path)
{
    EntryState state;
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        state.mode = info.st_mode;
        state.owner = info.st_uid;
    }
    if (S_ISREG(info.st_mode))
        state.text = Read(path);
    return state;
}

enum class Seed { Folder, File, Link };
struct SeededEntry
{
    const char* entry;  // under the working folder; "" is the folder itself
    Seed seed;
};
// The working folder and what steers the program from it: the folders, the last choices, the
// ports folder and a line's link in it, a default parameter file a download takes, the flows.
const SeededEntry kSeededEntries[] = {
    {"", Seed::Folder},
    {"ConfigFile", Seed::Folder},
    {"ConfigFile/ConfigXML", Seed::Folder},
    {"ConfigFile/ConfigXML/LocalEntry.xml", Seed::File},
    {"ConfigFile/ports", Seed::Folder},
    {"ConfigFile/ports/com3", Seed::Link},
    {"ConfigFile/ConfigXML/DefalutParameter/RConfig.xml", Seed::File},
    {"ConfigFile/ConfigXML/AutoSetFlowXml.xml", Seed::File},
};

// Each entry put in place before the first copy, then given to another user (byOwner) or made
// writable by others: the copy and the start both end with 2, naming it and the fix, and leave
// it as it was; nothing of data/ is copied and no picture is taken.
void ExpectEachSeededEntryRefused(bool byOwner)
{
    for (const SeededEntry& row : kSeededEntries) {
        if (!byOwner && row.seed == Seed::Link)
            continue;  // a link's own mode says nothing
        SCOPED_TRACE(row.entry);
        QTemporaryDir dir;
        const QString work = StationFolder(dir);
        const QString entry = *row.entry ? work + QLatin1Char('/') + QLatin1String(row.entry) : work;
        const QByteArray native = QFile::encodeName(entry);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
        switch (row.seed) {
        case Seed::Folder:
            ASSERT_TRUE(QDir().mkpath(entry));
            break;
        case Seed::File:
            ASSERT_TRUE(Write(entry, "<Theirs/>\n"));
            break;
        case Seed::Link:
            ASSERT_EQ(::symlink("/dev/null", native.constData()), 0);
            break;
        }
        if (byOwner) {
            ASSERT_EQ(::lchown(native.constData(), 47101, 47201), 0);
        } else {
            ASSERT_EQ(::chmod(native.constData(), row.seed == Seed::Folder ? 0777 : 0666), 0);
        }
        const EntryState before = StateOf(entry);
        const QString shown = *row.entry ? entry : QStringLiteral("the working folder ") + entry;
        const QString fix = byOwner ? QStringLiteral("belongs to another user (47101)")
                                    : QStringLiteral("can be written by other users");

        QProcess copy;
        EXPECT_EQ(CopySample(copy, work), 2);
        const QString copySaid = QString::fromLocal8Bit(copy.readAllStandardError());
        EXPECT_TRUE(copySaid.contains(shown + QLatin1Char(' ') + fix)) << copySaid.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/ConfigFile/ConfigXML/FrameXml.xml")));

        const QString picture = dir.filePath(QStringLiteral("window.png"));
        QProcess program;
        EXPECT_EQ(Run(program, Built("tessarin"), {}, work, {{QStringLiteral("TESSARIN_SCREENSHOT"), picture}}), 2);
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("tessarin: ") + shown + QLatin1Char(' ') + fix)) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(picture));
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/.tessarin.lock")));
        EXPECT_EQ(StateOf(entry), before);
    }
}

}  // namespace working_folder

TEST(WorkingFolder, AnEntryOthersMayWriteStopsTheCopyAndTheStart)
{
    working_folder::ExpectEachSeededEntryRefused(false);
}

TEST(WorkingFolder, AnEntryOfAnotherUsersStopsTheCopyAndTheStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give an entry to another user";
    working_folder::ExpectEachSeededEntryRefused(true);
}

// Under umask 002 the copy's folders and files are group-writable, the user's own word: the copy
// and the start take them, in a working folder of the user's in the station folder.
TEST(WorkingFolder, ACopyMadeUnderUmask002ByItsOwnUserIsTaken)
{
    QTemporaryDir dir;
    const QString work = working_folder::StationFolder(dir);
    QProcess copy;
    ASSERT_EQ(working_folder::CopySample(copy, work, "002"), 0) << copy.readAllStandardError().constData();
    for (const char* made : {"", "/ConfigFile/ports", "/.copied-defaults.sha256"}) {
        struct stat info{};
        ASSERT_EQ(::stat(QFile::encodeName(work + QLatin1String(made)).constData(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? 0775u : 0664u) << made;
    }
    ASSERT_EQ(working_folder::CopySample(copy, work, "002"), 0) << copy.readAllStandardError().constData();
    const QString picture = dir.filePath(QStringLiteral("window.png"));
    QProcess program;
    EXPECT_EQ(working_folder::Run(program, working_folder::Built("tessarin"), {}, work,
                                  {{QStringLiteral("TESSARIN_SCREENSHOT"), picture}}),
              1)
        << program.readAllStandardError().constData();
    EXPECT_GT(QFileInfo(picture).size(), 0);
}

// Another user's link at the working folder's own name, leading to a folder of root's: the copy
// refuses it, naming the link, and makes and writes nothing where it leads.
TEST(WorkingFolder, AnotherUsersLinkAtTheWorkingFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a link of another user's";
    QTemporaryDir dir;
    const QString work = working_folder::StationFolder(dir);
    const QString own = dir.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    ASSERT_TRUE(working_folder::Write(own + QStringLiteral("/README.md"), "root's own\n"));
    const QByteArray link = QFile::encodeName(work);
    ASSERT_EQ(::symlink(QFile::encodeName(own).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), 47101, 47201), 0);
    QProcess copy;
    EXPECT_EQ(working_folder::CopySample(copy, work), 2);
    const QByteArray said = copy.readAllStandardError();
    EXPECT_TRUE(said.contains("is reached through " + link + ", a link of another user's")) << said.constData();
    EXPECT_EQ(QDir(own).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("README.md")});
    EXPECT_EQ(working_folder::Read(own + QStringLiteral("/README.md")), QByteArray("root's own\n"));
}
