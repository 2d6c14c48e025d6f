#pragma once
// Typed-character filters on edits: the page's filter sees every character typed into an edit
// (or a combo's edit part) and swallows what it rejects. Characters committed by an input
// method are judged one by one as if typed. Pasted text is not filtered.
#include <QChar>
#include <functional>

class QComboBox;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QObject;

// Returns true to swallow the character. Backspace arrives as QChar(8).
using CharFilter = std::function<bool(QLineEdit* edit, QChar character)>;

// The character a key press types: printable text and backspace (as QChar(8)). False for
// keys that type nothing (navigation, function keys) and for Ctrl/Meta shortcuts.
bool TypedCharacter(const QKeyEvent* event, QChar* character);

// The edit that keys aimed at target change: target itself when it is a line edit, the edit
// part of an editable combo (a focused combo hands its keys to that part directly, past any
// filter on it); null otherwise.
QLineEdit* TypingEdit(QObject* target);

// Takes over an input-method event aimed at edit: each committed character is offered to
// swallow as the key press that would type it, those let through go into edit one at a time
// (so each is judged against the text before it), then the event's composing text follows.
// False, with the event left alone, when it commits nothing.
bool CommitCharacterwise(QLineEdit* edit, const QInputMethodEvent* event,
                         const std::function<bool(QKeyEvent* key)>& swallow);

// Filters the characters typed into edit. The filter lives as long as the edit; a second
// install replaces the first; an empty filter removes it.
void InstallInputFilter(QLineEdit* edit, CharFilter filter);
// The same on an editable combo's edit part, whether the keys reach the combo or its edit
// (nothing happens for a combo without one).
void InstallInputFilter(QComboBox* combo, CharFilter filter);
