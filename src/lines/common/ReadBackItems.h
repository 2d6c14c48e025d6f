#pragma once
// The rows of the debug tab's read-back pages: each reads its calibration value from the device
// and turns it into text. A page declares its rows with the reads they make; the reads look at
// the version record again each time, so a row follows the record in force at the upload.
#include "framework/ParamObjects.h"

#include <QString>
#include <cstdint>
#include <functional>

class CDeviceComm;

class CReadBackItem : public CObjEditProcess
{
public:
    // Sets text and returns true, or returns false when a read failed (the text is not used).
    using Reader = std::function<bool(CDeviceComm& comm, QString& text)>;

    void SetReader(Reader reader) { m_Reader = std::move(reader); }
    bool ReadFromDevice(CDeviceComm* comm) override;

private:
    Reader m_Reader;
};

// The register read of one row, command given by the caller.
bool ReadRegularU16(CDeviceComm& comm, int address, int* raw);      // Regular command 2
// The second data byte of a Regular pair (command 2).
bool ReadRegularSecondByte(CDeviceComm& comm, int address, int* value);

// "Closed" / "已关闭" for 0, "Open" / "已开启" for anything else, in the language in use.
QString SwitchText(std::uint8_t value);
// A 16-bit raw value taken as signed from 32767 on (32767 is -32769), as these devices store
// the bipolar points.
int SignedFrom32767(int raw);

// Register-framing reads of the read-back rows.
// A float (command 32) shown with format ("%.3f" unless told).
CReadBackItem::Reader FloatReader(int address, const char* format = "%.3f");
// An unsigned 16-bit value (command 22) shown with "%d".
CReadBackItem::Reader ChecksumReader(int address);
// A switch byte (command 12) shown as SwitchText.
CReadBackItem::Reader SwitchReader(int address);
