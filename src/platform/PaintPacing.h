#pragma once
// Repaints and layouts at a pace while a loop of quick steps handles its events after each
// step: input and the program's own messages are handled at once, the window is brought up to
// date at most once per interval (a step of a few microseconds would otherwise pay for a whole
// paint and layout each time). A held request is served at the latest when the interval is
// over, whatever loop runs then. UI thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

class PaintPacing : public QObject
{
public:
    static constexpr int kIntervalMs = 16;

    PaintPacing();
    // What was held is painted.
    ~PaintPacing() override;

    // Handles every event that came in before this call (HandlePendingEvents). Repaint and
    // layout requests among them are held unless paintNow is set or the interval is over.
    void HandlePendingEvents(bool paintNow);
    // Lays out and paints what was held and what is waiting in the queue, now.
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_Holding = false;
    int m_Level = 0;
    QElapsedTimer m_SincePaint;
    QTimer m_Due;  // ends the interval of what is held
    std::vector<QPointer<QObject>> m_Layouts;
    std::vector<QPointer<QObject>> m_Paints;
};

// Lays out and paints, now, what was asked for and waits in the queue: the window shows the
// end of an operation when it returns, and what stood when a box opens over it. UI thread.
void PaintWhatWasAsked();

// Paints one widget whose content changes in quick succession (a line per remote command) at
// most once per interval: from a change on, its repaints are held until the interval since it
// last showed is over (the first change after a quiet interval shows in the next pass of the
// event loop). Repainting a list shapes the text of every row in view, which
// would cost a quick command more than its own work. UI thread only.
class WidgetPaintPace : public QObject
{
public:
    // Lives as the widget's child (a widget inside a window, not a window: a window's own
    // paints are not held); beforeShow runs as it shows (e.g. a scroll).
    explicit WidgetPaintPace(QWidget* widget, std::function<void()> beforeShow = {},
                             int intervalMs = PaintPacing::kIntervalMs);
    // Call before changing what the widget shows.
    void Changing();
    // A change is held and not shown yet.
    bool Holding() const { return m_Due.isActive(); }

private:
    void Show();

    QWidget* m_Widget;
    std::function<void()> m_BeforeShow;
    int m_IntervalMs;
    QTimer m_Due;
    QElapsedTimer m_SinceShow;
};
