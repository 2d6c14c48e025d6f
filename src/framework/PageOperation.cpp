#include "framework/PageOperation.h"

#include "framework/SettingPageBase.h"

#include <map>

namespace {
bool g_operationRunning = false;
std::map<const CSetObjProcess*, bool> g_ticksAtStart;
void (*g_endListener)() = nullptr;
}  // namespace

PageOperation::PageOperation()
{
    if (g_operationRunning)
        return;
    g_operationRunning = true;
    m_Started = true;
}

PageOperation::PageOperation(CMySettingDlgVP* page) : PageOperation()
{
    if (!m_Started || !page)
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
    if (g_endListener)
        g_endListener();
}

bool PageOperation::Running()
{
    return g_operationRunning;
}

bool PageOperation::TickAtStart(const CSetObjProcess* point, bool* ticked)
{
    const auto found = g_ticksAtStart.find(point);
    if (found == g_ticksAtStart.end())
        return false;
    *ticked = found->second;
    return true;
}

void PageOperation::SetEndListener(void (*listener)())
{
    g_endListener = listener;
}

bool RunPageOperation(const std::function<bool()>& body, CMySettingDlgVP* page)
{
    const PageOperation op(page);
    if (!op)
        return false;
    return body();
}
