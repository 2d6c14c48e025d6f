#pragma once
// Controls every calibration page has beside its set points: the select-all toggles and the
// fixed-output slider with its percent and current edits.
class CMySettingDlgVP;
class CMySliderCtrl;
class PageLayout;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class QWidget;

// A select-all toggle of a page. Its state outlives the page's window (a page keeps one per
// list for the whole run): when all are selected a click clears every box and captions the
// button with string 3054, otherwise it ticks every box and captions it with 3053.
struct SelectionToggle
{
    bool allSelected = true;

    void ToggleSetPoints(CMySettingDlgVP* page, QAbstractButton* button);
    void ToggleValues(CMySettingDlgVP* page, QAbstractButton* button);
};

// The fixed-output edits follow the slider's position (3000 to 22000 µA): percent of the
// 4-20 mA span (integer, toward zero) and mA with three decimals. They are rewritten when the
// slider moves, not when it is repainted, so a current typed into the edit is what the output
// button sends.
void FollowSlider(CMySliderCtrl* slider, QLineEdit* percent, QLineEdit* current);

// The fixed-output block: under title 4082 a row of `lead` (when given), the slider and its
// read-only percent, then a row of the current edit with the output (3450) and exit (4085)
// buttons. The controls are created into the page's own pointers; the page connects them.
struct FixedOutputControls
{
    CMySliderCtrl*& slider;
    QLineEdit*& percent;
    QLineEdit*& current;
    QPushButton*& output;
    QPushButton*& exit;
};
void AddFixedOutput(QWidget* page, PageLayout& layout, const FixedOutputControls& controls, QWidget* lead = nullptr);

// The closing row: the page's progress bar and status line, the two select-all toggles (3053,
// 3054) and save (4080). The page connects the buttons.
struct CalibrationButtons
{
    QPushButton*& save;
    QPushButton*& setPointToggle;
    QPushButton*& valueToggle;
};
void AddCalibrationButtons(CMySettingDlgVP* page, PageLayout& layout, const CalibrationButtons& buttons);

// How a calibration page opens: every set point shown, ticked and enabled, the read-backs
// unticked and disabled, the slider at its start with the edits following it.
void ShowCalibrationStart(CMySettingDlgVP* page, CMySliderCtrl* slider, QLineEdit* percent, QLineEdit* current);
