// Message boxes: the real QMessageBox (modal, plain text, timers alive inside it), the scripted
// recorder, and boxes asked for by worker threads.
#include "support/TestTexts.h"
#include "automation/Notice.h"
#include "platform/FittedMessageBox.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"
#include "support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the message box that currently blocks the application, or null when no modal widget is
// active or it is of another kind. The callbacks test for null because they may run when no box is
// open.
QMessageBox* OpenBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Counts its timer ticks and passes each on to an optional hook. The count rises before the hook
// runs, so the hook already sees the current tick included.
class TickingTarget : public MessageTarget
{
public:
    LRESULT OnMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    void OnTimer(unsigned id) override
    {
        ++ticks;
        if (onTimer)
            onTimer(id);
    }
    int ticks = 0;
    std::function<void(unsigned)> onTimer;
};

TEST(MessageBoxReal, TimersFireInsideModalBoxWhichShowsPlainText)
{
    TickingTarget target;
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    QString shownCaption;
    // Runs on each tick. It leaves the box alone until the third, which proves that the timer
    // keeps firing inside the modal loop, then reads the box and clicks No, which lets the blocked
    // MessageBox call below return.
    target.onTimer = [&](unsigned) {
        QMessageBox* box = OpenBox();
        if (!box || target.ticks < 3)
            return;
        shownText = box->text();
        shownFormat = box->textFormat();
        shownCaption = box->windowTitle();
        // Stopped before the click, so no later tick runs the hook after the box has been
        // answered.
        target.KillTimer(1);
        box->button(QMessageBox::No)->click();
    };
    target.SetTimer(1, 10);
    // A guard that closes the box should the timers not fire inside it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QMessageBox* box = OpenBox())
            box->reject();
    });
    guard.start(kGenerousMs);

    // Text with tags that Qt's automatic detection would take for rich text; it has to come back
    // as typed, with the format set to plain.
    const QString text = QStringLiteral("<b>not bold</b> & <i>as typed</i>");
    const MbAnswer answer =
        MessageBox(nullptr, text, QStringLiteral("Error"), MbButtons::YesNo, MbIcon::Question);
    EXPECT_EQ(answer, MbAnswer::No);
    // A box closed by the guard answers No as well, so the answer alone proves little; the tick
    // count and the texts read inside the box show that the timer did the work.
    EXPECT_GE(target.ticks, 3);
    EXPECT_EQ(shownText, text);
    EXPECT_EQ(shownFormat, Qt::PlainText);
    EXPECT_EQ(shownCaption, QStringLiteral("Error"));
}

TEST(MessageBoxReal, DismissedBoxAnswersItsCancellingButton)
{
    struct Case
    {
        MbButtons buttons;
        MbAnswer expected;
    };
    // A box without a Cancel button still needs an answer when dismissed: the lone Ok gives Ok,
    // and Yes/No gives No, the button that agrees to nothing.
    for (const Case& c : {Case{MbButtons::Ok, MbAnswer::Ok}, Case{MbButtons::YesNo, MbAnswer::No},
                          Case{MbButtons::OkCancel, MbAnswer::Cancel},
                          Case{MbButtons::YesNoCancel, MbAnswer::Cancel},
                          Case{MbButtons::RetryCancel, MbAnswer::Cancel}}) {
        // MessageBox blocks, so the dismissal is queued beforehand; the zero timer fires once the
        // box's own event loop turns.
        QTimer::singleShot(0, [] {
            if (QMessageBox* box = OpenBox())
                box->reject();
        });
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("x"), QStringLiteral("info"), c.buttons),
                  c.expected)
            << static_cast<int>(c.buttons);
    }
}

