/*
 * Reads live values and range limit points over float registers, and judges a typed range against
 * the sensor the unit holds before it is saved. VerifyRangesByUnitSensor drives the check: it gets
 * each channel's sensor, runs the page's own point checks, then compares upper with lower, and
 * repeats this if the device's unit turns out to differ from the labels. While it runs, each
 * ticked channel's points carry a copy of that sensor, which CheckLimits prefers to the selected
 * slot. Device reads and message boxes can outlive the page, so a guard is asked after them before
 * the points are touched again.
 */
#include "lines/common/RegisterMonitorItems.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageBase.h"
#include "framework/PageOperation.h"
#include "lines/common/LineStrings.h"
#include "lines/common/RangeRules.h"
#include "lines/common/RegisterCalibration.h"
#include "lines/common/RegisterItems.h"
#include "lines/common/RegularItems.h"
#include "framework/UnitTables.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "platform/QuotedText.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// A negative alarmRegister means there is no alarm to read, and the value is shown as it is. The
// text is set only after every read has succeeded, so a failed read leaves the old one standing.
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

// RangeValue has already told the user why a text is refused, so a false from there needs no
// second message.
bool CRangeLimitPoint::WriteToDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!comm || !RangeValue(*this, &value))
        return false;
    return RegisterStoreFloats(comm, {{m_WriteRegister, value}});
}

// Reads the register the point is written to, not the one it is shown from, because a range check
// needs the limit that is in force in the unit.
bool CRangeLimitPoint::ReadStored(CDeviceComm* comm, float* value) const
{
    return comm && comm->ReadFloat(m_WriteRegister, 32, value);
}

// The limits go through the base unit into the label's unit, so the typed number is compared as it
// stands: a maximum of 850 °C becomes 1562 under a °F label.
bool CRangeLimitPoint::CheckLimits()
{
    // The sensor's limits in the unit the point is labelled with.
    const GraduationEntry& sensor =
        m_UnitSensor ? *m_UnitSensor : g_Selection.version.selectedSensor[std::size_t(m_SensorSlot)];
    const QString unit = PointUnit(*this);
    return CheckRange(FromBaseUnit(ToBaseUnit(sensor.max, sensor.unit), unit),
                      FromBaseUnit(ToBaseUnit(sensor.min, sensor.unit), unit));
}

// With no point ticked nothing is sent, and the slot's sensor is returned just to have a non-null
// result. The list must hold at least one point, since the first one supplies the slot. Null means
// the message has been shown and the save must stop.
const GraduationEntry* UnitSensorForSave(CDeviceComm* comm, std::initializer_list<CRangeLimitPoint*> points,
                                         const UnitSensorRead& unitSensor)
{
    if (std::none_of(points.begin(), points.end(), [](const CRangeLimitPoint* point) { return point->IsChecked(); }))
        return &g_Selection.version.selectedSensor[std::size_t(points.begin()[0]->m_SensorSlot)];
    // The input page may show a sensor chosen and not yet downloaded: the unit judges by its own.
    const GraduationEntry* sensor = unitSensor ? unitSensor(comm) : CSensorItem::UnitSensor(comm);
    if (!sensor) {
        MessageBox(nullptr, LoadLangString(kMsgUnitSensorUnread), QStringLiteral("Error"));
        return nullptr;
    }
    // Each point takes its own copy, which stays in use until EndUnitSensorJudgement clears it.
    for (CRangeLimitPoint* point : points)
        point->m_UnitSensor = *sensor;
    return sensor;
}

void EndUnitSensorJudgement(std::initializer_list<CRangeLimitPoint*> points)
{
    for (CRangeLimitPoint* point : points)
        point->m_UnitSensor.reset();
}

// The empty third member leaves the channel without a sensor reader of its own, so
// UnitSensorForSave falls back to CSensorItem::UnitSensor.
bool VerifyRangeByUnitSensor(CPageDialog* page, CDeviceComm* comm, CRangeLimitPoint& upper, CRangeLimitPoint& lower,
                             const std::function<void()>& readUnits, const std::function<bool()>& verifyPoints,
                             const QString& orderMessage)
{
    return VerifyRangesByUnitSensor(page, comm, {{upper, lower, {}}}, readUnits, verifyPoints, orderMessage);
}

