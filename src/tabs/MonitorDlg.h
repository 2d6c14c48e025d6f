#pragma once
// The monitoring tab: owns one monitor page per device line and shows the one that the
// current version record names, on its frame.
#include "tabs/KeyedPageTab.h"

class MyMoniValueDlgVP;

extern template class CKeyedPageTab<MyMoniValueDlgVP>;

class MonitorDlg : public CKeyedPageTab<MyMoniValueDlgVP>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;

    explicit MonitorDlg(QWidget* parent = nullptr);
    ~MonitorDlg() override;

protected:
    std::vector<KeyedPage> PageTable() override;
    QString PageKey(const ModelVersionRecord& version) const override;
};
