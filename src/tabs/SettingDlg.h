#pragma once
// The calibration tab: owns one calibration page per device line and shows the one that the
// current version record names, on its frame.
#include "tabs/KeyedPageTab.h"

class CMySettingDlgVP;

extern template class CKeyedPageTab<CMySettingDlgVP>;

class SettingDlg : public CKeyedPageTab<CMySettingDlgVP>
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 133;

    explicit SettingDlg(QWidget* parent = nullptr);
    ~SettingDlg() override;

protected:
    std::vector<KeyedPage> PageTable() override;
    QString PageKey(const ModelVersionRecord& version) const override;
};
