#include "framework/CustomControls.h"

#include "platform/PaintPacing.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

QColor ColorFromRef(COLORREF colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

CColorButton::CColorButton(QWidget* parent) : CColorButton(QString(), parent) {}

CColorButton::CColorButton(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    m_DefaultColor = palette().color(QPalette::Button);
    setAutoFillBackground(true);
    SetBackColor(0);
}

void CColorButton::SetBackColor(COLORREF colour)
{
    m_Color = colour;
    QPalette pal = palette();
    pal.setColor(backgroundRole(), PaintedColor());
    setPalette(pal);
    update();
}

QColor CColorButton::PaintedColor() const
{
    return m_Color == 0 ? m_DefaultColor : ColorFromRef(m_Color);
}

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabBar(parent)
{
    // A caption is never shortened: the tabs take the room their captions need.
    setElideMode(Qt::ElideNone);
    setExpanding(false);
}

void CMyTabCtrl::SetItemArea(int width, int height)
{
    m_AreaWidth = width;
    m_ItemHeight = height;
    // The size hints depend on the area: let the bar lay its tabs out again.
    setElideMode(Qt::ElideNone);
    updateGeometry();
}

QSize CMyTabCtrl::tabSizeHint(int index) const
{
    const QSize own = QTabBar::tabSizeHint(index);
    const int n = count();
    if (n <= 0 || m_AreaWidth <= 0)
        return QSize(own.width(), std::max(own.height(), m_ItemHeight));
    // Equal shares of the area; tabs that need more keep their need and the rest is shared
    // again among the others, until every remaining share covers its caption.
    std::vector<int> need(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        need[std::size_t(i)] = i == index ? own.width() : QTabBar::tabSizeHint(i).width();
    std::vector<bool> fixed(static_cast<std::size_t>(n), false);
    int share = 0;
    for (;;) {
        int rest = m_AreaWidth;
        int open = 0;
        for (int i = 0; i < n; ++i) {
            if (fixed[std::size_t(i)])
                rest -= need[std::size_t(i)];
            else
                ++open;
        }
        share = open > 0 ? rest / open - 1 : 0;
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if (!fixed[std::size_t(i)] && need[std::size_t(i)] > share) {
                fixed[std::size_t(i)] = true;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return QSize(std::max(own.width(), share), std::max(own.height(), m_ItemHeight));
}

QSize CMyTabCtrl::minimumTabSizeHint(int index) const { return tabSizeHint(index); }

void CMyTabCtrl::SelectQuietly(int index)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void CMyTabCtrl::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

void CMyTabCtrl::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void CMyTabCtrl::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

bool CMyTabCtrl::MayShow(int index, std::initializer_list<const QWidget*> alwaysOpen) const
{
    if (!m_TabLock)
        return true;
    if (index < 0 || index >= int(m_Pages.size()))
        return false;
    return std::find(alwaysOpen.begin(), alwaysOpen.end(), m_Pages[std::size_t(index)])
           != alwaysOpen.end();
}

namespace {

// QProgressBar paints a visible change at once, between a device's reply and the next request;
// the paint is asked for instead, and comes with the window's while the device is waited for.
// (With updates off already, nothing is painted anyway.)
void ShowPosition(QProgressBar& bar, int position)
{
    if (position == bar.value())
        return;
    if (!bar.updatesEnabled()) {
        bar.setValue(position);
        return;
    }
    bar.setUpdatesEnabled(false);
    bar.setValue(position);
    bar.setUpdatesEnabled(true);  // asks for the paint
}

}  // namespace

CMyProgressCtrl::CMyProgressCtrl(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

void CMyProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    const long long span = (long long)maximum() - minimum();
    if (span <= 0 || value() <= minimum())
        return;
    const QRect inside = frame.adjusted(1, 1, 0, 0);
    const int filled = int(inside.width() * ((long long)value() - minimum()) / span);
    QRect chunk(inside.topLeft(), QSize(filled, inside.height()));
    if (layoutDirection() == Qt::RightToLeft)
        chunk.moveRight(inside.right());
    painter.fillRect(chunk, palette().color(QPalette::Highlight));
}

bool CMyProgressCtrl::BeginSteps(int n)
{
    // An empty page list still makes one (unused) step rather than a division by zero.
    m_Step = 32768 / std::max(n, 1);
    setRange(0, 0x7FFF);
    ShowPosition(*this, 0);
    return true;
}

void CMyProgressCtrl::StepIt()
{
    ShowPosition(*this, std::min(value() + m_Step, maximum()));
}

bool CMyProgressCtrl::CompleteSteps()
{
    ShowPosition(*this, 0x7FFF);
    return true;
}

CMySliderCtrl::CMySliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void CMySliderCtrl::InitRange()
{
    setRange(3000, 22000);
    setValue(20000);
    // Qt spaces ticks from the minimum; these sit on whole mA, so they are drawn here.
    m_Ticks = {4000, 8000, 12000, 16000, 20000};
    setSingleStep(1);
    update();
}

int CMySliderCtrl::SnapPosition(int x) const
{
    const int w = width();
    if (w <= 0)
        return value();
    const long long span = (long long)maximum() - minimum();
    const long long scaled = (long long)x * span / w;
    return int(((scaled + 3500) / 1000) * 1000);
}

void CMySliderCtrl::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CMySliderCtrl::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CMySliderCtrl::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CMySliderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->buttons() != Qt::LeftButton || event->modifiers() != Qt::NoModifier)
        return;
    setValue(SnapPosition(int(event->position().x())));
}

void CMySliderCtrl::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (m_Ticks.empty())
        return;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const int handle = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int tick : m_Ticks) {
        const int x = groove.left() + handle / 2
                      + QStyle::sliderPositionFromValue(minimum(), maximum(), tick,
                                                        groove.width() - handle);
        painter.drawLine(x, height() - 4, x, height() - 1);
    }
}

CMyListBox::CMyListBox(QWidget* parent) : QListWidget(parent)
{
    // Every line is one line of text: the view places a row without measuring the others, so
    // a line added to a full list does not lay out all hundred again.
    setUniformItemSizes(true);
    m_Pace = new WidgetPaintPace(this, [this] { ShowNewest(); });
}

void CMyListBox::AddLine(const QString& text)
{
    // The view's own reaction to a new current row asks for the row's place, which lays out
    // every row again; a burst of lines would pay that per line.
    m_Pace->Changing();
    m_Adding = true;
    addItem(text);
    while (count() > kMaxLines)
        delete takeItem(0);
    setCurrentRow(count() - 1);
    m_Adding = false;
}

void CMyListBox::ShowNewest()
{
    if (count() > 0)
        scrollToItem(item(count() - 1));
    viewport()->update();
}

void CMyListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (!m_Adding)
        QListWidget::currentChanged(current, previous);
}

void CMyListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!m_Adding)
        QListWidget::selectionChanged(selected, deselected);
}