// A box whose buttons say their answers: shown in order with their texts; Enter, Space and
// Escape as it opens, and closing it, give the safe answer; a click gives the button's own; a
// box nobody attends, the safe one; the recorder sees the buttons and, unscripted, answers safe.
TEST(MessageBoxReal, LabelledButtonsAnswerSafelyFromTheKeyboard)
{
    MbLabels labels;
    labels.buttons = {{MbAnswer::Retry, QStringLiteral("Put them back now")},
                      {MbAnswer::Ignore, QStringLiteral("Another device: keep them")},
                      {MbAnswer::Abort, QStringLiteral("Forget them")},
                      {MbAnswer::Cancel, QStringLiteral("Start nothing")}};
    // The safe answer belongs to the last button here, so a box that simply favoured its first
    // button would answer Retry and fail the keyboard cases.
    labels.safe = MbAnswer::Cancel;
    struct Case
    {
        const char* name;
        std::function<void(QMessageBox&)> act;
        MbAnswer expected;
    };
    // Builds an action that sends the key to the widget holding the focus, as real typing would,
    // and to the box itself if nothing has it.
    const auto key = [](Qt::Key k) {
        return [k](QMessageBox& box) { QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, k); };
    };
    // Builds an action that clicks the button with exactly this text. A text that matches no
    // button clicks nothing, and the case then ends through the timer that reports an open box.
    const auto click = [](const char* text) {
        return [text](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                if (button->text() == QLatin1String(text))
                    button->click();
        };
    };
    // Return and Enter are separate keys in Qt, the main one and the keypad's. Space presses the
    // focused button, so it checks where the focus starts, not just which button is the default.
    const Case cases[] = {
        {"Return", key(Qt::Key_Return), MbAnswer::Cancel},
        {"Enter", key(Qt::Key_Enter), MbAnswer::Cancel},
        {"Space", key(Qt::Key_Space), MbAnswer::Cancel},
        {"Escape", key(Qt::Key_Escape), MbAnswer::Cancel},
        {"closed", [](QMessageBox& box) { box.close(); }, MbAnswer::Cancel},
        {"put back clicked", click("Put them back now"), MbAnswer::Retry},
        {"another clicked", click("Another device: keep them"), MbAnswer::Ignore},
        {"forget clicked", click("Forget them"), MbAnswer::Abort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> shown;
        QTimer::singleShot(0, [&] {
            QMessageBox* box = OpenBox();
            if (!box)
                return;
            // The texts are collected before the action, since the action is expected to close the
            // box.
            for (QAbstractButton* button : box->buttons())
                shown.push_back(button->text());
            c.act(*box);
            // A box the action did not close would wait for ever: end it as a failure.
            QTimer::singleShot(10000, box, [box] {
                ADD_FAILURE() << "the box stayed open";
                box->done(0);
            });
        });
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("whose?"), QStringLiteral("Info"), labels), c.expected);
        std::vector<QString> texts;
        for (const MbLabels::Button& button : labels.buttons)
            texts.push_back(button.text);
        // Both lists are sorted because QMessageBox lists its buttons in its own order; this
        // compares which texts appear, while the recorder check at the end compares their
        // sequence.
        std::sort(shown.begin(), shown.end());
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(shown, texts);
    }
    {
        // Nothing is queued to close a box here, so the call has to return by itself. The inner
        // scope ends the unattended state before the recorder takes over.
        const UnattendedBoxes command;
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("whose?"), QStringLiteral("Info"), labels), MbAnswer::Cancel);
    }
    MessageBoxRecorder boxes;
    // With no scripted answer a labelled box gives its safe answer, unlike the standard button
    // sets, where the recorder falls back to the first button.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("whose?"), QStringLiteral("Info"), labels), MbAnswer::Cancel);
    boxes.Answer(MbAnswer::Ignore);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("whose?"), QStringLiteral("Info"), labels), MbAnswer::Ignore);
    // Two, not three: the unattended call was made before this recorder existed.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().buttons, MbButtons::Labelled);
    EXPECT_EQ(boxes.Last().icon, MbIcon::Question);
    EXPECT_EQ(boxes.Last().ButtonTexts(), (std::vector<QString>{"Put them back now", "Another device: keep them",
                                                                  "Forget them", "Start nothing"}));
}

