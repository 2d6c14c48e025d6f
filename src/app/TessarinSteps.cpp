// The main window's command interpreter: flow steps and remote commands, each answered with
// one result code.
#include "app/TessarinDlg.h"

#include "automation/Calibrator.h"
#include "automation/MyUdp.h"
#include "automation/Notice.h"
#include "automation/StepCodes.h"
#include "automation/StepFields.h"
#include "automation/StepState.h"
#include "comm/DeviceComm.h"
#include "comm/Multimeter.h"
#include "config/ConfigGlobals.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "framework/ParamObjects.h"
#include "framework/SettingPageBase.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <array>
#include <functional>
#include <set>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

bool IsRelease(const char* name) { return g_FrameInfo.Release == QLatin1String(name); }

// A value sent for an item the device fills.
constexpr int kMsgFilledByDevice = 9955;

CSetObjProcess* FindSetPoint(CMySettingDlgVP* page, const QString& key)
{
    for (CSetObjProcess* point : page->m_pSetPoints->m_Items)
        if (point->m_Key == key)
            return point;
    return nullptr;
}

// Every point of a calibration page as shown (its value, text, tick, enabled state and
// written mark), to be put back when the page's check refuses a step's save before it sent a
// byte. Enabled states are the controls' own: the automation has the page locked meanwhile.
class SetPointsAsShown
{
public:
    explicit SetPointsAsShown(CMySettingDlgVP* page)
    {
        for (CSetObjProcess* point : page->m_pSetPoints->m_Items) {
            Point shown{point, point->m_Value, {}, false, {}, false};
            if (point->m_pEdit)
                shown.text = point->m_pEdit->text();
            if (point->m_pSelectBox)
                shown.ticked = point->m_pSelectBox->isChecked();
            for (QWidget* control : Controls(point))
                shown.enabled.push_back(control && !control->testAttribute(Qt::WA_ForceDisabled));
            shown.marked = point->m_pWrittenMark && !point->m_pWrittenMark->isHidden();
            m_Points.push_back(shown);
        }
    }

    void PutBack() const
    {
        for (const Point& shown : m_Points) {
            CSetObjProcess* point = shown.point;
            if (point->m_pSelectBox)
                point->m_pSelectBox->setChecked(shown.ticked);
            const auto controls = Controls(point);
            for (std::size_t i = 0; i < controls.size(); ++i)
                if (controls[i])
                    controls[i]->setEnabled(shown.enabled[i]);
            point->m_Value = shown.value;
            if (point->m_pEdit)
                point->m_pEdit->setText(shown.text);
            if (point->m_pWrittenMark)
                point->m_pWrittenMark->setVisible(shown.marked);
        }
    }

private:
    static std::array<QWidget*, 6> Controls(CSetObjProcess* point)
    {
        return {point->m_pEdit, point->m_pSelectBox, point->m_pButton, point->m_pUnit, point->m_pRangeCombo,
                point->m_pWrittenMark};
    }

    struct Point
    {
        CSetObjProcess* point;
        QString value;
        QString text;
        bool ticked;
        std::vector<bool> enabled;
        bool marked;
    };
    std::vector<Point> m_Points;
};

// A configuration item as shown before a step put a value in (its value, control, list, tree
// line and the raw it keeps from the device) and every shown item's tick: what a step that
// does not end done puts back, so the next unchanged download writes back what was read.
class ItemAsShown
{
public:
    ItemAsShown(CConfigObjProcess* item, ConfigDlg::Ticks ticks) : m_Ticks(std::move(ticks))
    {
        m_Kept = item->m_Value;
        item->FetchValue();
        m_Shown = item->m_Value;
        item->m_Value = m_Kept;
        if (QComboBox* combo = item->m_pCombo) {
            for (int i = 0; i < combo->count(); ++i)
                m_List << combo->itemText(i);
            m_Entry = combo->currentIndex();
            m_ListText = combo->currentText();
            m_Placeholder = combo->placeholderText();
        }
        m_Line = item->m_TreeItem ? item->m_TreeItem->text(0) : QString();
        m_Raw = item->KeptState();
    }

    const QString& Line() const { return m_Line; }

