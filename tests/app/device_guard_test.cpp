// One guard for the device, seen from outside: a technician's transfer on the configuration tab
// against a slow simulated Ostra, with a command from the control system arriving on the socket
// during its first exchange, a flow step sent meanwhile, and the tab's status line, bar and marks
// after a refusal or failure.
#include "AutomationFixture.h"

#include "automation/StepCodes.h"
#include "automation/StepState.h"
#include "comm/DeviceComm.h"
#include "config/ConfigGlobals.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/PageOperation.h"
#include "devsim/MeterDevice.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/NestedLoop.h"
#include "tabs/ConfigDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::vector<CConfigObjProcess*> TabItems(ConfigDlg& tab)
{
    std::vector<CConfigObjProcess*> items;
    for (CMyDlgVP* page : tab.ShownPages())
        if (page->OffDeviceNote().isEmpty())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                items.push_back(item);
    return items;
}

// Ticks every box of the tab by clicking it, as the technician does.
void TickEveryBox(ConfigDlg& tab)
{
    for (CConfigObjProcess* item : TabItems(tab))
        if (item->m_pSelectBox && !item->m_pSelectBox->isChecked())
            item->m_pSelectBox->click();
}

bool EveryBoxTicked(ConfigDlg& tab)
{
    for (CConfigObjProcess* item : TabItems(tab))
        if (item->m_pSelectBox && !item->m_pSelectBox->isChecked())
            return false;
    return true;
}

int MarksShown(ConfigDlg& tab)
{
    int shown = 0;
    for (CConfigObjProcess* item : TabItems(tab))
        shown += item->m_pWrittenMark && !item->m_pWrittenMark->isHidden();
    return shown;
}

void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QLineEdit* OutHighEdit(ConfigDlg& tab)
{
    CConfigObjProcess* item = tab.FindParameter(QStringLiteral("OutHigh"));
    return item ? item->m_pEdit : nullptr;
}

// Clicks button with action queued to run at the first moment the program dispatches events:
// inside the transfer's first exchange. False when no exchange was on the line then.
bool ClickWithActionDuringFirstExchange(QPushButton* button, const std::function<void()>& action)
{
    bool onTheLine = false;
    QTimer::singleShot(0, [&] {
        onTheLine = PageOperation::Running() && g_DeviceComm.Waiting();
        action();
    });
    button->click();
    return onTheLine;
}

// The writes of a download through the button with nothing coming between; empty when it failed.
std::vector<devsim::RegularAccess> UndisturbedDownload(AutomationFixture& f, ConfigDlg& tab)
{
    f.ostra->SetReplyDelay(0);
    f.ostra->ResetLog();
    tab.DownloadButton()->click();
    if (tab.StatusLine()->text() != LoadLangString(3106))
        return {};
    return f.ostra->Writes();
}

void ExpectSameWrites(const std::vector<devsim::RegularAccess>& during,
                      const std::vector<devsim::RegularAccess>& alone)
{
    ASSERT_EQ(during.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        EXPECT_EQ(during[i].command, alone[i].command) << i;
        EXPECT_EQ(during[i].address, alone[i].address) << i;
        EXPECT_EQ(during[i].data0, alone[i].data0) << i;
        EXPECT_EQ(during[i].data1, alone[i].data1) << i;
    }
}

std::optional<std::string> AwaitReply(AutomationFixture& f, int timeoutMs = 20000)
{
    std::optional<std::string> reply;
    RunNestedLoopUntil([&] { return (reply = f.client.TryReceive()).has_value(); }, timeoutMs);
    return reply;
}

struct GuardFixture
{
    GuardFixture()
    {
        started = f.StartWithOstra();
        if (!started)
            return;
        f.EnableRemote();
        SendMessage(&f.Dlg(), WM_SHOW_ASSISTANT, 0, 0);
        tab().UploadButton()->click();
        TickEveryBox(tab());
    }
    ConfigDlg& tab() { return f.Dlg().Config(); }

