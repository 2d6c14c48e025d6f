// tessarin: configures, calibrates, monitors and debugs signal-conditioning devices.
//
// TESSARIN_SCREENSHOT=file.png saves a picture of the main window once it is shown and ends
// the program (without writing the last choices): for documentation and checks under Xvfb.
#include "app/TessarinApp.h"
#include "app/TessarinDlg.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QTimer>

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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    const QString screenshot = qEnvironmentVariable("TESSARIN_SCREENSHOT");
    if (!screenshot.isEmpty())
        ArmScreenshot(screenshot);
    g_App.InitInstance();
    return g_App.ExitInstance();
}
