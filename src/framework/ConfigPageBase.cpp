/*
 * Takes a page's parameter items through writing, reading, checking and display, one by one in
 * list order. WriteAll, ReadItems and the checks walk m_Group by index and stop at the first item
 * that fails. A transfer or a message can end the page in mid-loop, so a PageGuard is tested
 * before the item or m_Group is touched again. ReadAll sets m_Reading around ReadItems, and
 * AfterReads queues its calls while that flag stands. The free filter functions judge characters
 * and whole texts by filter kind; the page's key and text hooks find the item whose kind applies.
 */
#include "framework/ConfigPageBase.h"

#include "comm/DeviceComm.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/InputFilter.h"
#include "framework/ItemNames.h"
#include "framework/PageOperation.h"
#include "framework/StopRequest.h"
#include "framework/TextTools.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

// Sets only the shown id and text; the rest of value stays as the caller filled it.
void NameByShownText(const CConfigObjProcess& item, WriteBack* value, const std::vector<WriteBack>& record)
{
    const ListEntry shown = item.ShownTextOf(*value, record);
    value->shownId = shown.id;
    value->shown = shown.Text();
}

namespace {

bool IsEscOrEnter(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// True swallows the character, so the read-only kind answers true for all of them and a kind
// without a case lets them through.
bool FilterConfigCharacter(unsigned char kind, QLineEdit* edit, QChar character)
{
    switch (kind) {
    case kFilterReadOnly:
        return true;
    case kFilterSignedInteger:
        return g_TextTools.FilterSignedInteger(edit, character);
    case kFilterSignedDecimal:
        return g_TextTools.FilterSignedDecimal(edit, character);
    case kFilterDigits:
        return g_TextTools.FilterDigits(character);
    default:
        return false;
    }
}

bool FilterSetPointCharacter(unsigned char kind, QLineEdit* edit, QChar character)
{
    switch (kind) {
    case kFilterReadOnly:
        return true;
    case kFilterSignedInteger:
        return g_TextTools.FilterSignedInteger(edit, character);
    case kFilterSignedDecimal:
    case kFilterDigits:
        return g_TextTools.FilterSignedDecimal(edit, character);
    default:
        return false;
    }
}

// The result has the opposite sense to FilterConfigCharacter: true accepts the text here, but
// swallows the character there. The read-only kind falls to the default and is accepted.
bool ConfigTextAllowed(unsigned char kind, const QString& text)
{
    switch (kind) {
    case kFilterSignedInteger:
        return g_TextTools.SignedIntegerText(text);
    case kFilterSignedDecimal:
        return g_TextTools.SignedDecimalText(text);
    case kFilterDigits:
        return g_TextTools.DigitsText(text);
    default:
        return true;
    }
}

bool SetPointTextAllowed(unsigned char kind, const QString& text)
{
    switch (kind) {
    case kFilterSignedInteger:
        return g_TextTools.SignedIntegerText(text);
    case kFilterSignedDecimal:
    case kFilterDigits:
        return g_TextTools.SignedDecimalText(text);
    default:
        return true;
    }
}

// Only the pointers are cleared; no control is deleted here, and the item keeps its value.
void ForgetControls(CConfigObjProcess* item)
{
    item->m_TreeItem = nullptr;
    item->m_pWrittenMark = nullptr;
    item->m_pSelectBox = nullptr;
    item->m_pUnit = nullptr;
    item->m_pHint = nullptr;
    item->m_pEdit = nullptr;
    item->m_pCombo = nullptr;
    item->m_pDatePicker = nullptr;
}

CMyDlgVP::CMyDlgVP(int templateId, QWidget* parent)
    : CPageDialog(templateId, parent), m_pComm(DeviceChannel())
{
    // The page takes no edits while a device operation runs.
    LockDuringOperations(this);
}

CMyDlgVP::~CMyDlgVP() = default;

// The copy holds the same item pointers, so a change to an item shows in both groups.
bool CMyDlgVP::ExportGroup(ParamGroup* group)
{
    *group = m_Group;
    return true;
}

bool CMyDlgVP::ImportGroup(ParamGroup group, QTreeWidget* tree, CMyProgressCtrl* progress)
{
    m_Group = std::move(group);
    m_pTree = tree;
    m_pProgress = progress;
    return true;
}

void CMyDlgVP::StepProgress()
{
    if (m_pProgress)
        m_pProgress->StepIt();
}

// Unticked items take a progress step too: ten items with three ticked still make ten steps. Items
// written before a stop or failure stay written.
bool CMyDlgVP::WriteAll()
{
    const PageGuard guard(this);
    StopPoint stop(DeviceHeldValues());
    // By index: a transfer dispatches events, and the list must be re-read after each one.
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i) {
        CConfigObjProcess* item = m_Group.m_Items[i];
        if (item->IsSelected()) {
            if (stop.StopHere())
                return false;
            // The block ends the naming right after this write, so it cannot label what the next
            // item leaves owed.
            bool written = false;
            {
                // What a failure leaves owed is named as this item names it.
                const CHeldValues::ItemNaming naming(
                    DeviceHeldValues(), item->m_CaptionId,
                    [item](WriteBack* value, const std::vector<WriteBack>& record) { NameByShownText(*item, value, record); },
                    m_Group.m_NameCn, m_Group.m_NameEn);
                written = item->WriteToDevice(m_pComm);
            }
            // Tested before the result: once the page has ended, the item may not be touched even
            // to forget its device value.
            if (!guard.Alive())
                return false;
            if (!written) {
                // Some of its words may have gone: what it holds there is not known.
                item->ForgetDeviceValue();
                return false;
            }
            item->ShowValue();
            item->ShowWrittenMark(true);
            item->KeepDeviceUnit();
            item->SeeDeviceValue();
        }
        StepProgress();
    }
    return true;
}

// The key is only compared, never followed. A repeated key replaces its function in place: calls
// for A, B and A again leave the second A first, then B.
void CMyDlgVP::AfterReads(const void* key, std::function<void()> fn)
{
    if (!m_Reading) {
        fn();
        return;
    }
    for (auto& [pendingKey, pendingFn] : m_AfterReads) {
        if (pendingKey == key) {
            pendingFn = std::move(fn);
            return;
        }
    }
    m_AfterReads.emplace_back(key, std::move(fn));
}

bool CMyDlgVP::ReadAll()
{
    const PageGuard guard(this);
    m_Reading = true;
    const bool read = ReadItems();
    if (!guard.Alive())
        return false;
    // Cleared before the queued calls run, so an AfterReads made inside one of them runs at once
    // instead of joining a list already taken.
    m_Reading = false;
    // Whatever was read is shown whole, a failed read's earlier items too.
    for (auto pending = std::exchange(m_AfterReads, {}); auto& entry : pending) {
        // The calls run from a local list, so OnDestroyPage clearing m_AfterReads does not destroy
        // the one that is running.
        entry.second();
        if (!guard.Alive())
            return false;
    }
    return read;
}

bool CMyDlgVP::ReadItems()
{
    const PageGuard guard(this);
    StopPoint stop(DeviceHeldValues());
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i) {
        CConfigObjProcess* item = m_Group.m_Items[i];
        if (item->IsSelected()) {
            if (stop.StopHere())
                return false;
            const bool read = item->ReadFromDevice(m_pComm);
            if (!guard.Alive())
                return false;
            // The failing item is neither shown nor stepped, and ReadAll still runs the queued
            // calls for the items before it.
            if (!read)
                return false;
            item->ShowValue();
            // The value now comes from a read, so a mark left by an earlier write is taken off.
            item->ShowWrittenMark(false);
            item->KeepDeviceUnit();
            item->SeeDeviceValue();
        }
        StepProgress();
    }
    return true;
}

