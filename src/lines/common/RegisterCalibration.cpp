/*
 * Reads calibration values through the register commands, writes new points and puts the device
 * back when a write fails part way. Stored points and switches share one pattern: a change record
 * is opened first, the values go out, the store command comes last, and Finish is told whether all
 * of it succeeded. ModeSwitch keeps such a record open over a whole measurement and returns the
 * bytes in Restore, at the latest from its destructor. An output point takes two steps: its read
 * drives the output and empties the value, then its write sends the reading typed in.
 */
#include "lines/common/RegisterCalibration.h"

#include "comm/DeviceComm.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "framework/UnitTables.h"
#include "lines/common/RegisterMonitorItems.h"
#include "lines/common/RegularItems.h"
#include "platform/MessageBox.h"
#include "platform/Numbers.h"
#include "comm/HeldValues.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {

CDeviceComm* Channel(CDeviceComm* comm)
{
    // A null channel means the global one, so callers here may pass on whatever they were given.
    return comm ? comm : &g_DeviceComm;
}

QString Pick(const char* english, const char* chinese)
{
    return LanguageIsEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

// The value text as a float the device can hold.
bool FloatOf(const QString& text, float* value)
{
    double v = 0;
    // The limit is checked while the number is still a double: 1e39 parses, but would not fit once
    // narrowed to a float.
    if (!TextAsNumber(text, &v) || std::fabs(v) > double(FLT_MAX))
        return false;
    *value = static_cast<float>(v);
    return true;
}

bool RefuseUnfit(CSetObjProcess& point)
{
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    MessageBox(nullptr, point.m_Caption + LoadLangString(kMsgRawDoesNotFit), QStringLiteral("Error"));
    // The constant false lets a check refuse and return in one statement.
    return false;
}

}  // namespace

bool RegisterStore(CDeviceComm* comm, int value)
{
    return Channel(comm)->WriteInt32(0, 91, value);
}

bool RegisterStoreFloats(CDeviceComm* comm, const std::vector<std::pair<int, float>>& values, int storeValue)
{
    CDeviceComm* c = Channel(comm);
    // Opened before the first write, so that Finish(false) can put back the floats already sent.
    // The first write that fails ends the loop and no store is sent, which keeps a half-written
    // set from being stored.
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    for (const auto& [address, value] : values)
        if (!c->WriteFloat(address, 31, value))
            return record.Finish(false);
    return record.Finish(RegisterStore(c, storeValue));
}

bool CRegisterFloatReadBack::ReadFromDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!Channel(comm)->ReadFloat(m_Register, 32, &value))
        return false;
    m_Value = CFormat(m_Format, double(value));
    return true;
}

bool CPvReadBack::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t code = 0;
    // Both reads must succeed before label or value changes, so a new unit never stands beside an
    // old number.
    if (!Channel(comm)->ReadU8(m_UnitRegister, 12, &code) || !CRegisterFloatReadBack::ReadFromDevice(comm))
        return false;
    SetUnitText(m_UnitPrefix + RegisterPvUnitText(code));
    return true;
}

bool CSignedCountReadBack::ReadFromDevice(CDeviceComm* comm)
{
    int count = 0;
    std::uint8_t sign = 0;
    if (!Channel(comm)->ReadInt32(m_Register, 32, &count) || !Channel(comm)->ReadU8(m_SignRegister, 12, &sign))
        return false;
    // A count of 250 shows as "-250" with sign byte 1 and as "250" with any other sign byte.
    m_Value = (sign == 1 ? QStringLiteral("-") : QString()) + CFormat("%d", count);
    return true;
}

