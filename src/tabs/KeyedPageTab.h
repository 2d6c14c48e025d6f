#pragma once
// A tab that owns one page per device line and shows the one whose key the current version
// record names, on its frame. The calibration and monitoring tabs differ only in their pages,
// the key they compare and where the frame lies.
#include "framework/PageBase.h"

#include "config/ModelRecords.h"

#include <QRect>
#include <vector>

class QWidget;
class CPageFrame;

template <class Page>
class CKeyedPageTab : public CPageDialog
{
public:
    CKeyedPageTab(int templateId, QRect frame, QWidget* parent)
        : CPageDialog(templateId, parent), m_FrameRect(frame)
    {
    }

    // Picks the page whose key equals the version's key and creates it; false (current page
    // unchanged) for a key that names no page.
    bool SelectPage(ModelVersionRecord version);
    // Selects the page of g_Selection's version, places it on the frame and shows it.
    virtual bool ShowModelPage();
    // Takes the current page's window down; the pointer stays.
    virtual void DestroyCurrentPage();

    // May be a page whose window is down.
    Page* CurrentPage() const { return m_CurrentPage; }
    // Where the page shows; it scrolls a page larger than the tab.
    CPageFrame* Frame() const { return m_Frame; }

protected:
    struct KeyedPage
    {
        const char* key;
        Page* page;
    };
    // In the order the keys are compared. A null page is one not built into this container
    // yet: its key selects nothing, exactly as a key outside the table.
    virtual std::vector<KeyedPage> PageTable() = 0;
    virtual QString PageKey(const ModelVersionRecord& version) const = 0;

    bool OnInitDialog() override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnShowWindow(bool show);
    Page* PageForKey(const QString& key);

    QRect m_FrameRect;  // the frame's margins in the tab: its left and top edge
    Page* m_CurrentPage = nullptr;
    CPageFrame* m_Frame = nullptr;
};
