#include "pages/monitor/MonitorDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/SettingPageBase.h"

#include <QShowEvent>

MonitorDlg::MonitorDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

MonitorDlg::~MonitorDlg() = default;

bool MonitorDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    m_Frame = new QWidget(this);
    m_Frame->setGeometry(2, 2, 754, 410);
    m_Frame->hide();
    return true;
}

void MonitorDlg::OnDestroyPage()
{
    // The pages are members: take their windows down and out of ours before ours go.
    for (const KeyedPage& entry : PageTable()) {
        if (entry.page) {
            entry.page->DestroyPage();
            entry.page->setParent(nullptr);
        }
    }
    m_Frame = nullptr;
}

std::vector<MonitorDlg::KeyedPage> MonitorDlg::PageTable()
{
    // In the order the keys are compared. A null page is one not built into this container
    // yet: its key selects nothing, exactly as a key outside the table.
    return {
        {"Monitor_Ostra_Qarv", nullptr},  // MonitOstraValueDlg, template 150
        {"Monitor_Brennik", nullptr},     // MonitBrennikValueDlg, 168
        {"Monitor_Dorsalo", nullptr},     // MonitDorsaloValueDlg, 223
        {"Monitor_Nimbo", nullptr},       // MonitNimboValueDlg, 168
        {"Monitor_Cavel", nullptr},       // MonitCavelValueDlg, 190
        {"Monitor_Wend", nullptr},        // MonitWendValueDlg, 205
        {"Monitor_Yelvan", nullptr},      // MonitYelvanDlg, 193
        {"Monitor_Pelko", nullptr},       // MonitNabbitDlg, 217
    };
}

MyMoniValueDlgVP* MonitorDlg::PageForKey(const QString& key)
{
    for (const KeyedPage& entry : PageTable()) {
        if (key == QLatin1String(entry.key))
            return entry.page;
    }
    return nullptr;
}

bool MonitorDlg::SelectPage(ModelVersionRecord version)
{
    MyMoniValueDlgVP* page = PageForKey(version.typeDlgMonitorOutput);
    if (!page)
        return false;
    m_CurrentPage = page;
    page->Create(this);
    return true;
}

bool MonitorDlg::ShowModelPage()
{
    if (!SelectPage(g_Selection.version))
        return false;
    if (m_Frame)
        m_CurrentPage->setGeometry(m_Frame->geometry());
    m_CurrentPage->show();
    return true;
}

void MonitorDlg::DestroyCurrentPage()
{
    if (m_CurrentPage && m_CurrentPage->IsCreated())
        m_CurrentPage->DestroyPage();
}

void MonitorDlg::OnShowWindow(bool show)
{
    if (!m_CurrentPage || !m_CurrentPage->IsCreated())
        return;
    m_CurrentPage->setVisible(show);
}

void MonitorDlg::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    if (!event->spontaneous())
        OnShowWindow(true);
}

void MonitorDlg::hideEvent(QHideEvent* event)
{
    CPageDialog::hideEvent(event);
    if (!event->spontaneous())
        OnShowWindow(false);
}
