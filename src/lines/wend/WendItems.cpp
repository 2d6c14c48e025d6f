/*
 * Looks up the Wend model's feature record, sensor slot and sensor group in the global selection
 * and catalogue; what it hands out refers to shared data, not copies.
 */
#include "lines/wend/WendItems.h"

#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"

const WendFeatureRecord& WendFeature()
{
    return g_Selection.version.SWend;
}

GraduationEntry& WendSensorSlot()
{
    return g_Selection.version.selectedSensor[4];
}

bool WendSensorTypeIs(const char* type)
{
    return WendFeature().sensortype == QLatin1String(type);
}

const GraduationGroup* WendSensorGroup()
{
    for (const GraduationGroup& group : g_GradWend)
        if (group.proType == WendFeature().sensortype)
            return &group;
    return nullptr;
}
