// The channel's one record of the working registers, judged by the simulated device's working
// and stored memory: a download that fails in any way (a reply lost after the device took the
// write, the line cut after a write, a write refused, a register silenced, a put-back that
// fails, a store whose reply is lost) leaves nothing behind that a later store would keep, and
// what follows (the same download once the device answers again, an upload whose commit
// stores) ends with the old values or the new ones, never a mix.
#include "lines/common/RegularPagesFixture.h"

#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/ostra/OstraRegisters.h"
#include "platform/Sleep.h"
#include "tabs/ConfigDlg.h"

#include <QPushButton>
#include <algorithm>
#include <functional>
#include <map>

using devsim::Fault;
using devsim::OstraDevice;

namespace {

constexpr unsigned kUpper = OstraReg::kRangeUpperCH1;  // 286
constexpr unsigned kStore = 511;

enum class Then { RetryDownload, Upload };

struct FaultCase
{
    const char* name;
    // Sets the fault up before the download; the device answers again after `heal`.
    std::function<void(OstraDevice&)> fault;
    std::function<void(OstraDevice&)> heal;
    // The put-back itself fails: the session holds it until a store retries it.
    bool held;
};

const FaultCase kFaults[] = {
    {"reply lost after the device took the write",
     [](OstraDevice& d) { d.InjectFaultAt(1, kUpper, Fault::ReplyLost, 3); }, [](OstraDevice&) {}, false},
    {"line cut after a write", [](OstraDevice& d) { d.InjectFaultAt(1, kUpper, Fault::CutAfter); },
     [](OstraDevice& d) { d.Reconnect(); }, true},
    {"a write refused", [](OstraDevice& d) { d.AddRegister(kUpper, false); },
     [](OstraDevice& d) { d.AddRegister(kUpper, true); }, false},
    {"a register silenced", [](OstraDevice& d) { d.Live().Silence(kUpper); },
     [](OstraDevice& d) { d.Live().Silence(kUpper, false); }, false},
    // Taken unanswered, then never carried out again: reading back shows the new value.
    {"the put-back failing",
     [](OstraDevice& d) {
         d.InjectFaultAt(1, kUpper, Fault::ReplyLost, 3);
         d.InjectFaultAt(1, kUpper, Fault::Silence, -1);
     },
     [](OstraDevice& d) { d.ClearFaults(); }, true},
    {"a store whose reply is lost", [](OstraDevice& d) { d.InjectFaultAt(13, kStore, Fault::ReplyLost, 3); },
     [](OstraDevice&) {}, false},
};

class WriteRecord : public RegularPagesTest
{
protected:
    void SetUp() override
    {
        RegularPagesTest::SetUp();
        SetSleepScale(0.1);
    }
    void TearDown() override
    {
        SetSleepScale(1);
        tab.reset();
        RegularPagesTest::TearDown();
    }
    OstraDevice& OpenOstra()
    {
        // The device number goes back as read (other releases write a fixed one).
        g_FrameInfo.Release = QStringLiteral("User");
        OstraDevice& device = Start<OstraDevice>();
        UseModel(QStringLiteral("Ostra-R "));
        g_Selection.version.seiralPortType = QStringLiteral("COMforRegular");
        tab = std::make_unique<ConfigDlg>();
        EXPECT_TRUE(tab->Create(nullptr));
        tab->show();
        EXPECT_TRUE(tab->BuildPages());
        input = dynamic_cast<ConfigOstraInputDlg*>(tab->ShownPages()[1]);
        output = dynamic_cast<ConfigOstraOutputDlg*>(tab->ShownPages()[2]);
        return device;
    }
    // Every register of the map, working or stored.
    static std::map<unsigned, std::uint16_t> Registers(OstraDevice& device, bool stored)
    {
        std::map<unsigned, std::uint16_t> values;
        for (unsigned address = 0; address < 512; address += 2)
            if (device.HasRegister(address))
                values[address] = stored ? device.Memory().StoredU16(address) : device.Memory().U16(address);
        return values;
    }
    QString Status() const { return tab->StatusLine()->text(); }
    // The boxes after the failing primitive's own (3177 or the store refusal).
    std::size_t ExtraBoxes() const
    {
        std::size_t extra = 0;
        for (const auto& box : boxes.Boxes())
            extra += box.text == Text(9500) || box.text == Text(9501);
        return extra;
    }
    bool AnyMark() const
    {
        for (CMyDlgVP* page : tab->ShownPages())
            for (CConfigObjProcess* item : page->m_Group.m_Items)
                if (item->m_pWrittenMark && !item->m_pWrittenMark->isHidden())
                    return true;
        return false;
    }

    std::unique_ptr<ConfigDlg> tab;
    ConfigOstraInputDlg* input = nullptr;
    ConfigOstraOutputDlg* output = nullptr;
};

}  // namespace

