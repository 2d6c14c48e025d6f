#include "lines/common/RegisterMonitorItems.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "lines/common/RegisterCalibration.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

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
    const GraduationEntry& sensor = g_Selection.version.selectedSensor[std::size_t(m_SensorSlot)];
    return CheckRange(sensor.max, sensor.min);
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
    if (sensor.rangeMin > up - low) {
        const QString text = QuotedText(sensor.strDisplay)
                             + (LanguageIsEnglish() ? QStringLiteral("Min range is") : QString::fromUtf8("的最小量程为"))
                             + CFormat("%.3f", double(sensor.rangeMin)) + QuotedText(sensor.unit);
        MessageBox(nullptr, text, QStringLiteral("error"));
        return false;
    }
    return true;
}
