// Starts the program and the simulator refuse, and what they leave alone when they do: a folder
// another program runs in, a picture that cannot be saved, port links that are someone else's.
#include "support/TempInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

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

// Runs a command to its end (bounded): its exit code, -1 when it did not end normally.
int RunUntilEnd(QProcess& process, const QString& program, const QStringList& args,
             const QList<std::pair<QString, QString>>& settings = {}, const QString& folder = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : settings)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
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
    first.setWorkingDirectory(work);
    first.start(BuiltProgram("tessarin"), {});
    ASSERT_TRUE(first.waitForStarted());
    const QByteArray firstPid = QByteArray::number(first.processId());
    for (int i = 0; i < 1200 && FileBytes(lock).trimmed() != firstPid && first.state() == QProcess::Running; ++i)
        QTest::qWait(50);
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

    QProcess run;
    EXPECT_EQ(RunUntilEnd(run, QStringLiteral("bash"), {TempInstallation::SourceDir() + QStringLiteral("/run.sh")},
                       {{QStringLiteral("TESSARIN_WORK"), work}}),
              2);
    EXPECT_TRUE(run.readAllStandardError().contains("another Tessarin"));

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
