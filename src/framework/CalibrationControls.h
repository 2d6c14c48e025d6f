#pragma once
// Controls every calibration page has beside its set points: the select-all toggles and the
// fixed-output slider with its percent and current edits.
class CMySettingDlgVP;
class CMySliderCtrl;
class QAbstractButton;
class QLineEdit;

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
