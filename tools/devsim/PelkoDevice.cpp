/*
 * Simulates a frequency transmitter whose settings live in registers, with commands to back them
 * up and to restore them. The constructor adds the registers, presets them and binds the commands.
 * Backup and restore share one handler, Confirmed, which acts only on the right confirmation code
 * and moves data between the working and the stored image.
 */
#include "devsim/PelkoDevice.h"

#include <cmath>

namespace devsim {

PelkoDevice::PelkoDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber, 2)
{
    for (unsigned address : {kInputErrorTenths, kInputErrorLow, kInputErrorHigh, kStartDelay, kStartDelayCountLow,
                             kStartDelayCountHigh, kFilter, kFilterLongLow, kFilterLongHigh, kOutType, kRelayMode,
                             kInputSelect, kInputFlags, kOutputKind, kDevId, kCalib0, kCalib4mA, kCalib20mA})
        AddRegister(address);
    for (const AlarmOutput& output : {kOverRange, kUnderRange, kInputFault})
        for (unsigned address : {output.currentSetting, output.currentOutput, output.voltageSetting, output.voltageOutput})
            AddRegister(address);
    for (const Frequency& words : {kRangeLow, kRangeHigh, kAlarmLow, kAlarmHigh, kDeadLow, kDeadHigh})
        for (unsigned address : {words.lo, words.mid, words.marker, words.hzLo, words.hzHi})
            AddRegister(address);
    for (unsigned address : {kFrequencyLow, kFrequencyHigh, kAlarmState, kFaultState})
        AddRegister(address, false);

    RegisterMemory& m = Memory();
    m.SetU16(kInputErrorTenths, 25);  // 2.5 s
    // The same 2.5 s as a count of 500 per second: 2.5 * 500 = 1250. The start delay pairs 3 with
    // 1500 in the same way, so change both registers of a pair together.
    m.SetU16(kInputErrorLow, 1250);
    m.SetU16(kStartDelay, 3);
    m.SetU16(kStartDelayCountLow, 1500);
    m.SetU16(kFilter, 10);
    m.SetU16(kFilterLongLow, 10);
    m.SetU16(kOutType, 0x0100);     // 4~20mA
    m.SetU16(kRelayMode, 0x1201);   // NCHSH
    m.SetU16(kInputSelect, 0x0000);
    m.SetU16(kInputFlags, 0x0000);
    m.SetU16(kOutputKind, 0x0301);  // current output
    m.SetU16(kDevId, 42);
    m.SetU16(kCalib0, 400);
    m.SetU16(kCalib4mA, 2000);
    m.SetU16(kCalib20mA, 10000);
    m.SetU16(kOverRange.currentSetting, 2100);
    m.SetU16(kUnderRange.currentSetting, 380);
    m.SetU16(kInputFault.currentSetting, 2200);
    SetFrequency(kRangeLow, 10);
    SetFrequency(kRangeHigh, 1000);
    SetFrequency(kAlarmLow, 100);
    SetFrequency(kAlarmHigh, 900);
    SetFrequency(kDeadLow, 5);
    SetFrequency(kDeadHigh, 5);
    SetHandler(9, [this](const RegularFrame& r, RegisterMemory& mem) { return Confirmed(r, mem, true); });
    SetHandler(8, [this](const RegularFrame& r, RegisterMemory& mem) { return Confirmed(r, mem, false); });
    // Command 13 is refused at every address here, whereas the Ostra and Rundel take it as their
    // end command.
    SetHandler(13, [this](const RegularFrame&, RegisterMemory&) { return Refuse(); });
    AddDrive(12, {kCalib0, kCalib4mA, kCalib20mA});
}

PelkoDevice::~PelkoDevice()
{
    Stop();
}

void PelkoDevice::SetFrequency(const Frequency& words, double value, std::uint8_t markerFirst)
{
    // Counts thousandths, dropping any finer part, and spreads them over 36 bits: 1000 becomes
    // 1000000, which is 15 in mid and 16960 in lo. The value must not be negative and has to stay
    // below 2^36 thousandths.
    const auto n = static_cast<long long>(std::trunc(value * 1000));
    RegisterMemory& m = Memory();
    m.SetU16(words.lo, static_cast<std::uint16_t>(n % 65536));
    m.SetU16(words.mid, static_cast<std::uint16_t>((n / 65536) % 65536));
    // The low byte carries bits 32 to 35 of the count under a fixed upper half of 0xF0; the high
    // byte is markerFirst.
    m.SetU16(words.marker, static_cast<std::uint16_t>(markerFirst << 8 | (0xF0 | ((n >> 32) & 0x0F))));
}

int PelkoDevice::Restores() const
{
    std::lock_guard lock(m_countMutex);
    return m_restores;
}

RegularMapDevice::Reply PelkoDevice::Confirmed(const RegularFrame& request, RegisterMemory& memory, bool restore)
{
    // Silence is checked before the code, so a silenced request gets no reply, right or wrong, and
    // changes neither image.
    if (Live().Silenced(AddressOf(request))) {
        Live().Record(request.command, AddressOf(request), true, false);
        return std::nullopt;
    }
    if (AddressOf(request) != 0 || request.data0 * 256 + request.data1 != kConfirmCode)
        return Refuse();
    // The defaults image is the stored one: the presets, or the last backup.
    if (restore) {
        // Drops every change since the last backup. The restore is counted only after it is done,
        // so a caller that sees the new count finds the values already back.
        memory.Discard();
        std::lock_guard lock(m_countMutex);
        ++m_restores;
    } else {
        memory.Commit();
    }
    Log(request);
    return Echo(request);
}

}  // namespace devsim