    AutomationFixture f;
    bool started = false;
};

}  // namespace

// The technician's download writes every ticked item with the values shown when it began; a
// command and a flow step arriving meanwhile change nothing of it. The command is held: it runs
// afterwards, or is turned away with 3 when the download outlasts 2 s (the sensor's tables).
TEST(DeviceGuard, ADownloadWritesEveryTickedItemWhateverArrivesDuringItsFirstExchange)
{
    GuardFixture g;
    ASSERT_TRUE(g.started) << g.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = g.tab();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102));
    QLineEdit* outHigh = OutHighEdit(tab);
    ASSERT_NE(outHigh, nullptr);
    CConfigObjProcess* sensor = tab.FindParameter(QStringLiteral("Graduation"));
    ASSERT_TRUE(sensor && sensor->m_pSelectBox);

    struct Case
    {
        bool tables;
        const char* code;
        int stored;
    };
    for (const Case& c : {Case{false, "2", 18000}, Case{true, "3", 19000}}) {
        SCOPED_TRACE(c.tables ? "with the tables" : "without the tables");
        // Without the tables the held command runs after the download, however long that takes
        // on a busy machine; with them the download outlasts the hold.
        std::optional<HoldLengthened> hold;
        if (!c.tables)
            hold.emplace();
        TickEveryBox(tab);
        if (!c.tables)
            sensor->m_pSelectBox->click();
        TypeInto(outHigh, QStringLiteral("19"));

        // What the download writes when nothing comes between.
        const std::vector<devsim::RegularAccess> alone = UndisturbedDownload(g.f, tab);
        ASSERT_GT(alone.size(), 5u) << g.f.shell.boxes.Last().text.toStdString();
        ASSERT_EQ(g.f.ostra->Memory().StoredU16(396), 19000);
        ASSERT_EQ(std::count_if(alone.begin(), alone.end(), [](const devsim::RegularAccess& a) {
                      return a.command == 1 && a.address == 396 && a.data0 * 256 + a.data1 == 19000;
                  }), 1);

        g.f.ostra->ResetLog();
        g.f.ostra->SetReplyDelay(2);
        g_CurrentFlow.steps = {MakeStep("Config", "DownloadFromData", "OutHigh", "17")};
        g.f.Dlg().Assistant().m_StepResult = 0;
        bool held = false;
        bool ticksKept = false;
        QString valueAfterStep;
        QString runRefusal;
        const bool onTheLine = ClickWithActionDuringFirstExchange(tab.DownloadButton(), [&] {
            g.f.client.Send(StepXml({{"CommandStr", "remote 18"}, {"region", "Config"},
                                     {"actionCommand", "DownloadFromData"}, {"targetObject", "OutHigh"},
                                     {"valueRecv", "18.0"}}),
                            g.f.RemotePort());
            held = RunNestedLoopUntil([&] { return g.f.Dlg().UdpAssistant().HasHeldCommand(); }, 10000);
            // A flow's Config step: refused before it touches a box or a value.
            SendMessage(&g.f.Dlg(), WM_RUN_FLOW_STEP, 0, 0);
            ticksKept = EveryBoxTicked(tab) == c.tables;
            valueAfterStep = outHigh->text();
            g.f.Dlg().Assistant().StartButton()->click();
            runRefusal = Status(g.f.Dlg());
        });
        const std::vector<devsim::RegularAccess> during = g.f.ostra->Writes();
        EXPECT_TRUE(onTheLine);
        EXPECT_TRUE(held);
        EXPECT_TRUE(ticksKept);
        EXPECT_EQ(valueAfterStep, QStringLiteral("19.000"));  // as the first download left it
        EXPECT_EQ(g.f.Dlg().Assistant().m_StepResult, STEP_FAILED);
        EXPECT_EQ(runRefusal, LoadLangString(9150));
        EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << g.f.shell.boxes.Last().text.toStdString();
        ExpectSameWrites(during, alone);

        // The held command runs once the download is over, with its own value, or not at all.
        const auto reply = AwaitReply(g.f);
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyField(*reply, "CommandStr"), "remote 18");
        EXPECT_EQ(ReplyField(*reply, "statusCode"), c.code);
        RunNestedLoopUntil([] { return false; }, 300);
        EXPECT_EQ(g.f.ostra->Memory().StoredU16(396), c.stored);
        EXPECT_TRUE(g.f.LogHas(QStringLiteral("remote 18,") + LoadLangString(9152)));
    }
}

