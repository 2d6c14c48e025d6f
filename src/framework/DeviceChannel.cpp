#include "framework/DeviceChannel.h"

#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"

CDeviceComm* DeviceChannel() { return &g_DeviceComm; }

bool LanguageIsEnglish() { return g_LocalEntry.typeOfLanguadge == QStringLiteral("English"); }
