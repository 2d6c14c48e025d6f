#pragma once
// Message boxes behind one replaceable handler: the program shows QMessageBox, tests record.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// Labelled: buttons that say their answers in words (MbLabels).
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, RetryYesNoCancel, Labelled };
enum class MbIcon { None, Information, Warning, Error, Question };
// Values as the desktop's dialog answers (IDOK = 1 ...), so stored codes keep their meaning.
enum class MbAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// A labelled box's buttons, in order, each with the answer it gives; safe is the answer of
// Enter and Escape as the box opens, of closing it and of a box nobody attends: the one that
// does nothing.
struct MbLabels
{
    struct Button
    {
        MbAnswer answer;
        QString text;
    };
    std::vector<Button> buttons;
    MbAnswer safe = MbAnswer::Cancel;
};

// Shows a modal box owned by owner (nullptr: the main window) and returns the answer. Callable
// from any thread: a worker's call is carried out on the UI thread and waits for it.
MbAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption,
                    MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None);
// The same with labelled buttons.
MbAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption, const MbLabels& labels,
                    MbIcon icon = MbIcon::Question);

// labels: empty but for a labelled box.
using MessageBoxHandler =
    std::function<MbAnswer(QWidget*, const QString&, const QString&, MbButtons, MbIcon, const MbLabels&)>;
// Replaces the handler (an empty handler restores the real QMessageBox). Returns the old one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Nobody need be at the screen while the control system's command runs. While one of these
// lives, a box on its own call path (not one opened by an event a nested wait dispatches, such
// as a technician's click) does not wait for a person: a box with only OK goes to the notice
// sink, a question takes its refusing answer (No, Cancel). UI thread only.
class UnattendedBoxes
{
public:
    UnattendedBoxes();
    ~UnattendedBoxes();
    UnattendedBoxes(const UnattendedBoxes&) = delete;
    UnattendedBoxes& operator=(const UnattendedBoxes&) = delete;

private:
    int m_SavedLevel;
};

// A box that is itself what the command asked for is shown and waited for as usual.
class AttendedBoxes
{
public:
    AttendedBoxes();
    ~AttendedBoxes();
    AttendedBoxes(const AttendedBoxes&) = delete;
    AttendedBoxes& operator=(const AttendedBoxes&) = delete;

private:
    int m_SavedLevel;
    int m_SavedAttended;
};

// True when a box shown here and now would be answered without a person.
bool BoxesUnattended();
// True while a command of the control system runs (an UnattendedBoxes lives), at any depth:
// also inside a box that command opened or an event its wait dispatches.
bool UnattendedCommandRunning();
// True when a box shown here and now would come from the technician's input while such a
// command runs (an event one of its waits dispatched), not from the command itself nor its
// own box. Such a box would hold the reply back: one with only OK goes to the notice sink, a
// question is refused there (the caller gets its refusing answer and must do nothing).
bool TechniciansBoxDuringCommand();

// Refuses the technician's own action with this text. While a command of the control system
// runs, a modal box would hold back its reply until someone closed it: the refusal then goes
// to the notice sink, as an unattended box does. Otherwise it is the usual box.
void ShowRefusal(QWidget* owner, const QString& text, const QString& caption,
                 MbIcon icon = MbIcon::None);

// From now on no box waits for a person, for an end nobody may be there to see: each box, and
// each one open now, takes its refusing answer (No, Cancel) and what it says goes to standard
// error. UI thread.
void AnswerBoxesWithoutAPerson();

// What a box would have said, as "caption: text" on standard error, for an end nobody may see.
void SayOnStandardError(const QString& text, const QString& caption);

// Where the unattended boxes with only OK go (without a sink: standard error).
using NoticeSink = std::function<void(QWidget*, const QString&, const QString&)>;
void SetUnattendedNoticeSink(NoticeSink sink);
// The notice's text for a question refused so (without one: the question itself).
using QuestionRefusal = std::function<QString(const QString& question)>;
void SetQuestionRefusal(QuestionRefusal refusal);

// The main window: default owner of boxes, dialogs and the target lower layers report to.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();
