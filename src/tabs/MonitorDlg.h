#pragma once
// The monitoring tab: owns one monitor page per device line and shows the one that the
// current version record names, on its frame.
#include "tabs/KeyedPageTab.h"

#include <memory>

class MyMoniValueDlgVP;
class MonitOstraValueDlg;
class MonitBrennikValueDlg;
class MonitDorsaloValueDlg;
class MonitNimboValueDlg;
class MonitCavelValueDlg;
class MonitWendValueDlg;
class MonitYelvanDlg;
class MonitNabbitDlg;

extern template class CKeyedPageTab<MyMoniValueDlgVP>;

class MonitorDlg : public CKeyedPageTab<MyMoniValueDlgVP>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;

    explicit MonitorDlg(QWidget* parent = nullptr);
    ~MonitorDlg() override;

    // One page of every line that has one, built with the tab and kept for the run.
    std::unique_ptr<MonitBrennikValueDlg> m_BrennikPage;
    std::unique_ptr<MonitDorsaloValueDlg> m_DorsaloPage;
    std::unique_ptr<MonitOstraValueDlg> m_OstraPage;
    std::unique_ptr<MonitNimboValueDlg> m_NimboPage;
    std::unique_ptr<MonitCavelValueDlg> m_CavelPage;
    std::unique_ptr<MonitYelvanDlg> m_YelvanPage;
    std::unique_ptr<MonitWendValueDlg> m_WendPage;
    std::unique_ptr<MonitNabbitDlg> m_PelkoPage;

protected:
    std::vector<KeyedPage> PageTable() override;
    QString PageKey(const ModelVersionRecord& version) const override;
};
