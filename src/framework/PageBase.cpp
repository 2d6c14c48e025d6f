/*
 * Builds a page's controls, takes them down and builds them again within one page object, and
 * passes what is typed into them to PreTranslateMessage. DestroyPage raises the generation, by
 * which a PageGuard taken earlier sees that its controls are gone.
 */
#include "framework/PageBase.h"

#include "framework/InputFilter.h"
#include "framework/PageFrame.h"

#include <QComboBox>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>

CPageDialog::CPageDialog(int templateId, QWidget* parent) : QWidget(parent), m_TemplateId(templateId)
{
}

CPageDialog::~CPageDialog()
{
    *m_JudgesLive = false;
}

bool CPageDialog::Create(QWidget* parent)
{
    if (m_Created)
        return true;
    if (parent && parentWidget() != parent)
        setParent(parent);
    // Set before OnInitDialog, so a Create call made from inside it returns at once instead of
    // building twice.
    m_Created = true;
    const bool built = OnInitDialog();
    FitEditsToValues(this);
    return built;
}

void CPageDialog::DestroyPage()
{
    if (!m_Created)
        return;
    hide();
    ++m_Generation;
    OnDestroyPage();
    KillTimer(TIMER_PAGE_POLL);
    // QWidget takes no second layout while one is set, so this one must go before the page is
    // built again.
    delete layout();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    m_Created = false;
}

bool CPageDialog::OnInitDialog() { return OnInitDialogDefault(); }

LRESULT CPageDialog::OnMessage(unsigned, WPARAM, LPARAM) { return 0; }

void CPageDialog::InstallKeyFilter(QWidget* control)
{
    if (!control)
        return;
    // Installing twice would not filter twice: Qt keeps one entry per filter object.
    control->installEventFilter(this);
    // A focused combo hands its keys to its edit part directly; both are watched.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    // The judge shares ownership of the flag: remaining edits are deleted by the QWidget
    // destructor, after this class's members are gone, and a judge called then must still be able
    // to read it.
    if (QLineEdit* edit = TypingEdit(control))
        InstallTextJudge(edit, [this, edit, live = m_JudgesLive](const QString& text) {
            return !*live || AcceptsText(edit, text);
        });
}

bool CPageDialog::PreTranslateMessage(QWidget*, QKeyEvent*) { return false; }

bool CPageDialog::AcceptsText(const QLineEdit*, const QString&) const { return true; }

bool CPageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return PreTranslateMessage(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    // Text committed by an input method does not arrive as key presses, so it is offered to
    // PreTranslateMessage as key events here.
    if (event->type() == QEvent::InputMethod && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        return CommitCharacterwise(TypingEdit(target), static_cast<QInputMethodEvent*>(event),
                                   [this, target](QKeyEvent* key) { return PreTranslateMessage(target, key); });
    }
    return QWidget::eventFilter(watched, event);
}
