#include "framework/DeviceChannel.h"

CDeviceComm* DeviceChannel() { return nullptr; }
bool LanguageIsEnglish() { return true; }
