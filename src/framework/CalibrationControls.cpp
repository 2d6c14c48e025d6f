/*
 * Builds and drives the controls shared by calibration pages: the select-all toggles, the
 * fixed-output slider with its edits, and the closing button row. The Add functions create the
 * widgets and store them in the page's own pointers. ShowCalibrationStart then puts them in their
 * opening state and links the slider to its edits, so it has to run after the widgets exist.
 */
#include "framework/CalibrationControls.h"

#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/SettingPageBase.h"
#include "platform/Numbers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

void Caption(QAbstractButton* button, int id)
{
    if (button)
        button->setText(LoadLangString(id));
}

// Multiplying before dividing keeps the integer percent from collapsing to 0. Position 12000 gives
// 8000 * 100 / 16000 = 50 and "12.000"; 3000 gives -6, as -6.25 loses its fraction.
void ShowSliderPosition(int position, QLineEdit* percent, QLineEdit* current)
{
    if (percent)
        percent->setText(QString::number((position - 4000) * 100 / 16000));
    if (current)
        current->setText(CFormat("%.3f", position / 1000.0));
}

}  // namespace

void SelectionToggle::ToggleSetPoints(CMySettingDlgVP* page, QAbstractButton* button)
{
    page->SelectSetPoints(page->m_pSetPoints, !allSelected);
    Caption(button, allSelected ? 3054 : 3053);
    // Flipped last, because the selection and the caption above both work from the state before
    // the click.
    allSelected = !allSelected;
}

void SelectionToggle::ToggleValues(CMySettingDlgVP* page, QAbstractButton* button)
{
    page->SelectValues(page->m_pValues, !allSelected);
    Caption(button, allSelected ? 3054 : 3053);
    allSelected = !allSelected;
}

void FollowSlider(CMySliderCtrl* slider, QLineEdit* percent, QLineEdit* current)
{
    if (!slider)
        return;
    // Shown once by hand, since valueChanged fires only on a later change and the edits would stay
    // blank until then.
    ShowSliderPosition(slider->value(), percent, current);
    // The slider is the context object, so the connection ends with it. The QPointers turn null if
    // an edit is destroyed first, and ShowSliderPosition skips a null edit. A second call on the
    // same slider would add a second connection.
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
                     [percent = QPointer<QLineEdit>(percent), current = QPointer<QLineEdit>(current)](int position) {
                         ShowSliderPosition(position, percent, current);
                     });
}

// The members of controls are references, so these assignments set the caller's pointers even
// through a const struct. The widgets are children of page, which deletes them.
void AddFixedOutput(QWidget* page, PageLayout& layout, const FixedOutputControls& controls, QWidget* lead)
{
    layout.AddTitle(LoadLangString(4082));
    controls.slider = new CMySliderCtrl(page);
    controls.slider->setOrientation(Qt::Horizontal);
    controls.percent = new QLineEdit(page);
    controls.percent->setEnabled(false);
    controls.current = new QLineEdit(page);
    controls.output = new QPushButton(LoadLangString(3450), page);
    controls.exit = new QPushButton(LoadLangString(4085), page);
    auto* percentSign = new QLabel(QStringLiteral("%"), page);
    if (lead)
        layout.AddWidgets({lead, controls.slider, controls.percent, percentSign});
    else
        layout.AddWidgets({controls.slider, controls.percent, percentSign});
    layout.AddWidgets({new QLabel(LoadLangString(4083), page), controls.current, new QLabel(QStringLiteral("mA"), page),
                       controls.output, controls.exit});
}

void AddCalibrationButtons(CMySettingDlgVP* page, PageLayout& layout, const CalibrationButtons& buttons)
{
    page->m_pProgress = new CMyProgressCtrl(page);
    page->m_pStatus = new QLabel(page);
    // Plain text makes markup characters in a status message appear literally instead of being
    // rendered.
    page->m_pStatus->setTextFormat(Qt::PlainText);
    buttons.save = new QPushButton(LoadLangString(4080), page);
    // The starting captions match ShowCalibrationStart: set points all ticked (3053), values all
    // cleared (3054).
    buttons.setPointToggle = new QPushButton(LoadLangString(3053), page);
    buttons.valueToggle = new QPushButton(LoadLangString(3054), page);
    layout.AddWidgets({page->m_pProgress, page->m_pStatus, buttons.setPointToggle, buttons.valueToggle, buttons.save});
}

// slider must not be null here, although FollowSlider accepts that; either edit may be.
void ShowCalibrationStart(CMySettingDlgVP* page, CMySliderCtrl* slider, QLineEdit* percent, QLineEdit* current)
{
    for (CSetObjProcess* point : page->m_SetPoints.m_Items)
        point->ShowItemControls(true);
    page->SelectSetPoints(page->m_pSetPoints, true);
    page->EnableSetPoints(page->m_pSetPoints, true);
    page->SelectValues(page->m_pValues, false);
    page->EnableValues(page->m_pValues, false);
    // The range is set before following, so the first numbers shown come from the slider's
    // starting position.
    slider->InitRange();
    FollowSlider(slider, percent, current);
}