// Passing an item, ticked or not, also takes off its written mark. If the third of five items
// fails, the first two lose their marks and the last three keep theirs.
bool CMyDlgVP::ValidateAll()
{
    const PageGuard guard(this);
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i) {
        CConfigObjProcess* item = m_Group.m_Items[i];
        // An item without a value control (a hidden commit or password item) has nothing to
        // fetch and always passes.
        if (item->IsSelected() && item->HasValueControl()) {
            FetchForCheck(*item);
            const bool valid = item->ValidateValue();
            if (!guard.Alive())
                return false;
            if (!valid)
                return false;
        }
        item->ShowWrittenMark(false);
    }
    return true;
}

// ValidateAll is virtual, so a page's own checks run here as well. The earlier flag is put back
// rather than set to false, which keeps an outer JudgeValues in force after a nested one.
bool CMyDlgVP::JudgeValues()
{
    const bool before = std::exchange(m_JudgingValues, true);
    const PageGuard guard(this);
    const bool valid = ValidateAll();
    if (guard.Alive())
        m_JudgingValues = before;
    return valid;
}

void CMyDlgVP::FetchForCheck(CConfigObjProcess& item) const
{
    if (!m_JudgingValues)
        item.FetchValue();
}

bool CMyDlgVP::ValidateShownValues()
{
    const PageGuard guard(this);
    for (std::size_t i = 0; i < m_Group.m_Items.size(); ++i) {
        CConfigObjProcess* item = m_Group.m_Items[i];
        if (!item->HasValueControl())
            continue;
        // Fetched directly and not through FetchForCheck, so the control's text replaces the held
        // value whatever m_JudgingValues says.
        item->FetchValue();
        if (item->m_Value.isEmpty() || item->m_Value == kUnknownValue)
            continue;
        const bool valid = item->ValidateValue();
        if (!guard.Alive())
            return false;
        if (!valid)
            return false;
    }
    return true;
}

