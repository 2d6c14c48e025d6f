// The Ostra and Rundel pages in the real configuration tab against simulated devices: the pages
// the model's keys select, an upload of every page, and a download that ends with the commit and
// then the linearisation tables.
#include "lines/common/RegularPagesFixture.h"

#include "tabs/ConfigDlg.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/ConfigOstraOutputDlg.h"
#include "tabs/ConfigPages.h"

#include "platform/Sleep.h"

#include <QPushButton>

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
    OstraDevice& device = Start<OstraDevice>();
    Open("Ostra-R ");
    ASSERT_EQ(tab->ShownPages().size(), 3u);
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
    device.ResetLog();
    tab->OnBnClickedDownload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredU16(286), 550);
    EXPECT_EQ(device.Memory().StoredU16(274), 54919);  // the device number written back as read
    EXPECT_EQ(device.Memory().StoredU16(276), 18);

    // The pages' registers, then the commit, then the tables of Pt100.
    const auto writes = device.Writes();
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
    OstraDevice& device = Start<OstraDevice>();
    device.Memory().SetU16(272, 16);  // K
    Open("Ostra-T ");
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
    auto* input = dynamic_cast<ConfigOstraInputDlg*>(tab->ShownPages()[1]);
    ASSERT_NE(input, nullptr);
    Type(input->m_TemUpper, QStringLiteral("5000"));
    const std::pair<QString, QString> message{Text(3400) + g_Selection.version.selectedSensor[0].strDisplay,
                                              QStringLiteral("Error")};
    // The button validates every page first: nothing is written.
    device.ResetLog();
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
    RundelDevice& device = Start<RundelDevice>();
    Open("Rundel-2 ");
    ASSERT_EQ(tab->ShownPages().size(), 3u);
    EXPECT_EQ(tab->Tree()->topLevelItem(1)->childCount(), 0);
    tab->OnBnClickedUpload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3102));
    tab->OnBnClickedDownload();
    ASSERT_EQ(tab->StatusLine()->text(), Text(3106)) << boxes.Last().text.toStdString();
    EXPECT_EQ(device.WrittenAddresses(), (std::set<unsigned>{2, 4, 6, 8}));
    EXPECT_EQ(device.Writes().back().command, 13);
    EXPECT_EQ(device.Memory().CommitCount(), 2);  // the upload's and the download's
}

TEST_F(RegularConfigTab, ADeviceNumberWhoseHighWordFailsEndsTheDownloadWithoutCommit)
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
        device.ResetLog();
        boxes.Clear();
        SetSleepScale(0.1);
        tab->OnBnClickedDownload();
        SetSleepScale(1);
        EXPECT_EQ(tab->StatusLine()->text(), Text(3104));
        EXPECT_EQ(device.Memory().U16(c.low), 52145);
        EXPECT_TRUE(device.WrittenAddresses().count(c.low));
        EXPECT_FALSE(device.WrittenAddresses().count(c.high));
        EXPECT_TRUE(device.WrittenAddresses(13).empty()) << "no commit after a failed page";
        EXPECT_TRUE(tab->DownloadNotice()->isVisible());
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text, Text(3177));
        tab.reset();
    }
}
