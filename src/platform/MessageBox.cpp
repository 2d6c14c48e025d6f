#include "platform/MessageBox.h"

#include "platform/UiThread.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;  // empty: the real box
QPointer<QWidget> g_mainWindow;

QMessageBox::StandardButtons ToQt(MbButtons buttons)
{
    switch (buttons) {
    case MbButtons::Ok:
        return QMessageBox::Ok;
    case MbButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MbButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MbButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MbButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(MbIcon icon)
{
    switch (icon) {
    case MbIcon::None:
        return QMessageBox::NoIcon;
    case MbIcon::Information:
        return QMessageBox::Information;
    case MbIcon::Warning:
        return QMessageBox::Warning;
    case MbIcon::Error:
        return QMessageBox::Critical;
    case MbIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box closed without a button (Escape, the close box) answers as its cancelling button.
MbAnswer Dismissed(MbButtons buttons)
{
    switch (buttons) {
    case MbButtons::Ok:
        return MbAnswer::Ok;
    case MbButtons::YesNo:
        return MbAnswer::No;
    default:
        return MbAnswer::Cancel;
    }
}

MbAnswer ShowQtBox(QWidget* owner, const QString& text, const QString& caption,
                   MbButtons buttons, MbIcon icon)
{
    QMessageBox box(ToQt(icon), caption, text, ToQt(buttons), owner);
    // Texts often carry what a file, a device or a datagram said: never interpret them.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MbAnswer::Ok;
    case QMessageBox::Cancel:
        return MbAnswer::Cancel;
    case QMessageBox::Yes:
        return MbAnswer::Yes;
    case QMessageBox::No:
        return MbAnswer::No;
    case QMessageBox::Retry:
        return MbAnswer::Retry;
    default:
        return Dismissed(buttons);
    }
}

MbAnswer ShowOnUiThread(QWidget* owner, const QString& text, const QString& caption,
                        MbButtons buttons, MbIcon icon)
{
    if (!owner)
        owner = g_mainWindow.data();
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        return handler(owner, text, caption, buttons, icon);
    return ShowQtBox(owner, text, caption, buttons, icon);
}

}  // namespace

MbAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption,
                    MbButtons buttons, MbIcon icon)
{
    if (IsUiThread())
        return ShowOnUiThread(owner, text, caption, buttons, icon);
    MbAnswer answer = Dismissed(buttons);
    // If the application quits first the box is never shown: the caller sees it dismissed.
    RunOnUiThread([&] { answer = ShowOnUiThread(owner, text, caption, buttons, icon); });
    return answer;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    MessageBoxHandler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

void SetMainWindow(QWidget* window)
{
    g_mainWindow = window;
}

QWidget* MainWindow()
{
    return g_mainWindow.data();
}
