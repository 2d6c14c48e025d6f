#pragma once
// Language strings of the device channel, read from the resource module in use.
#include <QString>

constexpr int IDS_PORT_NOT_OPENED = 3175;
constexpr int IDS_PORT_REOPEN_FAILED = 3176;
constexpr int IDS_DEVICE_NO_REPLY = 3177;
constexpr int IDS_PORT_IN_USE = 9905;  // "%1 (in use)": a port list entry

// Empty text when no module is loaded or the id is unknown.
QString CommString(int id);
