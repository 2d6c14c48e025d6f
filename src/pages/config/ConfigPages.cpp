#include "pages/config/ConfigPages.h"

#include "framework/ConfigPageBase.h"

ConfigPageSet::ConfigPageSet() = default;
ConfigPageSet::~ConfigPageSet() = default;

void ConfigPageSet::Set(ConfigPageId id, std::unique_ptr<CMyDlgVP> page)
{
    m_Pages[static_cast<int>(id)] = std::move(page);
}

void MakeConfigPages(ConfigPageSet&)
{
    // The pages of each line join here as they are written.
}
