/*
 * Ties each calibration key to its page member, so that the base class can find, create and show
 * the page for the selected version.
 */
#include "tabs/SettingDlg.h"

#include "framework/SettingPageBase.h"
#include "tabs/KeyedPageTabImpl.h"

template class CKeyedPageTab<CMySettingDlgVP>;

// The frame (control 1158) marks where the page goes.
SettingDlg::SettingDlg(QWidget* parent) : CKeyedPageTab(kTemplateId, QRect(14, 12, 864, 390), parent) {}

SettingDlg::~SettingDlg() = default;

std::vector<SettingDlg::KeyedPage> SettingDlg::PageTable()
{
    // Keys must match the version record exactly, case included; a page without a row here can't
    // be selected.
    return {
        {"SetCalibrate_Ostra_Qarv", &m_OstraPage},
        {"SetCalibrate_Rundel_Qarv", &m_RundelPage},
        {"SetCalibrate_Brennik", &m_BrennikPage},
        {"SetCalibrate_Dorsalo", &m_DorsaloPage},
        {"SetCalibrate_Lumbo", &m_LumboPage},
        {"SetCalibrate_Nimbo", &m_NimboPage},
        {"SetCalibrate_Wend", &m_WendPage},
        {"SetCalibrate_Cavel", &m_CavelPage},
        {"SetCalibrate_Sorrel", &m_SorrelPage},
        {"SetCalibrate_Hesk", &m_HeskPage},
        {"SetCalibrate_Yelvan", &m_YelvanPage},
        {"SetCalibrate_Pelko", &m_PelkoPage},
    };
}

QString SettingDlg::PageKey(const ModelVersionRecord& version) const
{
    // A key outside the table, an empty one included, makes ShowModelPage return false and keeps
    // the current page.
    return version.typeDlgSetCalibrate;
}
