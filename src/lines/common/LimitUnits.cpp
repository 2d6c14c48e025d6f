/*
 * Compares the unit labels of a download's limits with the unit the device will work in, and stops
 * at the first that differs.
 */
#include "lines/common/LimitUnits.h"

#include "framework/LangString.h"
#include "framework/ParamObjects.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RegularItems.h"

bool CheckLimitUnits(const CConfigObjProcess& type, const QString& typeUnit, const QString& deviceUnit,
                     std::initializer_list<CConfigObjProcess*> limits)
{
    const QString& expected = type.IsSelected() ? typeUnit : deviceUnit;
    if (expected.isEmpty())
        return true;
    for (CConfigObjProcess* limit : limits) {
        // An unticked limit is not written, so its unit may differ.
        if (!limit->IsSelected() || limit->UnitText() == expected)
            continue;
        ShowItemError(*limit, LoadLangString(kMsgLimitUnitDiffers).arg(limit->UnitText(), expected));
        return false;
    }
    return true;
}
