#pragma once
// Helpers of the Wend configuration pages: the feature record, the sensor slot and group, and
// the language pick.
#include "framework/ParamObjects.h"
#include "lines/common/ComboItems.h"
#include "lines/common/RegisterItems.h"

#include <QString>
#include <QStringList>

struct GraduationEntry;
struct GraduationGroup;
struct WendFeatureRecord;

const WendFeatureRecord& WendFeature();
// Selected-sensor slot 4: the sensor of the Wend input pages, read by the relay pages.
GraduationEntry& WendSensorSlot();
bool WendSensorTypeIs(const char* type);
// The first catalogue group of "SWend" whose name is the model's sensor type, or null.
const GraduationGroup* WendSensorGroup();
