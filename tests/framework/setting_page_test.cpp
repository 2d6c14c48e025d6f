/*
 * Runs whole setting pages with recording items in place of device access. Create builds the
 * controls through OnInitDialog and has to come first; then saving, verifying, polling and
 * uploading walk the page's item lists. The items write their calls to one log per page, so its
 * order shows which items were reached and where a walk ended. Tests compare that log with the
 * status text, progress bar, written marks and highlights. Calibration and monitoring pages get
 * the same items from one template, so differences in the results come from their base classes.
 */
#include "FrameworkTestSupport.h"

#include "config/ConfigGlobals.h"
#include "framework/CustomControls.h"
#include "comm/DeviceComm.h"
#include "framework/DebugPageBase.h"
#include "framework/DeviceChannel.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/SettingPageBase.h"
#include "framework/StopRequest.h"
#include "platform/NestedLoop.h"
#include "support/MessageBoxRecorder.h"
#include "comm/HeldValues.h"

#include <QLabel>
#include <QLineEdit>
#include <memory>

namespace {

// A calibration page with three set points and two polled values, declared with the layout
// builder.
template <class Base>
class SamplePointsPage : public Base
{
public:
    RecordingSetPoint m_Low, m_Mid, m_High;
    RecordingEdit m_Current, m_Temperature;
    // Shared by all items of the page, so the order of calls across items can be compared.
    CallLog log;
    CMyProgressCtrl* progress = nullptr;  // controls are built with the page's window
    QLabel* status = nullptr;

    bool OnInitDialog() override
    {
        // Base is a template parameter, so its members are found only through this->.
        this->OnInitDialogDefault();
        PageLayout layout(this);
        // The three points take three different filters, which the typing test further down relies
        // on.
        layout.AddSetPoint(this, m_Low, {"Cali4mA", 4152, kFilterDigits, "mA"});
        layout.AddSetPoint(this, m_Mid, {"Cali12mA", 4152, kFilterSignedInteger, "mA"});
        layout.AddSetPoint(this, m_High, {"Cali20mA", 4152, kFilterReadOnly, "mA", 4152});
        layout.AddValue(this, m_Current, {"GetValuePV", 3452, ItemControl::Edit, kFilterReadOnly, "mA"});
        layout.AddValue(this, m_Temperature, {"GetValueTemp", 3451, ItemControl::Edit, kFilterReadOnly});
        for (RecordingSetPoint* p : {&m_Low, &m_Mid, &m_High}) {
            p->log = &log;
            // Caption equals key, so a status text that names a point can be compared with a
            // literal such as "Cali4mA".
            p->m_Caption = p->m_Key;
        }
        m_Current.log = m_Temperature.log = &log;
        m_Current.deviceValue = QStringLiteral("12.000");
        progress = new CMyProgressCtrl(this);
        status = new QLabel(this);
        // The base class reports through these two pointers, and the tests read the same widgets
        // through progress and status.
        this->m_pProgress = progress;
        this->m_pStatus = status;
        // Points start checked and values unchecked. Save tests therefore uncheck what they want
        // skipped, and poll tests check what they want read.
        this->SelectSetPoints(this->m_pSetPoints, true);
        this->SelectValues(this->m_pValues, false);
        return true;
    }
};

using CalibrationPage = SamplePointsPage<CMySettingDlgVP>;
using MonitorPage = SamplePointsPage<MyMoniValueDlgVP>;

class SettingPages : public LanguageFixture
{
protected:
    void SetUp() override
    {
        LanguageFixture::SetUp();
        // A global setting apart from the loaded language strings; monitoring and read-back pages
        // choose some of their texts by it.
        g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
        ASSERT_TRUE(page.Create(nullptr));
        ASSERT_TRUE(monitor.Create(nullptr));
    }
    MessageBoxRecorder boxes;
    CalibrationPage page;
    MonitorPage monitor;
};

}  // namespace

