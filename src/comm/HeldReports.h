#pragma once
// What the held values tell the application, which chooses and phrases every text about them:
// the channel's side returns outcomes, never words.
#include "comm/HeldDebts.h"

#include <QString>
#include <functional>

// What a failed operation's put-back left.
struct PutBackOutcome
{
    // The line stores by an end command; without one the device now holds a mix.
    bool lineStores = true;
    // A store the operation sent went unconfirmed and was sent again unconfirmed.
    bool storeUnconfirmed = false;
    // Of those, with none of the operation's values to put back: a confirmed store kept them.
    bool nothingToPutBack = false;
};

struct HeldReport
{
    enum class Kind {
        // A store or a write refused while the debt remains.
        Refused,
        // An operation ended: the notes its steps left for after its put-back, and, when the
        // put-back did not all go (failed), the outcome with the debt.
        Ended,
    };
    Kind kind = Kind::Ended;
    UnstoredChanges debt;
    bool failed = false;
    PutBackOutcome outcome;
    QString note;
    QString noteCaption;
};

using HeldTeller = std::function<void(const HeldReport&)>;
