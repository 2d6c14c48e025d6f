#pragma once
// Language strings of the device channel, read from the resource module in use.
#include <QString>

constexpr int IDS_PORT_NOT_OPENED = 3175;
constexpr int IDS_PORT_REOPEN_FAILED = 3176;
constexpr int IDS_DEVICE_NO_REPLY = 3177;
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
// An upload whose put-back left a value held: what it shows includes changes not stored.
constexpr int IDS_UPLOAD_SHOWS_UNSTORED = 9511;

// Held values: one unit's line (port, model, number or the unknown text, items); the status
// after a discarded download; the start's question on whose they are, and its buttons.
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

// Empty text when no module is loaded or the id is unknown.
QString CommString(int id);