    void PutBack(CConfigObjProcess* item) const
    {
        QComboBox* combo = item->m_pCombo;
        // A unit the value brought joins the list; it leaves again.
        if (combo) {
            QStringList list;
            for (int i = 0; i < combo->count(); ++i)
                list << combo->itemText(i);
            if (list != m_List) {
                combo->clear();
                combo->addItems(m_List);
            }
        }
        // Shown again through the item, so what follows its value (labels, units) follows back.
        item->m_Value = m_Shown;
        item->ShowValue();
        item->m_Value = m_Kept;
        item->RestoreKept(m_Raw);
        // A list that showed no entry showed its own text (or none), which no value gives back.
        if (combo && m_Entry < 0) {
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(m_ListText);
            else
                combo->setPlaceholderText(m_Placeholder);
        }
        item->SetTreeText(m_Line);
        ConfigDlg::PutBack(m_Ticks);
    }

private:
    ConfigDlg::Ticks m_Ticks;
    QString m_Kept;
    QString m_Shown;
    QStringList m_List;
    int m_Entry = 0;
    QString m_ListText;
    QString m_Placeholder;
    QString m_Line;
    CConfigObjProcess::Kept m_Raw;
};

// What every shown page shows beside a step's item: values, unit labels, lists in their order
// with the entry each shows, tree lines, and what each page's line keeps beside them (a type or
// unit last chosen). A hook of the item (a sensor's unit list and labels, a unit's conversion of
// other values) changes them; a step that does not end done leaves them as they were.
class PagesAsShown
{
public:
    explicit PagesAsShown(const std::vector<CMyDlgVP*>& pages)
        : m_Pages(pages), m_Sensors(g_Selection.version.selectedSensor)
    {
        for (CMyDlgVP* page : pages) {
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                m_Items.push_back(Taken(item));
            if (auto state = page->LineStateNow())
                m_LineStates.push_back(std::move(state));
        }
    }

    // Only onto the pages it was taken from, while their controls stand (not after a rebuild).
    void PutBack(const std::vector<CMyDlgVP*>& pages) const
    {
        if (pages != m_Pages)
            return;
        for (const Item& shown : m_Items) {
            CConfigObjProcess* item = shown.item;
            item->m_Value = shown.value;
            item->RestoreKept(shown.kept);
            if (QLineEdit* edit = shown.edit; edit && edit == item->m_pEdit && edit->text() != shown.editText)
                edit->setText(shown.editText);
            if (shown.unitLabel && item->m_pUnit == shown.unitLabel && item->m_pUnit->text() != shown.unit)
                item->m_pUnit->setText(shown.unit);
            if (QComboBox* combo = shown.combo; combo && combo == item->m_pCombo) {
                QStringList list;
                for (int i = 0; i < combo->count(); ++i)
                    list << combo->itemText(i);
                if (list != shown.list || combo->currentIndex() != shown.entry) {
                    const QSignalBlocker quiet(combo);
                    if (list != shown.list) {
                        combo->clear();
                        combo->addItems(shown.list);
                    }
                    combo->setCurrentIndex(shown.entry);
                    if (shown.entry < 0) {
                        if (combo->isEditable())
                            combo->setEditText(shown.text);
                        else
                            combo->setPlaceholderText(shown.placeholder);
                    }
                }
            }
            item->SetTreeText(shown.line);
        }
        // The sensors the lines' checks and conversions read, as a sensor item took them.
        g_Selection.version.selectedSensor = m_Sensors;
        for (const auto& state : m_LineStates)
            state();
    }

private:
    struct Item
    {
        CConfigObjProcess* item = nullptr;
        QString value;
        CConfigObjProcess::Kept kept;
        QPointer<QLineEdit> edit;
        QString editText;
        QPointer<QLabel> unitLabel;
        QPointer<QComboBox> combo;
        QString unit;
        QStringList list;
        int entry = -1;
        QString text;
        QString placeholder;
        QString line;
    };

    static Item Taken(CConfigObjProcess* item)
    {
        Item shown;
        shown.item = item;
        shown.value = item->m_Value;
        shown.kept = item->KeptState();
        shown.edit = item->m_pEdit;
        if (item->m_pEdit)
            shown.editText = item->m_pEdit->text();
        shown.unitLabel = item->m_pUnit;
        shown.combo = item->m_pCombo;
        if (item->m_pUnit)
            shown.unit = item->m_pUnit->text();
        if (QComboBox* combo = item->m_pCombo) {
            for (int i = 0; i < combo->count(); ++i)
                shown.list << combo->itemText(i);
            shown.entry = combo->currentIndex();
            shown.text = combo->currentText();
            shown.placeholder = combo->placeholderText();
        }
        shown.line = item->m_TreeItem ? item->m_TreeItem->text(0) : QString();
        return shown;
    }

