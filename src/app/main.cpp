// tessarin: configures, calibrates, monitors and debugs signal-conditioning devices.
//
// TESSARIN_SCREENSHOT=file.png saves a picture of the main window once it is shown and ends
// the program (without writing the last choices): for documentation and checks under Xvfb.
#include "app/TessarinApp.h"
#include "app/TessarinDlg.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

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
            main->grab().save(path);
            main->OnBnClickedOk();
        });
    });
    poll->start();
}

// Qt would abort here with its advice to reinstall the application. Before any language is
// loaded, so the text is built in.
bool NoDisplay()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    if (NoDisplay()) {
        std::fputs("tessarin: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): start it in a "
                   "graphical session, or with xvfb-run\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    const QString screenshot = qEnvironmentVariable("TESSARIN_SCREENSHOT");
    if (!screenshot.isEmpty())
        ArmScreenshot(screenshot);
    g_App.InitInstance();
    return g_App.ExitInstance();
}
