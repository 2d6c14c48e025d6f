#include "platform/MessageBox.h"

#include "platform/FittedMessageBox.h"
#include "platform/PaintPacing.h"
#include "platform/UiThread.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;  // empty: the real box
QPointer<QWidget> g_mainWindow;
// The event-loop level of the innermost unattended command; -1 when none runs.
int g_unattendedLevel = -1;
// How many unattended commands run, nested or not.
int g_unattendedCommands = 0;
// The event-loop level of the box a command asked for itself; -1 when none is being shown.
int g_attendedLevel = -1;
NoticeSink g_noticeSink;
// Set for the program's end on a signal: no box waits for anyone.
bool g_nobodyAnswers = false;
// The real boxes being shown, innermost last.
std::vector<QPointer<FittedMessageBox>> g_shownBoxes;
QuestionRefusal g_questionRefusal;

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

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
    case MbButtons::RetryYesNoCancel:
        return QMessageBox::Retry | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MbButtons::Labelled:
        return QMessageBox::NoButton;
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
MbAnswer Dismissed(MbButtons buttons, const MbLabels& labels)
{
    switch (buttons) {
    case MbButtons::Ok:
        return MbAnswer::Ok;
    case MbButtons::YesNo:
        return MbAnswer::No;
    case MbButtons::Labelled:
        return labels.safe;
    default:
        return MbAnswer::Cancel;
    }
}

const MbLabels kNoLabels;

// The labelled buttons; the safe one is the default and the escape, and has the focus as the
// box opens, so Enter, Space and Escape all give its answer until the technician moves on.
MbAnswer ExecLabelled(FittedMessageBox& box, const MbLabels& labels)
{
    std::vector<std::pair<QAbstractButton*, MbAnswer>> answers;
    for (const MbLabels::Button& button : labels.buttons) {
        const bool safe = button.answer == labels.safe;
        QPushButton* shown = box.addButton(button.text, safe ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        answers.emplace_back(shown, button.answer);
        if (safe) {
            box.setDefaultButton(shown);
            box.setEscapeButton(shown);
        }
    }
    box.exec();
    for (const auto& [button, answer] : answers)
        if (button == box.clickedButton())
            return answer;
    return labels.safe;
}

MbAnswer ShowQtBox(QWidget* owner, const QString& text, const QString& caption,
                   MbButtons buttons, MbIcon icon, const MbLabels& labels)
{
    // A box owned by a control that a running operation has disabled would be disabled with
    // it: its window owns the box then.
    if (owner && !owner->isEnabled())
        owner = owner->window();
    FittedMessageBox box(ToQt(icon), caption, text, ToQt(buttons), owner);
    // Texts often carry what a file, a device or a datagram said: never interpret them.
    box.setTextFormat(Qt::PlainText);
    g_shownBoxes.emplace_back(&box);
    if (buttons == MbButtons::Labelled) {
        const MbAnswer answer = ExecLabelled(box, labels);
        g_shownBoxes.pop_back();
        return answer;
    }
    const int answer = box.exec();
    g_shownBoxes.pop_back();
    switch (answer) {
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
        return Dismissed(buttons, labels);
    }
}

MbAnswer AnswerUnattended(QWidget* owner, const QString& text, const QString& caption,
                          MbButtons buttons, const MbLabels& labels = kNoLabels)
{
    if (buttons == MbButtons::Ok) {
        if (g_noticeSink)
            g_noticeSink(owner, text, caption);
        else
            std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    }
    return Dismissed(buttons, labels);
}

MbAnswer ShowOnUiThread(QWidget* owner, const QString& text, const QString& caption,
                        MbButtons buttons, MbIcon icon, const MbLabels& labels)
{
    if (g_nobodyAnswers) {
        SayOnStandardError(text, caption);
        return Dismissed(buttons, labels);
    }
    if (!owner)
        owner = g_mainWindow.data();
    if (BoxesUnattended())
        return AnswerUnattended(owner, text, caption, buttons, labels);
    if (TechniciansBoxDuringCommand()) {
        // Nobody answers the technician's question for them: the action is refused instead.
        if (buttons != MbButtons::Ok)
            AnswerUnattended(owner, g_questionRefusal ? g_questionRefusal(text) : text, caption, MbButtons::Ok);
        return AnswerUnattended(owner, text, caption, buttons, labels);
    }
    // Device work only asks for its paints: what it showed up to here is on the screen
    // before the box stands over it.
    PaintWhatWasAsked();
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler)
        return handler(owner, text, caption, buttons, icon, labels);
    return ShowQtBox(owner, text, caption, buttons, icon, labels);
}

MbAnswer Show(QWidget* owner, const QString& text, const QString& caption, MbButtons buttons, MbIcon icon,
              const MbLabels& labels)
{
    if (IsUiThread())
        return ShowOnUiThread(owner, text, caption, buttons, icon, labels);
    MbAnswer answer = Dismissed(buttons, labels);
    // If the application quits first the box is never shown: the caller sees it dismissed.
    RunOnUiThread([&] { answer = ShowOnUiThread(owner, text, caption, buttons, icon, labels); });
    return answer;
}

}  // namespace

void SayOnStandardError(const QString& text, const QString& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
}

MbAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption,
                    MbButtons buttons, MbIcon icon)
{
    return Show(owner, text, caption, buttons, icon, kNoLabels);
}

MbAnswer MessageBox(QWidget* owner, const QString& text, const QString& caption, const MbLabels& labels,
                    MbIcon icon)
{
    return Show(owner, text, caption, MbButtons::Labelled, icon, labels);
}

UnattendedBoxes::UnattendedBoxes() : m_SavedLevel(g_unattendedLevel)
{
    g_unattendedLevel = LoopLevel();
    ++g_unattendedCommands;
}

UnattendedBoxes::~UnattendedBoxes()
{
    g_unattendedLevel = m_SavedLevel;
    --g_unattendedCommands;
}

AttendedBoxes::AttendedBoxes() : m_SavedLevel(g_unattendedLevel), m_SavedAttended(g_attendedLevel)
{
    g_unattendedLevel = -1;
    g_attendedLevel = LoopLevel();
}

AttendedBoxes::~AttendedBoxes()
{
    g_unattendedLevel = m_SavedLevel;
    g_attendedLevel = m_SavedAttended;
}

bool BoxesUnattended()
{
    return g_unattendedLevel >= 0 && IsUiThread() && LoopLevel() == g_unattendedLevel;
}

bool UnattendedCommandRunning() { return g_unattendedCommands > 0; }

bool TechniciansBoxDuringCommand()
{
    return g_unattendedCommands > 0 && IsUiThread() && LoopLevel() != g_attendedLevel;
}

void ShowRefusal(QWidget* owner, const QString& text, const QString& caption, MbIcon icon)
{
    if (IsUiThread() && UnattendedCommandRunning()) {
        AnswerUnattended(owner ? owner : g_mainWindow.data(), text, caption, MbButtons::Ok);
        return;
    }
    MessageBox(owner, text, caption, MbButtons::Ok, icon);
}

void AnswerBoxesWithoutAPerson()
{
    g_nobodyAnswers = true;
    for (const QPointer<FittedMessageBox>& box : g_shownBoxes) {
        if (!box)
            continue;
        SayOnStandardError(box->text(), box->windowTitle());
        // Closed without a button: its exec() answers as its cancelling button.
        box->done(0);
    }
}

void SetUnattendedNoticeSink(NoticeSink sink) { g_noticeSink = std::move(sink); }

void SetQuestionRefusal(QuestionRefusal refusal) { g_questionRefusal = std::move(refusal); }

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
