/*
 * Gives read-back rows their text by running a reader function against the device. The factory
 * functions fix an address in a closure, and CReadBackItem calls that closure with the channel on
 * each read, so nothing is cached between reads. The free register reads and conversions serve
 * rows that build their own reader.
 */
#include "lines/common/ReadBackItems.h"

#include "comm/DeviceComm.h"
#include "framework/DeviceChannel.h"
#include "platform/Numbers.h"

#include <string_view>

bool CReadBackItem::ReadFromDevice(CDeviceComm* comm)
{
    if (!comm)
        comm = DeviceChannel();
    if (!comm || !m_Reader)
        return false;
    // Filled apart from m_Value, so a failed read leaves the row's earlier text in place.
    QString text;
    if (!m_Reader(*comm, text))
        return false;
    m_Value = text;
    return true;
}

bool ReadRegularU16(CDeviceComm& comm, int address, int* raw)
{
    return comm.RegularReadU16(address, 2, raw);
}

bool ReadRegularSecondByte(CDeviceComm& comm, int address, int* value)
{
    std::uint8_t first = 0, second = 0;
    if (!comm.RegularReadPair(address, 2, &first, &second))
        return false;
    *value = second;
    return true;
}

QString SwitchText(std::uint8_t value)
{
    if (LanguageIsEnglish())
        return value == 0 ? QStringLiteral("Closed") : QStringLiteral("Open");
    return value == 0 ? QString::fromUtf8("已关闭") : QString::fromUtf8("已开启");
}

int SignedFrom32767(int raw)
{
    // 65535 becomes -1 and 40000 becomes -25536, while 32766 stays as it is.
    return raw >= 32767 ? raw - 65536 : raw;
}

CReadBackItem::Reader FloatReader(int address, const char* format)
{
    // Decided once here, so the closure keeps a flag and not the caller's pointer. Any format
    // other than "%.4f" gives three decimals.
    const bool fourDecimals = std::string_view(format) == "%.4f";
    return [=](CDeviceComm& comm, QString& text) {
        float value = 0;
        if (!comm.ReadFloat(address, 32, &value))
            return false;
        text = fourDecimals ? CFormat("%.4f", double(value)) : CFormat("%.3f", double(value));
        return true;
    };
}

CReadBackItem::Reader ChecksumReader(int address)
{
    return [=](CDeviceComm& comm, QString& text) {
        std::uint16_t value = 0;
        if (!comm.ReadU16(address, 22, &value))
            return false;
        text = CFormat("%d", int(value));
        return true;
    };
}

CReadBackItem::Reader SwitchReader(int address)
{
    return [=](CDeviceComm& comm, QString& text) {
        std::uint8_t value = 0;
        if (!comm.ReadU8(address, 12, &value))
            return false;
        text = SwitchText(value);
        return true;
    };
}
