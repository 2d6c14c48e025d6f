/*
 * Holds the single definition of the configuration records shared across the program; the lists
 * start out empty.
 */
#include "config/ConfigGlobals.h"

// One translation unit, so the records are built in this order and destroyed in reverse.
std::vector<SeriesRecord> g_SeriesList;
std::vector<PortTypeRecord> g_PortTypeList;
std::vector<FlowRecord> g_FlowList;
std::vector<TextItem> g_SplashTexts;
std::vector<PictureItem> g_SplashPictures;
std::vector<TextItem> g_AboutTexts;
std::vector<TextItem> g_AboutTextsEng;
std::vector<PictureItem> g_AboutPictures;
std::vector<PictureItem> g_AboutPicturesEng;
std::vector<GraduationGroup> g_GradOstraQarv;
std::vector<GraduationGroup> g_GradBrennik;
std::vector<GraduationGroup> g_GradJaskZindel;
std::vector<GraduationGroup> g_GradWend;
StepRecord g_UdpStep;
LocalEntryRecord g_LocalEntry;
SelectionRecord g_Selection;
FlowRecord g_CurrentFlow;
FrameInfoRecord g_FrameInfo;
SessionRecord g_Session;
// Starts false, so a poll from the UI thread before loading has finished finds the records not yet
// ready to read.
std::atomic<bool> g_XmlLoaded{false};
