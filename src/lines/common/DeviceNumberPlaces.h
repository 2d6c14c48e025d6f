#pragma once
// Where each line keeps its device number: the place its device-number item reads. The start
// reads a unit's number here to tell whose held values are whose; a line without one (Dorsalo,
// Wend, the Jask lines) gives an unknown place.
#include "comm/HeldValues.h"

#include <QString>
#include <cstdint>

struct ModelRecord;
struct ModelVersionRecord;

// The number an Ostra device-information item shows and writes outside the "User" release,
// whatever the unit carries: there every unit downloaded as shown carries it.
constexpr std::int32_t kOstraFixedNumber = 5290386;

// line: the catalogue's device-information key. The place knows the number the program writes
// into every unit of the line in this release (Ostra's fixed number outside "User"), which, like
// 0, tells no unit from another.
UnitNumberPlace DeviceNumberPlaceOf(const QString& line);

// Whether a device of the held unit's line would pass the model's identity check in this
// release, so that the unit could be the one answering.
bool CouldPassCheck(const ModelRecord& model, const UnstoredChanges& unit);

// The device a start identified, as the held values know it (its number not yet read), its
// model by its Chinese and English names.
PortDevice PortDeviceOf(const QString& modelName, const QString& modelNameEng, const ModelVersionRecord& version);
