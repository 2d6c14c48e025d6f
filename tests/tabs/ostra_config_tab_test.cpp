// The Ostra and Rundel pages in the real configuration tab against simulated devices: the pages
// the model's keys select, an upload of every page, and a download that ends with the commit and
// then the linearisation tables.
#include "lines/common/RegularPagesFixture.h"

#include "tabs/ConfigDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "lines/ostra/OstraRegisters.h"
#include "tabs/ConfigPages.h"

#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"

#include <QPushButton>
#include <map>
#include <set>

using devsim::OstraDevice;
using devsim::RundelDevice;

namespace {

class RegularConfigTab : public RegularPagesTest
{
protected:
    void Open(const char* model)
    {
        UseModel(QString::fromLatin1(model));
        tab = std::make_unique<ConfigDlg>();
        ASSERT_TRUE(tab->Create(nullptr));
        tab->show();
        ASSERT_TRUE(tab->BuildPages());
    }
    void TearDown() override
    {
        tab.reset();
        RegularPagesTest::TearDown();
    }
    std::unique_ptr<ConfigDlg> tab;
};

}  // namespace

TEST_F(RegularConfigTab, OstraUploadChangeTheRangeAndDownload)
{
    g_FrameInfo.Release = QStringLiteral("User");
    auto& device = Start<OstraDevice>();
    Open("Ostra-R ");
    ASSERT_EQ(tab->ShownPages().size(), 3u);
    ASSERT_GE(tab->ShownPages().size(), 3u);
    auto* input = dynamic_cast<ConfigOstraInputDlg*>(tab->ShownPages()[1]);
    auto* output = dynamic_cast<ConfigOstraOutputDlg*>(tab->ShownPages()[2]);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(tab->Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(tab->Tree()->topLevelItem(2)->childCount(), 6);  // no tree line for the commit

    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << boxes.Last().text.toStdString();
    EXPECT_EQ(Shown(input->m_TemUpper), "100");
    EXPECT_EQ(Shown(output->m_OutHigh), "20.000");

    Type(input->m_TemUpper, QStringLiteral("250"));
    ResetLog();
    tab->OnBnClickedDownload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredU16(286), 550);
    EXPECT_EQ(device.Memory().StoredU16(274), 54919);  // the device number written back as read
    EXPECT_EQ(device.Memory().StoredU16(276), 18);

    // The pages' registers, then the commit, then the tables of Pt100.
    const auto writes = SentWrites();
    const GraduationEntry& pt100 = g_Selection.version.selectedSensor[0];
    const std::size_t words = pt100.table.size() + pt100.invTable.size() + pt100.cjcTable.size();
    ASSERT_EQ(writes.size(), 13u + 1u + 1u + words);
    EXPECT_EQ(writes[13].command, 13);
    EXPECT_EQ(writes[14].command, 20);
    EXPECT_EQ(writes.back().command, 21);
    EXPECT_EQ(device.Table(OstraDevice::kTable).size(), pt100.table.size());
    EXPECT_EQ(device.Refused(), 0);
    EXPECT_EQ(tab->Progress()->value(), tab->Progress()->maximum());
}

TEST_F(RegularConfigTab, OstraDownloadStopsAtARangeMessageBeforeWritingThePage)
{
    auto& device = Start<OstraDevice>();
    device.Memory().SetU16(272, 16);  // K
    Open("Ostra-T ");
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
    ASSERT_GE(tab->ShownPages().size(), 3u);
    auto* input = dynamic_cast<ConfigOstraInputDlg*>(tab->ShownPages()[1]);
    ASSERT_NE(input, nullptr);
    Type(input->m_TemUpper, QStringLiteral("5000"));
    const std::pair<QString, QString> message{Text(3400) + g_Selection.version.selectedSensor[0].strDisplay,
                                              QStringLiteral("Error")};
    // The button validates every page first: nothing is written.
    ResetLog();
    tab->OnBnClickedDownload();
    EXPECT_EQ(LastBox(), message);
    EXPECT_TRUE(device.Writes().empty());
    // So does a download asked for remotely: not even the device-information page before the
    // refused one is written, no commit, no table.
    boxes.Clear();
    EXPECT_FALSE(tab->DownloadAllPages());
    EXPECT_EQ(LastBox(), message);
    EXPECT_TRUE(device.Writes().empty());
    EXPECT_EQ(device.TableStarts(), 0);
}

