#pragma once
// Pieces of the register-framing monitoring pages (Brennik, Nimbo, Dorsalo, Wend): live float
// values, values blanked while the device reports an alarm, and range limits taken from the
// live process value and stored as floats.
#include "config/SensorRecords.h"
#include "framework/ParamObjects.h"
#include "framework/SetPointObjects.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class CPageDialog;

// Shown instead of a value while the alarm code is not 0.
inline const QString kAlarmDashes = QString::fromUtf8("——");

// A float register (command 32) shown "%.3f"; with an alarm register, the alarm code (command
// 22) is read after it and a code other than 0 shows kAlarmDashes.
class CLiveFloatItem : public CObjEditProcess
{
public:
    void SetRegister(int address, int alarmRegister = -1)
    {
        m_Address = address;
        m_AlarmRegister = alarmRegister;
    }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm*) override { return true; }

    int m_Address = 0;
    int m_AlarmRegister = -1;
};

// Reads a float and the alarm code; the text is the float or kAlarmDashes.
bool ReadFloatWithAlarm(CDeviceComm* comm, int address, int alarmRegister, QString* text);

// A range limit: measuring reads the present process value (a float register), storing writes
// the float to its own register and then sends the store command (0, 91, 0). Checked against the
// limits of the sensor in one selected-sensor slot, in the unit the point is labelled with.
class CRangeLimitPoint : public CSetObjProcess
{
public:
    void SetRegisters(int readRegister, int writeRegister, int sensorSlot)
    {
        m_ReadRegister = readRegister;
        m_WriteRegister = writeRegister;
        m_SensorSlot = sensorSlot;
    }
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool CheckLimits() override;
    // The limit the device holds now (its own register).
    bool ReadStored(CDeviceComm* comm, float* value) const;

    int m_ReadRegister = 0;
    int m_WriteRegister = 0;
    int m_SensorSlot = 2;
    // While a save judges the points: the sensor the unit holds, in place of the slot's.
    std::optional<GraduationEntry> m_UnitSensor;
};

// Where a line finds the sensor its unit holds (null: not known and not readable). Empty: the
// register lines' sensor item (CSensorItem::UnitSensor).
using UnitSensorRead = std::function<const GraduationEntry*(CDeviceComm* comm)>;

// The sensor a save of range points is judged against: the one the unit holds (unitSensor),
// given to the points for their own limits; null after a message when it cannot be read. With
// no point ticked nothing is judged and nothing read.
const GraduationEntry* UnitSensorForSave(CDeviceComm* comm, std::initializer_list<CRangeLimitPoint*> points,
                                         const UnitSensorRead& unitSensor = {});
// After the save's checks: the points judge by their slot again.
void EndUnitSensorJudgement(std::initializer_list<CRangeLimitPoint*> points);

// The value text of a point as a single-precision float; false (message 3182, or the caption
// with 9103 for a number beyond the float's range) when it is not one.
bool RangeValue(const CSetObjProcess& point, float* value);

// The limit the device holds now at an unticked point, read for a save.
using StoredLimit = std::function<bool(const CSetObjProcess& point, float* value)>;
// The values a range pair holds once the save has written its ticked points: a ticked point's
// text, an unticked one's limit as the device holds it, read now with stored (the save leaves it
// there). False after a message: a text that is not a float (RangeValue), or the read failing
// (kMsgRangePartnerUnread; nothing is written then). Neither point ticked: true, nothing read,
// as nothing will be written. Every monitoring page's pair goes through here.
bool RangePairToSave(const CSetObjProcess& upper, const CSetObjProcess& lower, const StoredLimit& stored,
                     float* upperValue, float* lowerValue);

// The input page's rule (RangeRules.h) on a pair to save, in the unit the upper point is
// labelled with: lower above upper shows orderMessage (caption "error"; an empty message fails
// without a box); a span below the sensor's minimum its display text, "Min range is", the span
// and its unit.
bool CheckRangePair(float upper, float lower, const QString& unit, const GraduationEntry& sensor,
                    const QString& orderMessage);

// RangePairToSave, then CheckRangePair: the monitoring pages' check of one channel's pair.
bool CheckRangePairToSave(CDeviceComm* comm, CRangeLimitPoint& upper, CRangeLimitPoint& lower,
                          const GraduationEntry& sensor, const QString& orderMessage);

// A monitoring page's Save of one channel's range, judged by the sensor the unit holds: the
// page's own checks of its points (verifyPoints), then the pair; once they pass, readUnits
// labels the points with the PV unit the unit holds (the page may not have polled since a
// download changed it) and a changed label is judged again. False when the page went away
// under a box.
bool VerifyRangeByUnitSensor(CPageDialog* page, CDeviceComm* comm, CRangeLimitPoint& upper, CRangeLimitPoint& lower,
                             const std::function<void()>& readUnits, const std::function<bool()>& verifyPoints,
                             const QString& orderMessage);

// One channel's range pair and where the sensor of its input is found.
struct RangeChannel
{
    CRangeLimitPoint& upper;
    CRangeLimitPoint& lower;
    UnitSensorRead unitSensor;
};
// The same for a page of several channels, each judged by the sensor of its own input: every
// sensor first, then the page's checks of its points, then each pair in order.
// readUnits may be empty: the points' labels are then taken as they are.
bool VerifyRangesByUnitSensor(CPageDialog* page, CDeviceComm* comm, std::initializer_list<RangeChannel> channels,
                              const std::function<void()>& readUnits, const std::function<bool()>& verifyPoints,
                              const QString& orderMessage);

// The unit label's text of a point, and a new one.
QString PointUnit(const CSetObjProcess& point);
void SetPointUnit(CSetObjProcess& point, const QString& unit);

// The text of a PV unit code of the register-framing input pages; "Unknown" for a code outside
// their table (no unit is claimed that the device did not report).
QString RegisterPvUnitText(std::uint8_t code);
// Reads the PV unit byte at address (command 12) and labels every value and point with its
// text; a failed read changes nothing.
void ReadPvUnitLabels(CDeviceComm* comm, int address, std::initializer_list<CConfigObjProcess*> values,
                      std::initializer_list<CSetObjProcess*> points);
