#pragma once
// The configuration records filled at start-up. They exist, empty, before the main window;
// the user-interface thread reads the loaded ones only after g_XmlLoaded is set.
#include "config/FlowRecords.h"
#include "config/FrameRecords.h"
#include "config/LocalEntryRecord.h"
#include "config/ModelRecords.h"
#include "config/SensorRecords.h"
#include "config/TextPageRecords.h"
#include <atomic>
#include <vector>

extern std::vector<SeriesRecord> g_SeriesList;
extern std::vector<PortTypeRecord> g_PortTypeList;
extern std::vector<FlowRecord> g_FlowList;
extern std::vector<TextItem> g_SplashTexts;
extern std::vector<PictureItem> g_SplashPictures;
extern std::vector<TextItem> g_AboutTexts;
extern std::vector<TextItem> g_AboutTextsEng;
extern std::vector<PictureItem> g_AboutPictures;
extern std::vector<PictureItem> g_AboutPicturesEng;
extern std::vector<GraduationGroup> g_GradOstraQarv;
extern std::vector<GraduationGroup> g_GradBrennik;
extern std::vector<GraduationGroup> g_GradJaskZindel;
extern std::vector<GraduationGroup> g_GradWend;
extern StepRecord g_UdpStep;
extern LocalEntryRecord g_LocalEntry;
extern SelectionRecord g_Selection;
extern FlowRecord g_CurrentFlow;
extern FrameInfoRecord g_FrameInfo;

// The device session the last successful start of communication began. A start that fails
// leaves it as it was; the model-selection lists follow the clicks, this does not.
struct SessionRecord
{
    bool running = false;
    QString modelName;     // the model's two names, whatever the interface language
    QString modelNameEng;
    int port = 0;
    PortTypeRecord profile;  // the session's own copy of its serial profile
};
extern SessionRecord g_Session;
// Set by the start-up loader once every file has been read; polled from the UI thread.
extern std::atomic<bool> g_XmlLoaded;