// An upload that outlasts the hold: the command is turned away with 3 after 2 s, and the
// upload reads every ticked item.
TEST(DeviceGuard, ACommandHeldBehindALongUploadIsTurnedAwayAndTheUploadReadsEverything)
{
    GuardFixture g;
    ASSERT_TRUE(g.started) << g.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = g.tab();
    g.f.ostra->Live().ClearAccesses();
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102));
    const std::vector<unsigned> alone = g.f.ostra->Live().ReadAddresses();
    ASSERT_GT(alone.size(), 5u);

    g.f.ostra->SetReplyDelay(20);
    g.f.ostra->Live().ClearAccesses();
    g.f.ostra->ResetLog();
    std::optional<std::string> reply;
    const bool onTheLine = ClickWithActionDuringFirstExchange(tab.UploadButton(), [&] {
        g.f.client.Send(StepXml({{"CommandStr", "read high"}, {"region", "Config"},
                                 {"actionCommand", "UploadToData"}, {"targetObject", "OutHigh"}}),
                        g.f.RemotePort());
        // Its answer comes while the upload's first exchange is still open.
        RunNestedLoopUntil([&] { return (reply = g.f.client.TryReceive()).has_value(); }, 10000);
    });
    EXPECT_TRUE(onTheLine);
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3102));
    EXPECT_EQ(g.f.ostra->Live().ReadAddresses(), alone);
    EXPECT_TRUE(EveryBoxTicked(tab));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "CommandStr"), "read high");
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "3");
    // Nothing runs it later.
    g.f.ostra->Live().ClearAccesses();
    RunNestedLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(g.f.ostra->Live().ReadAddresses().empty());
    EXPECT_FALSE(g.f.client.TryReceive());
}

