#pragma once
// Text tools of the pages: typed-character filters, the ANSI form of text, child rectangles.
#include <QChar>
#include <QRect>
#include <QString>
#include <string>

class QLineEdit;
class QWidget;

class CTextTools
{
public:
    // The text in the ANSI code page (unmappable characters become "?"); for files, serial
    // commands and datagrams.
    std::string ToAnsiString(const QString& text) const;

    // The control's outer rectangle relative to its parent's outer top-left corner (frames
    // and caption included). An empty rectangle for a null control.
    QRect GetRectInParent(const QWidget* control) const;

    // Typed-character filters: true swallows the character (backspace is QChar(8)). They look
    // at the character and the edit's text, not at the caret.
    // Digits, backspace, and one sign while the text has none; a decimal point is refused
    // with message 3188.
    bool FilterSignedInteger(QLineEdit* edit, QChar character) const;
    // Digits, backspace, one sign and one decimal point.
    bool FilterSignedDecimal(QLineEdit* edit, QChar character) const;
    // Digits and backspace.
    bool FilterDigits(QChar character) const;
};

extern CTextTools g_TextTools;
