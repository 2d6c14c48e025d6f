#include "platform/FittedMessageBox.h"

#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// Room kept for the window's title bar and frame, which the box's own height leaves out.
constexpr int kFrameAllowance = 48;

}  // namespace

void FittedMessageBox::showEvent(QShowEvent* event)
{
    // The standard box sizes itself to its whole text here.
    QMessageBox::showEvent(event);
    FitScreen();
}

void FittedMessageBox::FitScreen()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    const int decoration = frameGeometry().height() - height();
    const int limit = room.height() - std::max(kFrameAllowance, decoration);
    if (height() <= limit || m_Scroller)
        return;
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !layout())
        return;
    m_Scroller = new QScrollArea(this);
    m_Scroller->setFrameShape(QFrame::NoFrame);
    m_Scroller->setWidgetResizable(true);
    m_Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete layout()->replaceWidget(label, m_Scroller);
    label->setWordWrap(true);
    m_Scroller->setWidget(label);
    // As wide as before plus the scroll bar, as high as the screen allows; the text scrolls.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_Scroller);
    setFixedSize(std::min(width() + bar, room.width()), limit);
    move(std::clamp(x(), room.left(), std::max(room.left(), room.right() - width())),
         room.top() + (room.height() - limit - decoration) / 2);
}
