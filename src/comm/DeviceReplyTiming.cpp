#include "comm/DeviceReplyTiming.h"

#include "comm/DeviceComm.h"

namespace {

// The device channel first: a port number of neither channel is ignored.
CDeviceComm* ChannelOfPort(LPARAM port)
{
    if (port == static_cast<LPARAM>(g_DeviceComm.m_SerialPort.m_PortNumber))
        return &g_DeviceComm;
    if (port == static_cast<LPARAM>(g_MeterComm.m_SerialPort.m_PortNumber))
        return &g_MeterComm;
    return nullptr;
}

}  // namespace

namespace DeviceReplyTiming {

LRESULT OnSerialSent(WPARAM wParam, LPARAM lParam)
{
    if (CDeviceComm* channel = ChannelOfPort(lParam))
        channel->OnReplySent(wParam);
    return 0;
}

LRESULT OnSerialByte(WPARAM wParam, LPARAM lParam)
{
    if (CDeviceComm* channel = ChannelOfPort(lParam))
        channel->OnReplyByte(wParam);
    return 0;
}

bool OnTimer(unsigned timerId)
{
    for (CDeviceComm* channel : {&g_DeviceComm, &g_MeterComm}) {
        if (channel->TimerId() == timerId) {
            channel->OnReplyTimer();
            return true;
        }
    }
    return false;
}

}  // namespace DeviceReplyTiming
