#pragma once
// Typed-character filters on edits: the page's filter sees every character typed into an edit
// (or a combo's edit part) and swallows what it rejects. Pasted text is not filtered.
#include <QChar>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLineEdit;

// Returns true to swallow the character. Backspace arrives as QChar(8).
using CharFilter = std::function<bool(QLineEdit* edit, QChar character)>;

// The character a key press types: printable text and backspace (as QChar(8)). False for
// keys that type nothing (navigation, function keys) and for Ctrl/Meta shortcuts.
bool TypedCharacter(const QKeyEvent* event, QChar* character);

// Filters the characters typed into edit. The filter lives as long as the edit; a second
// install replaces the first; an empty filter removes it.
void InstallInputFilter(QLineEdit* edit, CharFilter filter);
// The same on an editable combo's edit part (nothing happens for a combo without one).
void InstallInputFilter(QComboBox* combo, CharFilter filter);