TEST_F(RegularConfigTab, RundelSkipsItsEmptyInputPage)
{
    auto& device = Start<RundelDevice>();
    Open("Rundel-2 ");
    ASSERT_EQ(tab->ShownPages().size(), 3u);
    EXPECT_EQ(tab->Tree()->topLevelItem(1)->childCount(), 0);
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
    tab->OnBnClickedDownload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.WrittenAddresses(), (std::set<unsigned>{2, 4, 6, 8}));
    ASSERT_FALSE(device.Writes().empty());
    EXPECT_EQ(device.Writes().back().command, 13);
    EXPECT_TRUE(repeats.CountIs(device.Memory().CommitCount(), 2));  // the upload's and the download's
}

TEST_F(RegularConfigTab, ADeviceNumberWhoseHighWordFailsIsPutBackWithoutCommit)
{
    g_FrameInfo.Release = QStringLiteral("Factory");
    const struct
    {
        const char* model;
        bool ostra;
        unsigned low, high;
    } cases[] = {{"Ostra-R ", true, 274, 276}, {"Rundel-2 ", false, 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        devsim::RegularMapDevice& device =
            c.ostra ? static_cast<devsim::RegularMapDevice&>(Start<OstraDevice>())
                    : static_cast<devsim::RegularMapDevice&>(Start<RundelDevice>());
        Open(c.model);
        tab->OnBnClickedUpload();
        ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
        CConfigObjProcess* number = tab->FindParameter(QStringLiteral("DevID"));
        ASSERT_NE(number, nullptr);
        Type(*number, QStringLiteral("7654321"));  // low word 52145, high word 116
        device.AddRegister(c.high, false);          // the high word's write goes unanswered
        const std::uint16_t lowBefore = device.Memory().U16(c.low);
        ASSERT_NE(lowBefore, 52145);
        ResetLog();
        boxes.Clear();
        SetSleepScale(0.1);
        tab->DownloadButton()->click();
        SetSleepScale(1);
        EXPECT_EQ(tab->StatusLine()->text(), Text(3104));
        // The low word went in and was put back: a later store keeps the old number whole.
        std::vector<int> lowWrites;
        for (const devsim::RegularAccess& w : SentWrites())
            if (w.command == 1 && w.address == c.low)
                lowWrites.push_back(w.data0 * 256 + w.data1);
        EXPECT_EQ(lowWrites, (std::vector<int>{52145, lowBefore}));
        EXPECT_EQ(device.Memory().U16(c.low), lowBefore);
        EXPECT_FALSE(device.WrittenAddresses().count(c.high));
        EXPECT_FALSE(DeviceHeldValues().Holds());
        EXPECT_TRUE(device.WrittenAddresses(13).empty()) << "no commit after a failed page";
        EXPECT_TRUE(tab->DownloadNotice()->isVisible());
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text, Text(3177));
        tab.reset();
    }
}

TEST_F(RegularConfigTab, ADownloadFailingOnItsLastPagePutsBackEveryPageBefore)
{
    auto& device = Start<OstraDevice>();
    Open("Ostra-R ");
    ASSERT_GE(tab->ShownPages().size(), 3u);
    auto* input = dynamic_cast<ConfigOstraInputDlg*>(tab->ShownPages()[1]);
    auto* output = dynamic_cast<ConfigOstraOutputDlg*>(tab->ShownPages()[2]);
    ASSERT_TRUE(input && output);
    tab->UploadButton()->click();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102)) << boxes.Last().text.toStdString();
    // New values on the input page and on the output page, whose break current the device
    // then refuses: two pages' registers are in before the download fails, the commit is not.
    Type(input->m_TemUpper, QStringLiteral("250"));
    Type(output->m_OutHigh, QStringLiteral("19.000"));
    device.AddRegister(OstraReg::kOutBreak, false);
    std::map<unsigned, std::uint16_t> before;
    for (unsigned address = 0; address < 512; address += 2)
        if (device.HasRegister(address))
            before[address] = device.Memory().U16(address);
    ResetLog();
    SetSleepScale(0.1);
    tab->DownloadButton()->click();
    SetSleepScale(1);
    EXPECT_EQ(tab->StatusLine()->text(), Text(3104));

    const std::set<unsigned> written = device.WrittenAddresses();
    EXPECT_TRUE(written.count(OstraReg::kRangeUpperCH1));
    EXPECT_TRUE(written.count(OstraReg::kOutMax));
    EXPECT_TRUE(device.WrittenAddresses(13).empty());
    for (const auto& [address, value] : before) {
        SCOPED_TRACE(address);
        EXPECT_EQ(device.Memory().U16(address), value);
        EXPECT_EQ(device.Memory().StoredU16(address), value);
    }
    EXPECT_FALSE(DeviceHeldValues().Holds());
}
