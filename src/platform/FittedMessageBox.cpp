#include "platform/FittedMessageBox.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Room kept for the window's title bar and frame, which the box's own height leaves out.
constexpr int kFrameAllowance = 48;
// A run without a space longer than this (a datagram's, a file's) may break anywhere.
constexpr int kLongRun = 24;

// The text with a break opportunity between the characters of each long run, so that word
// wrap can break it; other text is left as it is.
QString Breakable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype run = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end >= 0; end = graphemes.toNextBoundary()) {
        const QString piece = text.mid(start, end - start);
        const bool space = piece.size() == 1 && piece.front().isSpace();
        run = space ? 0 : run + 1;
        if (run > kLongRun)
            out += QChar(0x200B);
        out += piece;
        start = end;
    }
    return out;
}

}  // namespace

void FittedMessageBox::ShowText(const QString& text)
{
    setText(text);
    if (isVisible())
        FitScreen();
}

void FittedMessageBox::showEvent(QShowEvent* event)
{
    // The standard box sizes itself to its whole text here.
    QMessageBox::showEvent(event);
    FitScreen();
}

bool FittedMessageBox::event(QEvent* event)
{
    // The standard box would size itself anew from the scroller's hint on the next pass (and
    // turn word wrap off): the fitted size stays while the scroller is in.
    if (m_Scroller && event->type() == QEvent::LayoutRequest) {
        const bool done = QDialog::event(event);
        setFixedSize(m_Fitted);
        return done;
    }
    return QMessageBox::event(event);
}

void FittedMessageBox::TakeBackLabel()
{
    if (!m_Scroller)
        return;
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"), Qt::FindDirectChildrenOnly);
    if (label && layout()) {
        delete layout()->replaceWidget(m_Scroller, label);
        label->show();
    }
    delete m_Scroller;
    m_Scroller = nullptr;
    m_Shown = nullptr;
}

void FittedMessageBox::FitScreen()
{
    const QScreen* shown = screen();
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"), Qt::FindDirectChildrenOnly);
    if (!shown || !label || !layout())
        return;
    // The standard box sizes itself to the text as it is now.
    TakeBackLabel();
    QEvent request(QEvent::LayoutRequest);
    QMessageBox::event(&request);

    const QRect room = shown->availableGeometry();
    const int decoration = frameGeometry().height() - height();
    const int limit = room.height() - std::max(kFrameAllowance, decoration);
    const bool tall = height() > limit;
    // A run with no space wider than the label would be cut at its right edge.
    const bool wide = label->minimumSizeHint().width() > label->width();
    if (!tall && !wide)
        return;

    const int before = width();
    const int besideText = height() - label->height();
    const int besideWidth = width() - label->width();
    const int frameWidth = frameGeometry().width() - width();
    m_Scroller = new QScrollArea(this);
    m_Scroller->setFrameShape(QFrame::NoFrame);
    m_Scroller->setWidgetResizable(true);
    m_Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Shown = new QLabel;
    m_Shown->setTextFormat(Qt::PlainText);
    m_Shown->setWordWrap(true);
    m_Shown->setAlignment(label->alignment());
    m_Shown->setContentsMargins(label->contentsMargins());
    m_Shown->setTextInteractionFlags(label->textInteractionFlags());
    m_Shown->setText(Breakable(text()));
    // Never wider than the view: the text wraps to it.
    QSizePolicy policy = m_Shown->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    m_Shown->setSizePolicy(policy);
    m_Scroller->setWidget(m_Shown);
    delete layout()->replaceWidget(label, m_Scroller);
    label->hide();

    // As wide as before plus the scroll bar, within the screen; as high as the text needs at
    // that width, within the screen.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_Scroller);
    const int fittedWidth = std::min(before + bar, room.width() - frameWidth);
    const int textHeight = m_Shown->heightForWidth(std::max(1, fittedWidth - besideWidth - bar));
    m_Fitted = QSize(fittedWidth, std::min(limit, besideText + textHeight));
    setFixedSize(m_Fitted);
    const int left = std::clamp(x(), room.left(),
                                std::max(room.left(), room.left() + room.width() - width() - frameWidth));
    const int top = std::clamp(y(), room.top(),
                               std::max(room.top(), room.top() + room.height() - height() - decoration));
    move(left, top);
}