bool CModeReadBack::ReadFromDevice(CDeviceComm* comm)
{
    std::uint8_t mode = 0;
    if (!Channel(comm)->ReadU8(m_ModeByte, 12, &mode))
        return false;
    // The table has four entries, so this check also keeps the index below within it.
    if (mode > 3)
        return true;  // the value stays as it was
    const Entry& entry = m_Entries[mode];
    if (entry.reg < 0) {
        m_Value = entry.text;
        return true;
    }
    if (int(mode) == m_UnitMode && m_UnitByte >= 0) {
        std::uint8_t unit = 0;
        if (!Channel(comm)->ReadU8(m_UnitByte, 12, &unit))
            return false;
        if (auto* label = qobject_cast<QLabel*>(m_pUnit))
            label->setText(ResistanceReadingUnit(ConverterUnitCodes(), unit));
    }
    float value = 0;
    if (!Channel(comm)->ReadFloat(entry.reg, 32, &value))
        return false;
    m_Value = CFormat("%.3f", double(value));
    return true;
}

float TrimmedMean(std::vector<float> values, int start, int drop)
{
    const int count = int(values.size());
    // Trimming that leaves no values gives 0 instead of a division by zero.
    if (count - start - drop <= 0)
        return 0.0f;
    std::sort(values.begin(), values.end());
    float sum = 0.0f;
    // With 5, 1, 9, 3 and start and drop both 1, the sorted list is 1, 3, 5, 9; indexes 1 and 2
    // are summed to 8 and the mean is 4.
    for (int i = start; i <= count - drop - 1; ++i)
        sum += values[std::size_t(i)];
    return sum / float(count - start - drop);
}

ModeSwitch::ModeSwitch(CDeviceComm* comm) : m_Comm(comm), m_Record(DeviceHeldValues())
{
    m_Record.KeepAcrossStores();
}

ModeSwitch::~ModeSwitch()
{
    // Covers a measurement that returns early. After an explicit Restore this call sends nothing.
    Restore();
}

bool ModeSwitch::Read(int address)
{
    // The place names command 11, the one that writes the byte back. The address is listed only
    // after a successful read, so Set tries again after a failed one.
    WriteBack place{WriteBack::Kind::RegisterU8, address, 11};
    if (!m_Record.ReadFirst(&place))
        return false;
    m_Read.push_back(address);
    return true;
}

bool ModeSwitch::Set(int address, std::uint8_t value)
{
    // What goes back is what the device holds now, whatever an earlier switch found there.
    if (std::find(m_Read.begin(), m_Read.end(), address) == m_Read.end() && !Read(address))
        return false;
    // Counted as switched once the write went out, answered or not.
    m_Switched = true;
    return Channel(m_Comm)->WriteU8(address, 11, value);
}

bool ModeSwitch::Restore(int storeValue)
{
    if (m_Restored)
        return m_Result;
    // Marked before the work starts, so a put-back that fails is not sent a second time by the
    // destructor.
    m_Restored = true;
    // Nothing was sent that changes the device: the bytes only read stay as they are.
    if (!m_Switched)
        return m_Result = true;
    // A store after a failed put-back would keep the measuring mode (the channel refuses it).
    // The store that kept it went again with the put-back, owed if it went unconfirmed.
    return m_Result = m_Record.Restore() && (m_Record.StoredBack() || RegisterStore(m_Comm, storeValue));
}

bool ModeSwitch::StoreSwitched(int storeValue)
{
    // The record is told before the store goes out, so the store does not release the bytes that
    // Restore still has to put back.
    m_Record.KeepAcrossStores(true);
    return RegisterStore(m_Comm, storeValue);
}

bool CRegisterFloatPoint::StoredValue(float* value) const
{
    return FloatOf(m_Value, value);
}

bool CRegisterFloatPoint::CheckLimits()
{
    if (m_Limits) {
        const auto [maximum, minimum] = m_Limits();
        if (!CheckRange(maximum, minimum))
            return false;
    }
    float value = 0;
    // The fit check runs even without limits, and only after the range check has passed.
    return StoredValue(&value) || RefuseUnfit(*this);
}

bool CRegisterFloatPoint::WriteToDevice(CDeviceComm* comm)
{
    float value = 0;
    if (!StoredValue(&value))
        return false;
    return RegisterStoreFloats(comm, {{m_Register, value}}, m_StoreValue);
}

