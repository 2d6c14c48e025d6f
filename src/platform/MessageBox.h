#pragma once
// Message boxes behind one replaceable handler: the program shows QMessageBox, tests record.
#include <QString>
#include <functional>

class QWidget;

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MbIcon { None, Information, Warning, Error, Question };
// Values as the desktop's dialog answers (IDOK = 1 ...), so stored codes keep their meaning.
enum class MbAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Shows a modal box owned by owner (nullptr: the main window) and returns the answer. Callable
// from any thread: a worker's call is carried out on the UI thread and waits for it.
MbAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption,
                    MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None);

using MessageBoxHandler =
    std::function<MbAnswer(QWidget*, const QString&, const QString&, MbButtons, MbIcon)>;
// Replaces the handler (an empty handler restores the real QMessageBox). Returns the old one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The main window: default owner of boxes, dialogs and the target lower layers report to.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();
