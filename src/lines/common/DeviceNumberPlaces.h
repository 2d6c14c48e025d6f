#pragma once
// Where each line keeps its device number: the place its device-number item reads. The start
// reads a unit's number here to tell whose held values are whose; a line without one (Dorsalo,
// Wend, the Jask lines) gives an unknown place.
#include "comm/HeldValues.h"

#include <QString>

struct ModelRecord;

// line: the catalogue's device-information key.
UnitNumberPlace DeviceNumberPlaceOf(const QString& line);

// Whether a device of the held unit's line would pass the model's identity check in this
// release, so that the unit could be the one answering.
bool CouldPassCheck(const ModelRecord& model, const UnstoredChanges& unit);
