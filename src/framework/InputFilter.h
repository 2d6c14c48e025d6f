#pragma once
// Typed-character filters on edits: the page's filter sees every character typed into an edit
// (or a combo's edit part) and swallows what it rejects. Characters committed by an input
// method are judged one by one as if typed. Text judges see whole texts: what a paste, a drop
// or an input method would leave in the edit.
#include <QChar>
#include <QString>
#include <functional>

class QComboBox;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QObject;

// Returns true to swallow the character. Backspace arrives as QChar(8).
using CharFilter = std::function<bool(QLineEdit* edit, QChar character)>;
// Returns true when the edit may hold the text.
using TextJudge = std::function<bool(const QString& text)>;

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

// Judges every change the technician makes to edit's text (typed, pasted, dropped): a change
// that turns a text the judge takes into one it refuses is undone. Texts the program sets are
// not judged; from one the judge refuses, any change goes through (the edit is never locked).
// A second install replaces the first; an empty judge removes it.
void InstallTextJudge(QLineEdit* edit, TextJudge judge);
