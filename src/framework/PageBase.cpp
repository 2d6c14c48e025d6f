#include "framework/PageBase.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>

CPageDialog::CPageDialog(int templateId, QWidget* parent) : QWidget(parent), m_TemplateId(templateId)
{
}

CPageDialog::~CPageDialog() = default;

bool CPageDialog::Create(QWidget* parent)
{
    if (m_Created)
        return true;
    if (parent && parentWidget() != parent)
        setParent(parent);
    m_Created = true;
    return OnInitDialog();
}

void CPageDialog::DestroyPage()
{
    if (!m_Created)
        return;
    hide();
    ++m_Generation;
    OnDestroyPage();
    KillTimer(TIMER_PAGE_POLL);
    delete layout();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    m_Created = false;
}

bool CPageDialog::OnInitDialog() { return OnInitDialogDefault(); }

LRESULT CPageDialog::OnMessage(unsigned, WPARAM, LPARAM) { return 0; }

void CPageDialog::InstallKeyFilter(QWidget* control)
{
    if (control)
        control->installEventFilter(this);
}

bool CPageDialog::PreTranslateMessage(QWidget*, QKeyEvent*) { return false; }

bool CPageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return PreTranslateMessage(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}
