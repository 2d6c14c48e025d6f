/*
 * Gives set points and calculator fields the behaviour they have until a derived class overrides
 * it. The text in m_Value links the steps: FetchValue takes it from the edit, CheckRange judges it
 * and ShowValue puts it back, so typed text counts in a check only after a fetch. Without an
 * override, device operations report failure, while CheckLimits and the calculator steps report
 * success. A point may lack any of its controls.
 */
#include "framework/SetPointObjects.h"

#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace {

// "Calibration point %1 (%2) reads %3: " before the limit question of a flow.
constexpr int kFlowLimitQuestionId = 9751;

void SetEnabled(QWidget* widget, bool on)
{
    if (widget)
        widget->setEnabled(on);
}

void SetVisible(QWidget* widget, bool on)
{
    if (widget)
        widget->setVisible(on);
}

}  // namespace

CSetObjProcess::~CSetObjProcess() = default;

bool CSetObjProcess::ReadFromDevice(CDeviceComm*) { return false; }
bool CSetObjProcess::WriteToDevice(CDeviceComm*) { return false; }

bool CSetObjProcess::ShowValue()
{
    if (!m_pEdit)
        return false;
    m_pEdit->setText(m_Value);
    return true;
}

bool CSetObjProcess::FetchValue()
{
    if (!m_pEdit)
        return false;
    m_Value = m_pEdit->text();
    return true;
}

// Both bounds are allowed values: with 4 to 20, "20" passes silently, "20.5" raises the question
// and "20 mA" is refused.
bool CSetObjProcess::CheckRange(double maximum, double minimum)
{
    if (m_Value.isEmpty()) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    double value = 0;
    // NaN needs the isfinite test, because it compares false with both bounds and would pass as in
    // range.
    if (!CParseDoubleComplete(m_Value, &value) || !std::isfinite(value)) {
        // Not a number at all: there is nothing the user could accept.
        if (m_pEdit)
            FocusControl(m_pEdit);
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    if (value > maximum || value < minimum) {
        // Only the shown limits are rounded: a minimum of 3.996 reads "4.00", yet 3.998 is still
        // accepted without a question.
        QString text = LoadLangString(3183) + CFormat("%.2f", minimum) + QStringLiteral("-")
                       + CFormat("%.2f", maximum) + LoadLangString(3184);
        // Whoever answers for a flow did not press the point's button: name it and what it read.
        if (PageOperation::AutomationRuns())
            text = LoadLangString(kFlowLimitQuestionId).arg(QuestionName(), m_Key, m_Value.trimmed()) + text;
        // Any answer but Yes fails the check.
        return MessageBox(nullptr, text, QStringLiteral("Info"), MbButtons::YesNo)
               == MbAnswer::Yes;
    }
    return true;
}

bool CSetObjProcess::CheckLimits() { return true; }

// Matches the start of the key, letter case included: "Calib4mA_2" counts, "calib4mA" does not.
bool DrivesOutput(const QString& key)
{
    for (const char* prefix : {"Cali4mA", "Cali20mA", "CalibOutput", "Calib0mA", "Calib4mA", "Calib20mA"})
        if (key.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool CSetObjProcess::ShowWrittenMark(bool on)
{
    SetVisible(m_pWrittenMark, on);
    return true;
}

// The select box and range combo keep their state here, although ShowItemControls does show and
// hide them.
bool CSetObjProcess::EnableItemControls(bool on)
{
    SetEnabled(m_pWrittenMark, on);
    SetEnabled(m_pEdit, on);
    SetEnabled(m_pButton, on);
    SetEnabled(m_pUnit, on);
    return true;
}

bool CSetObjProcess::ShowItemControls(bool on)
{
    SetVisible(m_pEdit, on);
    SetVisible(m_pSelectBox, on);
    SetVisible(m_pButton, on);
    SetVisible(m_pRangeCombo, on);
    SetVisible(m_pUnit, on);
    return true;
}

// Empties the edit only; m_Value keeps the old text until the next FetchValue.
bool CSetObjProcess::ClearValue()
{
    if (m_pEdit)
        m_pEdit->clear();
    return true;
}

bool CSetObjProcess::IsChecked() const
{
    // The boxes take no clicks while an operation runs (the pages are locked).
    return m_pSelectBox && m_pSelectBox->isChecked();
}

// Also -1 when the combo has no entry selected, so callers must check before using it as an index.
int CSetObjProcess::RangeIndex() const
{
    const auto* combo = qobject_cast<const QComboBox*>(m_pRangeCombo);
    return combo ? combo->currentIndex() : -1;
}

void CSetObjProcess::SetButtonText(const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(m_pButton))
        button->setText(text);
}

CObjCalculator::~CObjCalculator() = default;
bool CObjCalculator::FetchInput() { return true; }
bool CObjCalculator::ComputeValue() { return true; }
