#pragma once
// What a command or step must carry before it runs: the fields its action reads, and the
// milliseconds of the waiting actions.
#include "config/ConfigXml.h"

#include <QString>

// The longest Wait a step or command may ask for: a control system cannot hold the station
// for longer, and a switch-off or Stop ends it before.
constexpr long long kWaitLimitMs = 3600000;
// ThreadSleep blocks the whole window; longer pauses belong in a Wait step.
constexpr long long kThreadSleepLimitMs = 10000;

// A whole number of milliseconds from 0 to limit, white space around allowed ("1e3", "500ms",
// "+5" and "-0" are not); false for anything else.
bool ReadStepMilliseconds(const QString& text, long long limit, int* out);

// False when the command's text names no field its action reads (a value to store, a time, an
// object), or when it breaks off: it runs nothing and is answered STEP_BAD_DATA.
bool CarriesWhatItNeeds(const StepRecord& command, const CConfigXml::StepTextRead& read);
