#pragma once
// The start's question on whose held values may be answering, the closing's, and every text
// about a debt (the lines that name what each unit owes among them).
#include "comm/HeldReports.h"
#include "comm/HeldValues.h"
#include "platform/MessageBox.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

// The question's answers: the values go back now (this is the owing unit; offered for the
// picked line's own units only), another device (they stay with their unit), forget them
// (that unit was switched off and on), start nothing (Enter, Escape, nobody there).
constexpr MbAnswer kPutBackNow = MbAnswer::Retry;
constexpr MbAnswer kAnotherDevice = MbAnswer::Ignore;
constexpr MbAnswer kForgetThem = MbAnswer::Abort;
constexpr MbAnswer kStartNothing = MbAnswer::Cancel;
// The closing's answers: put back now, keep them (listed, lost at exit: Enter, Escape, nobody
// there), forget them (not offered for a unit that may have stored).
constexpr MbAnswer kKeepThem = MbAnswer::Cancel;

// The closing's question (9552, 9553 for a unit that may have stored) and its "keep them".
constexpr int IDS_CLOSING_HELD_VALUES = 9552;
constexpr int IDS_CLOSING_HELD_STORED = 9553;
constexpr int IDS_CLOSING_KEEP = 9554;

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
struct StartOutcome
{
    StartAnswer answer = StartAnswer::Go;
    // Refused: the unit whose put-back did not go, as it owes now.
    UnstoredChanges refused;
};

// Reads the number at the picked line's place and settles the held values that could belong to
// the device answering, each with its own box built when it opens, before anything is stored;
// after a put-back the device is identified and no other box follows. numberRead and number:
// the started unit's number, where it was read.
StartOutcome SettleHeldValuesAtStart(CHeldValues& held, const StartQuestion& question, bool* numberRead,
                                     std::int32_t* number);

// The window closes: on the session's port only, the number at the session line's place is
// read; the session's unit is put back only when the technician says it is the device there
// (a box of its own), never when that number rules it out nor on a signal end (signalEnd: the
// boxes and lines go to standard error). Then every unit still owing is listed.
void SettleHeldValuesAtClosing(CHeldValues& held, QWidget* owner, bool signalEnd);

// Where a text about a debt is said. Every text about a debt comes from DebtText, from the
// debt alone, or from the debt and the failed operation's outcome (Failure).
enum class DebtSaid { Refusal, RefusedStart, ClosingHeader, Line, StartBox, ClosingBox, Failure };
struct DebtTextFacts
{
    int port = 0;        // the boxes: the port asked about
    QString read;        // the boxes: what the number read there gave
    PutBackOutcome outcome = PutBackOutcome::AllBack;  // Failure: what the put-back left
};
QString DebtText(const UnstoredChanges& debt, DebtSaid said, const DebtTextFacts& facts = {});

// One line per unit that holds values (port, model, number, each item and the value it goes
// back to), the started unit first.
QStringList HeldLines(const CHeldValues& held);
// The closing's list: each kind of debt's header (one that switching off and on restores, one
// it does not), each followed by its units' lines.
QStringList ClosingLines(const CHeldValues& held);
QString DebtLine(const UnstoredChanges& unit);

// Shows what the held values tell (a refusal; an operation's notes and what its put-back left).
void TellHeldValues(const HeldReport& report);
// Makes it the program's held values' teller.
void InstallHeldValueTexts();
