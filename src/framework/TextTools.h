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

    // Typed-character filters: true swallows the character (backspace is QChar(8)). They judge
    // the text the edit would hold once the character replaces its selection at the caret: a
    // sign only at its start, one point at most. An edit whose text is already no number (set
    // by the program) is not locked: a key that leaves it no worse passes.
    // Digits, backspace and a leading sign; a decimal point is refused with message 3188.
    bool FilterSignedInteger(QLineEdit* edit, QChar character) const;
    // Digits, backspace, a leading sign and one decimal point.
    bool FilterSignedDecimal(QLineEdit* edit, QChar character) const;
    // Digits and backspace.
    bool FilterDigits(QChar character) const;

    // Whole texts as those filters let them be built (partial ones included: "", "-", "-.").
    bool SignedIntegerText(const QString& text) const;
    bool SignedDecimalText(const QString& text) const;
    bool DigitsText(const QString& text) const;
    // What edit would hold once character (backspace too) goes in at its caret or selection.
    QString TextAfterKey(const QLineEdit* edit, QChar character) const;
};

extern CTextTools g_TextTools;
