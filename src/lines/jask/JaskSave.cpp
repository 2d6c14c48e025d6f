/*
 * Sends one save request and turns the channel's reply into success or failure, leaving a note for
 * the download status when the device refuses or stays silent.
 */
#include "lines/jask/JaskSave.h"

#include "comm/DeviceComm.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"

namespace jask {

namespace {
constexpr int kMsgSaveRefused = 9721;
constexpr int kMsgSaveUnanswered = 9722;
}  // namespace

bool SaveAndTell(CDeviceComm* channel, int slave, int reg, int value)
{
    switch (channel->ModbusWriteNoWait(slave, 6, reg, value)) {
    case CDeviceComm::SaveReply::Done:
        return true;
    case CDeviceComm::SaveReply::NoAnswer:
        NoteForDownload(LoadLangString(kMsgSaveUnanswered));
        return true;
    case CDeviceComm::SaveReply::Refused:
        NoteForDownload(LoadLangString(kMsgSaveRefused));
        return false;
    // Fails like a refusal, but leaves no note.
    case CDeviceComm::SaveReply::NotSent:
        break;
    }
    return false;
}

}  // namespace jask