    std::vector<CMyDlgVP*> m_Pages;
    std::vector<Item> m_Items;
    std::vector<std::function<void()>> m_LineStates;
    decltype(ModelVersionRecord::selectedSensor) m_Sensors;
};

// The number of the last exchange the page's channel started.
std::uint32_t LastExchange(const CMySettingDlgVP* page)
{
    return (page->m_pComm ? page->m_pComm : &g_DeviceComm)->m_SerialPort.CurrentExchange();
}

}  // namespace

bool CTessarinDlg::ApplyFormula(double value, const QString& formula, double* out)
{
    return ApplyStepFormula(value, formula, out);
}

QString CTessarinDlg::BuildStepXml(const StepRecord& step) const { return CalibratorStepText(step); }

int CTessarinDlg::ExecuteStep(StepRecord& step)
{
    const StepExecutionScope executing;
    if (step.region == QLatin1String("Config"))
        return ExecuteConfigStep(step);
    if (step.region == QLatin1String("SettingCalibrate"))
        return ExecuteCalibrateStep(step);
    if (step.region == QLatin1String("SettingGetValue"))
        return ExecuteGetValueStep(step);
    if (step.region == QLatin1String("Null"))
        return ExecuteControlStep(step);
    return STEP_UNKNOWN_REGION;
}

// ---- Region "Config" -------------------------------------------------------------------------

