#include "framework/DeviceChannel.h"

#include "config/ConfigGlobals.h"

CDeviceComm* DeviceChannel() { return nullptr; }

bool LanguageIsEnglish() { return g_LocalEntry.typeOfLanguadge == QStringLiteral("English"); }