TEST_F(WriteRecord, AFailedOstraDownloadLeavesNothingALaterStoreKeeps)
{
    for (const FaultCase& f : kFaults) {
        for (const Then then : {Then::RetryDownload, Then::Upload}) {
            SCOPED_TRACE(std::string(f.name) + (then == Then::Upload ? ", then upload" : ", then retry"));
            OstraDevice& device = OpenOstra();
            tab->UploadButton()->click();
            ASSERT_EQ(Status(), Text(3102)) << boxes.Last().text.toStdString();
            const auto before = Registers(device, true);
            ASSERT_EQ(before, Registers(device, false));
            Type(input->m_TemUpper, QStringLiteral("250"));
            Type(output->m_OutHigh, QStringLiteral("19.000"));

            f.fault(device);
            boxes.Clear();
            tab->DownloadButton()->click();
            EXPECT_EQ(Status(), Text(3104));
            EXPECT_EQ(Registers(device, true), before);
            if (!f.held) {
                EXPECT_EQ(Registers(device, false), before);
            }
            EXPECT_EQ(g_DeviceComm.HoldsUnstoredChanges(), f.held);
            EXPECT_EQ(ExtraBoxes(), f.held ? 1u : 0u);
            EXPECT_LE(boxes.Count(), 2u);
            EXPECT_FALSE(AnyMark());

            f.heal(device);
            boxes.Clear();
            if (then == Then::RetryDownload) {
                tab->DownloadButton()->click();
                ASSERT_EQ(Status(), Text(3106)) << boxes.Last().text.toStdString();
                const auto after = Registers(device, true);
                EXPECT_EQ(after.at(kUpper), 550);
                EXPECT_EQ(after, Registers(device, false));
                EXPECT_FALSE(g_DeviceComm.HoldsUnstoredChanges());
            } else {
                tab->UploadButton()->click();
                EXPECT_EQ(Status(), Text(3102)) << boxes.Last().text.toStdString();
                EXPECT_EQ(Registers(device, true), before);
                EXPECT_EQ(Registers(device, false), before);
                EXPECT_FALSE(g_DeviceComm.HoldsUnstoredChanges());
            }
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
            tab.reset();
            g_DeviceComm.TakeUnstoredChanges();
        }
    }
}

// Seen: the line goes silent right after the device answered the write of 286; once it answers
// again, Download is pressed once more. The held put-back of 286 must not land on the new 550
// before the commit.
TEST_F(WriteRecord, ARetriedDownloadStoresItsOwnValuesNotTheHeldOnes)
{
    OstraDevice& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    ASSERT_EQ(device.Memory().StoredU16(kUpper), 400);
    const std::uint16_t number = device.Memory().StoredU16(274);
    Type(input->m_TemUpper, QStringLiteral("250"));
    device.InjectFaultAt(1, kUpper, Fault::CutAfter);
    tab->DownloadButton()->click();
    ASSERT_EQ(Status(), Text(3104));
    ASSERT_TRUE(g_DeviceComm.HoldsUnstoredChanges());

    device.Reconnect();
    boxes.Clear();
    tab->DownloadButton()->click();
    EXPECT_EQ(Status(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredU16(kUpper), 550);
    EXPECT_EQ(device.Memory().U16(kUpper), 550);
    EXPECT_EQ(device.Memory().StoredU16(274), number);
    EXPECT_FALSE(g_DeviceComm.HoldsUnstoredChanges());
}

// Seen: after that failure, a second download (device page unticked) fails at its commit; once
// the device answers, an upload's commit must store the values from before the first failure.
TEST_F(WriteRecord, ASecondFailureNeverReinstatesALeftover)
{
    OstraDevice& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    const auto before = Registers(device, true);
    Type(input->m_TemUpper, QStringLiteral("250"));
    device.InjectFaultAt(1, kUpper, Fault::CutAfter);
    tab->DownloadButton()->click();
    ASSERT_EQ(Status(), Text(3104));
    ASSERT_TRUE(g_DeviceComm.HoldsUnstoredChanges());

    device.Reconnect();
    tab->ShownPages()[0]->SelectAll(false);
    device.InjectFaultAt(13, kStore, Fault::Silence, -1);
    boxes.Clear();
    tab->DownloadButton()->click();
    EXPECT_EQ(Status(), Text(3104));
    EXPECT_EQ(Registers(device, true), before);

    device.ClearFaults();
    boxes.Clear();
    tab->UploadButton()->click();
    EXPECT_EQ(Status(), Text(3102)) << boxes.Last().text.toStdString();
    EXPECT_EQ(Registers(device, true), before);
    EXPECT_EQ(Registers(device, false), before);
}

// Seen: the device takes the write of 286 but its replies are lost; the next upload's commit
// must not store it.
TEST_F(WriteRecord, AWriteTakenWithoutItsReplyIsPutBack)
{
    OstraDevice& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    const auto before = Registers(device, true);
    Type(output->m_OutHigh, QStringLiteral("20.800"));
    device.InjectFaultAt(1, OstraReg::kOutMax, Fault::ReplyLost, 3);
    tab->DownloadButton()->click();
    ASSERT_EQ(Status(), Text(3104));
    EXPECT_EQ(Registers(device, false), before);
    EXPECT_EQ(boxes.Count(), 1u) << boxes.Last().text.toStdString();

    tab->UploadButton()->click();
    EXPECT_EQ(Status(), Text(3102));
    EXPECT_EQ(Registers(device, true), before);
    EXPECT_EQ(Shown(output->m_OutHigh), "20.000");
}

// The tables follow the commit: when a table word fails the parameters stay stored, and the
// status says exactly that.
TEST_F(WriteRecord, OstraTablesFailingAfterTheCommitSaySo)
{
    OstraDevice& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    Type(input->m_TemUpper, QStringLiteral("250"));
    device.InjectFaultAt(20, OstraDevice::kTable.address, Fault::Silence, -1);
    tab->DownloadButton()->click();
    EXPECT_EQ(Status(), Text(9502));
    EXPECT_EQ(device.Memory().StoredU16(kUpper), 550);
    EXPECT_FALSE(g_DeviceComm.HoldsUnstoredChanges());
}