int CTessarinDlg::ExecuteConfigStep(StepRecord& step)
{
    // No box and no value of the tab changes before the step holds the device: refused, it
    // leaves the tab as it was.
    const PageOperation op;
    if (!op)
        return STEP_FAILED;
    const QString& action = step.actionCommand;
    if (step.targetObject == QLatin1String("AllObject")) {
        if (action == QLatin1String("UploadToScreen") || action == QLatin1String("UploadToData"))
            return UploadShowsStored() ? STEP_OK : STEP_UPLOAD_FAILED;
        if (action == QLatin1String("DownloadFromScreen") || action == QLatin1String("DownloadFromData"))
            return m_Config.DownloadInOperation() ? STEP_OK : STEP_DOWNLOAD_FAILED;
        return STEP_UNKNOWN_COMMAND;
    }
    CMyDlgVP* owner = nullptr;
    CConfigObjProcess* item = m_Config.FindParameter(step.targetObject, &owner);
    if (!item)
        return STEP_NO_OBJECT;
    // A page whose values the device does not hold says so on the status line (nobody need
    // answer it); its transfer would send nothing.
    const QString refusal = owner ? owner->OffDeviceNote() : QString();
    const bool upload = action == QLatin1String("UploadToScreen") || action == QLatin1String("UploadToData");
    const bool download = action == QLatin1String("DownloadFromScreen") || action == QLatin1String("DownloadFromData");
    if (!refusal.isEmpty() && (upload || download)) {
        m_Config.ShowStatusText(refusal);
        return upload ? STEP_UPLOAD_FAILED : STEP_DOWNLOAD_FAILED;
    }
    if (!upload && !download)
        return STEP_UNKNOWN_COMMAND;
    // A list's text names its entry, in the entry's own spelling, before anything looks at it;
    // an entry the page would not offer (a unit unfit for the sensor shown) is refused as Open
    // refuses it, before anything changes.
    QString received = step.valueRecv;
    // What the device fills (a type, a firmware, the number where the release locks it) takes
    // no value from outside.
    if (action == QLatin1String("DownloadFromData") && item->m_ReadOnly) {
        MessageBox(nullptr, LoadLangString(kMsgFilledByDevice).arg(item->m_Caption.trimmed()), QStringLiteral("Error"));
        m_Config.ShowStatusText(LoadLangString(3104));
        return STEP_DOWNLOAD_FAILED;
    }
    if (action == QLatin1String("DownloadFromData")) {
        const FileValueOf nothingElse = [](const QString&) -> const QString* { return nullptr; };
        if (MatchListText(*item, step.valueRecv, ListTextSource::Step, nothingElse, &received) != ListTextMatch::Taken) {
            if (item->m_pCombo)
                FocusControl(item->m_pCombo);
            MessageBox(nullptr, LoadLangString(3187), QStringLiteral("Error"));
            m_Config.ShowStatusText(LoadLangString(3104));
            return STEP_DOWNLOAD_FAILED;
        }
    }
    const ConfigDlg::Ticks ticks = m_Config.ShownTicks();
    m_Config.SelectOnly(item);
    if (action == QLatin1String("UploadToScreen"))
        return UploadShowsStored() ? STEP_OK : STEP_UPLOAD_FAILED;
    if (action == QLatin1String("UploadToData")) {
        if (!UploadShowsStored())
            return STEP_UPLOAD_FAILED;
        // The tab may have been rebuilt meanwhile; only a parameter still shown is read.
        item = m_Config.FindParameter(step.targetObject);
        if (!item)
            return STEP_NO_OBJECT;
        step.valueSend = item->m_Value;
        return STEP_OK_DATA;
    }
    if (action == QLatin1String("DownloadFromScreen"))
        return m_Config.DownloadInOperation() ? STEP_OK : STEP_DOWNLOAD_FAILED;
    if (action == QLatin1String("DownloadFromData")) {
        // The line takes the value only once the download is done: a refused one never widens
        // the tree, not even while its message is up.
        const ItemAsShown before(item, ticks);
        const std::vector<CMyDlgVP*> pages = m_Config.ShownPages();
        const PagesAsShown pagesBefore(pages);
        const QPointer<QLabel> mark = item->m_pWrittenMark;
        const bool marks = !mark.isNull();
        item->m_Value = received;
        item->ForgetRaw();
        item->ShowValue();
        const QString newLine = item->m_TreeItem ? item->m_TreeItem->text(0) : QString();
        item->SetTreeText(before.Line());
        ConfigDlg::DownloadEnd end = ConfigDlg::DownloadEnd::Failed;
        const bool done = m_Config.DownloadInOperation(&end);
        // The tab may have been rebuilt meanwhile; only a parameter still shown is touched.
        item = m_Config.FindParameter(step.targetObject);
        // The item shows what the device holds: its value goes back exactly when it was put
        // back or never stored, as its own written mark says (a part of the download may have
        // been stored, or discarded); the controls of a rebuilt tab are left alone.
        bool putBack = false;
        if (item && !done)
            putBack = marks ? mark && item->m_pWrittenMark == mark && mark->isHidden() : ConfigDlg::LeftAsBefore(end);
        if (putBack) {
            before.PutBack(item);
            pagesBefore.PutBack(m_Config.ShownPages());
        } else if (item && item->m_TreeItem && item->m_TreeItem->text(0) == before.Line()) {
            // An edit's line shows what the check left in it (a rewrite may equal the old line).
            if (item->m_pEdit)
                item->UpdateTreeLine();
            else
                item->SetTreeText(newLine);
        }
        return done ? STEP_OK_DATA : STEP_DOWNLOAD_FAILED;
    }
    return STEP_UNKNOWN_COMMAND;
}

bool CTessarinDlg::UploadShowsStored()
{
    // Values read while the device still holds changes that were not stored are no answer.
    return m_Config.UploadInOperation() && !DeviceHeldValues().Holds();
}

// ---- Region "SettingGetValue" ----------------------------------------------------------------

int CTessarinDlg::ExecuteGetValueStep(StepRecord& step)
{
    CMySettingDlgVP* page = m_Setting.CurrentPage();
    if (!page || !page->IsCreated())
        return STEP_NO_DIALOG;
    CConfigObjProcess* value = page->m_pValues->Find(step.targetObject);
    if (!value)
        return STEP_NO_OBJECT;
    if (step.actionCommand != QLatin1String("GetValueToData"))
        return STEP_UNKNOWN_COMMAND;
    const PageOperation op;
    if (!op)
        return STEP_FAILED;
    const PageGuard guard(page);
    // An old value must not pass for a fresh reading.
    if (!value->ReadFromDevice(&g_DeviceComm) || !guard.Alive())
        return STEP_UPLOAD_FAILED;
    step.valueSend = value->m_Value;
    return STEP_OK_DATA;
}

// ---- Region "SettingCalibrate" ---------------------------------------------------------------

