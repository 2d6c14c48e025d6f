/*
 * Builds the simulated Hesk entirely in its constructor: registers are declared, given their
 * factory values and tied to the calibration commands, and the answering is left to the base
 * class. The destructor only stops the device.
 */
#include "devsim/HeskDevice.h"

namespace devsim {

HeskDevice::HeskDevice(const QString& portsFolder, int comNumber) : RegularMapDevice(portsFolder, comNumber)
{
    AddRegister(kFirmwareVersion, false);
    for (unsigned address : {kDevIdLow, kDevIdHigh, kTypes, kInputLowerCurrent, kInputUpperCurrent,
                             kInputLowerVoltage, kInputUpperVoltage, kOutLowCurrent, kOutHighCurrent,
                             kOutLowVoltage, kOutHighVoltage})
        AddRegister(address);
    RegisterMemory& m = Memory();
    m.SetU16(kFirmwareVersion, 110);
    // The number is split over two words, low word first: 18 * 65536 + 54919 = 1234567.
    m.SetU16(kDevIdLow, 54919);  // device number 1234567
    m.SetU16(kDevIdHigh, 18);
    m.SetU16(kTypes, 0x0000);
    m.SetU16(kInputLowerCurrent, 4000);
    m.SetU16(kInputUpperCurrent, 20000);
    m.SetU16(kInputLowerVoltage, 0);
    m.SetU16(kInputUpperVoltage, 25000);
    m.SetU16(kOutLowCurrent, 4000);
    m.SetU16(kOutHighCurrent, 20000);
    m.SetU16(kOutLowVoltage, 0);
    m.SetU16(kOutHighVoltage, 25000);

    for (unsigned address : kCurrentSamples)
        AddRegister(address);
    for (unsigned address : kVoltageSamples)
        AddRegister(address);
    for (unsigned address : kOutputPoints)
        AddRegister(address);
    AddSampling(5, {kCurrentSamples[0], kCurrentSamples[1]});
    AddSampling(4, {kVoltageSamples[0], kVoltageSamples[1], kVoltageSamples[2], kVoltageSamples[3]});
    // Commands 6 and 7 divide the six output points between them, so a point added to
    // kOutputPoints also needs a place in one of these lists.
    AddDrive(7, {302, 304, 310, 312});
    AddDrive(6, {306, 308});
    SetDriveEnd(13, kExit);
}

HeskDevice::~HeskDevice()
{
    Stop();
}

}  // namespace devsim
