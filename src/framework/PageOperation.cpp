#include "framework/PageOperation.h"

namespace {
bool g_operationRunning = false;
}

PageOperation::PageOperation()
{
    if (g_operationRunning)
        return;
    g_operationRunning = true;
    m_Started = true;
}

PageOperation::~PageOperation()
{
    if (m_Started)
        g_operationRunning = false;
}

bool PageOperation::Running()
{
    return g_operationRunning;
}

bool RunPageOperation(const std::function<bool()>& body)
{
    const PageOperation op;
    if (!op)
        return false;
    return body();
}
