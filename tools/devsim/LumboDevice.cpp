#include "devsim/LumboDevice.h"

namespace devsim {

LumboDevice::LumboDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(kFirmwareVersion, false);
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
}

LumboDevice::~LumboDevice()
{
    Stop();
}

}  // namespace devsim
