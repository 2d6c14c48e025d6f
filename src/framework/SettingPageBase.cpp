/*
 * Checks a page's ticked set points, writes them to the device in list order, and reads the
 * monitored values on a timer. CheckAndSave runs VerifyChecked and then SaveChecked, which opens a
 * change record and hands it to SavePoints; OnTimer reaches the device through PollTick and
 * PollValues. CheckAndSave and the timer each open a PageOperation first and do nothing when it is
 * refused. The page can go away during a device call, so these loops hold a PageGuard and return
 * without touching a member once it is no longer alive. Typed keys go through FilterChar, whole
 * texts through AcceptsText.
 */
#include "framework/SettingPageBase.h"

#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/DeviceChannel.h"
#include "framework/InputFilter.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "framework/StopRequest.h"
#include "comm/DeviceComm.h"
#include "comm/HeldValues.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

namespace {

// The monitoring pages' status after a Save that failed.
constexpr int kMsgSaveCalibrationFailed = 9530;
// A Save that stopped on request (the close box, an end signal) before anything was stored.
constexpr int kMsgSaveStopped = 9772;
// After a failed Save: the points the device had stored before it failed.
constexpr int kMsgPointsStoredBefore = 9586;

// The language is asked at each call, so a text follows the setting of that moment. Both literals
// are decoded as UTF-8, so this source must stay UTF-8.
QString Pick(const char* english, const char* chinese)
{
    return LanguageIsEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

}  // namespace

CMySettingDlgVP::CMySettingDlgVP(int templateId, QWidget* parent)
    : CPageDialog(templateId, parent), m_pComm(DeviceChannel())
{
    // The page takes no edits while a device operation runs.
    LockDuringOperations(this);
}

CMySettingDlgVP::~CMySettingDlgVP() = default;

// m_pStatus is null until a page sets it and again after OnDestroyPage; the text is then dropped.
void CMySettingDlgVP::SetStatus(const QString& text)
{
    if (m_pStatus)
        m_pStatus->setText(text);
}

void CMySettingDlgVP::StepProgress()
{
    if (m_pProgress)
        m_pProgress->StepIt();
}

// The record spans exactly this one save. A caller that has already made writes of its own passes
// its open record to SavePoints instead. No PageOperation is opened here, unlike in CheckAndSave.
bool CMySettingDlgVP::SaveChecked()
{
    CHeldValues::ChangeRecord record(DeviceHeldValues());
    return SavePoints(record);
}

bool CMySettingDlgVP::SavePoints(CHeldValues::ChangeRecord& record)
{
    const PageGuard guard(this);
    if (m_pProgress)
        m_pProgress->BeginSteps(int(m_SetPoints.m_Items.size()));
    SetStatus(SaveStatusText(SaveStage::Saving));
    CHeldValues& held = DeviceHeldValues();
    // When this save runs inside a larger operation, the point answers for that outer one: a store
    // made earlier in it already keeps StopHere from returning true.
    StopPoint stop(held);
    // On a line that stores by an end command, a point whose store the device confirmed stays
    // stored whatever fails after it (nothing puts it back): the failure names it.
    std::vector<CSetObjProcess*> storedPoints;
    // Shared exit for a failure or a stop while the page is alive. It sets the status through the
    // page's members, so the paths on which the guard is dead return false without calling it.
    const auto failed = [&] {
        record.PutBack();
        QString status = stop.Stopped() ? LoadLangString(kMsgSaveStopped) : SaveStatusText(SaveStage::Failed);
        if (!storedPoints.empty()) {
            const bool english = LanguageIsEnglish();
            QStringList names;
            for (const CSetObjProcess* point : storedPoints)
                names << point->m_Caption.trimmed();
            // A sentence after a Chinese full stop follows it directly; after any other, a space.
            status += (status.endsWith(QChar(0x3002)) ? QString() : QStringLiteral(" "))
                      + LoadLangString(kMsgPointsStoredBefore).arg(names.join(english ? QStringLiteral(", ") : QStringLiteral("、")));
        }
        SetStatus(status);
        return false;
    };
    std::vector<CSetObjProcess*> written;
    // The size is read again on each pass because OnDestroyPage clears the list; iterators held
    // across a device write would then be invalid.
    for (std::size_t i = 0; i < m_SetPoints.m_Items.size(); ++i) {
        CSetObjProcess* point = m_SetPoints.m_Items[i];
        if (!point->IsChecked())
            continue;
        // Asked before the write, so a requested stop leaves this point untouched.
        if (stop.StopHere())
            return failed();
        // Taken just before the write so that the difference belongs to this point alone: a count
        // going from 4 to 5 on a line that stores adds the point to storedPoints, and an unchanged
        // count does not.
        const int storesBefore = held.OwnStores();
        const bool stored = point->WriteToDevice(m_pComm);
        if (!guard.Alive())
            return false;
        if (!stored)
            return failed();
        if (held.LineStores() && held.OwnStores() != storesBefore)
            storedPoints.push_back(point);
        written.push_back(point);
        if (StepsPerPoint())
            StepProgress();
    }
    // With no point ticked there is nothing to store after, and the save goes on to report Saved
    // and return true.
    if (!written.empty()) {
        if (stop.StopHere())
            return failed();
        const bool stored = StoreAfterPoints(record);
        if (!guard.Alive())
            return false;
        if (!stored)
            return failed();
    }
    // Marks wait until the following store is confirmed too; set inside the loop, they would
    // remain on points that a later failure puts back.
    for (CSetObjProcess* point : written)
        point->ShowWrittenMark(true);
    SetStatus(SaveStatusText(SaveStage::Saved));
    if (m_pProgress)
        m_pProgress->CompleteSteps();
    return true;
}

QString CMySettingDlgVP::SaveStatusText(SaveStage stage) const
{
    switch (stage) {
    case SaveStage::Saving:
        return LoadLangString(4155);
    case SaveStage::Saved:
        return LoadLangString(4152);
    // Failed leaves the switch for the final return, so that any other value also gets the failure
    // text.
    case SaveStage::Failed:
        break;
    }
    return LoadLangString(4153);
}

// The order matters: VerifyChecked fetches each ticked point's value and tests its limits, and
// SavePoints does neither itself. Both steps run inside the one operation, which ends when op goes
// out of scope.
bool CMySettingDlgVP::CheckAndSave()
{
    const PageOperation op;
    if (!op)
        return false;
    const PageGuard guard(this);
    if (!VerifyChecked() || !guard.Alive())
        return false;
    return SaveChecked();
}

// Clears the written mark before looking at the tick, so unticked points lose an old mark too. The
// walk ends at the first value out of limits, and nothing has been written to the device by then.
bool CMySettingDlgVP::VerifyChecked()
{
    const PageGuard guard(this);
    SetStatus(LoadLangString(4155));
    for (std::size_t i = 0; i < m_SetPoints.m_Items.size(); ++i) {
        CSetObjProcess* point = m_SetPoints.m_Items[i];
        point->ShowWrittenMark(false);
        if (!point->IsChecked())
            continue;
        point->FetchValue();
        const bool ok = point->CheckLimits();
        if (!guard.Alive())
            return false;
        if (!ok) {
            SetStatus(LoadLangString(4156));
            return false;
        }
    }
    return true;
}

// Ticks and enabling change together here. A point without a select box has no tick to change and
// keeps its enabled state; EnableSetPoints covers those points as well and leaves the ticks alone.
void CMySettingDlgVP::SelectSetPoints(SetPointGroup* group, bool on)
{
    for (CSetObjProcess* point : group->m_Items) {
        if (!point->m_pSelectBox)
            continue;
        point->m_pSelectBox->setChecked(on);
        point->EnableItemControls(on);
    }
}

void CMySettingDlgVP::SelectValues(ParamGroup* group, bool on)
{
    for (CConfigObjProcess* value : group->m_Items) {
        if (!value->m_pSelectBox)
            continue;
        value->m_pSelectBox->setChecked(on);
        value->EnableItemControls(on);
    }
}

void CMySettingDlgVP::EnableSetPoints(SetPointGroup* group, bool on)
{
    for (CSetObjProcess* point : group->m_Items)
        point->EnableItemControls(on);
}

void CMySettingDlgVP::EnableValues(ParamGroup* group, bool on)
{
    for (CConfigObjProcess* value : group->m_Items)
        value->EnableItemControls(on);
}

void CMySettingDlgVP::HighlightValues(ParamGroup* group, bool on)
{
    for (CConfigObjProcess* value : group->m_Items)
        value->SetHighlight(on);
}

// Returns true on each path, also after a failed read or when the page has gone, so the result
// says nothing about the readings.
bool CMySettingDlgVP::PollValues()
{
    const PageGuard guard(this);
    for (std::size_t i = 0; i < m_Values.m_Items.size(); ++i) {
        CConfigObjProcess* value = m_Values.m_Items[i];
        // A value without a box is read on each pass but not shown or highlighted here.
        if (!value->m_pSelectBox) {
            value->ReadFromDevice(m_pComm);
            if (!guard.Alive())
                return true;
            continue;
        }
        if (!value->m_pSelectBox->isChecked()) {
            value->SetHighlight(false);
            continue;
        }
        const bool read = value->ReadFromDevice(m_pComm);
        if (!guard.Alive())
            return true;
        if (read) {
            value->ShowValue();
            value->SetHighlight(true);
        } else {
            // One failure stops the polling until the user ticks a value again.
            EnableValues(&m_Values, false);
            // Clearing the ticks also affects the rest of this pass. With three ticked values and
            // a failure on the second, the third is found unticked and is not read, while values
            // without a box still are.
            SelectValues(&m_Values, false);
            HighlightValues(&m_Values, false);
        }
    }
    return true;
}

// One ticked value is enough to start a pass, and PollValues walks the whole list itself, so the
// search ends there. With none ticked the device is left alone and old highlights go out.
void CMySettingDlgVP::PollTick()
{
    for (CConfigObjProcess* value : m_Values.m_Items) {
        if (value->IsChecked()) {
            PollValues();
            return;
        }
    }
    HighlightValues(&m_Values, false);
}

void CMySettingDlgVP::OnTimer(unsigned id)
{
    if (id != TIMER_PAGE_POLL)
        return;
    // One second between the end of a poll and the start of the next: polls never overlap.
    KillTimer(TIMER_PAGE_POLL);
    // Declared before the poll because the page may be destroyed in it; the timer is started again
    // only if the guard still finds the page alive.
    const PageGuard guard(this);
    // A poll only reads: it may run between a flow's operations, never inside one, and never
    // on a line that is waiting for a reply.
    const bool channelBusy = m_pComm && (m_pComm->Busy() || m_pComm->Waiting());
    if (!channelBusy) {
        // The operation lives only in this block, so it has ended before the timer is set. If it
        // is refused, this tick is skipped and the next one tries again.
        const PageOperation op(PageOperation::Kind::Poll);
        if (op)
            PollTick();
    }
    // A page hidden (or taken down) during the poll stays without its timer.
    if (guard.Alive() && isVisible())
        SetTimer(TIMER_PAGE_POLL, 1000);
}

// The target picks the point, and the point's m_FilterKind picks the rule. Keys that type no
// character, and widgets that are no set point's edit, get false.
bool CMySettingDlgVP::FilterChar(QWidget* target, QKeyEvent* event)
{
    QChar character;
    if (!TypedCharacter(event, &character))
        return false;
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        if (point->m_pEdit && target == point->m_pEdit)
            return FilterSetPointCharacter(point->m_FilterKind, point->m_pEdit, character);
    return false;
}

void CMySettingDlgVP::ConnectOperation(QAbstractButton* button, std::function<bool()> action)
{
    if (!button)
        return;
    // The lambda owns the action for as long as the connection lasts. Passing the page as context
    // makes Qt drop the connection when the page is destroyed.
    connect(button, &QAbstractButton::clicked, this,
            [action = std::move(action)] { RunPageOperation(action); });
}

void CMySettingDlgVP::AttachKeyFilters()
{
    for (CSetObjProcess* point : m_SetPoints.m_Items)
        InstallKeyFilter(point->m_pEdit);
}

bool CMySettingDlgVP::PreTranslateMessage(QWidget* target, QKeyEvent* event)
{
    return FilterChar(target, event);
}

bool CMySettingDlgVP::AcceptsText(const QLineEdit* edit, const QString& text) const
{
    // The null test on edit is needed because a point's own m_pEdit may be null: two nulls would
    // compare equal and apply that point's filter to an unrelated text.
    for (const CSetObjProcess* point : m_SetPoints.m_Items)
        if (edit && edit == point->m_pEdit)
            return SetPointTextAllowed(point->m_FilterKind, text);
    return true;
}

// The timer goes first so that no tick meets half-cleared values. The points and values are not
// deleted here, so their control pointers are cleared before the lists let go of them. A loop
// still waiting on a device call finds its list empty afterwards.
void CMySettingDlgVP::OnDestroyPage()
{
    KillTimer(TIMER_PAGE_POLL);
    for (CConfigObjProcess* value : m_Values.m_Items)
        ForgetControls(value);
    for (CSetObjProcess* point : m_SetPoints.m_Items) {
        point->m_pWrittenMark = nullptr;
        point->m_pUnit = nullptr;
        point->m_pEdit = nullptr;
        point->m_pSelectBox = nullptr;
        point->m_pRangeCombo = nullptr;
        point->m_pButton = nullptr;
    }
    m_Values.m_Items.clear();
    m_SetPoints.m_Items.clear();
    m_pProgress = nullptr;
    m_pStatus = nullptr;
}

void CMySettingDlgVP::showEvent(QShowEvent* event)
{
    CPageDialog::showEvent(event);
    AttachKeyFilters();
    // The first poll comes a second after the page appears; from then on OnTimer sets the timer
    // again after each tick.
    SetTimer(TIMER_PAGE_POLL, 1000);
}

void CMySettingDlgVP::hideEvent(QHideEvent* event)
{
    CPageDialog::hideEvent(event);
    // A poll already under way is not cut short; the visibility test at the end of OnTimer keeps
    // it from starting the timer again.
    KillTimer(TIMER_PAGE_POLL);
}

MyMoniValueDlgVP::MyMoniValueDlgVP(int templateId, QWidget* parent)
    : CMySettingDlgVP(templateId, parent)
{
}

QString MyMoniValueDlgVP::SaveStatusText(SaveStage stage) const
{
    switch (stage) {
    case SaveStage::Saving:
        return Pick("Saving Calibration Data...", "正在保存校准数据...");
    case SaveStage::Saved:
        return Pick("Save Calibration Data Complete!", "校准数据保存成功！");
    case SaveStage::Failed:
        break;
    }
    return LoadLangString(kMsgSaveCalibrationFailed);
}

// Replaces the base walk completely instead of calling it, so a change to the checking order there
// has to be made here too. Only the Chinese failure text names the point, by its caption.
bool MyMoniValueDlgVP::VerifyChecked()
{
    const PageGuard guard(this);
    SetStatus(Pick("Check Calibration Data...", "校准数据检查..."));
    for (std::size_t i = 0; i < m_SetPoints.m_Items.size(); ++i) {
        CSetObjProcess* point = m_SetPoints.m_Items[i];
        point->ShowWrittenMark(false);
        if (!point->IsChecked())
            continue;
        point->FetchValue();
        const bool ok = point->CheckLimits();
        if (!guard.Alive())
            return false;
        if (!ok) {
            SetStatus(LanguageIsEnglish()
                          ? QStringLiteral("Wrong Data!Please Re-Calibrate!")
                          : point->m_Caption + QString::fromUtf8("数据有误，请重新校准"));
            return false;
        }
    }
    return true;
}
