// The pieces every calibration page is built from: page operations that exclude each other and
// the poll, decimals taken as typed, and the range combo a channel's points share.
#include "FrameworkTestSupport.h"

#include "comm/DeviceComm.h"
#include "framework/CalibrationControls.h"
#include "framework/CustomControls.h"
#include "framework/LangString.h"
#include "framework/DecimalValues.h"
#include "framework/PageLayout.h"
#include "framework/PageOperation.h"
#include "framework/SettingPageBase.h"
#include "platform/BusyGuard.h"
#include "platform/NestedLoop.h"
#include "support/MessageBoxRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Both set points, the read value and the button write to one log, so a test can compare the exact
// order of what ran across them.
class TwoPointPage : public CMySettingDlgVP
{
public:
    RecordingSetPoint m_Low, m_High;
    RecordingEdit m_Current;
    CallLog log;
    QComboBox* ranges = nullptr;
    QPushButton* action = nullptr;

    bool OnInitDialog() override
    {
        OnInitDialogDefault();
        PageLayout layout(this);
        ranges = layout.NewRangeCombo({"0/4-20mA", "0/1-5V", "0/2-10V"});
        layout.AddSetPoint(this, m_Low, SetPointDecl("Cali4mACH1", 4068).Button("CH1:4mA").SharedRange(ranges));
        layout.AddSetPoint(this, m_High, SetPointDecl("Cali20mACH1", 4069).Button("CH1:20mA").SharedRange(ranges));
        layout.AddValue(this, m_Current, {"GetValueOutCH1", 4236, ItemControl::Edit, kFilterReadOnly, "mA"});
        // A recorder stays silent while its log pointer is null, so each one is pointed at the
        // page's log here.
        for (RecordingSetPoint* p : {&m_Low, &m_High}) {
            p->log = &log;
            p->m_Value = QStringLiteral("4");
        }
        m_Current.log = &log;
        action = new QPushButton(this);
        // The entry stands for the button's work: it appears in the log when the operation was
        // granted and is absent when it was refused.
        ConnectOperation(action, [this] {
            log.push_back(QStringLiteral("action"));
            return true;
        });
        m_pStatus = new QLabel(this);
        // Ticking comes after the Add calls because it works on the lists they fill; earlier there
        // would be nothing to tick.
        SelectSetPoints(m_pSetPoints, true);
        SelectValues(m_pValues, true);
        return true;
    }
};

// Gives each test a fresh page, built and shown with the English texts set. The recorder is
// declared before the page and so outlives it.
class CalibrationFramework : public LanguageFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: it sets the language module that texts looked up by number come
        // from, and creating the page may already need them.
        LanguageFixture::SetUp();
        ASSERT_TRUE(page.Create(nullptr));
        // Qt reports a child as visible only while its parents are shown, so the isVisible checks
        // depend on this.
        page.show();
    }
    MessageBoxRecorder boxes;
    TwoPointPage page;
};

}  // namespace

