#include "platform/PaintPacing.h"

#include "platform/NestedLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

void Remember(std::vector<QPointer<QObject>>& targets, QObject* target)
{
    if (std::find(targets.begin(), targets.end(), target) == targets.end())
        targets.emplace_back(target);
}

// Each request goes once to its target, as the queue would have delivered it.
void Deliver(std::vector<QPointer<QObject>>& targets, QEvent::Type type)
{
    std::vector<QPointer<QObject>> due;
    due.swap(targets);
    for (const QPointer<QObject>& target : due) {
        if (!target)
            continue;
        QEvent event(type);
        QCoreApplication::sendEvent(target, &event);
    }
}

}  // namespace

void PaintWhatWasAsked()
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

PaintPacing::PaintPacing()
{
    m_SincePaint.start();
    m_Due.setSingleShot(true);
    m_Due.setTimerType(Qt::PreciseTimer);
    connect(&m_Due, &QTimer::timeout, this, &PaintPacing::Flush);
}

PaintPacing::~PaintPacing()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    Flush();
}

void PaintPacing::HandlePendingEvents(bool paintNow)
{
    const bool due = paintNow || m_SincePaint.elapsed() >= kIntervalMs;
    QCoreApplication* app = QCoreApplication::instance();
    if (!due && app) {
        m_Holding = true;
        // The loop HandlePendingEvents runs: only what it dispatches itself is held.
        m_Level = QThread::currentThread()->loopLevel() + 1;
        app->installEventFilter(this);
    }
    ::HandlePendingEvents();
    if (m_Holding && app)
        app->removeEventFilter(this);
    m_Holding = false;
    if (due)
        Flush();
    else if ((!m_Layouts.empty() || !m_Paints.empty()) && !m_Due.isActive())
        m_Due.start(std::max(0, kIntervalMs - int(m_SincePaint.elapsed())));
}

void PaintPacing::Flush()
{
    // Nothing is held while what was held is served (the interval may end inside the loop
    // that holds).
    const bool holding = std::exchange(m_Holding, false);
    m_Due.stop();
    // Layouts first: they ask for the paints that show them. What was asked for since the
    // last loop is in the queue, not held: it goes now too.
    Deliver(m_Layouts, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Deliver(m_Paints, QEvent::UpdateRequest);
    PaintWhatWasAsked();
    m_SincePaint.restart();
    m_Holding = holding;
}

bool PaintPacing::eventFilter(QObject* watched, QEvent* event)
{
    // Held requests stay pending with their widgets (they ask for no other until served), so
    // each is delivered later, once.
    if (m_Holding && watched->isWidgetType() && QThread::currentThread()->loopLevel() > m_Level) {
        // A box opened meanwhile runs a loop of its own: the window behind it is brought up to
        // date, and the box paints as usual.
        if (!m_Layouts.empty() || !m_Paints.empty())
            Flush();
        return QObject::eventFilter(watched, event);
    }
    if (m_Holding && watched->isWidgetType()) {
        if (event->type() == QEvent::LayoutRequest) {
            Remember(m_Layouts, watched);
            return true;
        }
        if (event->type() == QEvent::UpdateRequest) {
            Remember(m_Paints, watched);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

WidgetPaintPace::WidgetPaintPace(QWidget* widget, std::function<void()> beforeShow, int intervalMs)
    : QObject(widget), m_Widget(widget), m_BeforeShow(std::move(beforeShow)), m_IntervalMs(intervalMs)
{
    m_Due.setSingleShot(true);
    connect(&m_Due, &QTimer::timeout, this, &WidgetPaintPace::Show);
}

void WidgetPaintPace::Changing()
{
    if (m_Due.isActive())
        return;
    // What the widget asks to repaint meanwhile is dropped; it repaints whole when it shows.
    m_Widget->setUpdatesEnabled(false);
    const qint64 since = m_SinceShow.isValid() ? m_SinceShow.elapsed() : m_IntervalMs;
    m_Due.start(int(std::max<qint64>(0, m_IntervalMs - since)));
}

void WidgetPaintPace::Show()
{
    m_Widget->setUpdatesEnabled(true);
    if (m_BeforeShow)
        m_BeforeShow();
    m_SinceShow.start();
}