// The technician's transfers wait for nobody: while a flow or a page's operation runs, the
// Upload and Download buttons are refused with a note on the status line and send nothing.
TEST(DeviceGuard, TheTabsTransfersAreRefusedWhileAFlowOrAPageOperationRuns)
{
    GuardFixture g;
    ASSERT_TRUE(g.started) << g.f.shell.boxes.Last().text.toStdString();
    const ShortWaits quick;
    ConfigDlg& tab = g.tab();
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(g.f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    page->KillTimer(TIMER_PAGE_POLL);

    enum class During { Flow, PageSave };
    for (During during : {During::Flow, During::PageSave}) {
        SCOPED_TRACE(during == During::Flow ? "flow" : "page save");
        tab.ShowStatusText(QString());
        QString statusUpload;
        QString statusDownload;
        g.f.ostra->ResetLog();
        auto pressBoth = [&] {
            tab.UploadButton()->click();
            statusUpload = tab.StatusLine()->text();
            tab.DownloadButton()->click();
            statusDownload = tab.StatusLine()->text();
        };
        if (during == During::Flow) {
            g_CurrentFlow.steps = {MakeStep("Null", "Wait", "", "400")};
            QTimer::singleShot(100, pressBoth);
            g.f.Dlg().Assistant().StartButton()->click();
            // The run went to its end (a wait calibrates nothing, so it is not complete).
            EXPECT_EQ(Status(g.f.Dlg()), NothingCalibratedNote(g.f.Dlg()));
        } else {
            g.f.ostra->SetReplyDelay(20);
            page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
            for (CSetObjProcess* point : page->m_SetPoints.m_Items)
                if (point->m_pSelectBox && point->m_pSelectBox->isChecked() != (point == &page->m_Cali4mACH1))
                    point->m_pSelectBox->click();
            EXPECT_TRUE(ClickWithActionDuringFirstExchange(page->m_pSave, pressBoth));
            g.f.ostra->SetReplyDelay(0);
        }
        EXPECT_EQ(statusUpload, LoadLangString(9150));
        EXPECT_EQ(statusDownload, LoadLangString(9150));
        // The download's first write (the device-information page) never came.
        EXPECT_FALSE(g.f.ostra->WrittenAddresses().count(330));
        EXPECT_TRUE(tab.DownloadButton()->isEnabled());
    }
}

// A refused or failed transfer says so on the status line, starts the bar over and leaves a
// mark only beside what it wrote.
TEST(DeviceGuard, RefusedOrFailedTransfersTellTheTruth)
{
    GuardFixture g;
    ASSERT_TRUE(g.started) << g.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = g.tab();
    const int items = int(TabItems(tab).size());
    auto downloadAll = [&] {
        TickEveryBox(tab);
        tab.DownloadButton()->click();
        ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << g.f.shell.boxes.Last().text.toStdString();
        ASSERT_GT(MarksShown(tab), items / 2);
    };

    // The technician's value out of range.
    downloadAll();
    QLineEdit* outHigh = OutHighEdit(tab);
    ASSERT_NE(outHigh, nullptr);
    TypeInto(outHigh, QStringLiteral("99"));
    g.f.ostra->ResetLog();
    g.f.shell.boxes.Clear();
    tab.DownloadButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
    EXPECT_EQ(tab.Progress()->value(), 0);
    EXPECT_EQ(MarksShown(tab), 0);
    EXPECT_TRUE(g.f.ostra->Writes().empty());
    EXPECT_EQ(g.f.shell.boxes.Count(), 1u);

    // A remote value out of range: no earlier mark stays beside it.
    TypeInto(outHigh, QStringLiteral("19"));
    downloadAll();
    g.f.ostra->ResetLog();
    const auto reply = g.f.Command(StepXml({{"region", "Config"}, {"actionCommand", "DownloadFromData"},
                                            {"targetObject", "OutHigh"}, {"valueRecv", "99"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "5");
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
    EXPECT_EQ(tab.Progress()->value(), 0);
    EXPECT_EQ(MarksShown(tab), 0);
    EXPECT_TRUE(g.f.ostra->Writes().empty());

    // An upload that loses the device half-way.
    const ShortWaits quick;
    TypeInto(outHigh, QStringLiteral("19"));
    downloadAll();
    g.f.ostra->Live().Silence(396);
    g.f.shell.boxes.Clear();
    tab.UploadButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3101));
    EXPECT_EQ(tab.Progress()->value(), 0);
    EXPECT_EQ(MarksShown(tab), 0);

    // A download that loses it: the marks stand beside what it wrote before, nowhere else.
    g.f.shell.boxes.Clear();
    g.f.ostra->ResetLog();
    tab.DownloadButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3104));
    EXPECT_EQ(tab.Progress()->value(), 0);
    std::set<unsigned> written = g.f.ostra->WrittenAddresses();
    int marked = 0;
    for (CConfigObjProcess* item : TabItems(tab))
        marked += item->m_pWrittenMark && !item->m_pWrittenMark->isHidden();
    EXPECT_LE(marked, int(written.size()));
    CConfigObjProcess* high = tab.FindParameter(QStringLiteral("OutHigh"));
    EXPECT_TRUE(high->m_pWrittenMark->isHidden());
}