TEST_F(SettingPages, SaveCheckedStoresTheCheckedPointsWithStatusAndProgress)
{
    page.m_Mid.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(page.SaveChecked());
    EXPECT_EQ(page.log, (CallLog{"store Cali4mA", "store Cali20mA"}));
    // Each stored point adds 32767 / 3 = 10922, so two would give 21844. A completed save sets the
    // bar to its end, whatever was skipped.
    EXPECT_EQ(page.progress->value(), 32767);
    EXPECT_EQ(page.status->text(), LoadLangString(4152));
    // The page is never shown here, so isVisible would be false for both marks; isVisibleTo asks
    // whether the mark would appear along with the page.
    EXPECT_TRUE(page.m_Low.m_pWrittenMark->isVisibleTo(&page));
    EXPECT_FALSE(page.m_Mid.m_pWrittenMark->isVisibleTo(&page));

    // A failure stops with 4153 and leaves the progress where it got to.
    page.log.clear();
    page.m_Mid.m_pSelectBox->setChecked(true);
    page.m_Mid.failStore = true;
    EXPECT_FALSE(page.SaveChecked());
    // The failed attempt is logged too, but the third point is not tried. The bar stays at the one
    // step earned by the first.
    EXPECT_EQ(page.log, (CallLog{"store Cali4mA", "store Cali12mA"}));
    EXPECT_EQ(page.progress->value(), 10922);
    EXPECT_EQ(page.status->text(), LoadLangString(4153));
}

TEST_F(SettingPages, SaveProgressAdvancesOnlyForStoredPoints)
{
    page.m_Mid.m_pSelectBox->setChecked(false);
    page.m_High.failStore = true;
    // The first point is stored, the unchecked middle one adds nothing and the last one fails,
    // which leaves a single step.
    EXPECT_FALSE(page.SaveChecked());
    EXPECT_EQ(page.progress->value(), 10922);  // one of three steps
}

TEST_F(SettingPages, VerifyFetchesAndChecksOnlyCheckedPoints)
{
    page.m_Low.m_pEdit->setText(QStringLiteral("4.001"));
    // Shown beforehand to prove that verifying takes the mark away again.
    page.m_Low.m_pWrittenMark->show();
    page.m_Mid.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(page.VerifyChecked());
    EXPECT_EQ(page.log, (CallLog{"limits Cali4mA", "limits Cali20mA"}));
    EXPECT_EQ(page.m_Low.m_Value, QStringLiteral("4.001"));
    EXPECT_FALSE(page.m_Low.m_pWrittenMark->isVisibleTo(&page));
    EXPECT_EQ(page.status->text(), LoadLangString(4155));

    page.log.clear();
    page.m_Low.failLimits = true;
    // The limits are checked in list order and end at the first failure, so the last point is not
    // even looked at.
    EXPECT_FALSE(page.CheckAndSave());
    EXPECT_EQ(page.log, (CallLog{"limits Cali4mA"}));  // nothing stored
    EXPECT_EQ(page.status->text(), LoadLangString(4156));

    page.log.clear();
    page.m_Low.failLimits = false;
    EXPECT_TRUE(page.CheckAndSave());
    // All checks come before the first store, so the device receives nothing until every checked
    // point has passed.
    EXPECT_EQ(page.log, (CallLog{"limits Cali4mA", "limits Cali20mA", "store Cali4mA", "store Cali20mA"}));
}

TEST_F(SettingPages, MonitorPagesUseTheirOwnStatusTexts)
{
    monitor.m_Mid.m_pSelectBox->setChecked(false);
    ASSERT_TRUE(monitor.CheckAndSave());
    EXPECT_EQ(monitor.status->text(), QStringLiteral("Save Calibration Data Complete!"));
    EXPECT_EQ(monitor.progress->value(), 32767);

    monitor.m_High.failLimits = true;
    EXPECT_FALSE(monitor.VerifyChecked());
    EXPECT_EQ(monitor.status->text(), QStringLiteral("Wrong Data!Please Re-Calibrate!"));

    monitor.m_High.failLimits = false;
    monitor.m_High.failStore = true;
    EXPECT_FALSE(monitor.SaveChecked());
    EXPECT_EQ(monitor.status->text(), LoadLangString(9530));
    // The first save left the bar at 32767, so 0 also shows that a new save resets it.
    EXPECT_EQ(monitor.progress->value(), 0);  // no step per point on monitoring pages
}

