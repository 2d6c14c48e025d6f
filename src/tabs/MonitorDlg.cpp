#include "tabs/MonitorDlg.h"

#include "framework/SettingPageBase.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "tabs/KeyedPageTabImpl.h"

template class CKeyedPageTab<MyMoniValueDlgVP>;

// The frame (control 1535) marks where the page goes.
MonitorDlg::MonitorDlg(QWidget* parent)
    : CKeyedPageTab(kTemplateId, QRect(2, 2, 754, 410), parent),
      m_OstraPage(std::make_unique<MonitOstraValueDlg>())
{
}

MonitorDlg::~MonitorDlg() = default;

std::vector<MonitorDlg::KeyedPage> MonitorDlg::PageTable()
{
    return {
        {"Monitor_Ostra_Qarv", m_OstraPage.get()},
        {"Monitor_Brennik", nullptr},     // MonitBrennikValueDlg, 168
        {"Monitor_Dorsalo", nullptr},     // MonitDorsaloValueDlg, 223
        {"Monitor_Nimbo", nullptr},       // MonitNimboValueDlg, 168
        {"Monitor_Cavel", nullptr},       // MonitCavelValueDlg, 190
        {"Monitor_Wend", nullptr},        // MonitWendValueDlg, 205
        {"Monitor_Yelvan", nullptr},      // MonitYelvanDlg, 193
        {"Monitor_Pelko", nullptr},       // MonitNabbitDlg, 217
    };
}

QString MonitorDlg::PageKey(const ModelVersionRecord& version) const
{
    return version.typeDlgMonitorOutput;
}