bool VerifyRangesByUnitSensor(CPageDialog* page, CDeviceComm* comm, std::initializer_list<RangeChannel> channels,
                              const std::function<void()>& readUnits, const std::function<bool()>& verifyPoints,
                              const QString& orderMessage)
{
    const PageGuard guard(page);
    const auto endJudgement = [&] {
        for (const RangeChannel& channel : channels)
            EndUnitSensorJudgement({&channel.upper, &channel.lower});
    };
    std::vector<const GraduationEntry*> sensors;
    for (const RangeChannel& channel : channels) {
        const GraduationEntry* sensor = UnitSensorForSave(comm, {&channel.upper, &channel.lower}, channel.unitSensor);
        // The sensor read may have let the page go. Its points must then not be touched, so this
        // returns without clearing their copies.
        if (!guard.Alive())
            return false;
        // Channels handled earlier in the loop already hold a sensor copy, so all are cleared
        // before leaving.
        if (!sensor) {
            endJudgement();
            return false;
        }
        sensors.push_back(sensor);
    }
    const auto judge = [&] {
        const bool valid = verifyPoints();
        if (!guard.Alive() || !valid)
            return false;
        // The index restarts with every run of judge and follows the order in which the sensors
        // were collected, one per channel.
        std::size_t i = 0;
        for (const RangeChannel& channel : channels) {
            if (!CheckRangePairToSave(comm, channel.upper, channel.lower, *sensors[i++], orderMessage) || !guard.Alive())
                return false;
        }
        return true;
    };
    const auto labels = [&] {
        QStringList shown;
        for (const RangeChannel& channel : channels)
            shown << PointUnit(channel.upper);
        return shown;
    };
    const auto anyTicked = [&] {
        for (const RangeChannel& channel : channels)
            if (channel.upper.IsChecked() || channel.lower.IsChecked())
                return true;
        return false;
    };
    bool valid = judge();
    // What the texts alone refuse sends nothing; what passes is judged again in the unit the
    // device holds when the labels were older than it.
    if (valid && guard.Alive() && readUnits && anyTicked()) {
        const QStringList shown = labels();
        readUnits();
        if (!guard.Alive())
            return false;
        // Changed labels change the meaning of the typed numbers: 1000 passes a maximum of 850 °C
        // while the label says °F, but not once it says °C.
        if (labels() != shown)
            valid = judge();
    }
    if (!guard.Alive())
        return false;
    endJudgement();
    return valid;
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

// A failed read leaves the labels as they were. Only the unit texts change here; the numbers
// beside them are not converted.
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

bool RangeValue(const CSetObjProcess& point, float* value)
{
    double number = 0;
    if (!CParseDoubleComplete(point.m_Value, &number) || !std::isfinite(number)) {
        if (point.m_pEdit)
            FocusControl(point.m_pEdit);
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    // Tested before the cast, because converting a double beyond the float range is undefined:
    // 1e39 is refused here.
    if (std::fabs(number) > double(std::numeric_limits<float>::max())) {
        if (point.m_pEdit)
            FocusControl(point.m_pEdit);
        MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
        return false;
    }
    *value = float(number);
    return true;
}

// A lone ticked point is paired with the partner stored in the device, not with the partner's text
// on the page. With upper ticked at 100 and lower unticked, a stored -50 gives the pair 100 and
// -50, whatever the lower edit shows. With neither ticked it returns true and leaves both outputs
// unset.
bool RangePairToSave(const CSetObjProcess& upper, const CSetObjProcess& lower, const StoredLimit& stored,
                     float* upperValue, float* lowerValue)
{
    const bool upperTicked = upper.IsChecked(), lowerTicked = lower.IsChecked();
    if (!upperTicked && !lowerTicked)
        return true;
    // What is typed is judged before anything goes on the line.
    if ((upperTicked && !RangeValue(upper, upperValue)) || (lowerTicked && !RangeValue(lower, lowerValue)))
        return false;
    if (upperTicked && lowerTicked)
        return true;
    // The point is not touched after its read: the page may have gone while it was on the line.
    const bool read = upperTicked ? stored(lower, lowerValue) : stored(upper, upperValue);
    if (!read)
        MessageBox(nullptr, LoadLangString(kMsgRangePartnerUnread), QStringLiteral("Error"));
    return read;
}

// An inverted pair with an empty orderMessage is refused without a box. The minimum span is quoted
// in the sensor's own unit, which may differ from the unit of the pair.
bool CheckRangePair(float upper, float lower, const QString& unit, const GraduationEntry& sensor,
                    const QString& orderMessage)
{
    switch (JudgeRangePair(upper, lower, unit, sensor)) {
    case RangePairFault::None:
        return true;
    case RangePairFault::Inverted:
        if (!orderMessage.isEmpty())
            MessageBox(nullptr, orderMessage, QStringLiteral("error"));
        return false;
    case RangePairFault::BelowMinimumSpan:
        break;
    }
    const QString text = QuotedText(sensor.strDisplay)
                         + (LanguageIsEnglish() ? QStringLiteral("Min range is") : QString::fromUtf8("的最小量程为"))
                         + CFormat("%.3f", double(sensor.rangeMin)) + QuotedText(sensor.unit);
    MessageBox(nullptr, text, QStringLiteral("error"));
    return false;
}

bool CheckRangePairToSave(CDeviceComm* comm, CRangeLimitPoint& upper, CRangeLimitPoint& lower,
                          const GraduationEntry& sensor, const QString& orderMessage)
{
    // Without this exit RangePairToSave would return true with both values still 0, and a pair
    // nobody entered would be judged.
    if (!upper.IsChecked() && !lower.IsChecked())
        return true;
    // Copied before the partner is read, since the label may be gone with the page afterwards.
    const QString unit = PointUnit(upper);
    float up = 0, low = 0;
    const StoredLimit stored = [comm](const CSetObjProcess& point, float* value) {
        return static_cast<const CRangeLimitPoint&>(point).ReadStored(comm, value);
    };
    return RangePairToSave(upper, lower, stored, &up, &low) && CheckRangePair(up, low, unit, sensor, orderMessage);
}