TEST_F(SettingPages, MonitorAndReadBackTextsAreChineseUnlessTheSettingIsEnglish)
{
    g_LocalEntry.typeOfLanguadge = QStringLiteral("Chinese");
    monitor.m_Low.failLimits = true;
    EXPECT_FALSE(monitor.VerifyChecked());
    // The Chinese text begins with the caption of the failing point; the English one above names
    // no point.
    EXPECT_EQ(monitor.status->text(), QStringLiteral("Cali4mA") + QString::fromUtf8("数据有误，请重新校准"));
    monitor.m_Low.failLimits = false;
    EXPECT_TRUE(monitor.SaveChecked());
    EXPECT_EQ(monitor.status->text(), QString::fromUtf8("校准数据保存成功！"));
    // The setting is global and would otherwise carry over into tests that do not set it
    // themselves.
    g_LocalEntry.typeOfLanguadge = QStringLiteral("English");
}

TEST_F(SettingPages, SetPointFiltersTreatKindFourAsSignedDecimal)
{
    page.show();
    QLineEdit* low = page.m_Low.m_pEdit;  // kind 4
    TypeText(low, QStringLiteral("-4.5x."));
    // The "x" and the second decimal point are dropped, and the rest is kept.
    EXPECT_EQ(low->text(), QStringLiteral("-4.5"));
    QLineEdit* mid = page.m_Mid.m_pEdit;  // kind 2
    TypeText(mid, QStringLiteral("12.5"));
    // The refused point leaves its neighbours in place, so 12.5 ends as 125, and a message tells
    // the user.
    EXPECT_EQ(mid->text(), QStringLiteral("125"));
    EXPECT_EQ(boxes.Last().text, LoadLangString(3188));
    QLineEdit* high = page.m_High.m_pEdit;  // kind 1
    TypeText(high, QStringLiteral("7"));
    EXPECT_TRUE(high->text().isEmpty());
    // Values' edits are not filtered here, and Enter is not a character.
    int returns = 0;
    QObject::connect(low, &QLineEdit::returnPressed, [&] { ++returns; });
    // The key event carries "\r" as its text. A filter that judged it like a typed character would
    // swallow it and returnPressed would not fire.
    TypeKey(low, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(returns, 1);
}

TEST_F(SettingPages, PollingReadsCheckedValuesAndHighlightsThem)
{
    // Nothing checked: only the highlights go off, nothing is read.
    page.m_Current.SetHighlight(true);
    // Runs one poll directly, without waiting for the timer.
    page.PollTick();
    EXPECT_TRUE(page.log.empty());
    EXPECT_EQ(page.m_Current.m_pSelectBox->BackColor(), 0u);

    page.SelectValues(page.m_pValues, true);
    page.m_Temperature.m_pSelectBox->setChecked(false);
    // Lit although unchecked, to prove that a poll also clears highlights that no longer apply.
    page.m_Temperature.SetHighlight(true);
    page.PollTick();
    EXPECT_EQ(page.log, (CallLog{"read GetValuePV"}));
    EXPECT_EQ(page.m_Current.m_pEdit->text(), QStringLiteral("12.000"));
    EXPECT_EQ(page.m_Current.m_pSelectBox->BackColor(), 65280u);
    EXPECT_EQ(page.m_Temperature.m_pSelectBox->BackColor(), 0u);
}

TEST_F(SettingPages, FailedPollReadStopsThePolling)
{
    page.SelectValues(page.m_pValues, true);
    page.m_Current.fail = true;
    page.PollTick();
    EXPECT_EQ(page.log, (CallLog{"read GetValuePV"}));  // the rest are unchecked by then
    // One failed read unchecks and disables every value, not just the failing one, so the next
    // poll finds nothing to read.
    for (CConfigObjProcess* value : page.m_Values.m_Items) {
        EXPECT_FALSE(value->m_pSelectBox->isChecked());
        EXPECT_FALSE(value->m_pEdit->isEnabled());
        EXPECT_EQ(value->m_pSelectBox->BackColor(), 0u);
    }
    page.log.clear();
    page.PollTick();
    EXPECT_TRUE(page.log.empty());
}

TEST_F(SettingPages, ValuesWithoutSelectBoxAreReadEveryPollButNotShown)
{
    RecordingEdit plain;
    plain.m_Key = QStringLiteral("Plain");
    plain.log = &page.log;
    // An item without a select box counts as selected. The list stores a pointer to this local, so
    // it is taken out again before the test ends; the page lives longer.
    page.m_Values.m_Items.push_back(&plain);
    page.m_Current.m_pSelectBox->setChecked(true);
    page.PollTick();
    EXPECT_EQ(page.log, (CallLog{"read GetValuePV", "read Plain"}));
    page.m_Values.m_Items.pop_back();
}

TEST_F(SettingPages, PollTimerRunsWhileThePageIsShown)
{
    page.m_Current.m_pSelectBox->setChecked(true);
    EXPECT_FALSE(page.IsTimerRunning(TIMER_PAGE_POLL));
    page.show();
    EXPECT_TRUE(page.IsTimerRunning(TIMER_PAGE_POLL));
    // The nested loop lets the real timer fire. Waiting for two reads shows that polling carries
    // on after the first tick.
    ASSERT_TRUE(RunNestedLoopUntil([&] { return page.log.size() >= 2; }, 20000));
    EXPECT_TRUE(page.IsTimerRunning(TIMER_PAGE_POLL));
    page.hide();
    EXPECT_FALSE(page.IsTimerRunning(TIMER_PAGE_POLL));

    // A page hidden while its poll waits for the device does not start polling again.
    page.m_Current.during = [&] { page.hide(); };
    page.show();
    ASSERT_TRUE(RunNestedLoopUntil([&] { return !page.isVisible(); }, 20000));
    EXPECT_FALSE(page.IsTimerRunning(TIMER_PAGE_POLL));
}

TEST_F(SettingPages, PageTakenDownDuringASaveStops)
{
    page.m_Low.log = nullptr;
    struct TakeDown : RecordingSetPoint
    {
        CPageDialog* page = nullptr;
        bool WriteToDevice(CDeviceComm*) override
        {
            // Destroys the page in the middle of its own save and still reports success, so the
            // save has to notice the missing page by other means than the return value.
            page->DestroyPage();
            return true;
        }
    } takeDown;
    takeDown.page = &page;
    page.m_SetPoints.m_Items.insert(page.m_SetPoints.m_Items.begin(), &takeDown);
    // Borrows the first point's select box, which is checked, so the save does not skip this item.
    takeDown.m_pSelectBox = page.m_Low.m_pSelectBox;
    EXPECT_FALSE(page.SaveChecked());
    EXPECT_TRUE(page.log.empty());
    // Taking the page down empties the list, so no pointer to the local item remains.
    EXPECT_TRUE(page.m_SetPoints.m_Items.empty());
}

// A close or an end signal during a Save stops it between points while the device has stored
// none of it (what was written goes back, the status says so); from a store on it finishes.
TEST_F(SettingPages, ASaveStopsOnRequestOnlyBeforeTheDeviceStoresAny)
{
    for (const bool storedFirst : {false, true}) {
        SCOPED_TRACE(storedFirst ? "the first point was stored" : "nothing stored yet");
        CalibrationPage fresh;
        ASSERT_TRUE(fresh.Create(nullptr));
        // The first point asks the stop as the technician closes the window during its write.
        struct AskingPoint : RecordingSetPoint
        {
            bool store = false;
            bool WriteToDevice(CDeviceComm* comm) override
            {
                RecordingSetPoint::WriteToDevice(comm);
                // Records that the device has stored something, which is the state that turns a
                // stop request from ending the save into letting it finish.
                if (store)
                    DeviceHeldValues().AfterStore(true, {});
                // Raised during the write, so the save can react to it before the next point at
                // the earliest.
                RequestStop();
                return true;
            }
        } asking;
        asking.log = &fresh.log;
        asking.m_Key = asking.m_Caption = QStringLiteral("First");
        asking.store = storedFirst;
        fresh.m_SetPoints.m_Items.insert(fresh.m_SetPoints.m_Items.begin(), &asking);
        asking.m_pSelectBox = fresh.m_Low.m_pSelectBox;

        const bool saved = fresh.SaveChecked();
        // The request is global; left standing, it would stop the next round or a later test.
        ForgetStopRequest();
        if (storedFirst) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(fresh.log, (CallLog{"store First", "store Cali4mA", "store Cali12mA", "store Cali20mA"}));
            EXPECT_EQ(fresh.status->text(), LoadLangString(4152));
        } else {
            EXPECT_FALSE(saved);
            EXPECT_EQ(fresh.log, (CallLog{"store First"}));
            EXPECT_EQ(fresh.status->text(), LoadLangString(9772));
        }
        // The local item is destroyed before the page, so its pointer has to leave the list first.
        fresh.m_SetPoints.m_Items.erase(fresh.m_SetPoints.m_Items.begin());
    }
}

