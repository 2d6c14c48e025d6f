/*
 * Defines the state the converter pages share, and clears the seen marks so that an old range or
 * unit no longer counts as known.
 */
#include "lines/pelko/PelkoState.h"

#include "config/ConfigGlobals.h"
#include "framework/ParamObjects.h"

PelkoUnitState g_PelkoUnitState;
int g_PelkoInputTypeCode = 0;
int g_PelkoOutputTypeCode = kPelkoKindUnknown;
std::array<std::uint8_t, 4> g_PelkoFlags{};

void ForgetPelkoRange()
{
    PelkoInputRange& range = g_Selection.version.pelkoInputRange;
    range.upperSeen = range.lowerSeen = false;
    ForgetSeenValues();
}

void ForgetPelkoDeviceFacts()
{
    ForgetPelkoRange();
    g_Selection.version.pelkoInputRange.unitSeen = false;
}
