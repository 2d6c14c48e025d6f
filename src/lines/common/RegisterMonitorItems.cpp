#include "lines/common/RegisterMonitorItems.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/common/RegisterCalibration.h"
#include "lines/common/RegisterItems.h"
#include "lines/common/RegularItems.h"
#include "framework/UnitTables.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <limits>

bool ReadFloatWithAlarm(CDeviceComm* comm, int address, int alarmRegister, QString* text)
{
    float value = 0;
    if (!comm || !comm->ReadFloat(address, 32, &value))
        return false;
    std::uint16_t alarm = 0;
    if (alarmRegister >= 0 && !comm->ReadU16(alarmRegister, 22, &alarm))
        return false;
    *text = alarm != 0 ? kAlarmDashes : CFormat("%.3f", double(value));
    return true;
}

bool CLiveFloatItem::ReadFromDevice(CDeviceComm* comm)
{
    return ReadFloatWithAlarm(comm, m_Address, m_AlarmRegister, &m_Value);
}

bool CRangeLimitPoint::ReadFromDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!comm || !comm->ReadFloat(m_ReadRegister, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    return true;
}

bool CRangeLimitPoint::WriteToDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!comm || !RangeValue(*this, &value, false))
        return false;
    return RegisterStoreFloats(comm, {{m_WriteRegister, value}});
}

bool CRangeLimitPoint::CheckLimits()
{
    // The sensor's limits in the unit the point is labelled with.
    const GraduationEntry& sensor = g_Selection.version.selectedSensor[std::size_t(m_SensorSlot)];
    const QString unit = PointUnit(*this);
    return CheckRange(FromBaseUnit(ToBaseUnit(sensor.max, sensor.unit), unit),
                      FromBaseUnit(ToBaseUnit(sensor.min, sensor.unit), unit));
}

QString RegisterPvUnitText(std::uint8_t code)
{
    return UnitCodeText(RegisterPvUnitCodes(), code);
}

QString PointUnit(const CSetObjProcess& point)
{
    const auto* label = qobject_cast<const QLabel*>(point.m_pUnit);
    return label ? label->text() : QString();
}

void SetPointUnit(CSetObjProcess& point, const QString& unit)
{
    if (auto* label = qobject_cast<QLabel*>(point.m_pUnit))
        label->setText(unit);
}

void ReadPvUnitLabels(CDeviceComm* comm, int address, std::initializer_list<CConfigObjProcess*> values,
                      std::initializer_list<CSetObjProcess*> points)
{
    std::uint8_t code = 0;
    if (!comm || !comm->ReadU8(address, 12, &code))
        return;
    const QString unit = RegisterPvUnitText(code);
    for (CConfigObjProcess* value : values)
        value->SetUnitText(unit);
    for (CSetObjProcess* point : points)
        SetPointUnit(*point, unit);
}

bool RangeValue(const CSetObjProcess& point, float* value, bool emptyIsZero)
{
    if (emptyIsZero && point.m_Value.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    double number = 0;
    if (!CParseDoubleComplete(point.m_Value, &number) || !std::isfinite(number)) {
        if (point.m_pEdit)
            FocusControl(point.m_pEdit);
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    if (std::fabs(number) > double(std::numeric_limits<float>::max())) {
        if (point.m_pEdit)
            FocusControl(point.m_pEdit);
        MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    *value = float(number);
    return true;
}

bool CheckRangePair(CSetObjProcess& upper, CSetObjProcess& lower, const GraduationEntry& sensor,
                    const QString& orderMessage)
{
    float up = 0, low = 0;
    if (!RangeValue(upper, &up, !upper.IsChecked()) || !RangeValue(lower, &low, !lower.IsChecked()))
        return false;
    if (low > up) {
        if (!orderMessage.isEmpty())
            MessageBox(nullptr, orderMessage, QStringLiteral("error"));
        return false;
    }
    // The span in the base unit, each point from the unit it is labelled with, against the
    // sensor's minimum span in its own unit.
    const double span = ToBaseUnit(up, PointUnit(upper)) - ToBaseUnit(low, PointUnit(lower));
    if (static_cast<float>(SpanToBaseUnit(sensor.rangeMin, sensor.unit)) > static_cast<float>(span)) {
        const QString text = QuotedText(sensor.strDisplay)
                             + (LanguageIsEnglish() ? QStringLiteral("Min range is") : QString::fromUtf8("的最小量程为"))
                             + CFormat("%.3f", double(sensor.rangeMin)) + QuotedText(sensor.unit);
        MessageBox(nullptr, text, QStringLiteral("error"));
        return false;
    }
    return true;
}