bool DriveOutputPoint(CSetObjProcess& point, CDeviceComm* comm, std::uint8_t prepareCommand)
{
    // Emptied before the command is sent, so an earlier reading cannot be saved for this point
    // even when the command fails.
    point.m_Value.clear();
    point.ClearValue();
    if (!Channel(comm)->WriteU8(0, prepareCommand, 0))
        return false;
    if (point.m_pEdit)
        FocusControl(point.m_pEdit);
    return true;
}

bool CRegisterOutputPoint::ReadFromDevice(CDeviceComm* comm)
{
    return DriveOutputPoint(*this, comm, m_PrepareCommand);
}

bool CRegisterOutputPoint::CheckLimits()
{
    if (m_Limits) {
        const auto [maximum, minimum] = m_Limits(VoltageRange());
        if (!CheckRange(maximum, minimum))
            return false;
    }
    float value = 0;
    // The scaled value is tested because it is the one sent: 1e38 V fits a float, but four times
    // that does not.
    if (!FloatOf(m_Value, &value) || std::isinf(value * (VoltageRange() ? 4.0f : 1.0f)))
        return RefuseUnfit(*this);
    return true;
}

bool CRegisterOutputPoint::WriteToDevice(CDeviceComm* comm)
{
    // Cleared before any early return, so the flags describe this write and not the one before.
    ClearOutcome();
    const bool voltage = VoltageRange();
    double typed = 0;
    if (!TextAsNumber(m_Value, &typed))
        return false;
    // A reading of 5 V is sent as 20 and 1 V as 4; a current goes out as typed.
    const float x = static_cast<float>(voltage ? typed * 4.0 : typed);
    if (std::isinf(x))
        return false;
    CDeviceComm* c = Channel(comm);
    // The mode goes back with the point, never stored with the old point.
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    if (!c->WriteU8(m_ModeRegister, 11, voltage ? m_ModeVoltage : m_ModeCurrent))
        return record.Finish(false);
    if (!c->WriteFloat(m_Register, 31, x)) {
        // Set only when the mode byte was accepted and the float was not; a failing mode write
        // leaves both flags false.
        m_FailedAfterMode = true;
        return record.Finish(false);
    }
    // Set before the store, so it stays true when the store then fails.
    m_Written = true;
    return record.Finish(!m_Store || RegisterStore(c));
}

namespace {

// The switch's byte and its store, put back when the store is not confirmed.
bool SetSwitch(CDeviceComm* comm, int address, std::uint8_t command, std::uint8_t value)
{
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    // The store is sent only if the byte was written.
    return record.Finish(Channel(comm)->WriteU8(address, command, value) && RegisterStore(comm));
}

}  // namespace

bool CDiagnosisSwitchPoint::Open(CDeviceComm* comm)
{
    const bool ok = SetSwitch(comm, m_Register, m_Command, 1);
    m_Value = ok ? Pick("Diagnosis open", "内部诊断已开启") : Pick("Open diagnosis failure", "诊断开启失败");
    ShowValue();
    return ok;
}

bool CDiagnosisSwitchPoint::Close(CDeviceComm* comm)
{
    // The old outcome is taken off the edit before the device is asked, so it is not mistaken for
    // this one.
    ClearValue();
    const bool ok = SetSwitch(comm, m_Register, m_Command, 0);
    m_Value = ok ? Pick("Diagnosis closed", "内部诊断已关闭") : Pick("Close diagnosis failure", "诊断关闭失败");
    ShowValue();
    return ok;
}

bool RegisterFixedOutput(CDeviceComm* comm, const QString& text)
{
    double x = 0;
    if (!TextAsNumber(text, &x)) {
        MessageBox(nullptr, LoadLangString(3182), QStringLiteral("Error"));
        return false;
    }
    const float current = static_cast<float>(x);
    // Both ends are allowed: 3.0 and 23.0 pass, 2.9 and 23.1 are refused.
    if (current > 23.0f || current < 3.0f) {
        MessageBox(nullptr, QString::fromUtf8("固定输出超出范围：3.0~23mA"), QStringLiteral("error"));
        return false;
    }
    Channel(comm)->WriteFloat(0, 57, current);
    return true;
}
