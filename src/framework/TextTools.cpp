/*
 * Decides whether a typed character may enter a number field, and measures a control's place
 * within its parent. The signed filters build the text the key would produce with TextAfterKey and
 * compare it with the present text in Breaks; both end in NumberText, which the whole-text checks
 * use too, so typing and whole texts follow one rule. The tools keep no state of their own.
 */
#include "framework/TextTools.h"

#include "framework/LangString.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QWidget>

#include <algorithm>

CTextTools g_TextTools;

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsDigitOrBackspace(QChar c)
{
    return IsDigit(c) || c == QChar(8);
}

bool IsSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

// Digits, a sign only as the first character, and (when points are allowed) one point.
bool NumberText(const QString& text, bool point)
{
    bool pointSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsDigit(c) || (i == 0 && IsSign(c)))
            continue;
        if (point && c == QLatin1Char('.') && !pointSeen) {
            pointSeen = true;
            continue;
        }
        return false;
    }
    return true;
}

// A key is swallowed when it turns a number text into one that is not.
bool Breaks(const QLineEdit* edit, const QString& after, bool point)
{
    // With "12" in the edit, "-" typed at the end gives "12-" and is swallowed, while at the start
    // it gives "-12" and passes. With "abc" already there the first test is false, so the key
    // passes.
    return NumberText(edit ? edit->text() : QString(), point) && !NumberText(after, point);
}

// The top-left corner of the widget's outer frame, in screen coordinates.
QPoint OuterTopLeft(const QWidget* w)
{
    // mapToGlobal gives the corner inside the frame, so the frame's left and top thickness is
    // taken off: an inner corner at (108, 130) with a frame of 8 and 30 gives (100, 100).
    return w->mapToGlobal(QPoint(0, 0)) - (w->geometry().topLeft() - w->frameGeometry().topLeft());
}

}  // namespace

std::string CTextTools::ToAnsiString(const QString& text) const
{
    return text.isNull() ? std::string() : ToAnsi(text);
}

QRect CTextTools::GetRectInParent(const QWidget* control) const
{
    if (!control)
        return QRect();
    const QWidget* parent = control->parentWidget();
    const QSize size = control->frameGeometry().size();
    if (!parent)
        return QRect(QPoint(0, 0), size);
    return QRect(OuterTopLeft(control) - OuterTopLeft(parent), size);
}

QString CTextTools::TextAfterKey(const QLineEdit* edit, QChar character) const
{
    if (!edit)
        return character == QChar(8) ? QString() : QString(character);
    QString text = edit->text();
    qsizetype start = edit->cursorPosition();
    qsizetype length = 0;
    if (edit->hasSelectedText()) {
        start = edit->selectionStart();
        length = edit->selectedText().size();
    }
    // With no selection the length is 0, and replace becomes an insertion at the caret.
    if (character != QChar(8))
        return text.replace(start, length, character);
    // Backspace without a selection takes the character before the caret: "123" with the caret at
    // 2 becomes "13". At position 0 nothing is removed.
    if (length == 0 && start > 0) {
        --start;
        length = 1;
    }
    return text.remove(start, length);
}

bool CTextTools::SignedIntegerText(const QString& text) const
{
    return NumberText(text, false);
}

bool CTextTools::SignedDecimalText(const QString& text) const
{
    return NumberText(text, true);
}

bool CTextTools::DigitsText(const QString& text) const
{
    // An empty text passes, so a field can be cleared.
    return std::all_of(text.begin(), text.end(), IsDigit);
}

bool CTextTools::FilterSignedInteger(QLineEdit* edit, QChar character) const
{
    if (character == QChar(8))
        return false;
    // A sign is let through to Breaks because only the resulting text shows whether it stands
    // first.
    if (IsDigit(character) || IsSign(character))
        return Breaks(edit, TextAfterKey(edit, character), false);
    if (character == QLatin1Char('.'))
        MessageBox(nullptr, LoadLangString(3188), QStringLiteral("Error"));
    return true;
}

bool CTextTools::FilterSignedDecimal(QLineEdit* edit, QChar character) const
{
    if (character == QChar(8))
        return false;
    if (IsDigit(character) || IsSign(character) || character == QLatin1Char('.'))
        return Breaks(edit, TextAfterKey(edit, character), true);
    return true;
}

bool CTextTools::FilterDigits(QChar character) const
{
    return !IsDigitOrBackspace(character);
}