// While a download runs the pages take no edits: another sensor picked in the list, a typed
// value, select-all, a box, a paste and a click in the tree change nothing written; afterwards
// the page shows what was downloaded, and the page clicked in the tree comes up.
TEST(DeviceGuard, EditsDuringADownloadChangeNothingWritten)
{
    GuardFixture g;
    ASSERT_TRUE(g.started) << g.f.shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = g.tab();
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    CMyDlgVP* inputPage = tab.ShownPages()[1];
    CConfigObjProcess* sensor = tab.FindParameter(QStringLiteral("Graduation"));
    CConfigObjProcess* upper = tab.FindParameter(QStringLiteral("TemUpperCH1"));
    CConfigObjProcess* lower = tab.FindParameter(QStringLiteral("TemLowerCH1"));
    ASSERT_TRUE(sensor && sensor->m_pCombo && upper && upper->m_pEdit && lower && lower->m_pEdit);
    ASSERT_GT(sensor->m_pCombo->count(), sensor->m_pCombo->currentIndex() + 1);
    // A box of the page the download shows first, where the technician's mouse is.
    CConfigObjProcess* shownFirst = nullptr;
    for (CConfigObjProcess* item : tab.ShownPages()[0]->m_Group.m_Items)
        if (!shownFirst && item->m_pSelectBox)
            shownFirst = item;
    ASSERT_NE(shownFirst, nullptr);
    ASSERT_TRUE(g.f.shell.ClickTabOf(&tab));
    TickEveryBox(tab);
    TypeInto(upper->m_pEdit, QStringLiteral("250"));

    // What the download writes when nothing comes between (the sensor's tables included).
    const std::vector<devsim::RegularAccess> alone = UndisturbedDownload(g.f, tab);
    ASSERT_GT(alone.size(), 100u) << g.f.shell.boxes.Last().text.toStdString();
    const QString sensorShown = sensor->m_pCombo->currentText();
    const QString upperShown = upper->m_pEdit->text();
    const QString lowerShown = lower->m_pEdit->text();
    const QString selectCaption = tab.SelectButton()->text();

    g.f.ostra->ResetLog();
    g.f.ostra->SetReplyDelay(2);
    QApplication::clipboard()->setText(QStringLiteral("-123"));
    bool looksLocked = false;
    const bool onTheLine = ClickWithActionDuringFirstExchange(tab.DownloadButton(), [&] {
        looksLocked = shownFirst->m_pSelectBox->isVisible() && !shownFirst->m_pSelectBox->isEnabled()
                      && !sensor->m_pCombo->isEnabled() && !upper->m_pEdit->isEnabled()
                      && !tab.SelectButton()->isEnabled();
        QTest::keyClick(sensor->m_pCombo, Qt::Key_Down);
        QTest::keyClicks(upper->m_pEdit, QStringLiteral("9"));
        QTest::mouseClick(tab.SelectButton(), Qt::LeftButton);
        QTest::mouseClick(shownFirst->m_pSelectBox, Qt::LeftButton);
        QTest::keyClick(lower->m_pEdit, Qt::Key_V, Qt::ControlModifier);
        const QRect line = tab.Tree()->visualItemRect(inputPage->m_Group.m_RootItem);
        QTest::mouseClick(tab.Tree()->viewport(), Qt::LeftButton, {}, line.center());
    });
    EXPECT_TRUE(onTheLine);
    EXPECT_TRUE(looksLocked);
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << g.f.shell.boxes.Last().text.toStdString();
    ExpectSameWrites(g.f.ostra->Writes(), alone);

    // The page shows what went down, and takes edits again.
    EXPECT_EQ(sensor->m_pCombo->currentText(), sensorShown);
    EXPECT_EQ(upper->m_pEdit->text(), upperShown);
    EXPECT_EQ(lower->m_pEdit->text(), lowerShown);
    EXPECT_TRUE(EveryBoxTicked(tab));
    EXPECT_EQ(tab.SelectButton()->text(), selectCaption);
    EXPECT_TRUE(upper->m_pEdit->isEnabled());
    EXPECT_TRUE(sensor->m_pCombo->isEnabled());
    EXPECT_TRUE(tab.SelectButton()->isEnabled());
    // The tree's page comes up once the download has ended, not during it.
    EXPECT_TRUE(RunNestedLoopUntil([&] { return inputPage->isVisible(); }, 10000));
    QTest::keyClicks(upper->m_pEdit, QStringLiteral("1"));
    EXPECT_EQ(upper->m_pEdit->text(), upperShown + QStringLiteral("1"));
}

