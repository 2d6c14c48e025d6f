#include "automation/AssistantWindows.h"

#include "config/ConfigGlobals.h"
#include "platform/MessageBox.h"

#include <QListWidget>
#include <QVBoxLayout>

CAssistantWindow::CAssistantWindow(int templateId, const QString& title)
    : CPageDialog(templateId), m_Title(title)
{
}

void CAssistantWindow::ShowOwnedBy(QWidget* owner)
{
    if (!IsCreated()) {
        setParent(owner, Qt::Window);
        setWindowTitle(m_Title);
        Create(owner);
    }
    show();
    raise();
}

AutoAssistantDlg::AutoAssistantDlg()
    : CAssistantWindow(kTemplateId, QStringLiteral("AutoAssistant"))
{
}

bool AutoAssistantDlg::OnInitDialog()
{
    CAssistantWindow::OnInitDialog();
    auto* layout = new QVBoxLayout(this);
    m_StepList = new QListWidget(this);
    layout->addWidget(m_StepList);
    resize(420, 360);
    return true;
}

void AutoAssistantDlg::OnDestroyPage() { m_StepList = nullptr; }

bool AutoAssistantDlg::ListFlows()
{
    if (m_StepList)
        m_StepList->clear();
    if (g_CurrentFlow.steps.empty()) {
        MessageBox(this, QStringLiteral("没有找到相关自动标定流程！"), QStringLiteral("info"));
        return false;
    }
    if (m_StepList) {
        for (const StepRecord& step : g_CurrentFlow.steps)
            m_StepList->addItem(step.CommandStr);
    }
    return true;
}

AutoAssisUdpDlg::AutoAssisUdpDlg() : CAssistantWindow(kTemplateId, QStringLiteral("AutoAssisUdp"))
{
}
