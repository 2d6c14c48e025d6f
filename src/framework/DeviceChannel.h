#pragma once
// What the page bases take from the rest of the program: the device channel their items talk
// through, and whether the language setting is English (for the literal English/Chinese
// status texts).
class CDeviceComm;

CDeviceComm* DeviceChannel();
bool LanguageIsEnglish();
