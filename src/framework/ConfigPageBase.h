#pragma once
// CMyDlgVP: the base of every configuration page. A page builds its ParamGroup (usually with
// PageLayout) in OnInitDialog; the configuration tab then reads, writes, validates and shows
// the page through these operations only.
#include "framework/PageBase.h"
#include "framework/ParamObjects.h"

#include <functional>
#include <utility>
#include <vector>

class CDeviceComm;
class CMyProgressCtrl;
class QTreeWidget;

class CMyDlgVP : public CPageDialog
{
    Q_OBJECT
public:
    explicit CMyDlgVP(int templateId = 0, QWidget* parent = nullptr);
    ~CMyDlgVP() override;

    // In slot order.
    virtual bool ExportGroup(ParamGroup* group);
    virtual bool ImportGroup(ParamGroup group, QTreeWidget* tree, CMyProgressCtrl* progress);
    // Each operation stops at the first failing item (which has shown its message) and
    // returns false; items without a select box (hidden items) always take part.
    virtual bool WriteAll();
    virtual bool ReadAll();
    virtual bool ValidateAll();
    // The same checks on the values the items hold now, no control read: what the download
    // would judge were these its values (a parameter file's exact ones put in by the caller).
    bool JudgeValues();
    // What a parameter file keeps: every item takes what its control shows, ticked or not; an
    // empty text or "Unknown" passes, any other gets the item's own check (the page's checks
    // across items are the download's).
    virtual bool ValidateShownValues();
    virtual bool ShowAllValues();
    virtual int ExtraDownloadCount();
    virtual bool DownloadExtra();
    // True when the key is to be swallowed: Esc and Enter always, typed characters by the
    // filter kind of the item whose edit (or combo edit part) receives them.
    virtual bool FilterKey(QWidget* target, QKeyEvent* event);
    virtual void SelectAll(bool on);
    virtual void OnPageActivate();
    // Non-empty on a page whose values the device does not hold (they live in parameter files
    // only): the note a transfer shows when it passes the page's ticked items by. Such a page
    // takes no part in validation, uploads or downloads.
    virtual QString OffDeviceNote() const { return QString(); }
    // True on a page whose every value write carries its own store (the item's write ends
    // with the device's commit): an item written is an item stored. Elsewhere a commit stores
    // what was written before it.
    virtual bool CommitsEachItem() const { return false; }
    // What the page's checks, labels and conversions read besides its items' values (a type
    // or unit last read or chosen, a range the device was seen to hold), as it stands now: the
    // returned call puts it back. Empty on a page that keeps none.
    virtual std::function<void()> LineStateNow() { return {}; }
    // True when the page has an item a transfer would take (no select box, or a ticked one).
    bool HasSelectedItems() const;

    bool UpdateTreeItemText(const QString& key);
    // Puts the key filter on every item's edit and combo edit part (the layout builder does
    // this for the items it lays out).
    void AttachKeyFilters();
    // One progress step, when the page has a progress bar.
    void StepProgress();
    // Runs fn now or, while ReadAll reads the page, once every item has been read and shown
    // (for each key the last fn, in the order of first calls): a list or label that follows
    // another item then sees that item as the device holds it, not as the page showed it
    // before. A hook a later read depends on runs at once instead.
    void AfterReads(const void* key, std::function<void()> fn);

    ParamGroup m_Group;
    ParamGroup* m_pGroup = &m_Group;
    CDeviceComm* m_pComm = nullptr;
    QTreeWidget* m_pTree = nullptr;
    CMyProgressCtrl* m_pProgress = nullptr;

protected:
    bool PreTranslateMessage(QWidget* target, QKeyEvent* event) override;
    bool AcceptsText(const QLineEdit* edit, const QString& text) const override;
    void OnDestroyPage() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

protected:
    // Takes what the item's control shows as its value, except while JudgeValues runs.
    void FetchForCheck(CConfigObjProcess& item) const;

private:
    bool ReadItems();

    bool m_JudgingValues = false;
    bool m_Reading = false;
    std::vector<std::pair<const void*, std::function<void()>>> m_AfterReads;
};

// Applies a configuration-page filter kind to a character typed into edit.
bool FilterConfigCharacter(unsigned char kind, QLineEdit* edit, QChar character);
// Applies a calibration-page filter kind (3 and 4 are both signed decimal).
bool FilterSetPointCharacter(unsigned char kind, QLineEdit* edit, QChar character);
// The whole texts the technician may leave in an edit of each kind, as its characters could
// be typed (the kind's paste and drop judge; read-only and unfiltered kinds take any).
bool ConfigTextAllowed(unsigned char kind, const QString& text);
bool SetPointTextAllowed(unsigned char kind, const QString& text);
// What an item's write learnt that its download's closing status says (a save the device did
// not answer): noted during the write, taken by the download.
void NoteForDownload(const QString& text);
QStringList TakeDownloadNotes();

// Forgets every control of an item (its page's window is being taken down).
void ForgetControls(CConfigObjProcess* item);
