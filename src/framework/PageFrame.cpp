#include "framework/PageFrame.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kFitted = "tessarinFitsValue";
// QLineEdit keeps this much space on each side of its text inside the frame.
constexpr int kEditTextMargin = 2;

void FitEdit(QLineEdit* edit)
{
    const QString text = edit->text();
    const int need = text.isEmpty() ? 0 : EditWidthFor(edit, text);
    // Without a value the edit's own minimum holds; a minimum width of 0 gives it back.
    edit->setMinimumWidth(need > edit->minimumSizeHint().width() ? need : 0);
}

}  // namespace

CPageFrame::CPageFrame(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    m_Holder = new QWidget;
    m_Layout = new QVBoxLayout(m_Holder);
    m_Layout->setContentsMargins(0, 0, 0, 0);
    setWidget(m_Holder);
}

void CPageFrame::Place(QWidget* page)
{
    if (page->parentWidget() != m_Holder || m_Layout->indexOf(page) < 0) {
        const bool hidden = page->isHidden();
        m_Layout->addWidget(page);
        // Reparenting hides a widget; the caller decides when it shows.
        page->setHidden(hidden);
    }
}

QSize CPageFrame::minimumSizeHint() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int width = m_Holder->minimumSizeHint().width() + bar + 2 * frameWidth();
    return QSize(std::max(width, QScrollArea::minimumSizeHint().width()),
                 QScrollArea::minimumSizeHint().height());
}

int EditWidthFor(const QLineEdit* edit, const QString& text)
{
    const QMargins inner = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const int width = edit->fontMetrics().horizontalAdvance(text) + 2 * kEditTextMargin +
                      inner.left() + inner.right() + contents.left() + contents.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit->height()), edit)
        .width();
}

void FitEditsToValues(QWidget* root)
{
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        QObject* owner = edit->parent();
        if (qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner))
            continue;
        if (edit->property(kFitted).toBool())
            continue;
        edit->setProperty(kFitted, true);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { FitEdit(edit); });
        FitEdit(edit);
    }
}
