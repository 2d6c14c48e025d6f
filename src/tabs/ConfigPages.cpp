/*
 * Creates one object for each page id and keeps it in a ConfigPageSet, which owns it.
 * MakeConfigPages fills the set through Set, and callers then borrow pointers through Page. The
 * objects are stored by id, so the order of the calls does not set the order of tabs; that comes
 * from SelectPageIds. Every line's pages are built, whichever model is in use.
 */
#include "tabs/ConfigPages.h"

#include "framework/ConfigPageBase.h"
#include "lines/brennik/CfgBrennikDevInfoDlg.h"
#include "lines/brennik/CfgBrennikInputInfoDlg.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/cavel/CfgCavelDevInfoDlg.h"
#include "lines/cavel/ConfigCavelInputDlg.h"
#include "lines/dorsalo/CfgDorsaloDevInfoDlg.h"
#include "lines/dorsalo/CfgDorsaloInputInfoDlg.h"
#include "lines/dorsalo/CfgDorsaloOutputInfoDlgs.h"
#include "lines/nimbo/CfgNimboDevInfoDlg.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"
#include "lines/nimbo/CfgNimboOutputInfoDlg.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/jask/ConfigJaskZindelDlgs.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/lumbo/ConfigLumboDlgs.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "lines/sorrel/ConfigSorrelDlgs.h"
#include "lines/yelvan/YelvanDevInfoDlg.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "lines/yelvan/YelvanOutputDlg.h"
#include "lines/wend/ConfigWendDevInfoDlg.h"
#include "lines/wend/ConfigWendInputInfoDlg.h"
#include "lines/wend/ConfigWendModbusInfoDlg.h"
#include "lines/wend/ConfigWendOutputInfoDlg.h"
#include "lines/wend/ConfigWendRelayDlg.h"

// Defined here and not in the header, where CMyDlgVP is only declared: a unique_ptr needs the
// complete class to delete its object, and the constructor may need that too if it has to undo its
// work.
ConfigPageSet::ConfigPageSet() = default;
// Pages are deleted through CMyDlgVP pointers, so that class needs a virtual destructor. The array
// destroys its elements from the last id to the first.
ConfigPageSet::~ConfigPageSet() = default;

// Takes ownership of the page. If the id already holds one, the old object is destroyed at once,
// and pointers obtained from Page for that id become invalid. The id is not range-checked.
void ConfigPageSet::Set(ConfigPageId id, std::unique_ptr<CMyDlgVP> page)
{
    m_Pages[static_cast<int>(id)] = std::move(page);
}