// The product is worked out from the decimal digits and then cut toward zero: -1.9999 times 1000
// is -1999.9 and gives -1999, 2.5E-1 times 100 gives 25. Spaces around the number, a leading plus
// and a point with digits on one side only are accepted.
TEST(DecimalValues, ProductsComeFromTheDecimalTyped)
{
    struct Case
    {
        const char* text;
        std::int64_t factor;
        bool ok;
        std::int64_t value;
    };
    // Text after the number, a second point, a bare sign and an exponent without digits are
    // refused whole, not read up to the bad character. The largest 64-bit value still passes;
    // 1e400 is refused for its size, while 0e400 is simply zero.
    const Case cases[] = {
        {"4.020", 1000, true, 4020},       // a double gives 4019
        {"295.03", 100, true, 29503},      // a double gives 29502
        {" -1.9999 ", 1000, true, -1999},  // toward zero
        {"-0.0005", 1000, true, 0},
        {"+12", 2500, true, 30000},
        {"4.", 1000, true, 4000},
        {".5", 10, true, 5},
        {"1e3", 1, true, 1000},
        {"2.5E-1", 100, true, 25},
        {"10000.00", 100, true, 1000000},
        {"", 1000, false, 0},
        {"abc", 1000, false, 0},
        {"1.2.3", 1, false, 0},
        {"12mA", 1000, false, 0},
        {"-", 1, false, 0},
        {"1e", 1, false, 0},
        {"99999999999999999999", 1, false, 0},
        {"9223372036854775807", 1, true, INT64_MAX},
        {"1e400", 1, false, 0},
        {"0e400", 1, true, 0},
    };
    for (const Case& c : cases) {
        // No row expects -7, so a call that returns true without storing a result fails the
        // comparison below.
        std::int64_t value = -7;
        EXPECT_EQ(TruncatedProduct(QString::fromUtf8(c.text), c.factor, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    // Both bounds belong to the range: 65.535 times 1000 is exactly 65535 and passes, 65.536 gives
    // 65536 and is refused.
    std::int64_t value = 0;
    EXPECT_TRUE(TruncatedProductIn(QStringLiteral("65.535"), 1000, 0, 65535, &value));
    EXPECT_EQ(value, 65535);
    EXPECT_FALSE(TruncatedProductIn(QStringLiteral("65.536"), 1000, 0, 65535, &value));
    // The product is -1, a whole step below the lower bound, unlike the -0.5 in the table, which
    // is cut to 0.
    EXPECT_FALSE(TruncatedProductIn(QStringLiteral("-0.001"), 1000, 0, 65535, &value));
}

TEST_F(CalibrationFramework, AnOperationStartedInsideAnotherIsRefused)
{
    EXPECT_FALSE(PageOperation::Running());
    {
        const PageOperation outer;
        ASSERT_TRUE(outer);
        EXPECT_TRUE(PageOperation::Running());
        EXPECT_TRUE(ApplicationBusy());
        // A refused operation still yields an object, one that tests false, so whoever creates it
        // has to check it before doing any work.
        const PageOperation inner;
        EXPECT_FALSE(inner);
        // The callable itself would return true, so the false here is the refusal.
        EXPECT_FALSE(RunPageOperation([] { return true; }));
        page.action->click();
        EXPECT_FALSE(page.CheckAndSave());
        // Neither the button's work nor a limit check nor a store got as far as the log.
        EXPECT_TRUE(page.log.empty());
    }
    // The refused one ending does not end the outer one; the outer one ending frees the page.
    EXPECT_FALSE(PageOperation::Running());
    EXPECT_FALSE(ApplicationBusy());
    page.action->click();
    EXPECT_TRUE(page.CheckAndSave());
    // Both limits are checked before the first store, so the whole page has been looked at before
    // anything is written.
    EXPECT_EQ(page.log, (CallLog{"action", "limits Cali4mACH1", "limits Cali20mACH1", "store Cali4mACH1",
                                 "store Cali20mACH1"}));
}

// While an operation or the automation runs the page takes no input and looks it; afterwards
// each control is as it was or as the operation left it, and the focus an operation asked for
// comes then. A poll locks nothing.
TEST_F(CalibrationFramework, OperationsLockThePageAndGiveItBackAsTheyLeftIt)
{
    page.m_Current.EnableItemControls(false);  // a read-back unticked: disabled before and after
    // Without an active window Qt gives no widget the focus, and the focusWidget check further
    // down would fail for that reason alone.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.m_Low.m_pEdit->setFocus();
    QLineEdit* low = page.m_Low.m_pEdit;
    QLineEdit* high = page.m_High.m_pEdit;
    low->setText(QStringLiteral("4.000"));
    int freed = 0;
    {
        const PageOperation op;
        ASSERT_TRUE(op);
        EXPECT_TRUE(PagesLocked());
        EXPECT_FALSE(low->isEnabled());
        EXPECT_FALSE(page.m_Low.m_pSelectBox->isEnabled());
        // The events go straight to the locked controls, so it is their disabled state that has to
        // hold them off.
        QTest::keyClicks(low, QStringLiteral("9"));
        QTest::mouseClick(page.m_Low.m_pSelectBox, Qt::LeftButton);
        EXPECT_EQ(low->text(), QStringLiteral("4.000"));
        EXPECT_TRUE(page.m_Low.IsChecked());
        // What the operation does to the controls stands.
        page.m_High.m_pButton->setEnabled(false);
        // The edit is disabled at this point and cannot take the focus; the request is kept until
        // the unlock, where the focusWidget check finds it done.
        FocusControl(high);
        WhenPagesFree(&page, [&] { ++freed; });
        EXPECT_EQ(freed, 0);
    }
    EXPECT_FALSE(PagesLocked());
    EXPECT_TRUE(low->isEnabled());
    EXPECT_TRUE(page.m_Low.m_pSelectBox->isEnabled());
    EXPECT_TRUE(high->isEnabled());
    // Unlocking must not put back the state from before the operation over what the operation
    // itself decided.
    EXPECT_FALSE(page.m_High.m_pButton->isEnabled());
    EXPECT_FALSE(page.m_Current.m_pEdit->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), high);
    QTest::keyClicks(low, QStringLiteral("1"));
    EXPECT_EQ(low->text(), QStringLiteral("4.0001"));
    // The callback need not have run by the end of the scope, so an event loop is given the chance
    // to deliver it.
    EXPECT_TRUE(RunNestedLoopUntil([&] { return freed == 1; }, 10000));

    // The automation locks for its whole length; a poll does not.
    {
        const AutomationScope automation;
        EXPECT_FALSE(low->isEnabled());
    }
    EXPECT_TRUE(low->isEnabled());
    {
        // A poll is a page operation like the others and excludes them, but the technician can go
        // on typing while it runs.
        const PageOperation poll(PageOperation::Kind::Poll);
        ASSERT_TRUE(poll);
        EXPECT_FALSE(PagesLocked());
        QTest::keyClicks(low, QStringLiteral("2"));
    }
    EXPECT_EQ(low->text(), QStringLiteral("4.00012"));
}

// A skipped tick reads nothing, leaves the box ticked and keeps the timer running, so a later tick
// can try again.
TEST_F(CalibrationFramework, PollTicksInsideAnOperationOrOnABusyChannelAreSkippedWithTheBoxesKept)
{
    {
        const PageOperation op;
        page.OnTimer(TIMER_PAGE_POLL);
    }
    EXPECT_TRUE(page.log.empty());
    EXPECT_TRUE(page.m_Current.IsChecked());
    EXPECT_TRUE(page.IsTimerRunning(TIMER_PAGE_POLL));

    // The busy mark below is put on the global channel; it only matters to this page if that is
    // the channel the page polls on.
    ASSERT_EQ(page.m_pComm, &g_DeviceComm);
    {
        const CDeviceComm::BusyForTest busy(g_DeviceComm);
        page.OnTimer(TIMER_PAGE_POLL);
    }
    EXPECT_TRUE(page.log.empty());
    EXPECT_TRUE(page.m_Current.IsChecked());

    // A button clicked while the poll waits for the device is refused too.
    page.m_Current.during = [&] { page.action->click(); };
    // This tick does read. The click comes from inside the transfer, and as a poll locks no
    // controls, it is the running operation that refuses it: the log holds the read and no
    // "action".
    page.OnTimer(TIMER_PAGE_POLL);
    EXPECT_EQ(page.log, (CallLog{"read GetValueOutCH1"}));
    EXPECT_TRUE(page.m_Current.IsChecked());
}

TEST_F(CalibrationFramework, AChannelsPointsShareOneRangeComboThatUntickingNeverDisables)
{
    EXPECT_EQ(page.m_Low.m_pRangeCombo, page.ranges);
    EXPECT_EQ(page.m_High.m_pRangeCombo, page.ranges);
    EXPECT_EQ(page.m_Low.RangeIndex(), 0);
    page.ranges->setCurrentIndex(2);
    EXPECT_EQ(page.m_High.RangeIndex(), 2);

    // Unticking one point disables its own edit and button; the combo stays usable because the
    // other point still depends on it.
    page.m_Low.m_pSelectBox->click();  // untick
    EXPECT_FALSE(page.m_Low.m_pEdit->isEnabled());
    EXPECT_FALSE(page.m_Low.m_pButton->isEnabled());
    EXPECT_TRUE(page.ranges->isEnabled());
    page.m_Low.m_pSelectBox->click();
    EXPECT_TRUE(page.m_Low.m_pEdit->isEnabled());
    page.EnableSetPoints(page.m_pSetPoints, false);
    EXPECT_TRUE(page.ranges->isEnabled());

    page.m_Low.ShowItemControls(true);
    EXPECT_TRUE(page.ranges->isVisible());
    EXPECT_TRUE(page.m_Low.m_pButton->isVisible());
}

TEST_F(CalibrationFramework, SetPointButtonsCarryLiteralCaptionsThePageMayChange)
{
    auto* low = qobject_cast<QPushButton*>(page.m_Low.m_pButton);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->text(), QStringLiteral("CH1:4mA"));
    page.m_Low.SetButtonText(QStringLiteral("CH1:1V"));
    EXPECT_EQ(low->text(), QStringLiteral("CH1:1V"));
    // A set point bound to no page has neither button nor combo: captioning it does nothing, and
    // its range index is -1.
    RecordingSetPoint bare;
    bare.SetButtonText(QStringLiteral("nothing to caption"));
    EXPECT_EQ(bare.RangeIndex(), -1);
}

TEST_F(CalibrationFramework, SelectionTogglesKeepTheirStateAndCaptionTheButton)
{
    SelectionToggle points;  // starts with every box ticked
    QPushButton button;
    points.ToggleSetPoints(&page, &button);
    EXPECT_FALSE(page.m_Low.IsChecked());
    EXPECT_FALSE(page.m_High.m_pEdit->isEnabled());
    EXPECT_EQ(button.text(), LoadLangString(3054));
    points.ToggleSetPoints(&page, &button);
    EXPECT_TRUE(page.m_Low.IsChecked());
    EXPECT_EQ(button.text(), LoadLangString(3053));

    // The value was already ticked when the page was built. The toggle goes by its own flag, not
    // by the boxes, so starting from false its first use ticks and the box stays ticked.
    SelectionToggle values{false};
    values.ToggleValues(&page, &button);
    EXPECT_TRUE(page.m_Current.IsChecked());
    EXPECT_TRUE(values.allSelected);
}

// The current is the position divided by 1000, and the percentage runs from 4000 to 20000: 12000
// gives 12.000 and 50, 3000 gives -6.25, shown as -6. After InitRange the slider stands at the
// top, 100 and 20.000.
TEST_F(CalibrationFramework, FixedOutputEditsFollowTheSliderNotItsRepaints)
{
    CMySliderCtrl slider;
    slider.InitRange();
    QLineEdit percent, current;
    FollowSlider(&slider, &percent, &current);
    EXPECT_EQ(percent.text(), QStringLiteral("100"));
    EXPECT_EQ(current.text(), QStringLiteral("20.000"));
    const std::pair<int, const char*> positions[] = {{4000, "0"}, {3000, "-6"}, {12000, "50"}};
    for (const auto& [position, shown] : positions) {
        slider.setValue(position);
        EXPECT_EQ(percent.text(), QString::fromUtf8(shown)) << position;
    }
    EXPECT_EQ(current.text(), QStringLiteral("12.000"));
    // Only a change of the slider's value rewrites the edits; if a repaint did so too, a typed
    // current would be lost.
    current.setText(QStringLiteral("12.345"));
    slider.repaint();
    EXPECT_EQ(current.text(), QStringLiteral("12.345"));
}
