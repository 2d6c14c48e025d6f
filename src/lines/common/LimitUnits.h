#pragma once
// Limits whose register follows their unit label (Hesk, Lumbo): a limit is written in the unit
// its label shows, to that unit's register. A download that writes a type in another unit would
// put the limits in the wrong registers, so it is refused before its first byte.
#include <QString>

#include <initializer_list>

class CConfigObjProcess;

// The download writes the limits for the ticked type item's unit (typeUnit, of the value it
// validated), else for the unit the device was last read to hold (deviceUnit; empty when not
// known: nothing to compare). False, after message 9520 naming both units with the focus on the
// limit, when a ticked limit shows another unit.
bool CheckLimitUnits(const CConfigObjProcess& type, const QString& typeUnit, const QString& deviceUnit,
                     std::initializer_list<CConfigObjProcess*> limits);
