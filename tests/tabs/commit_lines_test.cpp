// The lines that store by their commit, in the real configuration tab against their simulated
// devices: Sorrel (its limits kept in a Lumbo element) fares as Brennik does when the commit's
// replies are lost, when the technician discards, and when a stop is asked before or after the
// commit.
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/BrennikDevice.h"
#include "devsim/SorrelDevice.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"
#include "platform/Sleep.h"
#include "support/StopWhen.h"
#include "tabs/ConfigDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using devsim::RegisterAccess;

namespace {

struct CommitLineRow
{
    const char* name;
    const char* model;
    bool sorrel;
    const char* key;  // a float value the download changes
    unsigned address;
};

const CommitLineRow kCommitLines[] = {
    {"Brennik", "Brennik-R ", false, "OutHigh", devsim::brennik::OutHigh},
    {"Sorrel", "Sorrel-3 ", true, "OutputUpperCH1", 20},
};

class CommitLinesTab : public RegisterPagesTest, public ::testing::WithParamInterface<CommitLineRow>
{
protected:
    void TearDown() override
    {
        tab.reset();
        SetSleepScale(1);
        RegisterPagesTest::TearDown();
    }
    // The line's device and tab in the release, uploaded; the value typed anew.
    devsim::RegisterMapDevice& Open(const char* release, float typed)
    {
        const CommitLineRow& row = GetParam();
        g_FrameInfo.Release = QString::fromLatin1(release);
        UseModel(QString::fromLatin1(row.model));
        devsim::RegisterMapDevice& device = row.sorrel ? static_cast<devsim::RegisterMapDevice&>(Start<devsim::SorrelDevice>())
                                                       : Start<devsim::BrennikDevice>();
        if (!row.sorrel && QString::fromLatin1(release) == QLatin1String("User"))
            device.SetUserLocked(true);
        tab = std::make_unique<ConfigDlg>();
        EXPECT_TRUE(tab->Create(nullptr));
        tab->show();
        EXPECT_TRUE(tab->BuildPages());
        tab->UploadButton()->click();
        EXPECT_EQ(tab->StatusLine()->text(), Text(3102)) << boxes.Last().text.toStdString();
        before = device.Memory().Float(row.address);
        CConfigObjProcess* item = tab->FindParameter(QString::fromLatin1(row.key));
        EXPECT_NE(item, nullptr);
        if (item)
            Type(*item, QString::number(double(typed)));
        ResetLog();
        boxes.Clear();
        SetSleepScale(0.1);
        return device;
    }
    // Boxes saying the text, alone or after the line's own failure text.
    std::size_t BoxesWith(int id) const
    {
        std::size_t n = 0;
        for (const auto& box : boxes.Boxes())
            n += box.text == Text(id) || box.text.endsWith(QLatin1Char('\n') + Text(id));
        return n;
    }

    std::unique_ptr<ConfigDlg> tab;
    float before = 0;
};

}  // namespace

// Every reply to the commit lost: the commit goes again after the put-back and is lost again.
// The device may have stored the new values: one box says so, and the values and the commit stay
// owed to the unit, so the next start asks to put them back.
TEST_P(CommitLinesTab, ACommitWhoseRepliesAreAllLostStaysOwed)
{
    const CommitLineRow& row = GetParam();
    devsim::RegisterMapDevice& device = Open("Factory", 19.5f);
    device.InjectFaultAt(91, 0, devsim::Fault::ReplyLost, -1);
    tab->DownloadButton()->click();
    EXPECT_EQ(tab->StatusLine()->text(), Text(3104));
    EXPECT_EQ(BoxesWith(9700), 1u) << boxes.Last().text.toStdString();
    EXPECT_EQ(BoxesWith(9501), 0u);
    EXPECT_TRUE(DeviceHeldValues().Holds());
    EXPECT_TRUE(DeviceHeldValues().Unstored().MayHaveStored());
    // The last commit the device carried out followed the put-back.
    EXPECT_EQ(device.Memory().Float(row.address), before);
    EXPECT_EQ(device.Memory().StoredFloat(row.address), before);
}

// Answered No at the commit question ("User"): the discard drops what the download wrote, and
// nothing is owed.
TEST_P(CommitLinesTab, ADiscardLeavesTheStoredValuesAndOwesNothing)
{
    const CommitLineRow& row = GetParam();
    devsim::RegisterMapDevice& device = Open("User", 19.5f);
    boxes.Answer(MbAnswer::No);
    tab->DownloadButton()->click();
    EXPECT_EQ(tab->StatusLine()->text(), HeldStatusText(HeldStatus::DiscardedKeptStored));
    ASSERT_FALSE(device.Accesses().empty());
    EXPECT_EQ(device.Accesses().back().kind, RegisterAccess::Kind::Discard);
    EXPECT_TRUE(DiscardsAre(1));
    EXPECT_EQ(device.Commits(), 0);
    EXPECT_EQ(BoxesWith(3256), 1u);
    EXPECT_EQ(BoxesWith(3260), 1u);
    EXPECT_EQ(boxes.Count(), 2u) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().Float(row.address), before);
    EXPECT_EQ(device.Memory().StoredFloat(row.address), before);
    EXPECT_FALSE(DeviceHeldValues().HoldsAny());
}

// A stop asked once the device has carried out the download's first write stops it there and
// puts back what it wrote: no write is a store on these lines. Asked once the commit went in,
// the download is whole.
TEST_P(CommitLinesTab, AStopBeforeTheCommitPutsBackAndAfterItFinishes)
{
    const CommitLineRow& row = GetParam();
    for (const bool afterCommit : {false, true}) {
        SCOPED_TRACE(afterCommit ? "after the commit" : "before the commit");
        devsim::RegisterMapDevice& device = Open("Factory", afterCommit ? 19.25f : 19.5f);
        {
            const StopWhen stop([&device, afterCommit] {
                return afterCommit ? device.Commits() > 0 : !device.WrittenAddresses().empty();
            });
            tab->DownloadButton()->click();
            EXPECT_TRUE(stop.Asked());
        }
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        EXPECT_FALSE(DeviceHeldValues().HoldsAny());
        if (afterCommit) {
            EXPECT_EQ(tab->StatusLine()->text(), Text(3106));
            EXPECT_EQ(device.Memory().StoredFloat(row.address), 19.25f);
        } else {
            EXPECT_EQ(tab->StatusLine()->text(), Text(9770));
            EXPECT_EQ(device.Commits(), 0);
            EXPECT_EQ(device.Memory().Float(row.address), before);
            EXPECT_EQ(device.Memory().StoredFloat(row.address), before);
        }
        tab.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommitLinesTab, ::testing::ValuesIn(kCommitLines),
                         [](const ::testing::TestParamInfo<CommitLineRow>& info) { return std::string(info.param.name); });