// The width the standard box takes for the text, before anything is fitted.
int StandardBoxWidth(const QString& text, QMessageBox::StandardButtons buttons)
{
    // An ordinary Qt box with the same text and buttons serves as the yardstick. It is shown
    // because Qt settles the size at that point, and with show() instead of exec() so that nothing
    // blocks.
    QMessageBox plain(QMessageBox::NoIcon, QStringLiteral("Info"), text, buttons);
    plain.setTextFormat(Qt::PlainText);
    plain.show();
    const int width = plain.width();
    plain.hide();
    return width;
}

// What keeps the box from being read whole: every line of the text must be reachable by
// scrolling, the box on the screen with its buttons.
std::vector<std::string> UnreadableBox(FittedMessageBox* box, int standardWidth)
{
    // Faults are gathered, not returned at the first one, so a failure describes the whole state
    // of the box. An empty list means it can be read.
    std::vector<std::string> faults;
    const QRect screen = box->screen()->availableGeometry();
    if (!screen.contains(box->frameGeometry()))
    {
        const QRect f = box->frameGeometry();
        faults.push_back("the box (" + std::to_string(f.x()) + "," + std::to_string(f.y()) + " " +
                         std::to_string(f.width()) + "x" + std::to_string(f.height()) +
                         ") leaves the screen of " + std::to_string(screen.width()) + "x" +
                         std::to_string(screen.height()));
    }
    // At least as wide as the standard box, unless that would leave the screen.
    const int frame = box->frameGeometry().width() - box->width();
    // For example, with a standard width of 1000, a screen of 800 and a frame of 10, the box must
    // be at least min(1000, 790) = 790 wide.
    if (box->width() < std::min(standardWidth, screen.width() - frame))
        faults.push_back("the box is " + std::to_string(box->width()) + " px wide, was " +
                         std::to_string(standardWidth));
    // Button positions are relative to their parent, so they are mapped to global coordinates
    // before being compared with the screen.
    for (QAbstractButton* button : box->buttons())
        if (!button->isVisible() ||
            !screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
            faults.push_back("a button is out of view");
    // A null scroller means the text fitted, and it then stands in Qt's own label, found by its
    // object name; otherwise it stands in the label inside the scroller.
    QScrollArea* scroller = box->TextScroller();
    auto* label = scroller ? box->ScrolledLabel()
                           : box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // Returned alone, dropping earlier faults, because the measurements below need a visible
    // label.
    if (!label || !label->isVisible())
        return {"no text shows"};
    // Qt's own measure of the widest piece the text cannot break.
    if (label->minimumSizeHint().width() > label->width())
        faults.push_back("a run of " + std::to_string(label->minimumSizeHint().width()) +
                         " px is cut at " + std::to_string(label->width()));
    // Wrapped text grows taller as the label gets narrower, so its height is asked for at the
    // actual width. Without wrapping the line breaks are fixed and the size hint is enough.
    const int needs = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    if (label->height() < needs)
        faults.push_back("the label is " + std::to_string(label->height()) + " px high, its text needs " +
                         std::to_string(needs));
    if (scroller) {
        if (!label->wordWrap())
            faults.push_back("word wrap is off");
        const QWidget* view = scroller->viewport();
        if (label->width() > view->width())
            faults.push_back("the label is wider than its view");
        // The range must cover exactly what the view hides: a label 3000 px high in a view of 600
        // needs a maximum of 2400. Less would leave the last lines out of reach, more would scroll
        // past the end.
        if (scroller->verticalScrollBar()->maximum() != label->height() - view->height())
            faults.push_back("the scroll range is " +
                             std::to_string(scroller->verticalScrollBar()->maximum()) + ", the label " +
                             std::to_string(label->height()) + " px in a view of " +
                             std::to_string(view->height()));
    }
    return faults;
}

// Waits for the box to be read whole as it settles (it sizes itself again, and shows its
// scroller, a pass after it shows); the faults that remain when only a hang would still wait.
std::vector<std::string> FaultsOnceSettled(FittedMessageBox* box, int standardWidth)
{
    std::vector<std::string> faults;
    // Each pass overwrites the faults, so after a timeout they describe the last state seen. The
    // limit is half of kGenerousMs so that it runs out before the caller's guard, which closes the
    // box after the full time.
    RunNestedLoopUntil(
        [&] {
            faults = UnreadableBox(box, standardWidth);
            return faults.empty();
        },
        kGenerousMs / 2);
    return faults;
}

// StepLines(2) gives two lines joined by one line break, with none at the end. The single arg(i)
// fills both %1 places, so the step and input numbers agree.
QString StepLines(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("Step %1: connect the calibrator to input %1 and wait.").arg(i);
    return text.join(QLatin1Char('\n'));
}

// A flow's long Info text, a long file value, a datagram's unbroken run: the box stays on the
// screen with its buttons, and every line can be read.
TEST(MessageBoxReal, EveryTextCanBeReadInABoxThatFitsTheScreen)
{
    struct Case
    {
        const char* name;
        QString text;
        MbButtons buttons;
        bool scrolls;
    };
    // The long texts exceed the box in different ways: many separate lines, characters that may
    // wrap anywhere, and one run that has no natural break and must still not be cut off.
    const Case cases[] = {
        {"three steps", StepLines(3), MbButtons::Ok, false},
        {"150 steps", StepLines(150), MbButtons::Ok, true},
        {"3,000 CJK characters", QString(3000, QChar(0x957F)), MbButtons::Ok, true},
        {"1,000 characters without a space", QString(1000, QLatin1Char('7')), MbButtons::Ok, true},
        {"a long question", StepLines(150), MbButtons::YesNo, true},
    };
    for (const Case& c : cases) {
        // The yardstick gets the same buttons as the tested box, since the button row also
        // influences the width.
        const QMessageBox::StandardButtons qtButtons =
            c.buttons == MbButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
        const int standard = StandardBoxWidth(c.text, qtButtons);
        bool shown = false;
        bool scrolls = false;
        std::vector<std::string> faults;
        QString text;
        QTimer::singleShot(0, [&] {
            // If the box is of another kind, shown stays false; the guard then closes the box and
            // the assertion after the call names the case.
            auto* box = dynamic_cast<FittedMessageBox*>(OpenBox());
            if (!box)
                return;
            shown = true;
            // This waits in a nested loop inside the modal box's own loop, so the box can go on
            // laying itself out while it is measured.
            faults = FaultsOnceSettled(box, standard);
            scrolls = box->TextScroller() != nullptr;
            text = box->text();
            // Any button will do, because the answer is not looked at; the click only lets
            // MessageBox return.
            box->buttons().front()->click();
        });
        // Should the box be of another kind, it is closed all the same.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QMessageBox* box = OpenBox())
                box->reject();
        });
        guard.start(kGenerousMs);
        MessageBox(nullptr, c.text, QStringLiteral("Info"), c.buttons);
        ASSERT_TRUE(shown) << c.name;
        for (const std::string& fault : faults)
            ADD_FAILURE() << c.name << ": " << fault;
        EXPECT_EQ(scrolls, c.scrolls) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// The remote control's one notice takes a longer text, then a shorter one, in the same box.
TEST(MessageBoxReal, TheNoticeKeepsOneBoxReadableAsItsTextChanges)
{
    QWidget owner;
    // The order makes the notice grow, wrap an unbroken run and shrink again, so a size left over
    // from the text before would show up as a fault.
    for (const QString& text : {QStringLiteral("short"), StepLines(150), QString(1000, QLatin1Char('x')),
                                StepLines(3)}) {
        ShowNotice(&owner, text, QStringLiteral("MyUdp"));
        std::vector<FittedMessageBox*> boxes;
        // Hidden boxes are passed over; exactly one visible box means that a new text did not open
        // a second one beside the first.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<FittedMessageBox*>(window); box && box->isVisible())
                boxes.push_back(box);
        ASSERT_EQ(boxes.size(), 1u);
        for (const std::string& fault : FaultsOnceSettled(boxes.front(), StandardBoxWidth(text, QMessageBox::Ok)))
            ADD_FAILURE() << text.left(20).toStdString() << ": " << fault;
        EXPECT_EQ(NoticeText(), text);
    }
    // ShowNotice does not block and its box outlasts the loop, so the notice is closed here,
    // before its owner is destroyed and other tests look for boxes.
    CloseNotice();
}

TEST(MessageBoxRecorderTest, RecordsEveryBoxAndAnswersFromScript)
{
    QWidget mainWindow;
    // The main window is program-wide state: it is saved here and put back at the end, before the
    // local widget standing in for it is destroyed.
    QWidget* previousMain = MainWindow();
    SetMainWindow(&mainWindow);
    QWidget owner;
    {
        MessageBoxRecorder boxes;
        // Scripted answers are used up in the order given, one per box: No goes to "a" and Cancel
        // to "b".
        boxes.Answer(MbAnswer::No);
        boxes.Answer(MbAnswer::Cancel);
        EXPECT_EQ(MessageBox(&owner, "a", "Error", MbButtons::YesNo, MbIcon::Warning), MbAnswer::No);
        EXPECT_EQ(MessageBox(nullptr, "b", "info", MbButtons::OkCancel), MbAnswer::Cancel);
        // Queue empty: the first button.
        EXPECT_EQ(MessageBox(nullptr, "c", "ERROR", MbButtons::YesNoCancel), MbAnswer::Yes);
        EXPECT_EQ(MessageBox(nullptr, "d", "error", MbButtons::RetryCancel), MbAnswer::Retry);
        EXPECT_EQ(MessageBox(nullptr, "e", "test"), MbAnswer::Ok);

        ASSERT_EQ(boxes.Count(), 5u);
        const RecordedBox& first = boxes.Boxes()[0];
        EXPECT_EQ(first.owner, &owner);
        EXPECT_EQ(first.text, "a");
        EXPECT_EQ(first.caption, "Error");
        EXPECT_EQ(first.buttons, MbButtons::YesNo);
        EXPECT_EQ(first.icon, MbIcon::Warning);
        EXPECT_EQ(boxes.Boxes()[1].owner, &mainWindow) << "no owner: the main window owns it";
        EXPECT_EQ(boxes.Texts(), (std::vector<QString>{"a", "b", "c", "d", "e"}));
        EXPECT_EQ(boxes.Last().caption, "test");
    }
    SetMainWindow(previousMain);
}

TEST(MessageBoxRecorderTest, NestedRecordersRestoreThePreviousHandler)
{
    MessageBoxRecorder outer;
    {
        // While it lives, the inner recorder alone receives the boxes. The outer count of 1 at the
        // end shows that the box "inner" never reached it.
        MessageBoxRecorder inner;
        MessageBox(nullptr, "inner", "info");
        EXPECT_EQ(inner.Count(), 1u);
    }
    MessageBox(nullptr, "outer", "info");
    ASSERT_EQ(outer.Count(), 1u);
    EXPECT_EQ(outer.Last().text, "outer");
}

TEST(MessageBoxRecorderTest, OnShowRunsWhileTheBoxIsOpen)
{
    MessageBoxRecorder boxes;
    int seen = 0;
    boxes.OnShow([&](const RecordedBox& box) {
        ++seen;
        EXPECT_EQ(box.text, "open");
        // The count is already 1 inside the hook, so a box is recorded before its hook runs, and a
        // hook may look at Boxes() or Last().
        EXPECT_EQ(boxes.Count(), 1u);
    });
    MessageBox(nullptr, "open", "info");
    EXPECT_EQ(seen, 1);
}

TEST(MessageBoxFromWorker, ShownOnUiThreadAndAnswerReturnedToWorker)
{
    MessageBoxRecorder boxes;
    boxes.Answer(MbAnswer::No);
    QThread* shownOn = nullptr;
    // The hook notes the thread it runs on, to be compared with the application's thread once the
    // worker is done.
    boxes.OnShow([&](const RecordedBox&) { shownOn = QThread::currentThread(); });

    std::atomic<bool> finished{false};
    MbAnswer answer = MbAnswer::Ok;
    // The worker's call waits for an answer that the UI thread has to give. Joining at once would
    // block both threads for ever, so the main thread runs a nested loop until finished is set.
    std::thread worker([&] {
        answer = MessageBox(nullptr, "from worker", "MyUdp", MbButtons::YesNo);
        finished = true;
        // Setting the flag is no event for the main thread; the wake makes its loop test the
        // condition again.
        WakeNestedLoops();
    });
    EXPECT_TRUE(RunNestedLoopUntil([&] { return finished.load(); }, kGenerousMs));
    // The answer is a plain variable written by the worker; it is read only after the join, which
    // makes the write visible here.
    worker.join();
    EXPECT_EQ(answer, MbAnswer::No);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "from worker");
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

}  // namespace