// Meant to run once on a set: a second run would replace every page and leave borrowed pointers
// dangling. The id and the class on each line have to agree, since Set accepts any page under any
// id and the compiler cannot notice a mix-up.
void MakeConfigPages(ConfigPageSet& pages)
{
    // The pages of each line join here as they are written.
    pages.Set(ConfigPageId::ConfigOstraDevInfoDlg, std::make_unique<ConfigOstraDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigOstraInputDlg, std::make_unique<ConfigOstraInputDlg>());
    pages.Set(ConfigPageId::ConfigOstraOutputDlg, std::make_unique<ConfigOstraOutputDlg>());
    pages.Set(ConfigPageId::ConfigRundelDevInfoDlg, std::make_unique<ConfigRundelDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigRundelInputDlg, std::make_unique<ConfigRundelInputDlg>());
    pages.Set(ConfigPageId::ConfigRundelOutputDlg, std::make_unique<ConfigRundelOutputDlg>());
    pages.Set(ConfigPageId::CfgBrennikDevInfoDlg, std::make_unique<CfgBrennikDevInfoDlg>());
    pages.Set(ConfigPageId::CfgBrennikInputInfoDlg, std::make_unique<CfgBrennikInputInfoDlg>());
    pages.Set(ConfigPageId::CfgBrennikOutputInfoDlg, std::make_unique<CfgBrennikOutputInfoDlg>());
    pages.Set(ConfigPageId::CfgDorsaloDevInfoDlg, std::make_unique<CfgDorsaloDevInfoDlg>());
    pages.Set(ConfigPageId::CfgDorsaloInputInfoDlg, std::make_unique<CfgDorsaloInputInfoDlg>());
    // Both Dorsalo output pages are needed as objects of their own, because SelectPageIds lists
    // them together.
    pages.Set(ConfigPageId::CfgDorsaloOutputInfoCH1Dlg, std::make_unique<CfgDorsaloOutputInfoCH1Dlg>());
    pages.Set(ConfigPageId::CfgDorsaloOutputInfoCH2Dlg, std::make_unique<CfgDorsaloOutputInfoCH2Dlg>());
    pages.Set(ConfigPageId::CfgNimboDevInfoDlg, std::make_unique<CfgNimboDevInfoDlg>());
    pages.Set(ConfigPageId::CfgNimboInputInfoDlg, std::make_unique<CfgNimboInputInfoDlg>());
    pages.Set(ConfigPageId::CfgNimboOutputInfoDlg, std::make_unique<CfgNimboOutputInfoDlg>());
    pages.Set(ConfigPageId::CfgCavelDevInfoDlg, std::make_unique<CfgCavelDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigCavelInputDlg, std::make_unique<ConfigCavelInputDlg>());
    pages.Set(ConfigPageId::ConfigWendDevInfoDlg, std::make_unique<ConfigWendDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigWendModbusInfoDlg, std::make_unique<ConfigWendModbusInfoDlg>());
    pages.Set(ConfigPageId::ConfigWendInputInfoDlg, std::make_unique<ConfigWendInputInfoDlg>());
    // The second Wend channel pages are built whatever the channel counts are; the counts only
    // decide whether SelectPageIds lists them. They share a dialog id with the first channel but
    // need their own object, as both can be in the list at once.
    pages.Set(ConfigPageId::ConfigWendInputInfoDlg2, std::make_unique<ConfigWendInputInfoDlg2>());
    pages.Set(ConfigPageId::ConfigWendRelayDlg, std::make_unique<ConfigWendRelayDlg>());
    pages.Set(ConfigPageId::ConfigWendRelayDlg2, std::make_unique<ConfigWendRelayDlg2>());
    pages.Set(ConfigPageId::ConfigWendOutputInfoDlg, std::make_unique<ConfigWendOutputInfoDlg>());
    pages.Set(ConfigPageId::ConfigWendOutputInfoDlg2, std::make_unique<ConfigWendOutputInfoDlg2>());
    pages.Set(ConfigPageId::CfgJaskPruvoDevInfo, std::make_unique<CfgJaskPruvoDevInfo>());
    pages.Set(ConfigPageId::CfgJaskPruvoInputInfo, std::make_unique<CfgJaskPruvoInputInfo>());
    pages.Set(ConfigPageId::CfgJaskPruvoOutptInfo, std::make_unique<CfgJaskPruvoOutptInfo>());
    pages.Set(ConfigPageId::CfgJaskZindelDevInfoDlg, std::make_unique<CfgJaskZindelDevInfoDlg>());
    pages.Set(ConfigPageId::CfgJaskZindelInputInfoDlg, std::make_unique<CfgJaskZindelInputInfoDlg>());
    pages.Set(ConfigPageId::CfgSorrelDevInfo, std::make_unique<CfgSorrelDevInfo>());
    pages.Set(ConfigPageId::CfgSorrelInputInfo, std::make_unique<CfgSorrelInputInfo>());
    pages.Set(ConfigPageId::CfgSorrelComInfo, std::make_unique<CfgSorrelComInfo>());
    pages.Set(ConfigPageId::YelvanDevInfoDlg, std::make_unique<YelvanDevInfoDlg>());
    pages.Set(ConfigPageId::YelvanInputDlg, std::make_unique<YelvanInputDlg>());
    pages.Set(ConfigPageId::YelvanOutputDlg, std::make_unique<YelvanOutputDlg>());
    pages.Set(ConfigPageId::ConfigHeskDevDlg, std::make_unique<ConfigHeskDevDlg>());
    pages.Set(ConfigPageId::ConfigHeskInputInfoDlg, std::make_unique<ConfigHeskInputInfoDlg>());
    pages.Set(ConfigPageId::ConfigHeskOutputDlg, std::make_unique<ConfigHeskOutputDlg>());
    pages.Set(ConfigPageId::CfgLumboDevInfoDlg, std::make_unique<CfgLumboDevInfoDlg>());
    pages.Set(ConfigPageId::CfgLumboInputInfoDlg, std::make_unique<CfgLumboInputInfoDlg>());
    pages.Set(ConfigPageId::CfgLumboOutputInfoDlg, std::make_unique<CfgLumboOutputInfoDlg>());
    // The two linked Pelko pages are held in locals first, because the link needs their own types,
    // while the set hands back only CMyDlgVP pointers.
    auto pelkoInput = std::make_unique<ConfigInputInfoDlg>();
    auto pelkoOutput = std::make_unique<ConfigOutputInfoDlg>();
    // The link has to be made before the moves below, which leave both locals null. Moving a
    // unique_ptr does not move the page itself, so the address stays right. The output page does
    // not own the input page: replacing the input page later through Set would need a new link.
    pelkoOutput->m_pInputPage = pelkoInput.get();
    pages.Set(ConfigPageId::ConfigDevInfoDlg, std::make_unique<ConfigDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigInputInfoDlg, std::move(pelkoInput));
    // ConfigOutputInfoDlg comes after ConfigInputInfoDlg in the enum, so when the set is destroyed
    // the output page goes first and its link never outlives the input page.
    pages.Set(ConfigPageId::ConfigOutputInfoDlg, std::move(pelkoOutput));
}
