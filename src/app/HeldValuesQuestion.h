#pragma once
// The start's question on whose held values may be answering, and the lines that name what
// each unit owes (the question and the closing).
#include "comm/HeldValues.h"
#include "platform/MessageBox.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The question's answers: the values go back now (this is the owing unit; offered for the
// picked line's own units only), another device (they stay with their unit), forget them
// (that unit was switched off and on), start nothing (Enter, Escape, nobody there).
constexpr MbAnswer kPutBackNow = MbAnswer::Retry;
constexpr MbAnswer kAnotherDevice = MbAnswer::Ignore;
constexpr MbAnswer kForgetThem = MbAnswer::Abort;
constexpr MbAnswer kStartNothing = MbAnswer::Cancel;

// A start on its open port, before anything is sent but the number read: the picked line, its
// number place, and whether another line's unit would pass the picked model's identity check.
struct StartQuestion
{
    int port = 0;
    QString line;
    UnitNumberPlace place;
    std::function<bool(const UnstoredChanges&)> couldAnswer;
};
enum class StartAnswer { Go, Refused, Cancelled };

// Reads the number at the picked line's place and settles the held values that could belong to
// the device answering, each with its own box, before anything is stored. numberRead and
// number: the started unit's number, where it was read.
StartAnswer SettleHeldValuesAtStart(CHeldValues& held, const StartQuestion& question, bool* numberRead,
                                    std::int32_t* number);

// One line per unit that holds values (port, model, number, each item and the value it goes
// back to), the started unit first.
QStringList HeldLines(const CHeldValues& held);
// The text that asks for a switch off and on after held values did not go back, or, when a store
// may have kept some, says that does not undo them.
int SwitchOffAndOnText(const CHeldValues& held);
QString DebtLine(const UnstoredChanges& unit);
