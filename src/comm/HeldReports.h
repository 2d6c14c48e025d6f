#pragma once
// What the held values tell the application, which chooses and phrases every text about them:
// the channel's side returns outcomes, never words.
#include "comm/HeldDebts.h"

#include <QString>
#include <functional>

struct HeldReport
{
    enum class Kind {
        // A store or a write refused while the debt remains.
        Refused,
        // An operation ended: the notes its steps left for after its put-back, and what the
        // put-back left (AllBack: it all went) with the debt.
        Ended,
    };
    Kind kind = Kind::Ended;
    UnstoredChanges debt;
    PutBackOutcome outcome = PutBackOutcome::AllBack;
    QString note;
    QString noteCaption;
};

using HeldTeller = std::function<void(const HeldReport&)>;
