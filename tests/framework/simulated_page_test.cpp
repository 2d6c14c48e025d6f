// A page declared with the layout builder, read, validated and written against a simulated
// register-framing device on a pseudo-terminal, through the real channel.
#include "comm/ChannelFixture.h"

#include "devsim/Devices.h"
#include "framework/ConfigPageBase.h"
#include "framework/CustomControls.h"
#include "framework/ItemKinds.h"
#include "framework/LangString.h"
#include "framework/PageLayout.h"
#include "framework/SettingPageBase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

using devsim::Fault;
using devsim::RegisterDevice;

namespace {

// A float fills four bytes, so the upper value covers 0x10 to 0x13 and the lower one starts right
// behind it at 0x14.
constexpr unsigned kUpperAddress = 0x10;
constexpr unsigned kLowerAddress = 0x14;
constexpr unsigned kTypeAddress = 0x40;

// The page holds three register items and a commit item. PageLayout registers them in the order of
// the Add calls, and that order is also the order in which a download writes them.
class SampleInputPage : public CMyDlgVP
{
public:
    class CObjTempUpper : public CFloatItem {};
    class CObjTempLower : public CFloatItem {};
    class CObjSensor : public CByteCodeItem {};
    // A download ends with the commit command (0, 91, 0); an upload sends nothing.
    class CObjDownloadConfirm : public CConfigObjProcess
    {
    public:
        // True without any traffic counts as success, so ReadAll can pass over an item that has no
        // register behind it.
        bool ReadFromDevice(CDeviceComm*) override { return true; }
        // With a null channel the && stops before the call, and the result is a failed write.
        bool WriteToDevice(CDeviceComm* comm) override { return comm && comm->WriteInt32(0, 91, 0); }
    };

    CObjTempUpper m_Upper;
    CObjTempLower m_Lower;
    CObjSensor m_Sensor;
    CObjDownloadConfirm m_Commit;

    bool OnInitDialog() override
    {
        CMyDlgVP::OnInitDialog();
        m_Upper.SetRegister(kUpperAddress);
        m_Upper.SetFormat("%.2f");
        // The two texts are for the refusal message, which joins them with a dash and adds the
        // unit: "-200-850C".
        m_Upper.SetLimits(-200, 850, QStringLiteral("-200"), QStringLiteral("850"));
        m_Lower.SetRegister(kLowerAddress);
        m_Lower.SetFormat("%.2f");
        m_Sensor.SetRegister(kTypeAddress);
        // The order of the pairs gives the combo rows: row 0 is code 1, row 1 is code 2. The codes
        // must be set before the layout below, which takes its entries from m_Sensor.Texts().
        m_Sensor.SetCodes({{1, QStringLiteral("Pt100")}, {2, QStringLiteral("Cu50")}});

        PageLayout layout(this);
        layout.Add(this, m_Upper, {"TemUpper", 4152, ItemControl::Edit, kFilterSignedDecimal, "C"});
        layout.Add(this, m_Lower, {"TemLower", 4153, ItemControl::Edit, kFilterSignedDecimal, "C"});
        layout.Add(this, m_Sensor, ItemDecl("Sensor", 4155, ItemControl::Combo, kFilterReadOnly)
                                       .Entries(m_Sensor.Texts()));
        // The commit has to be added last. WriteAll stops at the first failure, so a commit behind
        // the values is not sent when one of them could not be written.
        layout.Add(this, m_Commit, {"DownloadConfirm", 0, ItemControl::Hidden});
        // Ticked rows take part in a transfer, so a test starts with the values included and
        // unticks what it wants left out.
        SelectAll(true);
        return true;
    }
};

class SimulatedPage : public ChannelTest
{
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        // Built after the base SetUp, because it needs Ports(), and on port 3, the one opened
        // next.
        device = std::make_unique<RegisterDevice>(Ports(), 3);
        ASSERT_TRUE(g_DeviceComm.OpenPort(3, Profile("COMforBrennik")));
        // 120.5 and -20.25 have exact binary forms, so the tests can compare the floats with
        // EXPECT_EQ.
        device->Memory().SetFloat(kUpperAddress, 120.5f);
        device->Memory().SetFloat(kLowerAddress, -20.25f);
        device->Memory().SetU8(kTypeAddress, 2);

        page = std::make_unique<SampleInputPage>();
        ASSERT_TRUE(page->Create(nullptr));
        ParamGroup group;
        page->ExportGroup(&group);
        // The group lists pointers to the page's own items, so a row set here is the one the tests
        // find in m_Upper.m_TreeItem. The hidden commit gets no row. The tree is the parent of the
        // rows and deletes them.
        for (CConfigObjProcess* item : group.m_Items)
            if (!item->IsHidden())
                item->m_TreeItem = new QTreeWidgetItem(&tree);
        page->ImportGroup(group, &tree, &progress);
        // A child widget is visible only while its window is shown, and the tests check the
        // written marks with isVisible().
        page->show();
    }
    // The page goes first, while the channel and the device still exist. The device goes last,
    // after the base TearDown.
    void TearDown() override
    {
        page.reset();
        ChannelTest::TearDown();
        device.reset();
    }
    // Runs a whole download, with validation before the first write. A failing ASSERT leaves only
    // this helper; the calling test goes on to its own checks.
    void Download()
    {
        progress.BeginSteps(int(page->m_Group.m_Items.size()));
        ASSERT_TRUE(page->ValidateAll());
        ASSERT_TRUE(page->WriteAll());
        progress.CompleteSteps();
    }

