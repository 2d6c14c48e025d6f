#include "pages/calibration/SettingDlg.h"

#include "config/ConfigGlobals.h"
#include "framework/SettingPageBase.h"

#include <QShowEvent>

SettingDlg::SettingDlg(QWidget* parent) : CPageDialog(kTemplateId, parent) {}

SettingDlg::~SettingDlg() = default;

bool SettingDlg::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    m_Frame = new QWidget(this);
    m_Frame->setGeometry(14, 12, 864, 390);
    m_Frame->hide();
    return true;
}

void SettingDlg::OnDestroyPage()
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

std::vector<SettingDlg::KeyedPage> SettingDlg::PageTable()
{
    // In the order the keys are compared. A null page is one not built into this container
    // yet: its key selects nothing, exactly as a key outside the table.
    return {
        {"SetCalibrate_Ostra_Qarv", nullptr},   // SettingOstraCalibrateDlg, template 134
        {"SetCalibrate_Rundel_Qarv", nullptr},  // SettingRundelCalibrateDlg, 227
        {"SetCalibrate_Brennik", nullptr},      // SetBrennikCalibrateDlg, 144
        {"SetCalibrate_Dorsalo", nullptr},      // SetDorsaloCalibrateDlg, 224
        {"SetCalibrate_Lumbo", nullptr},        // SetLumboCalibrateDlg, 160
        {"SetCalibrate_Nimbo", nullptr},        // SetNimboCalibrateDlg, 176
        {"SetCalibrate_Wend", nullptr},         // SetWendCalibrateDlg, 207
        {"SetCalibrate_Cavel", nullptr},        // SetCavelCalibrateDlg, 189
        {"SetCalibrate_Sorrel", nullptr},       // SetSorrelCalibrateDlg, 180
        {"SetCalibrate_Hesk", nullptr},         // SetHeskCalibrateDlg, 184
        {"SetCalibrate_Yelvan", nullptr},       // YelvanCalibrateDlg, 194
        {"SetCalibrate_Pelko", nullptr},        // SettingCalibrateDlg, 216
    };
}

CMySettingDlgVP* SettingDlg::PageForKey(const QString& key)
{
    for (const KeyedPage& entry : PageTable()) {
        if (key == QLatin1String(entry.key))
            return entry.page;
    }
    return nullptr;
}

bool SettingDlg::SelectPage(ModelVersionRecord version)
{
    CMySettingDlgVP* page = PageForKey(version.typeDlgSetCalibrate);
    if (!page)
        return false;
    m_CurrentPage = page;
    page->Create(this);
    return true;
}

bool SettingDlg::ShowModelPage()
{
    if (!SelectPage(g_Selection.version))
        return false;
    if (m_Frame)
        m_CurrentPage->setGeometry(m_Frame->geometry());
    m_CurrentPage->show();
    return true;
}

void SettingDlg::DestroyCurrentPage()
{
    if (m_CurrentPage && m_CurrentPage->IsCreated())
        m_CurrentPage->DestroyPage();
}

void SettingDlg::OnShowWindow(bool show)
{
    if (!m_CurrentPage || !m_CurrentPage->IsCreated())
        return;
    m_CurrentPage->setVisible(show);
}

void SettingDlg::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    if (!event->spontaneous())
        OnShowWindow(true);
}

void SettingDlg::hideEvent(QHideEvent* event)
{
    CPageDialog::hideEvent(event);
    if (!event->spontaneous())
        OnShowWindow(false);
}
