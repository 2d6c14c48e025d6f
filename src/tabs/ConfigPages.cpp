#include "tabs/ConfigPages.h"

#include "framework/ConfigPageBase.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/jask/ConfigJaskZindelDlgs.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "lines/yelvan/YelvanDevInfoDlg.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "lines/yelvan/YelvanOutputDlg.h"

ConfigPageSet::ConfigPageSet() = default;
ConfigPageSet::~ConfigPageSet() = default;

void ConfigPageSet::Set(ConfigPageId id, std::unique_ptr<CMyDlgVP> page)
{
    m_Pages[static_cast<int>(id)] = std::move(page);
}

void MakeConfigPages(ConfigPageSet& pages)
{
    // The pages of each line join here as they are written.
    pages.Set(ConfigPageId::ConfigOstraDevInfoDlg, std::make_unique<ConfigOstraDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigOstraInputDlg, std::make_unique<ConfigOstraInputDlg>());
    pages.Set(ConfigPageId::ConfigOstraOutputDlg, std::make_unique<ConfigOstraOutputDlg>());
    pages.Set(ConfigPageId::ConfigRundelDevInfoDlg, std::make_unique<ConfigRundelDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigRundelInputDlg, std::make_unique<ConfigRundelInputDlg>());
    pages.Set(ConfigPageId::ConfigRundelOutputDlg, std::make_unique<ConfigRundelOutputDlg>());
    pages.Set(ConfigPageId::CfgJaskPruvoDevInfo, std::make_unique<CfgJaskPruvoDevInfo>());
    pages.Set(ConfigPageId::CfgJaskPruvoInputInfo, std::make_unique<CfgJaskPruvoInputInfo>());
    pages.Set(ConfigPageId::CfgJaskPruvoOutptInfo, std::make_unique<CfgJaskPruvoOutptInfo>());
    pages.Set(ConfigPageId::CfgJaskZindelDevInfoDlg, std::make_unique<CfgJaskZindelDevInfoDlg>());
    pages.Set(ConfigPageId::CfgJaskZindelInputInfoDlg, std::make_unique<CfgJaskZindelInputInfoDlg>());
    pages.Set(ConfigPageId::YelvanDevInfoDlg, std::make_unique<YelvanDevInfoDlg>());
    pages.Set(ConfigPageId::YelvanInputDlg, std::make_unique<YelvanInputDlg>());
    pages.Set(ConfigPageId::YelvanOutputDlg, std::make_unique<YelvanOutputDlg>());
}