    std::unique_ptr<RegisterDevice> device;
    std::unique_ptr<SampleInputPage> page;
    QTreeWidget tree;
    CMyProgressCtrl progress;
};

}  // namespace

TEST_F(SimulatedPage, UploadShowsWhatTheDeviceHolds)
{
    progress.BeginSteps(4);
    ASSERT_TRUE(page->ReadAll());
    EXPECT_EQ(page->m_Upper.m_pEdit->text(), QStringLiteral("120.50"));
    EXPECT_EQ(page->m_Lower.m_pEdit->text(), QStringLiteral("-20.25"));
    EXPECT_EQ(page->m_Sensor.m_pCombo->currentText(), QStringLiteral("Cu50"));
    EXPECT_EQ(page->m_Upper.m_TreeItem->text(0), page->m_Upper.m_Caption + " : 120.50C");
    EXPECT_EQ(page->m_Sensor.m_TreeItem->text(0), page->m_Sensor.m_Caption + " : Cu50");
    // Four steps for the four items, the silent commit included, bring the bar to its end value.
    EXPECT_EQ(progress.value(), 32767);
    EXPECT_EQ(device->Memory().CommitCount(), 0);  // an upload sends no commit
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SimulatedPage, DownloadValidatesWritesAndCommits)
{
    page->m_Upper.m_pEdit->setText(QStringLiteral("300.5"));
    page->m_Lower.m_pEdit->setText(QStringLiteral("-50"));
    // Row 0 is Pt100, so code 1 replaces the 2 that SetUp put into the register.
    page->m_Sensor.m_pCombo->setCurrentIndex(0);
    Download();
    EXPECT_EQ(device->Memory().StoredFloat(kUpperAddress), 300.5f);
    EXPECT_EQ(device->Memory().StoredFloat(kLowerAddress), -50.0f);
    EXPECT_EQ(device->Memory().U8(kTypeAddress), 1);
    EXPECT_TRUE(repeats.CountIs(device->Memory().CommitCount(), 1));
    EXPECT_TRUE(page->m_Upper.m_pWrittenMark->isVisible());
    EXPECT_TRUE(page->m_Sensor.m_pWrittenMark->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);

    // Unticked parameters are left alone; the commit always runs.
    page->m_Upper.m_pSelectBox->setChecked(false);
    page->m_Sensor.m_pSelectBox->setChecked(false);
    page->m_Lower.m_pEdit->setText(QStringLiteral("-60"));
    device->ResetRequests();
    repeats.Clear();
    Download();
    // The two requests are the lower value and the commit. The commit count was not reset, so it
    // goes from 1 to 2.
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), 2));
    EXPECT_EQ(device->Memory().StoredFloat(kLowerAddress), -60.0f);
    EXPECT_TRUE(repeats.CountIs(device->Memory().CommitCount(), 2));
}

TEST_F(SimulatedPage, InvalidValuesStopTheDownloadBeforeAnyTraffic)
{
    struct Case { const char* upper; int message; };
    // 900 is above the limit of 850, the empty text is no number, and "12abc" gets the range
    // message too. The last case must be one with 3185, because its full text is compared after
    // the loop.
    for (const Case& c : {Case{"900", 3185}, Case{"", 3182}, Case{"12abc", 3185}}) {
        boxes.Clear();
        page->m_Upper.m_pEdit->setText(QString::fromLatin1(c.upper));
        page->m_Sensor.m_pCombo->setCurrentIndex(0);
        EXPECT_FALSE(page->ValidateAll()) << c.upper;
        ASSERT_EQ(boxes.Count(), 1u) << c.upper;
        EXPECT_TRUE(boxes.Last().text.contains(LoadLangString(c.message))) << c.upper;
    }
    EXPECT_EQ(boxes.Last().text, page->m_Upper.m_Caption + LoadLangString(3185)
                                     + QStringLiteral("-200-850C") + LoadLangString(3186));
    EXPECT_EQ(device->RequestCount(), 0);

    // A device code outside the list reads as "Unknown" and cannot be downloaded.
    device->Memory().SetU8(kTypeAddress, 9);
    // The upper edit still holds "12abc". Unticked, it cannot refuse first, so the message below
    // comes from the sensor.
    page->SelectAll(false);
    page->m_Sensor.m_pSelectBox->setChecked(true);
    ASSERT_TRUE(page->ReadAll());
    EXPECT_EQ(page->m_Sensor.m_pCombo->currentText(), QStringLiteral("Unknown"));
    boxes.Clear();
    EXPECT_FALSE(page->ValidateAll());
    EXPECT_EQ(boxes.Last().text, LoadLangString(3187));
}

