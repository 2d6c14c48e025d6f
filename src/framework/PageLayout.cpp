/*
 * Builds a device page row by row in a grid, making the controls a declaration asks for and
 * storing them in the item it describes. Bind is the shared part: Add joins its result to the tree
 * and the key filter, AddValue does not, and read-back rows and set points are built without it.
 * The controls are children of the page, while the items are passed by reference and only pointed
 * to, so they must outlive the page's use of them.
 */
#include "framework/PageLayout.h"

#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/DebugPageBase.h"
#include "framework/LangString.h"
#include "framework/SettingPageBase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Grid columns 0 to 4. A full-width row spans kHintColumn + 1 = 5 of them, and a set point's
// button stands one further right, in column 5.
enum Column { kSelectColumn, kValueColumn, kUnitColumn, kMarkColumn, kHintColumn };

QLabel* MakeMark(QWidget* page)
{
    auto* mark = new QLabel(kWrittenMark, page);
    mark->setTextFormat(Qt::PlainText);
    mark->hide();
    return mark;
}

QLabel* MakeLabel(const QString& text, QWidget* page)
{
    auto* label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PageLayout::PageLayout(QWidget* page) : m_Page(page)
{
    m_Grid = qobject_cast<QGridLayout*>(page->layout());
    if (!m_Grid)
        m_Grid = new QGridLayout(page);
    // An empty QGridLayout already reports one row, so a single row with nothing in its first cell
    // means starting at row 0; a grid with 3 rows goes on at row 3.
    m_Row = m_Grid->rowCount() == 1 && !m_Grid->itemAtPosition(0, 0) ? 0 : m_Grid->rowCount();
}

QComboBox* PageLayout::NewRangeCombo(const QStringList& ranges)
{
    auto* combo = new QComboBox(m_Page);
    combo->addItems(ranges);
    combo->setCurrentIndex(ranges.isEmpty() ? -1 : 0);
    return combo;
}

void PageLayout::AddTitle(const QString& text)
{
    m_Grid->addWidget(MakeLabel(text, m_Page), m_Row++, 0, 1, kHintColumn + 1);
}

void PageLayout::AddWidgets(std::initializer_list<QWidget*> widgets)
{
    int column = 0;
    for (QWidget* widget : widgets) {
        // A null widget leaves its column empty but still counts, so those after it keep their
        // places.
        if (widget)
            m_Grid->addWidget(widget, m_Row, column);
        ++column;
    }
    ++m_Row;
}

// Enters the item in group first and then makes its controls on the current row. Each call adds an
// entry, so binding an item again without clearing the group would list it twice.
CConfigObjProcess& PageLayout::Bind(CConfigObjProcess& item, const ItemDecl& decl, ParamGroup& group)
{
    item.m_Key = decl.key;
    item.m_FilterKind = decl.filter;
    // An edit that takes no typed character is filled by the device alone, like a read-only one.
    item.m_ReadOnly = decl.readOnly || (decl.control == ItemControl::Edit && decl.filter == kFilterReadOnly);
    item.m_pGroup = &group;
    group.m_Items.push_back(&item);
    // A hidden item is already in the group here but gets no control and no row: m_Row stays where
    // it is for the next item.
    if (decl.control == ItemControl::Hidden) {
        item.m_Caption = kHiddenCaption;
        return item;
    }
    if (decl.captionId > 0) {
        item.m_Caption = LoadLangString(decl.captionId);
        item.m_CaptionId = decl.captionId;
    }

    if (decl.selectBox) {
        item.m_pSelectBox = new CColorButton(item.m_Caption, m_Page);
        m_Grid->addWidget(item.m_pSelectBox, m_Row, kSelectColumn);
    } else {
        m_Grid->addWidget(MakeLabel(item.m_Caption, m_Page), m_Row, kSelectColumn);
    }
    switch (decl.control) {
    case ItemControl::Edit:
        item.m_pEdit = new QLineEdit(m_Page);
        item.m_pEdit->setReadOnly(decl.readOnly);
        m_Grid->addWidget(item.m_pEdit, m_Row, kValueColumn);
        break;
    case ItemControl::Combo:
        // Editable, so a value outside the list can show "Unknown"; what may be typed is the
        // item's filter kind's to decide.
        item.m_pCombo = new QComboBox(m_Page);
        item.m_pCombo->setEditable(true);
        item.m_pCombo->setInsertPolicy(QComboBox::NoInsert);
        // An editable QComboBox brings its own completer, which would finish typed text from the
        // list.
        item.m_pCombo->setCompleter(nullptr);
        if (auto* combo = dynamic_cast<CObjComboProcess*>(&item)) {
            combo->FillEntries(decl.entries, -1);
        } else {
            for (const ListEntry& entry : decl.entries)
                item.m_pCombo->addItem(entry.Text());
            // Adding to an empty combo selects its first entry; -1 undoes that, so the row does
            // not show a value nobody has read or chosen.
            item.m_pCombo->setCurrentIndex(-1);
        }
        m_Grid->addWidget(item.m_pCombo, m_Row, kValueColumn);
        break;
    case ItemControl::Date:
        item.m_pDatePicker = new QDateEdit(m_Page);
        item.m_pDatePicker->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        m_Grid->addWidget(item.m_pDatePicker, m_Row, kValueColumn);
        break;
    case ItemControl::Hidden:
        break;
    }
    if (!decl.unit.isEmpty()) {
        item.m_pUnit = MakeLabel(decl.unit, m_Page);
        m_Grid->addWidget(item.m_pUnit, m_Row, kUnitColumn);
    }
    item.m_pWrittenMark = MakeMark(m_Page);
    m_Grid->addWidget(item.m_pWrittenMark, m_Row, kMarkColumn);
    if (decl.hintId > 0) {
        item.m_pHint = MakeLabel(LoadLangString(decl.hintId), m_Page);
        m_Grid->addWidget(item.m_pHint, m_Row, kHintColumn);
    }
    ++m_Row;
    return item;
}

CConfigObjProcess& PageLayout::Add(CMyDlgVP* page, CConfigObjProcess& item, const ItemDecl& decl)
{
    Bind(item, decl, page->m_Group);
    // Holds the address of the page's tree pointer, not its value, so a tree set later is still
    // found.
    item.m_ppTree = &page->m_pTree;
    // Copied for the handlers below, which may run after decl is gone.
    const QString key = decl.key;
    // The tree follows what the edit shows, typed or read; a combo's own ShowValue keeps its
    // tree line, so only the user's choice needs the page's update.
    if (item.m_pEdit)
        QObject::connect(item.m_pEdit, &QLineEdit::textChanged, page,
                         [page, key] { page->UpdateTreeItemText(key); });
    if (item.m_pCombo)
        QObject::connect(item.m_pCombo, &QComboBox::activated, page,
                         [page, key] { page->UpdateTreeItemText(key); });
    page->InstallKeyFilter(item.m_pEdit);
    page->InstallKeyFilter(item.m_pCombo);
    page->InstallKeyFilter(item.m_pDatePicker);
    return item;
}

// These rows go to m_Values and get neither tree updates nor a key filter from this call.
CConfigObjProcess& PageLayout::AddValue(CMySettingDlgVP* page, CConfigObjProcess& item,
                                        const ItemDecl& decl)
{
    return Bind(item, decl, page->m_Values);
}

// Does without Bind: there is no select box, and the label on the left is kept in m_pHint, where
// SetRowLabel can change it later. A label in the declaration wins over the caption, which the
// item still keeps.
CConfigObjProcess& PageLayout::AddReadBack(CMyDebugGetParaDlgVP* page, CConfigObjProcess& item,
                                           const ItemDecl& decl)
{
    item.m_Key = decl.key;
    item.m_FilterKind = decl.filter;
    item.m_pGroup = &page->m_Group;
    page->m_Group.m_Items.push_back(&item);
    if (decl.captionId > 0)
        item.m_Caption = LoadLangString(decl.captionId);
    item.m_pHint = MakeLabel(decl.label.isEmpty() ? item.m_Caption : decl.label, m_Page);
    m_Grid->addWidget(item.m_pHint, m_Row, kSelectColumn);
    // Typing is allowed and goes nowhere: the page only reads.
    item.m_pEdit = new QLineEdit(m_Page);
    m_Grid->addWidget(item.m_pEdit, m_Row, kValueColumn);
    if (!decl.unit.isEmpty()) {
        item.m_pUnit = MakeLabel(decl.unit, m_Page);
        m_Grid->addWidget(item.m_pUnit, m_Row, kUnitColumn);
    }
    item.m_pWrittenMark = MakeMark(m_Page);
    m_Grid->addWidget(item.m_pWrittenMark, m_Row, kMarkColumn);
    item.ShowItemControls(true);
    ++m_Row;
    return item;
}

void PageLayout::AddUploadBar(CMyDebugGetParaDlgVP* page, int buttonTextId)
{
    auto* bar = new QWidget(m_Page);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    page->m_pProgress = new CMyProgressCtrl(bar);
    page->m_pStatus = MakeLabel(QString(), bar);
    auto* upload = new QPushButton(LoadLangString(buttonTextId), bar);
    upload->setObjectName(QStringLiteral("upload"));
    // Stretch 2, 2 and 1: of 500 pixels, spacing aside, the progress bar and the status get about
    // 200 each and the button 100.
    row->addWidget(page->m_pProgress, 2);
    row->addWidget(page->m_pStatus, 2);
    row->addWidget(upload, 1);
    QObject::connect(upload, &QPushButton::clicked, page, [page] { page->OnBnClickedUploadPara(); });
    m_Grid->addWidget(bar, m_Row++, 0, 1, kHintColumn + 1);
}

// Writes to m_pHint, which is the left label of a read-back row but the hint on the right of a row
// made by Bind; an item without one is left alone.
void PageLayout::SetRowLabel(CConfigObjProcess& item, const QString& text)
{
    if (item.m_pHint)
        item.m_pHint->setText(text);
}

QString PageLayout::RowLabel(const CConfigObjProcess& item)
{
    return item.m_pHint ? item.m_pHint->text() : QString();
}

// Enters the point in m_SetPoints, not m_Group. That list and the click handler keep the point's
// address, so it must not be moved or destroyed while they are in use.
CSetObjProcess& PageLayout::AddSetPoint(CMySettingDlgVP* page, CSetObjProcess& point,
                                        const SetPointDecl& decl)
{
    point.m_Key = decl.key;
    point.m_FilterKind = decl.filter;
    if (decl.captionId > 0)
        point.m_Caption = LoadLangString(decl.captionId);
    point.m_pSelectBox = new CColorButton(point.m_Caption, m_Page);
    m_Grid->addWidget(point.m_pSelectBox, m_Row, kSelectColumn);
    point.m_pEdit = new QLineEdit(m_Page);
    m_Grid->addWidget(point.m_pEdit, m_Row, kValueColumn);
    if (!decl.unit.isEmpty()) {
        point.m_pUnit = MakeLabel(decl.unit, m_Page);
        m_Grid->addWidget(point.m_pUnit, m_Row, kUnitColumn);
    }
    point.m_pWrittenMark = MakeMark(m_Page);
    m_Grid->addWidget(point.m_pWrittenMark, m_Row, kMarkColumn);
    if (decl.sharedRange) {
        point.m_pRangeCombo = decl.sharedRange;
        // A shared combo is placed by the first point that uses it: of three points with one
        // combo, it stands in the first one's row and the other two only refer to it.
        if (m_Grid->indexOf(decl.sharedRange) < 0)
            m_Grid->addWidget(decl.sharedRange, m_Row, kHintColumn);
    } else if (!decl.ranges.isEmpty()) {
        point.m_pRangeCombo = NewRangeCombo(decl.ranges);
        m_Grid->addWidget(point.m_pRangeCombo, m_Row, kHintColumn);
    }
    // A text id wins over a literal text; with neither, the point gets no button.
    const QString buttonText = decl.buttonTextId > 0 ? LoadLangString(decl.buttonTextId) : decl.buttonText;
    if (decl.buttonTextId > 0 || !decl.buttonText.isEmpty()) {
        point.m_pButton = new QPushButton(buttonText, m_Page);
        m_Grid->addWidget(point.m_pButton, m_Row, kHintColumn + 1);
    }
    // Ticking a point enables its controls, unticking disables them (not the range combo).
    QObject::connect(point.m_pSelectBox, &QCheckBox::clicked, page,
                     [&point](bool on) { point.EnableItemControls(on); });
    page->m_SetPoints.m_Items.push_back(&point);
    page->InstallKeyFilter(point.m_pEdit);
    ++m_Row;
    return point;
}
