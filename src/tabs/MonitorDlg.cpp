/*
 * Supplies what the base class's ShowModelPage picks from: PageKey reads the key out of the
 * version record, the PageTable rows are searched for it, and the matching page is created on the
 * frame and shown.
 */
#include "tabs/MonitorDlg.h"

#include "framework/SettingPageBase.h"
#include "lines/brennik/MonitorBrennikDlg.h"
#include "lines/cavel/MonitorCavelDlg.h"
#include "lines/dorsalo/MonitorDorsaloDlg.h"
#include "lines/nimbo/MonitorNimboDlg.h"
#include "lines/ostra/MonitorOstraDlg.h"
#include "lines/pelko/MonitorPelkoDlg.h"
#include "lines/wend/MonitorWendDlg.h"
#include "lines/yelvan/MonitorYelvanDlg.h"
#include "tabs/KeyedPageTabImpl.h"

// Emits the members defined in KeyedPageTabImpl.h; the extern declaration in the header leaves
// that to this line, and linking fails without it.
template class CKeyedPageTab<MyMoniValueDlgVP>;

// The frame (control 1535) marks where the page goes.
MonitorDlg::MonitorDlg(QWidget* parent)
    : CKeyedPageTab(kTemplateId, QRect(2, 2, 754, 410), parent),
      m_BrennikPage(std::make_unique<MonitBrennikValueDlg>()),
      m_DorsaloPage(std::make_unique<MonitDorsaloValueDlg>()),
      m_OstraPage(std::make_unique<MonitOstraValueDlg>()),
      m_NimboPage(std::make_unique<MonitNimboValueDlg>()),
      m_CavelPage(std::make_unique<MonitCavelValueDlg>()),
      m_YelvanPage(std::make_unique<MonitYelvanDlg>()),
      m_WendPage(std::make_unique<MonitWendValueDlg>()),
      m_PelkoPage(std::make_unique<MonitNabbitDlg>())
{
}

// Defined here because the unique_ptr members need the complete page types to delete them.
MonitorDlg::~MonitorDlg() = default;

std::vector<MonitorDlg::KeyedPage> MonitorDlg::PageTable()
{
    // get() only lends the pages. OnDestroyPage walks these same rows to unparent them, as a Qt
    // parent would delete children the unique_ptrs own.
    return {
        {"Monitor_Ostra_Qarv", m_OstraPage.get()},
        {"Monitor_Brennik", m_BrennikPage.get()},
        {"Monitor_Dorsalo", m_DorsaloPage.get()},
        {"Monitor_Nimbo", m_NimboPage.get()},
        {"Monitor_Cavel", m_CavelPage.get()},
        {"Monitor_Wend", m_WendPage.get()},
        {"Monitor_Yelvan", m_YelvanPage.get()},
        {"Monitor_Pelko", m_PelkoPage.get()},
    };
}

QString MonitorDlg::PageKey(const ModelVersionRecord& version) const
{
    return version.typeDlgMonitorOutput;
}
