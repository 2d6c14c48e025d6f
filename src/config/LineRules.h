#pragma once
// What a device line does with the values it is sent, and how long it wants between requests:
// facts of the line, the same for every version of it, kept in one table keyed by the line (the
// version's device-information page key, and the Jask type where two Jask models share it).
#include "config/FileBounds.h"

#include <vector>

struct ModelVersionRecord;
struct SeriesRecord;

struct LineRule
{
    const char* devInfoKey;
    // The Jask type this row is for; null: any type no earlier row of the key names.
    const char* jaskType;
    // The device keeps written values only once an end command stores them (Regular 511/13,
    // register 0/91), so a failed operation's changes stay owed until they go back.
    bool storesByEndCommand;
    // The device stores each value write as it carries it out: no end command, no save.
    bool storesEachWrite;
    // The blocking pause before every request to the device.
    unsigned pauseMs;
};

// The version's line; null when the table does not know it (a catalogue naming one is refused).
const LineRule* LineRuleOf(const ModelVersionRecord& version);
// A catalogue with a version of a line the table does not know is refused, naming the first.
bool RefuseUnknownLines(const std::vector<SeriesRecord>& series, FileRefusal* refusal);
