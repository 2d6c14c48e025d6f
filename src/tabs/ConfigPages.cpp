#include "tabs/ConfigPages.h"

#include "framework/ConfigPageBase.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/lumbo/ConfigLumboDlgs.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "lines/ostra/ConfigOstraDevInfoDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/rundel/ConfigRundelDlgs.h"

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
    pages.Set(ConfigPageId::ConfigHeskDevDlg, std::make_unique<ConfigHeskDevDlg>());
    pages.Set(ConfigPageId::ConfigHeskInputInfoDlg, std::make_unique<ConfigHeskInputInfoDlg>());
    pages.Set(ConfigPageId::ConfigHeskOutputDlg, std::make_unique<ConfigHeskOutputDlg>());
    pages.Set(ConfigPageId::CfgLumboDevInfoDlg, std::make_unique<CfgLumboDevInfoDlg>());
    pages.Set(ConfigPageId::CfgLumboInputInfoDlg, std::make_unique<CfgLumboInputInfoDlg>());
    pages.Set(ConfigPageId::CfgLumboOutputInfoDlg, std::make_unique<CfgLumboOutputInfoDlg>());
    auto pelkoInput = std::make_unique<ConfigInputInfoDlg>();
    auto pelkoOutput = std::make_unique<ConfigOutputInfoDlg>();
    pelkoOutput->m_pInputPage = pelkoInput.get();
    pages.Set(ConfigPageId::ConfigDevInfoDlg, std::make_unique<ConfigDevInfoDlg>());
    pages.Set(ConfigPageId::ConfigInputInfoDlg, std::move(pelkoInput));
    pages.Set(ConfigPageId::ConfigOutputInfoDlg, std::move(pelkoOutput));
}