TEST_F(SimulatedPage, RemoteTextThatIsNotANumberIsNeverWritten)
{
    page->SelectAll(false);
    page->m_Upper.m_pSelectBox->setChecked(true);
    page->m_Upper.m_Value = QStringLiteral("abc");  // as a remote command sets it, unvalidated
    // ValidateAll is left out here, so the write itself has to refuse the text before a request
    // goes out.
    EXPECT_FALSE(page->WriteAll());
    EXPECT_EQ(boxes.Last().text, LoadLangString(3182));
    EXPECT_EQ(device->RequestCount(), 0);
    EXPECT_EQ(device->Memory().Float(kUpperAddress), 120.5f);
}

TEST_F(SimulatedPage, WriteFailureAtTheSecondItemStopsThere)
{
    page->m_Upper.m_pEdit->setText(QStringLiteral("100"));
    page->m_Lower.m_pEdit->setText(QStringLiteral("0"));
    page->m_Sensor.m_pCombo->setCurrentIndex(1);
    ASSERT_TRUE(page->ValidateAll());
    // Only the float write (31) to the lower address goes unanswered. The upper value before it is
    // written normally.
    device->InjectFaultAt(31, kLowerAddress, Fault::Silence, -1);
    progress.BeginSteps(4);
    EXPECT_FALSE(page->WriteAll());
    // One of four steps is done: 32767 / 4 = 8191.75, shown as 8192.
    EXPECT_EQ(progress.value(), 8192);
    EXPECT_TRUE(page->m_Upper.m_pWrittenMark->isVisible());
    EXPECT_FALSE(page->m_Lower.m_pWrittenMark->isVisible());
    // The live register already has the new value although no commit followed.
    EXPECT_EQ(device->Memory().Float(kUpperAddress), 100.0f);
    EXPECT_EQ(device->Memory().CommitCount(), 0);
    // The channel has told the user; the page adds nothing of its own.
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, LoadLangString(3177));
}

namespace {

// A monitoring page polling two live values of the simulated device.
class SampleMonitorPage : public MyMoniValueDlgVP
{
public:
    CFloatItem m_Current;
    CFloatItem m_Temperature;

    bool OnInitDialog() override
    {
        OnInitDialogDefault();
        // No format is set for the current, so it shows the default three decimals, "120.500".
        m_Current.SetRegister(kUpperAddress);
        m_Temperature.SetRegister(kLowerAddress);
        m_Temperature.SetFormat("%.2f");
        PageLayout layout(this);
        layout.AddValue(this, m_Current, {"GetValuePV", 4152, ItemControl::Edit, kFilterReadOnly, "mA"});
        layout.AddValue(this, m_Temperature, {"GetValueTemp", 4153, ItemControl::Edit, kFilterReadOnly});
        SelectValues(m_pValues, true);
        return true;
    }
};

}  // namespace

TEST_F(SimulatedPage, MonitoringPollsWhileShownAndStopsAfterAFailedRead)
{
    page->hide();
    SampleMonitorPage monitor;
    ASSERT_TRUE(monitor.Create(nullptr));
    monitor.show();
    // The temperature is the second value added, so once it is highlighted the current has been
    // read as well. The nested loop lets the poll timer fire.
    ASSERT_TRUE(RunNestedLoopUntil(
        [&] { return monitor.m_Temperature.m_pSelectBox->BackColor() == kHighlightColor; }, 20000));
    EXPECT_EQ(monitor.m_Current.m_pEdit->text(), QStringLiteral("120.500"));
    EXPECT_EQ(monitor.m_Temperature.m_pEdit->text(), QStringLiteral("-20.25"));
    EXPECT_EQ(monitor.m_Current.m_pSelectBox->BackColor(), kHighlightColor);

    // The device goes quiet: the channel reports once and polling stops.
    device->InjectFault(Fault::Silence, -1);
    ASSERT_TRUE(RunNestedLoopUntil([&] { return !monitor.m_Current.m_pSelectBox->isChecked(); }, 30000));
    // One failed read clears both values, not just the one that failed.
    for (CFloatItem* value : {&monitor.m_Current, &monitor.m_Temperature}) {
        EXPECT_FALSE(value->m_pSelectBox->isChecked());
        EXPECT_FALSE(value->m_pEdit->isEnabled());
        EXPECT_EQ(value->m_pSelectBox->BackColor(), 0u);
    }
    // The failed read may have taken several tries, so the count is noted here and compared later
    // instead of being fixed.
    const int requests = device->RequestCount();
    const std::size_t shown = boxes.Count();
    EXPECT_EQ(boxes.Last().text, LoadLangString(3177));
    Pump(2500);  // two more ticks: nothing is read, nothing is shown
    EXPECT_EQ(device->RequestCount(), requests);
    EXPECT_EQ(boxes.Count(), shown);
    monitor.hide();
    EXPECT_FALSE(monitor.IsTimerRunning(TIMER_PAGE_POLL));
}
