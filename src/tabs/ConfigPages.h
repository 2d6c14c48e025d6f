#pragma once
// The configuration page objects the tab owns: one object per page of every line, built with
// the tab and kept for the whole run (only their windows come and go).
#include "framework/RestoreDefaults.h"
#include "tabs/ConfigPageKeys.h"

#include <array>
#include <memory>

class CMyDlgVP;

class ConfigPageSet
{
public:
    ConfigPageSet();
    ~ConfigPageSet();
    ConfigPageSet(const ConfigPageSet&) = delete;
    ConfigPageSet& operator=(const ConfigPageSet&) = delete;

    // Null for a page this program does not have yet: its key then adds no page.
    CMyDlgVP* Page(ConfigPageId id) const { return m_Pages[static_cast<int>(id)].get(); }
    void Set(ConfigPageId id, std::unique_ptr<CMyDlgVP> page);

private:
    std::array<std::unique_ptr<CMyDlgVP>, kConfigPageCount> m_Pages;
};

// Builds the program's configuration pages into the set. A new page class gets its line here;
// pages that depend on each other (the Pelko output page reads its input page) are linked here
// too, before any window exists.
void MakeConfigPages(ConfigPageSet& pages);
