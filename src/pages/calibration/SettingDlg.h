#pragma once
// The calibration tab: owns one calibration page per device line and shows the one that the
// current version record names, on its frame.
#include "framework/PageBase.h"

#include "config/ModelRecords.h"

#include <vector>

class CMySettingDlgVP;
class QWidget;

class SettingDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 133;

    explicit SettingDlg(QWidget* parent = nullptr);
    ~SettingDlg() override;

    // Picks the page whose key equals the version's typeDlgSetCalibrate and creates it; false
    // (current page unchanged) for a key that names no page.
    bool SelectPage(ModelVersionRecord version);
    // Selects the page of g_Selection's version, places it on the frame and shows it.
    virtual bool ShowModelPage();
    // Takes the current page's window down; the pointer stays.
    virtual void DestroyCurrentPage();

    // Read by the command interpreter; may be a page whose window is down.
    CMySettingDlgVP* CurrentPage() const { return m_CurrentPage; }
    QWidget* Frame() const { return m_Frame; }

protected:
    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnShowWindow(bool show);
    struct KeyedPage
    {
        const char* key;
        CMySettingDlgVP* page;
    };
    std::vector<KeyedPage> PageTable();
    // Page of a calibration key; null for a key that names no page (yet).
    CMySettingDlgVP* PageForKey(const QString& key);

    CMySettingDlgVP* m_CurrentPage = nullptr;
    QWidget* m_Frame = nullptr;  // control 1158, only marks where the page goes
};