int CTessarinDlg::SendToCalibrator(const StepRecord& step)
{
    const QString text = BuildStepXml(step);
    if (text.isEmpty())
        return STEP_FAILED;
    g_CalibratorUdp.m_SendBuffer = ToAnsi(text);
    return g_CalibratorUdp.SendData() ? STEP_OK : STEP_FAILED;
}

int CTessarinDlg::MeasureWithCalibrator(StepRecord& step, CSetObjProcess* point)
{
    BeginCalibratorMeasurement();
    g_StopWaits = false;
    if (SendToCalibrator(step) != STEP_OK) {
        EndCalibratorMeasurement();
        return STEP_CALIBRATE_FAILED;
    }
    RunNestedLoopUntil([] { return g_Mc6ReplyReady || g_StopWaits || g_AutomationAborted; },
                       g_CalibratorWaitMs);
    const bool replied = g_Mc6ReplyReady;
    const bool valueOk = g_Mc6ValueOk;
    const double value = g_Mc6Value;
    EndCalibratorMeasurement();
    if (!replied)
        return g_StopWaits || g_AutomationAborted ? STEP_STOPPED : STEP_CALIBRATE_FAILED;
    if (!valueOk)
        return STEP_CALIBRATE_FAILED;
    double result = 0;
    if (!ApplyFormula(value, step.valueSend, &result))
        return STEP_BAD_DATA;
    point->m_Value = CFormat("%.6f", result);
    point->ShowValue();
    return STEP_OK;
}

int CTessarinDlg::ReadMultimeter(StepRecord& step, CSetObjProcess* point)
{
    double reading = 0;
    if (IsRelease("Test")) {
        if (!g_MeterReader.ReadValue(&g_MeterComm, &reading))
            return STEP_METER_FAILED;
    } else if (IsRelease("Factory")) {
        // Without a meter type nothing is asked, and an old value is no reading; a port closed
        // by the flow stays closed until it opens it again.
        if (g_Multimeter.m_MeterType == 0 || !g_Multimeter.IsOpen())
            return STEP_METER_FAILED;
        g_Multimeter.m_ReadOk = false;
        if (!g_Multimeter.RequestValue())
            return STEP_METER_FAILED;
        if (m_AutoSet.MultimeterPage().ReadingStopped() || g_AutomationAborted)
            return STEP_STOPPED;
        if (!g_Multimeter.m_ReadOk)
            return STEP_METER_FAILED;
        reading = g_Multimeter.m_Value;
    } else {
        return STEP_METER_FAILED;
    }
    double result = 0;
    if (!ApplyFormula(reading, step.valueSend, &result))
        return STEP_BAD_DATA;
    point->m_Value = CFormat("%.6f", result);
    point->ShowValue();
    if (step.actionCommand == QLatin1String("ReadMuiltimeterToData")) {
        step.valueSend = point->m_Value;
        return STEP_OK_DATA;
    }
    return STEP_OK;
}