namespace {

class ReadBackPage : public CMyDebugGetParaDlgVP
{
public:
    RecordingEdit m_A, m_B, m_C;
    CallLog log;
    CMyProgressCtrl* progress = nullptr;  // controls are built with the page's window
    QLabel* status = nullptr;

    bool OnInitDialog() override
    {
        OnInitDialogDefault();
        PageLayout layout(this);
        layout.AddReadBack(this, m_A, {"CaliA", 3451});
        layout.AddReadBack(this, m_B, {"CaliB", 3452});
        layout.AddReadBack(this, m_C, {"CaliC", 3453});
        // Gives the items the device values 1, 2 and 3, so the text in an edit tells which item
        // filled it.
        int n = 0;
        for (RecordingEdit* item : {&m_A, &m_B, &m_C}) {
            item->log = &log;
            item->deviceValue = QString::number(++n);
        }
        progress = new CMyProgressCtrl(this);
        status = new QLabel(this);
        m_pProgress = progress;
        m_pStatus = status;
        return true;
    }
};

}  // namespace

TEST_F(SettingPages, ReadBackUploadStopsAtTheFailingItem)
{
    ReadBackPage readBack;
    ASSERT_TRUE(readBack.Create(nullptr));
    // Read-back items have no select box, so an upload covers the whole list.
    EXPECT_EQ(readBack.m_A.m_pSelectBox, nullptr);
    EXPECT_FALSE(readBack.m_A.m_pEdit->isReadOnly());  // typing is allowed and goes nowhere
    readBack.m_C.fail = true;
    EXPECT_FALSE(readBack.UploadAll());
    EXPECT_EQ(readBack.m_A.m_pEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(readBack.m_B.m_pEdit->text(), QStringLiteral("2"));
    EXPECT_TRUE(readBack.m_C.m_pEdit->text().isEmpty());
    // Two items were read before the third failed: 2 * 10922 = 21844.
    EXPECT_EQ(readBack.progress->value(), 2 * 10922);
    EXPECT_EQ(readBack.status->text(), readBack.m_C.m_Caption + QStringLiteral("Upload Failure"));

    readBack.m_C.fail = false;
    EXPECT_TRUE(readBack.UploadAll());
    // Three steps would reach just 32766, so this value shows that completion sets the bar to its
    // end.
    EXPECT_EQ(readBack.progress->value(), 32767);
    EXPECT_EQ(readBack.status->text(), QStringLiteral("Upload Complete!"));
}
