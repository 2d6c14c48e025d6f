#include "comm/DeviceReplyTiming.h"

#include "comm/DeviceComm.h"

namespace {

// The channel whose open port the message comes from. A closed channel keeps its COM number
// but owns no traffic, so the meter channel may reuse a number the device channel had; should
// both hold it, the one waiting for a reply takes it. A port of neither channel is ignored.
CDeviceComm* ChannelOfPort(LPARAM port)
{
    CDeviceComm* found = nullptr;
    for (CDeviceComm* channel : {&g_DeviceComm, &g_MeterComm}) {
        if (!channel->m_SerialPort.IsOpen() ||
            port != static_cast<LPARAM>(channel->m_SerialPort.m_PortNumber))
            continue;
        if (!found || (channel->Waiting() && !found->Waiting()))
            found = channel;
    }
    return found;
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
