#pragma once
// The monitoring tab: owns one monitor page per device line and shows the one that the
// current version record names, on its frame.
#include "framework/PageBase.h"

#include "config/ModelRecords.h"

#include <vector>

class MyMoniValueDlgVP;
class QWidget;

class MonitorDlg : public CPageDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;

    explicit MonitorDlg(QWidget* parent = nullptr);
    ~MonitorDlg() override;

    // Picks the page whose key equals the version's typeDlgMonitorOutput and creates it; false
    // (current page unchanged) for a key that names no page.
    bool SelectPage(ModelVersionRecord version);
    // Selects the page of g_Selection's version, places it on the frame and shows it.
    bool ShowModelPage();
    // Takes the current page's window down; the pointer stays.
    void DestroyCurrentPage();

    // May be a page whose window is down.
    MyMoniValueDlgVP* CurrentPage() const { return m_CurrentPage; }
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
        MyMoniValueDlgVP* page;
    };
    std::vector<KeyedPage> PageTable();
    // Page of a monitoring key; null for a key that names no page (yet).
    MyMoniValueDlgVP* PageForKey(const QString& key);

    MyMoniValueDlgVP* m_CurrentPage = nullptr;
    QWidget* m_Frame = nullptr;  // control 1535, only marks where the page goes
};
