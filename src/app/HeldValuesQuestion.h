#pragma once
// The start's question on whose held values may be answering, the closing's, and every text
// about a debt (the lines that name what each unit owes among them).
#include "comm/HeldReports.h"
#include "comm/HeldValues.h"
#include "framework/DeviceChannel.h"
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

// Every text about held values is phrased here: the channel returns outcomes only, and the
// configuration tab asks for its statuses (HeldStatusText).

// A store refused: the device holds changes that were not put back. (A measurement's stored
// input type is owed with its store: the refusal is then 9702.)
constexpr int IDS_UNSTORED_CHANGES = 9410;
// After a failed operation: what it changed did not all go back (a line that stores, and one
// whose writes take effect at once).
constexpr int IDS_PUT_BACK_FAILED = 9500;
constexpr int IDS_MIXED_VALUES = 9501;
// Held put-backs that a start or the closing window could not send: switch off and on.
constexpr int IDS_SWITCH_OFF_AND_ON = 9503;
// A store sent again went unanswered with nothing to put back: a confirmed store had kept what
// the operation wrote.
constexpr int IDS_STORED_BEFORE_STORE_AGAIN = 9723;
// A store the failed operation sent was not confirmed, and it may have kept the new values:
// they stay owed with that store (the failure; the refusal, the measuring-type one, the refused
// start and the closing, which do not say switching off and on restores the unit; the start's
// question, which does not advise forgetting).
constexpr int IDS_STORE_MAY_HAVE_KEPT = 9700;
constexpr int IDS_MAY_HAVE_STORED_REFUSAL = 9701;
constexpr int IDS_MEASURING_TYPE_STORED = 9702;
constexpr int IDS_STORED_HELD_GO_BACK = 9703;
constexpr int IDS_WHOSE_HELD_STORED = 9704;
// An upload whose put-back left a value held: what it shows includes changes not stored (the
// tab's status).
constexpr int IDS_UPLOAD_SHOWS_UNSTORED = 9511;

// One unit's line (port, model, number or the unknown text, items); the tab's status after a
// discarded download; the start's question on whose they are, and its buttons.
constexpr int IDS_HELD_UNIT = 9540;
constexpr int IDS_NUMBER_UNKNOWN = 9541;
constexpr int IDS_DISCARDED_KEPT_STORED = 9542;
constexpr int IDS_WHOSE_HELD_VALUES = 9543;
constexpr int IDS_WHOSE_PUT_BACK = 9544;
constexpr int IDS_WHOSE_ANOTHER = 9545;
constexpr int IDS_WHOSE_FORGET = 9546;
constexpr int IDS_WHOSE_CANCEL = 9547;
// What the start's number read gave, in the question: the number, no answer, no number on the
// line; and that the number read is one that tells no unit apart.
constexpr int IDS_WHOSE_NUMBER_READ = 9548;
constexpr int IDS_WHOSE_NUMBER_UNANSWERED = 9549;
constexpr int IDS_WHOSE_LINE_HAS_NO_NUMBER = 9550;
constexpr int IDS_WHOSE_NUMBER_SHARED = 9551;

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
// The configuration tab's status that speaks of held values.
QString PhraseHeldStatus(HeldStatus status);
// Makes them the program's held values' teller and the tab's phrasing.
void InstallHeldValueTexts();
