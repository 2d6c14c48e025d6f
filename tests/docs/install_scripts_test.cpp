// What tools/install-deps.sh (run by ./run.sh and ./test.sh) and the sanitizer build's fetch of
// TinyXML's source ask of apt, against stubs of apt-get, apt-cache, sudo, dpkg-query and
// localedef first on PATH that record their calls, on a copy of the clone without .deps/; and the
// fetch once with the real apt, offline. Apt's own configuration points its sources (and there its
// lists) at a folder of the test's, so nothing here can write the machine's.
#include "support/TempInstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace install_scripts {

constexpr char kVersion[] = "2.6.2-6+test1";

bool Write(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every path under a folder, each file with its size and time: what a write would change. A
// folder's own time only says that a file in it came or went.
QString Snapshot(const QString& folder)
{
    QStringList seen;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isDir() && !info.isSymLink())
            seen << info.filePath() + QLatin1Char('/');
        else
            seen << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    seen.sort();
    return seen.join(QLatin1Char('\n'));
}

QString Suite()
{
    for (const QByteArray& line : Read(QStringLiteral("/etc/os-release")).split('\n')) {
        if (line.startsWith("VERSION_CODENAME="))
            return QString::fromLatin1(line.mid(17)).remove(QLatin1Char('"'));
    }
    return QString();
}

class Stubs
{
public:
    Stubs()
    {
        const QString source = TempInstallation::SourceDir();
        for (const char* file : {"tools/install-deps.sh", "tools/fetch-tinyxml.sh", "cmake/TinyXml.cmake"}) {
            const QString name = QString::fromLatin1(file);
            m_ok = m_ok && Write(Clone() + QLatin1Char('/') + name, Read(source + QLatin1Char('/') + name),
                                 name.endsWith(QLatin1String(".sh")));
        }
        const QByteArray record = "echo \"$(basename \"$0\") $*\" >>\"" + QFile::encodeName(Calls()) + "\"\n";
        const QByteArray shell = "#!/bin/sh\n";
        m_ok = m_ok &&
               Write(Bin("dpkg-query"), shell + record +
                                            "case \"$*\" in\n"
                                            "  *Status*) case \"${MISSING:-none} $*\" in \"$MISSING\"*\" $MISSING\")"
                                            " printf 'deinstall ok config-files' ;; *) printf 'install ok installed' ;; esac ;;\n"
                                            "  *Version*) printf '" + QByteArray(kVersion) + "' ;;\n"
                                            "esac\n",
                     true) &&
               Write(Bin("apt-cache"), shell + record + "[ -n \"$SHOWSRC\" ] && echo \"Version: $SHOWSRC\"\nexit 0\n", true) &&
               Write(Bin("apt-get"), shell + record +
                                         "echo \"sources: $(ls \"" + QFile::encodeName(Etc()) +
                                         "/sources.list.d\" | tr '\\n' ' ')\" >>\"" + QFile::encodeName(Calls()) +
                                         "\"\n"
                                         "if [ \"$1\" = update ] && [ -n \"$UPDATE_FAILS\" ]; then\n"
                                         "  echo \"E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease"
                                         "  Temporary failure resolving 'deb.debian.org'\" >&2\n"
                                         "  exit 100\nfi\n"
                                         "if [ \"$1\" = source ] || [ \"$2\" = source ]; then\n"
                                         "  echo \"E: Failed to fetch http://deb.debian.org/debian/pool/main/t/tinyxml/"
                                         "tinyxml_2.6.2.orig.tar.gz  Temporary failure resolving 'deb.debian.org'\" >&2\n"
                                         "  exit 100\nfi\nexit 0\n",
                     true) &&
               Write(Bin("sudo"), shell + record + "exec \"$@\"\n", true) &&
               Write(Bin("localedef"), shell + record + "exit 0\n", true) &&
               QDir().mkpath(Etc() + QStringLiteral("/apt.conf.d")) && QDir().mkpath(Etc() + QStringLiteral("/sources.list.d")) &&
               Write(m_dir.filePath(QStringLiteral("apt.conf")), "Dir::Etc \"" + QFile::encodeName(Etc()) + "/\";\n");
    }

