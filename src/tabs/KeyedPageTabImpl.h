#pragma once
// Member definitions of CKeyedPageTab, for the one file that instantiates each tab's base.
#include "tabs/KeyedPageTab.h"

#include "config/ConfigGlobals.h"
#include "framework/PageFrame.h"

#include <QShowEvent>
#include <QVBoxLayout>
#include <QWidget>

template <class Page>
bool CKeyedPageTab<Page>::OnInitDialog()
{
    CPageDialog::OnInitDialog();
    // The frame keeps the template's left and top margin on every side and grows with the tab.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_FrameRect.left(), m_FrameRect.top(), m_FrameRect.left(),
                               m_FrameRect.top());
    m_Frame = new CPageFrame(this);
    layout->addWidget(m_Frame);
    return true;
}

template <class Page>
void CKeyedPageTab<Page>::OnDestroyPage()
{
    // The pages are members: take their windows down and out of ours before ours go.
    for (const KeyedPage& entry : PageTable()) {
        if (entry.page) {
            entry.page->DestroyPage();
            entry.page->setParent(nullptr);
        }
    }
    m_Frame = nullptr;
}

template <class Page>
Page* CKeyedPageTab<Page>::PageForKey(const QString& key)
{
    for (const KeyedPage& entry : PageTable()) {
        if (key == QLatin1String(entry.key))
            return entry.page;
    }
    return nullptr;
}

template <class Page>
bool CKeyedPageTab<Page>::SelectPage(ModelVersionRecord version)
{
    Page* page = PageForKey(PageKey(version));
    if (!page)
        return false;
    m_CurrentPage = page;
    page->Create(m_Frame ? m_Frame->Holder() : static_cast<QWidget*>(this));
    return true;
}

template <class Page>
bool CKeyedPageTab<Page>::ShowModelPage()
{
    if (!SelectPage(g_Selection.version))
        return false;
    if (m_Frame)
        m_Frame->Place(m_CurrentPage);
    m_CurrentPage->show();
    return true;
}

template <class Page>
void CKeyedPageTab<Page>::DestroyCurrentPage()
{
    if (m_CurrentPage && m_CurrentPage->IsCreated())
        m_CurrentPage->DestroyPage();
}

template <class Page>
void CKeyedPageTab<Page>::OnShowWindow(bool show)
{
    if (!m_CurrentPage || !m_CurrentPage->IsCreated())
        return;
    m_CurrentPage->setVisible(show);
}

template <class Page>
void CKeyedPageTab<Page>::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    if (!event->spontaneous())
        OnShowWindow(true);
}

template <class Page>
void CKeyedPageTab<Page>::hideEvent(QHideEvent* event)
{
    CPageDialog::hideEvent(event);
    if (!event->spontaneous())
        OnShowWindow(false);
}