// A poll only reads: the meter reading typed into a calibration point while it waits for the
// device goes in.
TEST(DeviceGuard, AReadingTypedDuringAPollGoesIn)
{
    GuardFixture g;
    ASSERT_TRUE(g.started) << g.f.shell.boxes.Last().text.toStdString();
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(g.f.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    page->KillTimer(TIMER_PAGE_POLL);
    page->SelectValues(page->m_pValues, true);
    QLineEdit* reading = page->m_Cali4mACH1.m_pEdit;
    ASSERT_TRUE(reading && reading->isEnabled());
    reading->clear();
    g.f.ostra->SetReplyDelay(2);
    bool polling = false;
    QTimer::singleShot(0, [&] {
        polling = PageOperation::Running() && g_DeviceComm.Waiting();
        QTest::keyClicks(reading, QStringLiteral("4.012"));
    });
    page->OnTimer(TIMER_PAGE_POLL);
    EXPECT_TRUE(polling);
    EXPECT_EQ(reading->text(), QStringLiteral("4.012"));
}

// The meter test is a device operation: refused (9150) inside another one, and a command of the
// control system arriving during it is held until it is over.
TEST(DeviceGuard, TheMeterTestAsksTheGuard)
{
    AutomationFixture f;
    // The held command runs after the operation, however long that takes on a busy machine.
    const HoldLengthened hold;
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Fluke8845);
    meter.SetReading(1.5);
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();
    AutoSetQarvMultimeterDlg& meterPage = f.Dlg().AutoSet().MultimeterPage();
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    RetypeCombo(meterPage.MeterList(), QStringLiteral("Fluck8845"));
    RetypeCombo(meterPage.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    const int portBefore = g_LocalEntry.nrComForMultiMeter;
    ConfigDlg& tab = f.Dlg().Config();

    // Inside an upload: refused before the meter's port is touched.
    f.ostra->SetReplyDelay(2);
    meter.ResetRequests();
    f.shell.boxes.Clear();
    EXPECT_TRUE(ClickWithActionDuringFirstExchange(tab.UploadButton(), [&] { meterPage.TestButton()->click(); }));
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{LoadLangString(9150)});
    EXPECT_TRUE(meterPage.ReadingEdit()->text().isEmpty());
    EXPECT_EQ(meter.RequestCount(), 0);
    EXPECT_EQ(g_LocalEntry.nrComForMultiMeter, portBefore);
    // 自动标定 refused the same way opens nothing and asks nothing more.
    f.shell.boxes.Clear();
    EXPECT_TRUE(ClickWithActionDuringFirstExchange(tab.UploadButton(), [&] { meterPage.AutoButton()->click(); }));
    EXPECT_EQ(f.shell.boxes.Texts(), std::vector<QString>{LoadLangString(9150)});
    f.ostra->SetReplyDelay(0);

    // A command during the test waits for its end, then runs.
    f.shell.boxes.Clear();
    bool held = false;
    bool testing = false;
    QTimer::singleShot(0, [&] {
        testing = PageOperation::Running();
        f.client.Send(StepXml({{"CommandStr", "wait"}, {"region", "Null"}, {"actionCommand", "Wait"}, {"valueRecv", "1"}}),
                      f.RemotePort());
        held = RunNestedLoopUntil([&] { return f.Dlg().UdpAssistant().HasHeldCommand(); }, 10000);
    });
    meterPage.TestButton()->click();
    EXPECT_TRUE(testing);
    EXPECT_TRUE(held);
    EXPECT_EQ(f.shell.boxes.Count(), 0u) << f.shell.boxes.Last().text.toStdString();
    EXPECT_EQ(meterPage.ReadingEdit()->text(), QStringLiteral("1.5000000"));
    const auto reply = AwaitReply(f);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyField(*reply, "CommandStr"), "wait");
    EXPECT_EQ(ReplyField(*reply, "statusCode"), "1");
}
