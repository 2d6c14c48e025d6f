#pragma once
// Calibration pieces shared by the Regular-framing lines (Ostra, Rundel): the end command, the
// output calibration points and the 16-bit read-back values.
#include "framework/ParamObjects.h"
#include "framework/SetPointObjects.h"
#include "comm/HeldValues.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct AnalogFeatureRecord;
class CDeviceComm;

// String ids of the calibration pages' own messages.
constexpr int kMsgMeasurementOutOfRange = 9171;  // a result the device could not hold
constexpr int kMsgFixedOutputUndefined = 9172;   // equal stored points, or a raw value off 0..65535

// Address 511, command 13, value 0: ends a conversion or output mode and stores the working
// registers.
bool RegularEndCommand(CDeviceComm* comm);

// Stores words (address, value; command 1) with the end command after them; when a write or
// the end command fails, the words sent are put back (CHeldValues::ChangeRecord), so no later
// store picks them up. False on any failure.
bool RegularStoreWords(CDeviceComm* comm, const std::vector<std::pair<int, int>>& words);

// The raw drive values of the 4 mA and 20 mA output points (loop-powered outputs differ).
int RegularOutputDrive(bool point20mA, bool loopPower);

// The ranges of an output channel's combo: "0/4-20mA", "0/1-5V", "0/2-10V".
QStringList RegularOutputRanges();
// The captions of a channel's two output buttons in a range ("CH1:" + "4mA" / "20mA", "1V" /
// "5V", "2V" / "10V").
void CaptionRegularOutputButtons(CSetObjProcess& low, CSetObjProcess& high, const QString& channel, int range);

// An output point: the button drives the output to the point's raw value (command 12), the
// technician types the meter reading (mA in range 0, V in ranges 1 and 2) and Save writes it in
// thousandths (plus the 20 mA offset of channel 1; x4 in range 1, x2 in range 2) with command
// 1, then the end command. A reading whose register form leaves 0..65535 is refused by the
// limit check, before anything is sent.
class CRegularOutputPoint : public CSetObjProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool CheckLimits() override;
    // The button's text, which says the range's point ("CH1:1V"); the caption says the current.
    QString QuestionName() const override;

    // The register form of the value text; false when it has none.
    bool RegisterValue(std::int64_t* raw) const;

    int m_Register = 0;
    bool m_Is20mA = false;
    bool m_AddOffset = false;  // channel 1's 20 mA point adds Add20mAOffset
    const AnalogFeatureRecord* (*m_Feature)() = nullptr;
};

// A 16-bit value read with command 2 and shown through a conversion; with m_NotAvailable set it
// shows string 4225 and reads nothing.
class CRegularReadBack : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;

    int m_Register = 0;
    bool m_NotAvailable = false;
    std::function<QString(int)> m_Format;
};
