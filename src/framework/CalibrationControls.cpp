#include "framework/CalibrationControls.h"

#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/SettingPageBase.h"
#include "platform/Numbers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

namespace {

void Caption(QAbstractButton* button, int id)
{
    if (button)
        button->setText(LoadLangString(id));
}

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
    ShowSliderPosition(slider->value(), percent, current);
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider,
                     [percent = QPointer<QLineEdit>(percent), current = QPointer<QLineEdit>(current)](int position) {
                         ShowSliderPosition(position, percent, current);
                     });
}
