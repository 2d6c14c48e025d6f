#pragma once
// The common ground of every page: a QWidget that is built once it has its parent (the
// dialog initialisation), receives window timers and numbered messages, and pre-translates the
// keys typed into its controls.
#include "platform/WindowMessages.h"

#include <QPointer>
#include <memory>
#include <QWidget>

class QKeyEvent;
class QLineEdit;

// Page timer of the calibration and monitoring pages: poll once a second while shown.
constexpr unsigned TIMER_PAGE_POLL = 2;

class CPageDialog : public QWidget, public MessageTarget
{
    Q_OBJECT
public:
    explicit CPageDialog(int templateId = 0, QWidget* parent = nullptr);
    ~CPageDialog() override;

    int TemplateId() const { return m_TemplateId; }

    // Builds the page's window: reparents it and runs OnInitDialog once. A second call on a
    // built page only returns true.
    bool Create(QWidget* parent);
    bool IsCreated() const { return m_Created; }
    // Takes the page's window down (its controls are deleted, the page object stays), so that
    // Create can build it again, for another model or language.
    void DestroyPage();

    // The dialog initialisation; pages override it and call their base's first.
    virtual bool OnInitDialog();
    bool OnInitDialogDefault() { return true; }
    // The base data exchange binds nothing; pages bind their controls when they build them.
    void PlainDoDataExchange() {}

    LRESULT OnMessage(unsigned id, WPARAM wParam, LPARAM lParam) override;

    // Counts every DestroyPage; an operation that waited for the device checks it to know its
    // controls are still there.
    unsigned Generation() const { return m_Generation; }

    // Routes the key events of a control through PreTranslateMessage, and the whole texts its
    // edit would take (a paste, a drop) through AcceptsText.
    void InstallKeyFilter(QWidget* control);

protected:
    // Called for key presses aimed at the page's controls; true swallows the key.
    virtual bool PreTranslateMessage(QWidget* target, QKeyEvent* event);
    // Whether the technician may leave text in edit (an edit the page knows nothing of: yes).
    virtual bool AcceptsText(const QLineEdit* edit, const QString& text) const;
    // Lets a base class forget the controls of its items before they are deleted.
    virtual void OnDestroyPage() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_TemplateId;
    bool m_Created = false;
    unsigned m_Generation = 0;
    // False once the page is being destroyed: its edits' text judges then take any text.
    std::shared_ptr<bool> m_JudgesLive = std::make_shared<bool>(true);
};

// Tells a page operation whether its page is still the one it started on.
class PageGuard
{
public:
    explicit PageGuard(CPageDialog* page) : m_Page(page), m_Generation(page->Generation()) {}
    bool Alive() const { return m_Page && m_Page->Generation() == m_Generation; }

private:
    QPointer<CPageDialog> m_Page;
    unsigned m_Generation;
};