bool CMyDlgVP::ShowAllValues()
{
    for (CConfigObjProcess* item : m_Group.m_Items)
        item->ShowValue();
    return true;
}

int CMyDlgVP::ExtraDownloadCount() { return 0; }
bool CMyDlgVP::DownloadExtra() { return true; }

// Keys that type no character, and targets that belong to no item, pass through. A date picker is
// not matched below, so this function swallows only Esc and Enter there.
bool CMyDlgVP::FilterKey(QWidget* target, QKeyEvent* event)
{
    if (IsEscOrEnter(event))
        return true;
    QChar character;
    if (!TypedCharacter(event, &character))
        return false;
    for (CConfigObjProcess* item : m_Group.m_Items) {
        if (item->m_pEdit && target == item->m_pEdit)
            return FilterConfigCharacter(item->m_FilterKind, item->m_pEdit, character);
        // Keys typed into a focused combo arrive at the combo, not at its edit part.
        if (item->m_pCombo && item->m_pCombo->lineEdit()
            && (target == item->m_pCombo || target == item->m_pCombo->lineEdit()))
            return FilterConfigCharacter(item->m_FilterKind, item->m_pCombo->lineEdit(), character);
    }
    return false;
}

void CMyDlgVP::SelectAll(bool on)
{
    for (CConfigObjProcess* item : m_Group.m_Items)
        if (item->m_pSelectBox)
            item->m_pSelectBox->setChecked(on);
}

void CMyDlgVP::OnPageActivate() {}

bool CMyDlgVP::HasSelectedItems() const
{
    for (const CConfigObjProcess* item : m_Group.m_Items)
        if (item->IsSelected())
            return true;
    return false;
}

// Returns true even when no item has the key.
bool CMyDlgVP::UpdateTreeItemText(const QString& key)
{
    if (CConfigObjProcess* item = m_Group.Find(key))
        item->UpdateTreeLine();
    return true;
}

void CMyDlgVP::AttachKeyFilters()
{
    for (CConfigObjProcess* item : m_Group.m_Items) {
        InstallKeyFilter(item->m_pEdit);
        InstallKeyFilter(item->m_pCombo);
        InstallKeyFilter(item->m_pDatePicker);
    }
}

bool CMyDlgVP::PreTranslateMessage(QWidget* target, QKeyEvent* event)
{
    return FilterKey(target, event);
}

// The test for a null edit matters: without it, null would equal the empty m_pEdit of an item that
// has no edit, and the text would be judged by that item's kind.
bool CMyDlgVP::AcceptsText(const QLineEdit* edit, const QString& text) const
{
    for (const CConfigObjProcess* item : m_Group.m_Items)
        if (edit && (edit == item->m_pEdit || (item->m_pCombo && edit == item->m_pCombo->lineEdit())))
            return ConfigTextAllowed(item->m_FilterKind, text);
    return true;
}

// The controls are forgotten while the list still names the items; after the clear they could no
// longer be reached from here. The items themselves are not deleted.
void CMyDlgVP::OnDestroyPage()
{
    for (CConfigObjProcess* item : m_Group.m_Items)
        ForgetControls(item);
    m_Group.m_Items.clear();
    m_Group.m_RootItem = nullptr;
    // A read cut off by the page's end leaves nothing to run on the next build.
    m_Reading = false;
    m_AfterReads.clear();
}

void CMyDlgVP::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    // Captions are language strings: the boxes follow the language in use.
    for (CConfigObjProcess* item : m_Group.m_Items)
        if (item->m_pSelectBox)
            item->m_pSelectBox->setText(item->m_Caption);
    // Repeated at each show, so controls given to the items since the last one are covered too.
    AttachKeyFilters();
}

void CMyDlgVP::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc never reach an enclosing dialog's default or cancel button.
    if (IsEscOrEnter(event)) {
        // An accepted key event is not passed on to the parent widget by Qt.
        event->accept();
        return;
    }
    CPageDialog::keyPressEvent(event);
}

namespace {
// One list for the whole program, made at first use and shared by all pages.
QStringList& DownloadNotes()
{
    static QStringList notes;
    return notes;
}
}  // namespace

// Equal texts are kept once: noting A, B and A gives A, B.
void NoteForDownload(const QString& text)
{
    if (!DownloadNotes().contains(text))
        DownloadNotes() << text;
}

// Taking empties the list, so a second call without new notes returns nothing and the next
// download starts afresh.
QStringList TakeDownloadNotes()
{
    return std::exchange(DownloadNotes(), {});
}