// While a command of the control system runs, a box the technician's input opens (an event the
// command's wait dispatches) never waits for a person: an information goes to the notice, a
// question is refused there with its refusing answer. The command's own box stays a box.
TEST(MessageBoxRecorderTest, TheTechniciansBoxesDuringACommandGoToTheNotice)
{
    MessageBoxRecorder boxes;
    std::vector<QString> notices;
    SetUnattendedNoticeSink([&](QWidget*, const QString& text, const QString&) { notices.push_back(text); });
    SetQuestionRefusal([](const QString& question) { return QStringLiteral("refused: ") + question; });
    std::vector<MbAnswer> answers;
    // Plays the technician: the boxes open from a timer event which HandlePendingEvents dispatches
    // at once, and not from the code that calls this. Each call adds three answers.
    const auto technician = [&] {
        QTimer::singleShot(0, [&] {
            answers.push_back(MessageBox(nullptr, QStringLiteral("help missing"), QStringLiteral("Error")));
            answers.push_back(MessageBox(nullptr, QStringLiteral("go on?"), QStringLiteral("info"), MbButtons::YesNo));
            answers.push_back(MessageBox(nullptr, QStringLiteral("keep?"), QStringLiteral("info"), MbButtons::YesNoCancel));
        });
        HandlePendingEvents();
    };
    {
        const UnattendedBoxes command;
        technician();
        {
            // Lets the command show its own box, which reaches the recorder. The technician's
            // boxes in the same scope still go to the notice, because they come from a dispatched
            // event.
            const AttendedBoxes own;
            MessageBox(nullptr, QStringLiteral("own box"), QStringLiteral("Info"));
            technician();
        }
        // Asked directly by the command, outside the attended scope: it gets the refusing answer
        // No, and the expected lists below hold it neither as a box nor as a notice.
        answers.push_back(MessageBox(nullptr, QStringLiteral("on its path"), QStringLiteral("x"), MbButtons::YesNo));
    }
    // With no command running the technician's question is asked.
    answers.push_back(MessageBox(nullptr, QStringLiteral("asked"), QStringLiteral("info"), MbButtons::YesNo));
    // Both hooks are program-wide, and the sink refers to the local notices, so they are removed
    // before this test returns.
    SetUnattendedNoticeSink(nullptr);
    SetQuestionRefusal(nullptr);

    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{"own box", "asked"}));
    const std::vector<QString> technicians{"help missing", "refused: go on?", "refused: keep?"};
    // The technician acted twice, once outside and once inside the attended scope, so the same
    // three notices are expected two times over.
    std::vector<QString> expected = technicians;
    expected.insert(expected.end(), technicians.begin(), technicians.end());
    EXPECT_EQ(notices, expected);
    // Two rounds of Ok, No, Cancel from the technician, then No for "on its path", and last Yes,
    // the recorder's first-button answer to "asked".
    EXPECT_EQ(answers, (std::vector<MbAnswer>{MbAnswer::Ok, MbAnswer::No, MbAnswer::Cancel, MbAnswer::Ok,
                                              MbAnswer::No, MbAnswer::Cancel, MbAnswer::No, MbAnswer::Yes}));
}
