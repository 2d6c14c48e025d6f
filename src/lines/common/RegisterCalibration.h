#pragma once
// Calibration pieces shared by the register-framing lines: the store command, float and count
// read-backs, read-backs by measuring mode, float set points stored with a commit, the output
// points prepared with 55/56 and written after their mode byte, the internal-diagnosis switch,
// the fixed output (57), and the mode switch that every measurement undoes.
#include "comm/DeviceComm.h"
#include "framework/ParamObjects.h"
#include "framework/SetPointObjects.h"
#include "comm/HeldValues.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Address 0, command 91: stores the working registers (value 0 or 1, as the point asks).
bool RegisterStore(CDeviceComm* comm, int value = 0);

// Stores floats (address, value; command 31) with the store command (storeValue) after them;
// a failure puts back what went in (CHeldValues::ChangeRecord). False on any failure.
bool RegisterStoreFloats(CDeviceComm* comm, const std::vector<std::pair<int, float>>& values, int storeValue = 0);

// A float read with command 32, shown with a format ("%.2f", "%.3f").
class CRegisterFloatReadBack : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm*) override { return true; }

    int m_Register = 0;
    const char* m_Format = "%.3f";
};

// The process value, labelled with the unit the device holds it in: the PV unit byte (command
// 12) is read with it, so the label follows a unit changed since the page was built.
class CPvReadBack : public CRegisterFloatReadBack
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;

    int m_UnitRegister = 0;
    QString m_UnitPrefix;  // the page's spacing before its units
};

// A conversion count: a 32-bit integer (command 32) and its sign byte (command 12); shown with
// "-" in front when the sign byte is 1.
class CSignedCountReadBack : public CObjEditProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm*) override { return true; }

    int m_Register = 0;
    int m_SignRegister = 0;
};

// A value whose register depends on a mode byte (a sensor class, a measuring mode): per mode a
// float register, or a text shown without reading further; a mode beyond the table leaves the
// value as it was. In m_UnitMode the unit byte is read first and names the resistance unit.
class CModeReadBack : public CObjEditProcess
{
public:
    struct Entry
    {
        int reg = -1;  // < 0: show text
        QString text;
    };
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm*) override { return true; }

    int m_ModeByte = 0;
    Entry m_Entries[4];
    int m_UnitByte = -1;
    int m_UnitMode = -1;
};

// The mean of the values after sorting them and dropping `start` from the bottom and `drop`
// from the top, in single precision.
float TrimmedMean(std::vector<float> values, int start, int drop);

// The bytes a measurement switches (measuring mode, input type): every path after the switch
// puts them back and stores them again, since a store must never keep a calibration mode. The
// channel's record knows what they held; the switch's stores do not release them.
class ModeSwitch
{
public:
    explicit ModeSwitch(CDeviceComm* comm);
    ~ModeSwitch();
    ModeSwitch(const ModeSwitch&) = delete;
    ModeSwitch& operator=(const ModeSwitch&) = delete;
    // Reads a byte before the switch: it goes back with the switched ones, in the order read,
    // whether written or not (a device may reset it when another byte changes).
    bool Read(int address);
    // Writes value to a byte, read first unless Read did: what goes back is what it held now.
    bool Set(int address, std::uint8_t value);
    // Stores while switched (the measurement needs it): the stored input type is then the
    // measuring one until Restore stores again.
    bool StoreSwitched(int storeValue = 0);
    // Puts every switched byte back and, only when all of them went in, stores again as the
    // switch was stored (with storeValue when it never was); true when all of it succeeded. A
    // byte that would not go back, or a store after them that went unconfirmed, is held by the
    // session with that store. Runs once; later calls return the first result.
    bool Restore(int storeValue = 0);
    bool Switched() const { return m_Switched; }

private:
    CDeviceComm* m_Comm;
    CHeldValues::ChangeRecord m_Record;
    std::vector<int> m_Read;  // bytes read by this switch
    bool m_Switched = false;
    bool m_Restored = false;
    bool m_Result = true;
};

// A set point stored as a float (command 31) at m_Register, then committed with m_StoreValue; the
// value it replaces is read first and put back when the commit fails.
// m_Limits gives (maximum, minimum) for the limit check; a value a float cannot hold is refused
// there too (9103), before anything is sent.
class CRegisterFloatPoint : public CSetObjProcess
{
public:
    bool WriteToDevice(CDeviceComm* comm) override;
    bool CheckLimits() override;

    // The value to store; false for text that is not a number or beyond a float.
    virtual bool StoredValue(float* value) const;

    int m_Register = 0;
    int m_StoreValue = 0;
    std::function<std::pair<double, double>()> m_Limits;
};

// Empties the point's value and has the device drive its outputs at the point (command 55
// for the low, 56 for the high point, address 0, value 0); the edit takes the focus for the
// meter reading.
bool DriveOutputPoint(CSetObjProcess& point, CDeviceComm* comm, std::uint8_t prepareCommand);

// An output point: its button empties the value and has the device drive the point (command
// 55 for the low, 56 for the high point, address 0), the technician types the meter reading;
// Save writes the mode byte (current or the 1-5 V
// range of the point's range combo), then the reading (volts x4) as a float, then, with m_Store,
// the store command; a failure after the mode byte puts back what went in.
class CRegisterOutputPoint : public CSetObjProcess
{
public:
    bool ReadFromDevice(CDeviceComm* comm) override;
    bool WriteToDevice(CDeviceComm* comm) override;
    bool CheckLimits() override;

    bool VoltageRange() const { return RangeIndex() == 1; }
    // After the last WriteToDevice: the mode byte went out but the point did not; the point
    // was written. ClearOutcome forgets both (a save that never reaches the point).
    bool FailedAfterMode() const { return m_FailedAfterMode; }
    bool Written() const { return m_Written; }
    void ClearOutcome() { m_FailedAfterMode = m_Written = false; }

    std::uint8_t m_PrepareCommand = 55;
    int m_ModeRegister = 0;
    std::uint8_t m_ModeCurrent = 0;
    std::uint8_t m_ModeVoltage = 1;
    int m_Register = 0;
    bool m_Store = true;
    // (maximum, minimum) for the current and for the voltage range.
    std::function<std::pair<double, double>(bool voltage)> m_Limits;

private:
    bool m_FailedAfterMode = false;
    bool m_Written = false;
};

// The internal-diagnosis switch: open writes 1, close 0 to its byte (m_Register, m_Command),
// each followed by the store command (a failure puts the byte back); the outcome is shown as
// text in the point's edit.
class CDiagnosisSwitchPoint : public CSetObjProcess
{
public:
    bool WriteToDevice(CDeviceComm* comm) override { return Open(comm); }
    bool Open(CDeviceComm* comm);
    bool Close(CDeviceComm* comm);

    int m_Register = 0;
    std::uint8_t m_Command = 11;
};

// The fixed output: the current typed (mA, 3.0 to 23.0) driven with command 57. A text that is
// no number is refused (3182), one out of range with the line's message; nothing is sent then.
// The result of the send itself is not reported.
bool RegisterFixedOutput(CDeviceComm* comm, const QString& text);
