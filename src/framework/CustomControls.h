#pragma once
// The small controls the pages and the main window are built from.
#include <QCheckBox>
#include <QColor>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTabBar>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Colour values as the device-era code stores them: 0x00BBGGRR (red in the low byte).
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
QColor ColorFromRef(COLORREF colour);

// The select box of a parameter: a check box whose background can be coloured (green while a
// polled value reads well).
class CColorButton : public QCheckBox
{
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    explicit CColorButton(const QString& text, QWidget* parent = nullptr);

    // 0 restores the default (button-face) colour.
    void SetBackColor(COLORREF colour);
    COLORREF BackColor() const { return m_Color; }
    // What the box is painted with now.
    QColor PaintedColor() const;

private:
    COLORREF m_Color = 0;
    QColor m_DefaultColor;
};

// The main window's tab bar. The main window keeps the page of every tab in m_Pages and
// holds m_TabLock set until communication has started.
class CMyTabCtrl : public QTabBar
{
    Q_OBJECT
public:
    explicit CMyTabCtrl(QWidget* parent = nullptr);

    // Moves the highlight without a currentChanged notification.
    void SelectQuietly(int index);
    // True when tab index may be shown now: always without the lock, else only when its page
    // is one of the pages always open (model selection, About).
    bool MayShow(int index, std::initializer_list<const QWidget*> alwaysOpen) const;

    // The tabs share this width equally; a tab whose caption needs more takes what it needs
    // and the others share the rest. Each tab is at least height high.
    void SetItemArea(int width, int height);

    std::vector<QWidget*> m_Pages;
    unsigned char m_TabLock = 0;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

    // Tabs change only by a click, the hot keys or the main window: keys go on to the parent
    // (the main window) and the wheel does nothing here.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_AreaWidth = 0;
    int m_ItemHeight = 0;
};

// The progress bar of page operations: BeginSteps(n) splits 0..32767 into n steps.
class CMyProgressCtrl : public QProgressBar
{
    Q_OBJECT
public:
    explicit CMyProgressCtrl(QWidget* parent = nullptr);

    bool BeginSteps(int n);
    // One step; the position never passes the end of the range.
    void StepIt();
    bool CompleteSteps();
    int StepSize() const { return m_Step; }

protected:
    // A plain frame and chunk: the style's striped chunk costs a paint that outlasts a fast
    // device's reply, delaying the next request.
    void paintEvent(QPaintEvent* event) override;

private:
    int m_Step = 32768;
};

// The fixed-output slider of the calibration pages: clicks do nothing, dragging with the left
// button snaps to whole thousands.
class CMySliderCtrl : public QSlider
{
    Q_OBJECT
public:
    explicit CMySliderCtrl(QWidget* parent = nullptr);

    void InitRange();
    // The position a drag to x (in the slider's coordinates) sets.
    int SnapPosition(int x) const;
    const std::vector<int>& Ticks() const { return m_Ticks; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> m_Ticks;
};

class WidgetPaintPace;

// The log list of the remote-control window: keeps the last 100 lines and selects the newest.
class CMyListBox : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 100;
    explicit CMyListBox(QWidget* parent = nullptr);
    // The line is in the list and selected at once; the view scrolls to it and repaints at the
    // paint pace's next showing, once for all the lines added meanwhile.
    void AddLine(const QString& text);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void ShowNewest();

    bool m_Adding = false;
    WidgetPaintPace* m_Pace;
};
