#pragma once
// Where a tab shows its device page. The page keeps at least the room its rows and captions
// need: when the tab is smaller, the frame scrolls instead of squeezing the page; when the tab
// is larger, the page grows with it.
#include <QScrollArea>

class QVBoxLayout;
class QLineEdit;

class CPageFrame : public QScrollArea
{
    Q_OBJECT
public:
    explicit CPageFrame(QWidget* parent = nullptr);

    // The parent of the pages shown here.
    QWidget* Holder() const { return m_Holder; }
    // Makes page a child of the holder, laid out to fill it (showing it is the caller's).
    void Place(QWidget* page);

    // As wide as the page needs (with room for the vertical bar), so that frames side by side
    // share a tab by what their pages need; as low as a scroll area may be.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_Holder;
    QVBoxLayout* m_Layout;
};

// A page laid out in a grid keeps, in a tab larger than at the window's opening size, the row
// spacing it has there (the spare height stays below) and its columns at the width their
// controls ask for (the spare width stays on the right). A page whose grid has rows or columns
// that take spare room themselves keeps that way in that direction. A page that would scroll
// down for only a few pixels closes its rows up a little instead. Once per layout.
void PackPageGrid(QWidget* page);

// Keeps every line edit below root at least as wide as the value it shows, whenever the value
// changes; an edit inside a combo or a date picker is left to its control.
void FitEditsToValues(QWidget* root);
// Keeps edit at least as wide as its expected value needs from the start: typing such a value
// never widens it, and nothing beside it moves.
void ReserveEditWidth(QLineEdit* edit, const QString& expected);
// The width edit needs to show text whole, frame included.
int EditWidthFor(const QLineEdit* edit, const QString& text);
