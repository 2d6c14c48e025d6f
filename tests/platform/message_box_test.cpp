// Message boxes: the real QMessageBox (modal, plain text, timers alive inside it), the scripted
// recorder, and boxes asked for by worker threads.
#include "support/TestTexts.h"
#include "platform/FittedMessageBox.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"
#include "support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QMessageBox* OpenBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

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
    target.onTimer = [&](unsigned) {
        QMessageBox* box = OpenBox();
        if (!box || target.ticks < 3)
            return;
        shownText = box->text();
        shownFormat = box->textFormat();
        shownCaption = box->windowTitle();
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

    const QString text = QStringLiteral("<b>not bold</b> & <i>as typed</i>");
    const MbAnswer answer =
        MessageBox(nullptr, text, QStringLiteral("Error"), MbButtons::YesNo, MbIcon::Question);
    EXPECT_EQ(answer, MbAnswer::No);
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
    for (const Case& c : {Case{MbButtons::Ok, MbAnswer::Ok}, Case{MbButtons::YesNo, MbAnswer::No},
                          Case{MbButtons::OkCancel, MbAnswer::Cancel},
                          Case{MbButtons::YesNoCancel, MbAnswer::Cancel},
                          Case{MbButtons::RetryCancel, MbAnswer::Cancel}}) {
        QTimer::singleShot(0, [] {
            if (QMessageBox* box = OpenBox())
                box->reject();
        });
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("x"), QStringLiteral("info"), c.buttons),
                  c.expected)
            << static_cast<int>(c.buttons);
    }
}

// A flow's long Info text: the box stays on the screen with its button, and the text scrolls.
TEST(MessageBoxReal, ALongTextScrollsInABoxThatFitsTheScreen)
{
    struct Seen
    {
        bool shown = false;
        bool fits = false;
        bool buttonInView = false;
        bool scrolls = false;
        QString text;
    };
    for (const int lines : {3, 150}) {
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("Step %1: connect the calibrator to input %1 and wait.").arg(i);
        Seen seen;
        QTimer::singleShot(0, [&] {
            auto* box = dynamic_cast<FittedMessageBox*>(OpenBox());
            if (!box)
                return;
            seen.shown = true;
            const QRect screen = box->screen()->availableGeometry();
            seen.fits = screen.contains(box->frameGeometry());
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            seen.buttonInView = ok && ok->isVisible() &&
                                screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
            seen.scrolls = box->TextScroller() && box->TextScroller()->verticalScrollBar()->maximum() > 0;
            seen.text = box->text();
            if (ok)
                ok->click();
            else
                box->reject();
        });
        // Should the box be of another kind, it is closed all the same.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QMessageBox* box = OpenBox())
                box->reject();
        });
        guard.start(kGenerousMs);
        EXPECT_EQ(MessageBox(nullptr, text.join(QLatin1Char('\n')), QStringLiteral("Info")), MbAnswer::Ok);
        ASSERT_TRUE(seen.shown) << lines;
        EXPECT_TRUE(seen.fits) << lines;
        EXPECT_TRUE(seen.buttonInView) << lines;
        EXPECT_EQ(seen.scrolls, lines > 3) << lines;
        EXPECT_EQ(seen.text, text.join(QLatin1Char('\n')));
    }
}

TEST(MessageBoxRecorderTest, RecordsEveryBoxAndAnswersFromScript)
{
    QWidget mainWindow;
    QWidget* previousMain = MainWindow();
    SetMainWindow(&mainWindow);
    QWidget owner;
    {
        MessageBoxRecorder boxes;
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
    boxes.OnShow([&](const RecordedBox&) { shownOn = QThread::currentThread(); });

    std::atomic<bool> finished{false};
    MbAnswer answer = MbAnswer::Ok;
    std::thread worker([&] {
        answer = MessageBox(nullptr, "from worker", "MyUdp", MbButtons::YesNo);
        finished = true;
        WakeNestedLoops();
    });
    EXPECT_TRUE(RunNestedLoopUntil([&] { return finished.load(); }, kGenerousMs));
    worker.join();
    EXPECT_EQ(answer, MbAnswer::No);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "from worker");
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

}  // namespace
