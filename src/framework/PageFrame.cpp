#include "framework/PageFrame.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kFitted = "tessarinFitsValue";
const char* const kReserved = "tessarinReservedWidth";
const char* const kGrowthRowName = "tessarinGrowthRow";
// QLineEdit keeps this much space on each side of its text inside the frame.
constexpr int kEditTextMargin = 2;

void FitEdit(QLineEdit* edit)
{
    const QString text = edit->text();
    const int need = text.isEmpty() ? 0 : EditWidthFor(edit, text);
    // Without a value the edit's own minimum (or the width kept for its expected value) holds;
    // a minimum width of 0 gives it back.
    const int reserved = edit->property(kReserved).toInt();
    edit->setMinimumWidth(std::max(reserved, need > edit->minimumSizeHint().width() ? need : 0));
}

// A page that would scroll down for less than this fits instead, its rows a little closer.
constexpr int kLeastScroll = 24;
// The least room kept between rows when they close up.
constexpr int kLeastRowSpacing = 1;

// The bottom row of a packed grid: as high as the window has grown beyond its smallest size
// (which is the size it opens at), so that the rows above keep the room they had there. It
// also closes the rows up a little when that spares the page a scroll of a few pixels.
class GrowthRow : public QObject
{
public:
    GrowthRow(QWidget* page, QGridLayout* grid)
        : QObject(grid), m_Page(page), m_Grid(grid), m_Spacing(grid->verticalSpacing())
    {
        setObjectName(QLatin1String(kGrowthRowName));
        m_Spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->addItem(m_Spacer, grid->rowCount(), 0);
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Measured once the window, the scroll area and the page have all taken their new size:
        // in the middle of a resize the page's old height makes room the rows then keep.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && !m_Queued) {
            m_Queued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_Queued = false;
                    Update();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    // What the rows need at the page's width (a wrapped text the height of its lines), without
    // the bottom row.
    int RowsHeight() const
    {
        const int rows = m_Grid->hasHeightForWidth() ? m_Grid->totalHeightForWidth(m_Page->width())
                                                     : m_Grid->minimumSize().height();
        return rows - m_Spacer->sizeHint().height();
    }

    void Update()
    {
        if (m_Updating)
            return;
        m_Updating = true;
        CloseUpRows();
        const QWidget* window = m_Page->window();
        const int growth = window->minimumHeight() > 0 ? window->height() - window->minimumHeight() : 0;
        const int now = m_Spacer->sizeHint().height();
        // Never more than the page has beyond what its rows need: it must not make it scroll.
        // In a scroll area that is the view's height: the page may still be as tall as its rows
        // were at another width (wrapped texts take fewer lines on a wider page).
        const QScrollArea* area = Area();
        const int room = area ? std::min(m_Page->height(), area->maximumViewportSize().height()) : m_Page->height();
        const int height = std::max(0, std::min(growth, room - RowsHeight()));
        if (height != now) {
            m_Spacer->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
            m_Grid->invalidate();
        }
        m_Updating = false;
    }

    QScrollArea* Area()
    {
        for (QWidget* at = m_Page->parentWidget(); at; at = at->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(at)) {
                if (area->viewport() != m_Viewport) {
                    m_Viewport = area->viewport();
                    m_Viewport->installEventFilter(this);
                }
                return area;
            }
        return nullptr;
    }

    void CloseUpRows()
    {
        const QScrollArea* area = m_Spacing > kLeastRowSpacing ? Area() : nullptr;
        if (!area || !m_Page->isVisible())
            return;
        int gaps = -1;
        for (int row = 0; row < m_Grid->rowCount(); ++row) {
            bool filled = false;
            for (int column = 0; column < m_Grid->columnCount() && !filled; ++column) {
                const QLayoutItem* item = m_Grid->itemAtPosition(row, column);
                filled = item && item != m_Spacer && !item->isEmpty();
            }
            gaps += filled ? 1 : 0;
        }
        const int spacing = m_Grid->verticalSpacing();
        const int over = RowsHeight() + (m_Spacing - spacing) * std::max(0, gaps) -
                         area->maximumViewportSize().height();
        int wanted = m_Spacing;
        if (over > 0 && over < kLeastScroll && gaps > 0 && over <= (m_Spacing - kLeastRowSpacing) * gaps)
            wanted = m_Spacing - (over + gaps - 1) / gaps;
        if (wanted != spacing)
            m_Grid->setVerticalSpacing(wanted);
    }

    QWidget* m_Page;
    QGridLayout* m_Grid;
    QSpacerItem* m_Spacer;
    QPointer<QWidget> m_Viewport;
    const int m_Spacing;  // as the style sets it
    bool m_Updating = false;
    bool m_Queued = false;
};

}  // namespace

