// The channel's one record of the working registers, judged by the simulated device's working
// and stored memory, in the three sequences as they were seen on Ostra-R and in the message of
// tables that fail after the commit. The table of every fault and what follows it runs in the
// whole window (tests/app/write_record_session_test.cpp).
#include "lines/common/RegularPagesFixture.h"

#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/ostra/OstraRegisters.h"
#include "platform/Sleep.h"
#include "support/WriteRecordFaults.h"
#include "tabs/ConfigDlg.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QPushButton>
#include <map>

using devsim::Fault;
using devsim::OstraDevice;

namespace {

constexpr unsigned kUpper = OstraReg::kRangeUpperCH1;  // 286
using write_record::kStore;
using write_record::Registers;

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
    SimulatedDevice<OstraDevice>& OpenOstra()
    {
        // The device number goes back as read (other releases write a fixed one).
        g_FrameInfo.Release = QStringLiteral("User");
        auto& device = Start<OstraDevice>();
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
    QString Status() const { return tab->StatusLine()->text(); }
    // The line goes silent right after the device answered the write of 286: the download
    // fails and its put-backs are held.
    void CutADownloadAfterTheUpperWrite(OstraDevice& device)
    {
        Type(input->m_TemUpper, QStringLiteral("250"));
        device.InjectFaultAt(1, kUpper, Fault::CutAfter);
        tab->DownloadButton()->click();
        ASSERT_EQ(Status(), Text(3104));
        ASSERT_TRUE(DeviceHeldValues().Holds());
    }

    std::unique_ptr<ConfigDlg> tab;
    ConfigOstraInputDlg* input = nullptr;
    ConfigOstraOutputDlg* output = nullptr;
};

}  // namespace

// Seen: the line goes silent right after the device answered the write of 286; once it answers
// again, Download is pressed once more. The held put-back of 286 must not land on the new 550
// before the commit.
TEST_F(WriteRecord, ARetriedDownloadStoresItsOwnValuesNotTheHeldOnes)
{
    auto& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    ASSERT_EQ(device.Memory().StoredU16(kUpper), 400);
    const std::uint16_t number = device.Memory().StoredU16(274);
    ASSERT_NO_FATAL_FAILURE(CutADownloadAfterTheUpperWrite(device));

    device.Reconnect();
    boxes.Clear();
    tab->DownloadButton()->click();
    EXPECT_EQ(Status(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredU16(kUpper), 550);
    EXPECT_EQ(device.Memory().U16(kUpper), 550);
    EXPECT_EQ(device.Memory().StoredU16(274), number);
    EXPECT_FALSE(DeviceHeldValues().Holds());
}

// Seen: after that failure, a second download (device page unticked) fails at its commit; once
// the device answers, an upload's commit must store the values from before the first failure.
TEST_F(WriteRecord, ASecondFailureNeverReinstatesALeftover)
{
    auto& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    const auto before = Registers(device, true);
    ASSERT_NO_FATAL_FAILURE(CutADownloadAfterTheUpperWrite(device));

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
    auto& device = OpenOstra();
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
    auto& device = OpenOstra();
    tab->UploadButton()->click();
    ASSERT_EQ(Status(), Text(3102));
    Type(input->m_TemUpper, QStringLiteral("250"));
    device.InjectFaultAt(20, OstraDevice::kTable.address, Fault::Silence, -1);
    tab->DownloadButton()->click();
    EXPECT_EQ(Status(), Text(9502));
    EXPECT_EQ(device.Memory().StoredU16(kUpper), 550);
    EXPECT_FALSE(DeviceHeldValues().Holds());
}
