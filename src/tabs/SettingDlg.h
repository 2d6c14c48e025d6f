/*
 * Holds the calibration pages by value, which is why their full headers are included here, and
 * overrides the two hooks through which the base class looks a page up by key and later takes it
 * down.
 */
#pragma once
// The calibration tab: owns one calibration page per device line and shows the one that the
// current version record names, on its frame.
#include "lines/brennik/SetBrennikCalibrateDlg.h"
#include "lines/cavel/SetCavelCalibrateDlg.h"
#include "lines/dorsalo/SetDorsaloCalibrateDlg.h"
#include "lines/hesk/SetHeskCalibrateDlg.h"
#include "lines/lumbo/SetLumboCalibrateDlg.h"
#include "lines/nimbo/SetNimboCalibrateDlg.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "lines/pelko/SettingCalibrateDlg.h"
#include "lines/rundel/SettingRundelCalibrateDlg.h"
#include "lines/sorrel/SetSorrelCalibrateDlg.h"
#include "lines/wend/SetWendCalibrateDlg.h"
#include "lines/yelvan/YelvanCalibrateDlg.h"
#include "tabs/KeyedPageTab.h"

// Including files use the instantiation in SettingDlg.cpp, so they don't need the member bodies.
extern template class CKeyedPageTab<CMySettingDlgVP>;

class SettingDlg : public CKeyedPageTab<CMySettingDlgVP>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 133;

    explicit SettingDlg(QWidget* parent = nullptr);
    ~SettingDlg() override;

    // The pages are built and destroyed with the tab, so a Qt parent must never delete one:
    // OnDestroyPage unparents them first.
    SettingOstraCalibrateDlg m_OstraPage;
    SettingRundelCalibrateDlg m_RundelPage;
    SetBrennikCalibrateDlg m_BrennikPage;
    SetDorsaloCalibrateDlg m_DorsaloPage;
    YelvanCalibrateDlg m_YelvanPage;
    SetLumboCalibrateDlg m_LumboPage;
    SetHeskCalibrateDlg m_HeskPage;
    SettingCalibrateDlg m_PelkoPage;
    SetNimboCalibrateDlg m_NimboPage;
    SetWendCalibrateDlg m_WendPage;
    SetCavelCalibrateDlg m_CavelPage;
    SetSorrelCalibrateDlg m_SorrelPage;

protected:
    // Returns pointers to the members above, valid as long as the tab lives.
    std::vector<KeyedPage> PageTable() override;
    QString PageKey(const ModelVersionRecord& version) const override;
};
