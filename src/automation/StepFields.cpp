/*
 * Checks a command before it runs. ReadStepMilliseconds reads a bounded time from text, and
 * CarriesWhatItNeeds compares the fields the text named with those that FieldsNeeded lists for its
 * region and action.
 */
#include "automation/StepFields.h"

#include <QLatin1String>

// The limit must fit an int, as the result is cast to one; out is written only on success.
bool ReadStepMilliseconds(const QString& text, long long limit, int* out)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return false;
    long long value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
        // Checking after each digit keeps long input from overflowing: with limit 10000, a row of
        // nines stops at 99999.
        if (value > limit)
            return false;
    }
    *out = int(value);
    return true;
}

namespace {

using Read = CConfigXml::StepTextRead;
using X = CConfigXml;

bool Is(const QString& text, const char* word) { return text == QLatin1String(word); }

// The fields an action reads, beyond its region and action.
unsigned FieldsNeeded(const StepRecord& command)
{
    const QString& region = command.region;
    const QString& action = command.actionCommand;
    if (Is(region, "Config"))
        return Is(action, "DownloadFromData") ? X::kNamesTarget | X::kNamesValueRecv : X::kNamesTarget;
    if (Is(region, "SettingGetValue"))
        return X::kNamesTarget;
    if (Is(region, "SettingCalibrate")) {
        // The calibrator's sources are named by their action alone.
        if (Is(action, "MC610VOut") || Is(action, "MC61VOut") || Is(action, "MC64mAOut") ||
            Is(action, "MC620mAOut"))
            return 0;
        return Is(action, "SaveValueFromData") ? X::kNamesTarget | X::kNamesValueRecv : X::kNamesTarget;
    }
    if (Is(region, "Null")) {
        if (Is(action, "Wait") || Is(action, "ThreadSleep") || Is(action, "SwitchPortForMultimeter"))
            return X::kNamesValueRecv;
        if (Is(action, "ShowWindow"))
            return X::kNamesTarget;
        if (Is(action, "PopOutMsgBox"))
            return X::kNamesTarget | X::kNamesValueRecv;
    }
    // A region or action not listed above asks for nothing more, so it is not refused here for
    // being unknown.
    return 0;
}

}  // namespace

bool CarriesWhatItNeeds(const StepRecord& command, const Read& read)
{
    const unsigned needed = X::kNamesRegion | X::kNamesAction | FieldsNeeded(command);
    // All needed bits must be present, not just some: SaveValueFromData with a target but no value
    // fails.
    return read.whole && (read.named & needed) == needed;
}
