/*
 * Builds the simulated Lumbo in its constructor from the address tables of the header: settings
 * and limits first, then the calibration words with their commands, then the read-backs. Answering
 * is left to the base class.
 */
#include "devsim/LumboDevice.h"

namespace devsim {

LumboDevice::LumboDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(kFirmwareVersion, false);
    // 281 is the second byte of the word at 280, so the preset of kTypes below fills it too.
    AddRegister(kOutputTypes, false);
    for (unsigned address : {kDevIdLow, kDevIdHigh, kTypes, kInputLowerCurrent, kInputUpperCurrent,
                             kInputLowerVoltage, kInputUpperVoltage})
        AddRegister(address);
    RegisterMemory& m = Memory();
    m.SetU16(kFirmwareVersion, 102);
    m.SetU16(kDevIdLow, 54919);  // device number 1234567
    m.SetU16(kDevIdHigh, 18);
    m.SetU16(kTypes, 0x0000);
    m.SetU16(kInputLowerCurrent, 4000);
    m.SetU16(kInputUpperCurrent, 20000);
    m.SetU16(kInputLowerVoltage, 1000);
    m.SetU16(kInputUpperVoltage, 5000);
    for (const OutputRegisters& output : kOutput) {
        for (unsigned address : {output.highCurrent, output.highVoltage, output.lowCurrent, output.lowVoltage})
            AddRegister(address);
        m.SetU16(output.highCurrent, 20000);
        m.SetU16(output.lowCurrent, 4000);
        m.SetU16(output.highVoltage, 5000);
        m.SetU16(output.lowVoltage, 1000);
    }

    AddRegister(kCalibInputCurrent);
    AddRegister(kCalibInputVoltage);
    m.SetU16(kCalibInputCurrent, 63000);
    m.SetU16(kCalibInputVoltage, 64000);
    AddSampling(5, {kCalibInputCurrent, kCalibInputVoltage});
    // The command follows from the table index: output 1 (n = 0) is driven by command 6, output 4
    // by command 9. Addresses must come from the table, as output 4's voltage words are out of
    // step.
    for (int n = 0; n < 4; ++n) {
        const CalibRegisters& c = kCalib[n];
        for (unsigned address : {c.high20mA, c.low4mA, c.high10V, c.low1V})
            AddRegister(address);
        m.SetU16(c.high20mA, 20000);
        m.SetU16(c.low4mA, 4000);
        m.SetU16(c.high10V, 10000);
        m.SetU16(c.low1V, 1000);
        AddDrive(std::uint8_t(6 + n), {c.high20mA, c.low4mA, c.high10V, c.low1V});
    }
    // 352 serves three purposes: command 14 starts the fixed output there, command 13 ends the
    // output state, and a read gives the first read-back.
    AddDrive(14, {kFixedOutput});
    SetDriveEnd(13, kFixedOutput);
    // Read-backs: 12 mA on every current, 3 V on every voltage.
    for (int i = 0; i < 10; ++i) {
        // Even entries are currents and odd ones voltages, so the order of kReadBacks matters: 352
        // gets 12000, 354 gets 3000.
        AddRegister(kReadBacks[i], false);
        m.SetU16(kReadBacks[i], i % 2 == 0 ? 12000 : 3000);
    }
}

LumboDevice::~LumboDevice()
{
    Stop();
}

}  // namespace devsim