    bool Ready() const { return m_ok && m_dir.isValid(); }
    QString Clone() const { return m_dir.filePath(QStringLiteral("clone")); }
    QString Etc() const { return m_dir.filePath(QStringLiteral("etc")); }
    QString Calls() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    QString Bin(const char* name) const { return m_dir.filePath(QStringLiteral("bin/")) + QLatin1String(name); }

    // Runs a command in the clone with the stubs first on PATH: its exit code, -1 when it did not
    // end; what it printed in `said`.
    int Run(const QString& program, const QStringList& args, QByteArray& said,
            const QList<std::pair<QString, QString>>& settings = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), m_dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("APT_CONFIG"), m_dir.filePath(QStringLiteral("apt.conf")));
        for (const auto& [name, value] : settings)
            env.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Clone());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        const bool ended = process.waitForFinished(120000);
        said = process.readAll();
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = true;
};

}  // namespace install_scripts

// With every package there, the install step asks apt for nothing: no list update, no source,
// no sources entry; a missing package is installed, and only that.
TEST(InstallScripts, InstallDepsInstallsPackagesOnly)
{
    const QString etcApt = install_scripts::Snapshot(QStringLiteral("/etc/apt"));
    struct Case
    {
        const char* missing;
        QStringList calls;
    };
    const Case cases[] = {
        {"", {}},
        {"xauth", {QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get install -y -qq --no-install-recommends xauth")}},
    };
    for (const Case& c : cases) {
        install_scripts::Stubs stubs;
        ASSERT_TRUE(stubs.Ready());
        const QString sources = install_scripts::Snapshot(stubs.Etc());
        QByteArray said;
        EXPECT_EQ(stubs.Run(QStringLiteral("bash"), {stubs.Clone() + QStringLiteral("/tools/install-deps.sh")}, said,
                            {{QStringLiteral("MISSING"), QString::fromLatin1(c.missing)}}),
                  0)
            << said.constData();
        QStringList asked;
        for (const QByteArray& line : install_scripts::Read(stubs.Calls()).split('\n')) {
            if (line.startsWith("apt-") || line.startsWith("sudo"))
                asked << QString::fromLocal8Bit(line);
        }
        EXPECT_EQ(asked.join(QLatin1Char('\n')).toStdString(), c.calls.join(QLatin1Char('\n')).toStdString()) << c.missing;
        EXPECT_FALSE(QFileInfo::exists(stubs.Clone() + QStringLiteral("/.deps"))) << c.missing;
        EXPECT_EQ(install_scripts::Snapshot(stubs.Etc()).toStdString(), sources.toStdString()) << c.missing;
    }
    EXPECT_EQ(install_scripts::Snapshot(QStringLiteral("/etc/apt")).toStdString(), etcApt.toStdString());
}

// The sanitizer build's configure fetches TinyXML's source. When that fails, its message says it
// needs the network and names the version and the deb-src entry. Apt's sources end as they
// were: sources that carry the entry are left alone, and an entry the script added for the fetch
// (there was none) is taken out again, which it says.
TEST(InstallScripts, AFailedSourceFetchNamesTheNetworkAndTheEntry)
{
    const QString etcApt = install_scripts::Snapshot(QStringLiteral("/etc/apt"));
    const QString suite = install_scripts::Suite();
    ASSERT_FALSE(suite.isEmpty());
    struct Case
    {
        const char* what;
        QByteArray entryFile;    // in the test's sources.list.d, empty for none
        QByteArray entryText;
        bool listsKnowIt;        // apt-cache showsrc already lists the version
        bool updates;
        bool updateFails;        // offline: the list update fails before the fetch
        const char* failed;      // the step the message names
    };
    const QByteArray oneLine = "deb-src http://deb.debian.org/debian " + suite.toLatin1() + " main\n";
    const QByteArray deb822 = "Types: deb deb-src\nURIs: http://deb.debian.org/debian\nSuites: " + suite.toLatin1() +
                              " " + suite.toLatin1() + "-updates\nComponents: main\n";
    const QByteArray otherSuite = "Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: " + suite.toLatin1() +
                                  "-backports\nComponents: main\n";
    const QByteArray source = QByteArray("apt-get source tinyxml=") + install_scripts::kVersion + " failed";
    const Case cases[] = {
        {"lists know it", "mine.list", oneLine, true, false, false, source.constData()},
        {"entry carried, lists stale", "debian.sources", deb822, false, true, false, source.constData()},
        {"entry carried, update fails", "debian.sources", deb822, false, true, true, "apt-get update failed"},
        {"no entry", "", "", false, true, false, source.constData()},
        {"no entry, update fails", "", "", false, true, true, "apt-get update failed"},
        {"only another suite's entry", "backports.sources", otherSuite, false, true, false, source.constData()},
    };
    for (const Case& c : cases) {
        install_scripts::Stubs stubs;
        ASSERT_TRUE(stubs.Ready());
        ASSERT_TRUE(install_scripts::Write(stubs.Clone() + QStringLiteral("/CMakeLists.txt"),
                                           "cmake_minimum_required(VERSION 3.16)\nproject(fetch_only NONE)\n"
                                           "set(TESSARIN_SANITIZE ON)\ninclude(cmake/TinyXml.cmake)\n"));
        const QString parts = stubs.Etc() + QStringLiteral("/sources.list.d/");
        if (!c.entryFile.isEmpty()) {
            ASSERT_TRUE(install_scripts::Write(parts + QString::fromLatin1(c.entryFile), c.entryText));
        }
        const bool carried = c.entryFile.endsWith(".list") || c.entryText == deb822;
        const QString entry = carried ? parts + QString::fromLatin1(c.entryFile)
                                      : parts + QStringLiteral("debian-src-%1.sources").arg(suite);
        const QString before = install_scripts::Snapshot(stubs.Etc());

        QByteArray said;
        EXPECT_NE(stubs.Run(QStringLiteral("cmake"), {QStringLiteral("-S"), stubs.Clone(), QStringLiteral("-B"),
                                                     stubs.Clone() + QStringLiteral("/build")},
                            said, {{QStringLiteral("SHOWSRC"), c.listsKnowIt ? QString::fromLatin1(install_scripts::kVersion) : QString()},
                                   {QStringLiteral("UPDATE_FAILS"), c.updateFails ? QStringLiteral("1") : QString()}}),
                  0)
            << c.what;
        const QByteArray oneSaid = said.simplified();
        for (const QByteArray& part : {QByteArray("needs the network"), "tinyxml " + QByteArray(install_scripts::kVersion),
                                       "deb-src entry for " + suite.toLatin1(), "in " + QFile::encodeName(entry),
                                       QByteArray(c.failed), QByteArray("TinyXML's source is not there to instrument")})
            EXPECT_TRUE(oneSaid.contains(part)) << c.what << ": " << part.constData() << "\n" << said.constData();

        const QByteArray calls = install_scripts::Read(stubs.Calls());
        EXPECT_EQ(calls.contains("apt-get update"), c.updates) << c.what << "\n" << calls.constData();
        // What apt saw while it fetched: the entry the script added was there.
        const bool added = !carried && !c.listsKnowIt;
        const QByteArray addedName = "debian-src-" + suite.toLatin1() + ".sources";
        for (const QByteArray& line : calls.split('\n')) {
            if (line.startsWith("sources: ")) {
                EXPECT_EQ(line.contains(addedName), added) << c.what << ": " << line.constData();
            }
        }
        const QByteArray removed = "removed the deb-src entries it had added (" + QFile::encodeName(entry) + ")";
        EXPECT_EQ(oneSaid.contains(removed), added) << c.what << "\n" << said.constData();
        EXPECT_EQ(install_scripts::Snapshot(stubs.Etc()).toStdString(), before.toStdString()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(stubs.Clone() + QStringLiteral("/.deps/tinyxml"))) << c.what;
    }
    EXPECT_EQ(install_scripts::Snapshot(QStringLiteral("/etc/apt")).toStdString(), etcApt.toStdString());
}

// The case with the real apt: a copy of this machine's apt configuration whose sources
// carry no deb-src entry, apt's lists and cache in the test's folder and every download through a
// proxy nobody answers (offline, whatever the machine's network). The list update only warns,
// the fetch then fails, and the script takes out the entry it added and says so.
TEST(InstallScripts, AFetchThatFailsOfflineLeavesAptsSourcesAsTheyWere)
{
    const QString etcApt = install_scripts::Snapshot(QStringLiteral("/etc/apt"));
    const QString suite = install_scripts::Suite();
    ASSERT_FALSE(suite.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString etc = dir.filePath(QStringLiteral("etc"));
    const QString clone = dir.filePath(QStringLiteral("clone"));
    const QString script = clone + QStringLiteral("/tools/fetch-tinyxml.sh");
    ASSERT_TRUE(install_scripts::Write(script, install_scripts::Read(TempInstallation::SourceDir() +
                                                                      QStringLiteral("/tools/fetch-tinyxml.sh")),
                                       true));
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("/etc/apt"), etc});
    ASSERT_TRUE(copy.waitForFinished(60000) && copy.exitCode() == 0) << copy.readAllStandardError().constData();
    // Its deb-src entries go, so that the script adds its own.
    QDirIterator sources(etc, {QStringLiteral("sources.list"), QStringLiteral("*.list"), QStringLiteral("*.sources")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString file = sources.next();
        if (install_scripts::Read(file).contains("deb-src")) {
            ASSERT_TRUE(QFile::remove(file)) << file.toStdString();
        }
    }
    for (const char* folder : {"state/lists/partial", "cache/archives/partial"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
    ASSERT_TRUE(install_scripts::Write(dir.filePath(QStringLiteral("apt.conf")),
                                       "Dir::Etc \"" + QFile::encodeName(etc) + "/\";\n"));
    // Read after the copy's own parts, so that none of them overrides it.
    ASSERT_TRUE(install_scripts::Write(etc + QStringLiteral("/apt.conf.d/zzzz-offline-test"),
                                       "Dir::State \"" + QFile::encodeName(dir.filePath(QStringLiteral("state"))) + "/\";\n"
                                       "Dir::Cache \"" + QFile::encodeName(dir.filePath(QStringLiteral("cache"))) + "/\";\n"
                                       "Acquire::http::Proxy \"http://127.0.0.1:9/\";\n"
                                       "Acquire::https::Proxy \"http://127.0.0.1:9/\";\n"
                                       "Acquire::Retries \"0\";\n"));
    // Not as root, the script asks sudo; here it runs the command as it is.
    ASSERT_TRUE(install_scripts::Write(dir.filePath(QStringLiteral("bin/sudo")), "#!/bin/sh\nexec \"$@\"\n", true));
    const QString before = install_scripts::Snapshot(etc);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("APT_CONFIG"), dir.filePath(QStringLiteral("apt.conf")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(clone);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {script});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QByteArray said = process.readAll();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << said.constData();
    const QString entry = etc + QStringLiteral("/sources.list.d/debian-src-%1.sources").arg(suite);
    const QByteArray oneSaid = said.simplified();
    for (const QByteArray& part : {"Adding the deb-src entries for " + suite.toLatin1() + " (" + QFile::encodeName(entry) + ")",
                                   QByteArray("needs the network"),
                                   "removed the deb-src entries it had added (" + QFile::encodeName(entry) + ")"})
        EXPECT_TRUE(oneSaid.contains(part)) << part.constData() << "\n" << said.constData();
    EXPECT_EQ(install_scripts::Snapshot(etc).toStdString(), before.toStdString());
    EXPECT_FALSE(QFileInfo::exists(clone + QStringLiteral("/.deps/tinyxml")));
    EXPECT_EQ(install_scripts::Snapshot(QStringLiteral("/etc/apt")).toStdString(), etcApt.toStdString());
}
