#pragma once
// A message box that stays on its screen: a text too long for it scrolls inside the box, and
// the buttons stay in view.
#include <QMessageBox>

class QScrollArea;

class FittedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // The scrolling text's area; null while the text fits without one.
    QScrollArea* TextScroller() const { return m_Scroller; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitScreen();

    QScrollArea* m_Scroller = nullptr;
};
