#include "framework/PageOperation.h"

#include "framework/SettingPageBase.h"

#include <QAbstractButton>
#include <QThread>

#include <map>
#include <vector>

namespace {
bool g_operationRunning = false;
std::map<const void*, bool> g_ticksAtStart;
// The event-loop level of each running automation scope, innermost last. Code of the automation
// runs at its level; anything dispatched while it waits runs in a loop nested deeper.
std::vector<int> g_automationLevels;
void (*g_endListener)() = nullptr;

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

bool MayStart(PageOperation::Kind kind)
{
    if (g_operationRunning)
        return false;
    return g_automationLevels.empty() || kind == PageOperation::Kind::Poll ||
           g_automationLevels.back() == LoopLevel();
}

void TellEnd()
{
    if (g_endListener)
        g_endListener();
}
}  // namespace

PageOperation::PageOperation()
{
    if (!MayStart(Kind::Operation))
        return;
    g_operationRunning = true;
    m_Started = true;
}

PageOperation::PageOperation(CMySettingDlgVP* page, Kind kind)
{
    if (!MayStart(kind))
        return;
    g_operationRunning = true;
    m_Started = true;
    if (!page)
        return;
    for (const CSetObjProcess* point : page->m_SetPoints.m_Items)
        g_ticksAtStart[point] = point->IsChecked();
}

PageOperation::~PageOperation()
{
    if (!m_Started)
        return;
    g_ticksAtStart.clear();
    g_operationRunning = false;
    TellEnd();
}

bool PageOperation::Running()
{
    return g_operationRunning;
}

bool PageOperation::Busy()
{
    return g_operationRunning || !g_automationLevels.empty();
}

bool PageOperation::TickAtStart(const void* item, bool* ticked)
{
    const auto found = g_ticksAtStart.find(item);
    if (found == g_ticksAtStart.end())
        return false;
    *ticked = found->second;
    return true;
}

bool PageOperation::Ticked(const void* item, const QAbstractButton* box)
{
    if (!box)
        return false;
    bool ticked = false;
    if (TickAtStart(item, &ticked))
        return ticked;
    return box->isChecked();
}

void PageOperation::KeepTick(const void* item, bool ticked)
{
    if (g_operationRunning)
        g_ticksAtStart.emplace(item, ticked);
}

void PageOperation::SetEndListener(void (*listener)())
{
    g_endListener = listener;
}

AutomationScope::AutomationScope()
{
    g_automationLevels.push_back(LoopLevel());
}

AutomationScope::~AutomationScope()
{
    g_automationLevels.pop_back();
    TellEnd();
}

bool RunPageOperation(const std::function<bool()>& body, CMySettingDlgVP* page)
{
    const PageOperation op(page);
    if (!op)
        return false;
    return body();
}
