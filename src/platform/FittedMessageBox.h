#pragma once
// A message box that stays on its screen: a text too tall or too wide for it scrolls inside the
// box, wrapped to the box's width, and the buttons stay in view.
#include <QMessageBox>

class QLabel;
class QScrollArea;

class FittedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // The scrolling text's area and the label in it; null while the text fits without one.
    QScrollArea* TextScroller() const { return m_Scroller; }
    QLabel* ScrolledLabel() const { return m_Shown; }

    // Replaces the text of a box that may be open, and fits the box to it again.
    void ShowText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FitScreen();
    void TakeBackLabel();

    QScrollArea* m_Scroller = nullptr;
    QLabel* m_Shown = nullptr;
    QSize m_Fitted;
};