int CTessarinDlg::ExecuteCalibrateStep(StepRecord& step)
{
    const QString& action = step.actionCommand;
    if (action == QLatin1String("MC610VOut") || action == QLatin1String("MC61VOut") ||
        action == QLatin1String("MC64mAOut") || action == QLatin1String("MC620mAOut"))
        return SendToCalibrator(step);

    CMySettingDlgVP* page = m_Setting.CurrentPage();
    if (!page || !page->IsCreated())
        return STEP_NO_DIALOG;
    CSetObjProcess* point = FindSetPoint(page, step.targetObject);
    if (!point)
        return STEP_NO_OBJECT;
    if (g_FlowRunning) {
        const QString refusal = page->FlowStepRefusal(point->m_Key);
        if (!refusal.isEmpty()) {
            g_StepFailureNote = refusal;
            return STEP_CALIBRATE_FAILED;
        }
    }
    const PageGuard guard(page);

    if (action == QLatin1String("CalibrateToScreen") || action == QLatin1String("CalibrateToData")) {
        const PageOperation op;
        if (!op)
            return STEP_FAILED;
        if (!point->ReadFromDevice(&g_DeviceComm) || !guard.Alive())
            return STEP_CALIBRATE_FAILED;
        if (action == QLatin1String("CalibrateToScreen"))
            return STEP_OK;
        point->ShowValue();
        step.valueSend = point->m_Value;
        return STEP_OK_DATA;
    }
    if (action == QLatin1String("SaveValueFromScreen") || action == QLatin1String("SaveValueFromData")) {
        const bool fromData = action == QLatin1String("SaveValueFromData");
        // The save is the page's own operation, which starts below with nothing dispatched in
        // between; inside another one the boxes must stay as they are.
        if (PageOperation::Running())
            return STEP_FAILED;
        const SetPointsAsShown before(page);
        const std::uint32_t exchange = LastExchange(page);
        page->SelectSetPoints(page->m_pSetPoints, false);
        if (point->m_pSelectBox)
            point->m_pSelectBox->setChecked(true);
        if (fromData) {
            point->m_Value = step.valueRecv;
            point->ShowValue();
        }
        const bool saved = page->CheckAndSave();
        if (!guard.Alive())
            return STEP_SAVE_FAILED;
        // Refused by the page's check before anything left: the page is as it was. A save that
        // failed after sending keeps the value shown, as the Save button does.
        if (!saved && LastExchange(page) == exchange) {
            before.PutBack();
            return STEP_SAVE_FAILED;
        }
        if (!fromData && point->m_pSelectBox)
            point->m_pSelectBox->setChecked(false);
        return saved ? STEP_OK : STEP_SAVE_FAILED;
    }
    if (action == QLatin1String("ReadMuiltimeterToScreen") ||
        action == QLatin1String("ReadMuiltimeterToData")) {
        const PageOperation op;
        if (!op)
            return STEP_FAILED;
        const int code = ReadMultimeter(step, point);
        return guard.Alive() ? code : STEP_METER_FAILED;
    }
    if (action == QLatin1String("MC6MeasureV") || action == QLatin1String("MC6MeasureI")) {
        const int code = MeasureWithCalibrator(step, point);
        return guard.Alive() || code != STEP_OK ? code : STEP_CALIBRATE_FAILED;
    }
    return STEP_UNKNOWN_COMMAND;
}

// ---- Region "Null" ---------------------------------------------------------------------------

int CTessarinDlg::TabIndexByName(const QString& name) const
{
    const auto& tabs = g_FrameInfo.tabs;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].name == name)
            return int(i);
    return -1;
}

int CTessarinDlg::ExecuteControlStep(StepRecord& step)
{
    const QString& action = step.actionCommand;
    if (action == QLatin1String("ShowWindow")) {
        const int index = TabIndexByName(step.targetObject);
        if (index < 0)
            return STEP_NO_DIALOG;
        const auto& tabs = g_FrameInfo.tabs;
        m_Tab.SelectQuietly(index);
        tabs[std::size_t(index)].page->show();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].name != step.targetObject)
                tabs[i].page->hide();
        return STEP_OK;
    }
    if (action == QLatin1String("Wait")) {
        int ms = 0;
        if (!ReadStepMilliseconds(step.valueRecv, kWaitLimitMs, &ms))
            return STEP_BAD_DATA;
        // Nothing to wait for: what came meanwhile is handled after the step, as after any.
        if (ms == 0)
            return STEP_OK;
        // Only the control system's own Wait ends when remote control is switched off.
        const bool remote = &step == m_RemoteCommand;
        m_WaitSwitchedOff = false;
        m_WaitActive = true;
        SetTimer(TIMER_WAIT_STEP, unsigned(ms));
        RunNestedLoopUntil([this] { return !m_WaitActive || g_AutomationAborted; });
        KillTimer(TIMER_WAIT_STEP);
        m_WaitActive = false;
        const bool switchedOff = remote && m_WaitSwitchedOff;
        m_WaitSwitchedOff = false;
        return switchedOff ? STEP_STOPPED : STEP_OK;
    }
    if (action == QLatin1String("ThreadSleep")) {
        int ms = 0;
        if (!ReadStepMilliseconds(step.valueRecv, kThreadSleepLimitMs, &ms))
            return STEP_BAD_DATA;
        BlockingSleep(unsigned(ms));
        return STEP_OK;
    }
    if (action == QLatin1String("StartAutoCali")) {
        m_FlowFailed = m_FlowStopped = m_FlowDone = false;
        // A run inside a run would share its wait and flags.
        if (g_FlowRunning)
            return STEP_FAILED;
        if (!m_Assistant.IsCreated()) {
            MessageBox(this, LoadLangString(3194), QStringLiteral("error"));
            return STEP_FAILED;
        }
        SendMessage(&m_Assistant, WM_START_AUTO_CALIBRATION, 0, 0);
        RunNestedLoopUntil([this] {
            return m_FlowFailed || m_FlowStopped || m_FlowDone || g_AutomationAborted;
        });
        if (m_FlowFailed)
            return STEP_FAILED;
        if (m_FlowStopped || g_AutomationAborted)
            return STEP_STOPPED;
        return STEP_OK;
    }
    if (action == QLatin1String("SwitchPortForMultimeter")) {
        // The link the meter is read through: in Factory the meter page's control (the meter
        // channel there only scans ports), elsewhere the meter channel.
        const bool factory = IsRelease("Factory");
        if (step.valueRecv == QLatin1String("Close")) {
            if (factory)
                g_Multimeter.ClosePort();
            else
                m_pMeterComm->ClosePort();
            const bool open = factory ? g_Multimeter.IsOpen() : m_pMeterComm->m_SerialPort.IsOpen();
            return open ? STEP_FAILED : STEP_OK;
        }
        if (step.valueRecv == QLatin1String("Open"))
            return (factory ? g_Multimeter.Reopen() : m_pMeterComm->Reopen()) ? STEP_OK : STEP_FAILED;
        return STEP_BAD_DATA;
    }
    if (action == QLatin1String("PopOutMsgBox")) {
        const int index = TabIndexByName(step.targetObject);
        if (index < 0)
            return STEP_NO_DIALOG;
        // Showing the box is what the command asks for: it waits for the person it addresses.
        const AttendedBoxes attended;
        MessageBox(g_FrameInfo.tabs[std::size_t(index)].page, step.valueRecv, QStringLiteral("Info"));
        return STEP_OK;
    }
    return STEP_UNKNOWN_COMMAND;
}

