// tessarin: configures, calibrates, monitors and debugs signal-conditioning devices.
//
// TESSARIN_SCREENSHOT=file.png saves a picture of the main window once it is shown and ends
// the program (without writing the last choices): for documentation and checks under Xvfb.
#include "app/HeldValuesQuestion.h"
#include "app/TessarinApp.h"
#include "app/TessarinDlg.h"
#include "platform/WorkFolderLock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/WorkingFolder.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Messages here come before any language is loaded, so their texts are built in.
namespace {

bool g_ScreenshotFailed = false;

void ArmScreenshot(const QString& path)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, [poll, path] {
        auto* main = dynamic_cast<CTessarinDlg*>(MainWindow());
        if (!main || !main->isVisible())
            return;
        poll->stop();
        // Give the pictures one more round of painting.
        QTimer::singleShot(500, main, [main, path] {
            // Written as every file of the program is saved: walked a name at a time, through
            // no other user's link, never into a FIFO or a device put there since the start.
            // The picture's format is its name's extension, as Qt would take it.
            const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
            QByteArray picture;
            QBuffer buffer(&picture);
            if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format) ||
                !buffer.open(QIODevice::WriteOnly) || !main->grab().save(&buffer, format.constData()) ||
                !SaveFileWhole(path, picture.constData(), std::size_t(picture.size()))) {
                std::fprintf(stderr, "tessarin: could not write the picture %s\n", qPrintable(path));
                g_ScreenshotFailed = true;
            }
            main->OnBnClickedOk();
        });
    });
    poll->start();
}

// Why the picture could not be written there, or empty when it can be.
QString ScreenshotRefusal(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder %1 does not exist").arg(folder.filePath());
    if (file.exists() && (!file.isFile() || !file.isWritable()))
        return QStringLiteral("%1 exists and cannot be overwritten").arg(file.filePath());
    if (!file.exists() && !folder.isWritable())
        return QStringLiteral("the folder %1 cannot be written").arg(folder.filePath());
    return {};
}

// Qt ends the program with an abort, and its advice to reinstall, when no platform plugin
// starts: a display that is not set, does not answer or refuses us, a platform that is not
// there. Asking Qt itself covers every such case as Qt decides it (its choice of platform, its
// own connection and its checks), where a probe of our own could only guess at them; so while the
// application is built its fatal message ends the program with 2 and what was tried, and its
// warnings are held back until the application stands.
struct StartMessages
{
    QtMessageHandler previous = nullptr;
    QList<std::pair<QtMsgType, QString>> held;
    QStringList platforms;
} g_Start;

QString Session()
{
    QStringList parts;
    const QString display = qEnvironmentVariable("DISPLAY");
    parts << (display.isEmpty() ? QStringLiteral("DISPLAY is not set") : QStringLiteral("DISPLAY=") + display);
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!wayland.isEmpty()) {
        const bool waylandThere = !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                                       .entryList({QStringLiteral("*wayland*")}, QDir::Files)
                                       .isEmpty();
        parts << QStringLiteral("WAYLAND_DISPLAY=") + wayland +
                     (waylandThere ? QString() : QStringLiteral(" (this build has no Wayland platform)"));
    }
    return parts.join(QStringLiteral(", "));
}

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        g_Start.held.append({type, text});
        return;
    }
    QStringList said;
    for (const auto& [kind, line] : g_Start.held) {
        if (kind != QtDebugMsg && kind != QtInfoMsg && !said.contains(line.trimmed()))
            said << line.trimmed();
    }
    std::fprintf(stderr,
                 "tessarin: no graphical session could be started (platform %s; %s)%s\n"
                 "Start it in a desktop session, or under xvfb-run.\n",
                 qPrintable(g_Start.platforms.join(QStringLiteral(" or "))), qPrintable(Session()),
                 qPrintable(said.isEmpty() ? QString() : QStringLiteral(": ") + said.join(QStringLiteral("; "))));
    (void)context;
    std::fflush(stderr);
    std::_Exit(2);
}

// The platforms Qt will try: -platform, else QT_QPA_PLATFORM, else its built-in default.
QStringList RequestedPlatforms(int argc, char** argv)
{
    QString named = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            named = QString::fromLocal8Bit(argv[i + 1]);
    }
    QStringList names;
    for (const QString& entry : named.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << entry.section(QLatin1Char(':'), 0, 0);
    // Qt's own choice when none is named: Wayland first where a Wayland display is set.
    if (names.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            names << QStringLiteral("wayland");
        names << QStringLiteral("xcb");
    }
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString screenshot = qEnvironmentVariable("TESSARIN_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        const QString refusal = ScreenshotRefusal(screenshot);
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "tessarin: cannot save the picture TESSARIN_SCREENSHOT names: %s\n",
                         qPrintable(refusal));
            return 2;
        }
    }
    g_Start.platforms = RequestedPlatforms(argc, argv);
    g_Start.previous = qInstallMessageHandler(OnStartMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_Start.previous);
    for (const auto& [type, text] : std::exchange(g_Start.held, {}))
        g_Start.previous(type, QMessageLogContext(), text);

    // Before anything in the folder is read or written: a working copy only its user (or root)
    // can change, and one program per working folder.
    {
        const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QString refusal = here < 0 ? QStringLiteral("the working folder %1 cannot be opened").arg(QDir::currentPath())
                                         : WorkingFolderRefusal(here, QDir::currentPath());
        if (here >= 0)
            ::close(here);
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "tessarin: %s\n", qPrintable(refusal));
            return 2;
        }
    }
    WorkFolderLock lock;
    if (!lock.Take(QDir::currentPath())) {
        std::fprintf(stderr, "tessarin: %s\n", qPrintable(lock.Refusal()));
        return 2;
    }

    if (!CatchEndSignalsOfTheProgram())
        std::fprintf(stderr, "tessarin: Ctrl+C and kill will end the program without closing its ports\n");
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    if (!screenshot.isEmpty())
        ArmScreenshot(screenshot);
    InstallHeldValueTexts();
    g_App.InitInstance();
    const int status = g_App.ExitInstance();
    return g_ScreenshotFailed ? 2 : status;
}
