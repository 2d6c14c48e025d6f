#pragma once
// What the page bases take from the rest of the program: the device channel their items talk
// through, the held values the program keeps for it, and whether the language setting is
// English (for the literal English/Chinese status texts).
#include <QString>
#include <functional>

class CDeviceComm;
class CHeldValues;
struct ModelVersionRecord;

CDeviceComm* DeviceChannel();
// The program owns them and gives the channel their journal; pages, tabs, operations and the
// stop request reach them here, never through the port. A port no start has identified is
// known by the selected model, with no line and no number place, so nothing read there names a
// unit.
CHeldValues& DeviceHeldValues();
// The two store rules of the model's line (config/LineRules.h); false for a line it does not know.
bool StoresByEndCommand(const ModelVersionRecord& version);
bool StoresEachWrite(const ModelVersionRecord& version);
bool LanguageIsEnglish();

// The configuration tab's statuses that speak of held values: the tab says which, the
// application phrases it, as it phrases every text about them.
enum class HeldStatus {
    UploadShowsUnstored,  // an upload whose put-back left a value held
    DiscardedKeptStored,  // a download answered No at the commit question
};
void SetHeldStatusPhrasing(std::function<QString(HeldStatus)> phrasing);
// Empty until the application has set its phrasing.
QString HeldStatusText(HeldStatus status);