// ---- Messages --------------------------------------------------------------------------------

LRESULT CTessarinDlg::OnRunFlowStep(LPARAM index)
{
    int code = STEP_FAILED;
    if (index >= 0 && index < LPARAM(g_CurrentFlow.steps.size())) {
        StepRecord step = g_CurrentFlow.steps[std::size_t(index)];
        code = ExecuteStep(step);
    }
    if (!g_AutomationAborted)
        SendMessage(&m_Assistant, WM_FLOW_STEP_RESULT, 0, code);
    return 0;
}

LRESULT CTessarinDlg::OnFlowUnsavedPoints(WPARAM query, LPARAM)
{
    auto* points = reinterpret_cast<FlowPagePoints*>(query);
    CMySettingDlgVP* page = m_Setting.CurrentPage();
    if (!points || !points->saved || !page || !page->IsCreated())
        return 0;
    const std::set<QString>& saved = *points->saved;
    for (const CSetObjProcess* point : page->m_pSetPoints->m_Items)
        if (point->m_IsCalibrationPoint && !saved.contains(point->m_Key) &&
            (!points->named || points->named->contains(point->m_Key)))
            points->unsaved << QStringLiteral("%1 (%2)").arg(point->m_Caption, point->m_Key);
    points->kinds = page->KindsNotCalibrated(saved);
    return 0;
}

LRESULT CTessarinDlg::OnRunUdpCommand()
{
    int code = STEP_FAILED;
    {
        // The control system gets its answer within the command's bound, whoever is at the
        // screen.
        const UnattendedBoxes unattended;
        const StepExecutionScope running;
        m_RemoteCommand = &g_UdpStep;
        code = ExecuteStep(g_UdpStep);
        m_RemoteCommand = nullptr;
        // What the technician did while the command blocked the window (a Stop above all) was
        // done while it ran: it is handled before the reply and spent with the command.
        if (!g_AutomationAborted)
            HandlePendingEvents();
    }
    // A Stop pressed during the command was for it.
    g_StopWaits = false;
    if (!g_AutomationAborted)
        SendMessage(&m_UdpAssistant, WM_UDP_COMMAND_RESULT, 0, code);
    return 0;
}

LRESULT CTessarinDlg::OnCalibratorReply()
{
    TakeCalibratorReply(g_CalibratorUdp.m_ReceivedText);
    return 0;
}

LRESULT CTessarinDlg::OnMeterRead()
{
    g_Multimeter.m_Value = -1000.0;
    g_Multimeter.m_ReadOk = false;
    if (m_AutoSet.MultimeterPage().IsCreated())
        m_AutoSet.MultimeterPage().WaitMeterReading();
    return 0;
}
