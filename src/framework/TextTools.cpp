#include "framework/TextTools.h"

#include "framework/LangString.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QWidget>

CTextTools g_TextTools;

namespace {

bool IsDigitOrBackspace(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8);
}

bool IsSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

QString TextOf(const QLineEdit* edit)
{
    return edit ? edit->text() : QString();
}

// A sign is accepted only while the text has none, wherever the caret is.
bool SignSwallowed(const QLineEdit* edit)
{
    const QString text = TextOf(edit);
    return text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-'));
}

// The top-left corner of the widget's outer frame, in screen coordinates.
QPoint OuterTopLeft(const QWidget* w)
{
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

bool CTextTools::FilterSignedInteger(QLineEdit* edit, QChar character) const
{
    if (IsDigitOrBackspace(character))
        return false;
    if (IsSign(character))
        return SignSwallowed(edit);
    if (character == QLatin1Char('.'))
        MessageBox(nullptr, LoadLangString(3188), QStringLiteral("Error"));
    return true;
}

bool CTextTools::FilterSignedDecimal(QLineEdit* edit, QChar character) const
{
    if (IsDigitOrBackspace(character))
        return false;
    if (IsSign(character))
        return SignSwallowed(edit);
    if (character == QLatin1Char('.'))
        return TextOf(edit).contains(QLatin1Char('.'));
    return true;
}

bool CTextTools::FilterDigits(QChar character) const
{
    return !IsDigitOrBackspace(character);
}