void PackPageGrid(QWidget* page)
{
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    // Found by name: the grid's other children (its nested layouts) are no growth rows.
    if (!grid || grid->findChild<QObject*>(QLatin1String(kGrowthRowName), Qt::FindDirectChildrenOnly))
        return;
    // A page that gives its spare room to rows or columns of its own (a chart, a table) keeps
    // its way.
    bool rowsGrow = false;
    for (int row = 0; row < grid->rowCount(); ++row)
        rowsGrow = rowsGrow || grid->rowStretch(row) > 0;
    for (int i = 0; i < grid->count(); ++i)
        rowsGrow = rowsGrow || (grid->itemAt(i)->expandingDirections() & Qt::Vertical);
    bool columnsGrow = false;
    for (int column = 0; column < grid->columnCount(); ++column)
        columnsGrow = columnsGrow || grid->columnStretch(column) > 0;
    // Spare width goes to an empty column on the right: the edits keep the width their values
    // (and the widest control of their column) ask for.
    if (!columnsGrow) {
        grid->setColumnStretch(grid->columnCount(), 1);
        // A combo's size hint leaves out the margins its field keeps around the text: at that
        // width alone the widest entry would lose its last pixels. Lists filled later count.
        for (QComboBox* combo : page->findChildren<QComboBox*>()) {
            if (grid->indexOf(combo) < 0)
                continue;
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            auto fit = [combo] {
                combo->setMinimumWidth(0);
                combo->setMinimumWidth(combo->sizeHint().width() + 2 * kEditTextMargin);
            };
            fit();
            QAbstractItemModel* entries = combo->model();
            QObject::connect(entries, &QAbstractItemModel::rowsInserted, combo, fit);
            QObject::connect(entries, &QAbstractItemModel::rowsRemoved, combo, fit);
            QObject::connect(entries, &QAbstractItemModel::modelReset, combo, fit);
            QObject::connect(entries, &QAbstractItemModel::dataChanged, combo, fit);
        }
    }
    if (!rowsGrow)
        new GrowthRow(page, grid);
}

CPageFrame::CPageFrame(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    m_Holder = new QWidget;
    m_Layout = new QVBoxLayout(m_Holder);
    m_Layout->setContentsMargins(0, 0, 0, 0);
    setWidget(m_Holder);
    // What the page needs changes as values fill it (edits widen to them): so does the frame.
    m_Holder->installEventFilter(this);
}

bool CPageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Holder && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void CPageFrame::Place(QWidget* page)
{
    if (page->parentWidget() != m_Holder || m_Layout->indexOf(page) < 0) {
        const bool hidden = page->isHidden();
        m_Layout->addWidget(page);
        // Reparenting hides a widget; the caller decides when it shows.
        page->setHidden(hidden);
    }
    // A page built again has a new grid.
    PackPageGrid(page);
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

void ReserveEditWidth(QLineEdit* edit, const QString& expected)
{
    edit->ensurePolished();
    const int reserved = EditWidthFor(edit, expected);
    edit->setProperty(kReserved, reserved);
    edit->setMinimumWidth(std::max(edit->minimumWidth(), reserved));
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
