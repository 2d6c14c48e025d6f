// The whole road with the real main window: start communication with a simulated Ostra
// transmitter, upload the configuration, change the upper range, download, and find the new
// range, the commit and the sensor's tables in the device.
#include "AutomationFixture.h"
#include "ShellFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/OstraDevice.h"
#include "framework/LangString.h"
#include "framework/StopRequest.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/ostra/SettingOstraCalibrateDlg.h"
#include "platform/Numbers.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>

namespace {


ConfigOstraInputDlg* InputPage(ConfigDlg& tab)
{
    for (CMyDlgVP* page : tab.ShownPages())
        if (auto* input = dynamic_cast<ConfigOstraInputDlg*>(page))
            return input;
    return nullptr;
}

}  // namespace

TEST(OstraEndToEnd, StartUploadChangeTheUpperRangeAndDownload)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetU16(286, 450);  // 150 ℃
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);

    ConfigDlg& tab = shell.Dlg().Config();
    ConfigOstraInputDlg* input = InputPage(tab);
    ASSERT_NE(input, nullptr);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(input->m_TemUpper.m_pEdit->text(), "150");

    input->m_TemUpper.m_pEdit->setText(QStringLiteral("320"));
    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);

    // The device stored the new range with the commit, then took the sensor's tables.
    EXPECT_EQ(device.Memory().StoredU16(286), 620);
    EXPECT_EQ(device.Memory().StoredU16(284), 300);
    const GraduationEntry& sensor = g_Selection.version.selectedSensor[0];
    EXPECT_EQ(sensor.inputTypeCode, 8);
    EXPECT_EQ(device.Table(devsim::OstraDevice::kTable).size(), sensor.table.size());
    EXPECT_EQ(device.Table(devsim::OstraDevice::kInvTable).size(), sensor.invTable.size());
    EXPECT_EQ(device.TableStarts(), 1);
    EXPECT_EQ(device.Refused(), 0);
}

// A stop asked while a transfer's first request waits (the close box, an end signal) ends it
// before the next item: a download puts back what it wrote and stores nothing, an upload reads
// no further; each says it stopped.
TEST(OstraEndToEnd, ATransferAskedToStopEndsBeforeItsNextItem)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    ConfigOstraInputDlg* input = InputPage(tab);
    ASSERT_NE(input, nullptr);
    device.ResetRequests();
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    const int wholeUpload = device.RequestCount();
    input->m_TemUpper.m_pEdit->setText(QStringLiteral("320"));

    const std::vector<std::uint8_t> working = device.Memory().Read(0, 0x10000);
    const std::vector<std::uint8_t> stored = device.Memory().ReadStored(0, 0x10000);
    const int commits = device.Memory().CommitCount();
    device.ResetLog();
    device.ResetRequests();
    // Handled by the first request's wait.
    QTimer::singleShot(0, [] { RequestStop(); });
    tab.OnBnClickedDownload();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(9770));
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().CommitCount(), commits);
    EXPECT_EQ(device.TableStarts(), 0);
    EXPECT_TRUE(device.Memory().Read(0, 0x10000) == working) << "what it wrote went back";
    EXPECT_TRUE(device.Memory().ReadStored(0, 0x10000) == stored);
    ForgetStopRequest();

    const int before = device.RequestCount();
    QTimer::singleShot(0, [] { RequestStop(); });
    tab.OnBnClickedUpload();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(9771));
    EXPECT_LE(device.RequestCount() - before, 2) << "of " << wholeUpload;
    ForgetStopRequest();
}

// A sensor text outside the list (pasted, from a file or a remote command) stops the download
// before its first byte: the device-information page before it is not written either.
TEST(OstraEndToEnd, ASensorOutsideTheListIsRefusedBeforeAnyPageIsWritten)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    ConfigOstraInputDlg* input = InputPage(tab);
    ASSERT_NE(input, nullptr);
    ASSERT_GE(tab.ShownPages().size(), 2u);
    ASSERT_NE(tab.ShownPages().front(), input);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();

    input->m_Graduation.m_pCombo->setEditText(QStringLiteral("Pt999"));
    device.ResetLog();
    tab.OnBnClickedDownload();
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3187));
    EXPECT_NE(tab.StatusLine()->text(), LoadLangString(3106));
    EXPECT_TRUE(device.Writes().empty());

    // A remote download of all objects checks every page first as well.
    for (const char* action : {"DownloadFromScreen", "DownloadFromData"}) {
        shell.boxes.Clear();
        StepRecord step = MakeStep("Config", action, "AllObject");
        EXPECT_EQ(shell.Dlg().ExecuteStep(step), STEP_DOWNLOAD_FAILED) << action;
        EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3187)) << action;
        EXPECT_TRUE(device.Writes().empty()) << action;
    }
    // So does a one-parameter command whose value names no sensor.
    StepRecord step = MakeStep("Config", "DownloadFromData", "Graduation", "Pt999");
    EXPECT_EQ(shell.Dlg().ExecuteStep(step), STEP_DOWNLOAD_FAILED);
    EXPECT_TRUE(device.Writes().empty());
}

TEST(OstraEndToEnd, FactoryCalibratesAnInputAndAnOutputPointAndStoresThem)
{
    SetSleepScale(0);
    struct Reset
    {
        ~Reset() { SetSleepScale(1); }
    } reset;
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetU16(272, 0x0008);
    device.SetCount(10, 358, 64, 30000);
    device.SetCount(10, 360, 64, 60000);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    auto* page = dynamic_cast<SettingOstraCalibrateDlg*>(shell.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);

    qobject_cast<QPushButton*>(page->m_CaliRtdCH1.m_pButton)->click();
    const QString measured = page->m_CaliRtdCH1.m_pEdit->text();
    ASSERT_FALSE(measured.isEmpty());
    qobject_cast<QPushButton*>(page->m_Cali4mACH1.m_pButton)->click();
    ASSERT_TRUE(device.OutputDrive());
    page->m_Cali4mACH1.m_pEdit->setText(QStringLiteral("4.010"));
    page->SelectSetPoints(page->m_pSetPoints, false);
    page->m_CaliRtdCH1.m_pSelectBox->setChecked(true);
    page->m_Cali4mACH1.m_pSelectBox->setChecked(true);
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();

    // The measured value in hundredths over 296/298 (65535 per high unit), the meter reading in
    // thousandths, and the sensor code, never the RTD mode, in the stored image.
    const long long hundredths = std::llround(CParseDouble(measured) * 100);
    EXPECT_EQ(device.Memory().StoredU16(296) * 65535LL + device.Memory().StoredU16(298), hundredths);
    EXPECT_EQ(device.Memory().StoredU16(320), 4010);
    EXPECT_EQ(device.Memory().StoredU16(272), 0x0008);
    EXPECT_FALSE(device.OutputDrive());
}

// After a download the tree's highlight is on the page shown, and a click on another page's
// root line, then on the highlighted one, shows that page.
TEST(OstraEndToEnd, TheTreeHighlightFollowsThePageShown)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(shell.Start());
    shell.Dlg().show();
    ASSERT_TRUE(shell.SelectModelByFeature(QStringLiteral("Feature_Ostra_Qarv"), QStringLiteral("C8051F350")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    for (std::size_t i = 0; i < g_FrameInfo.tabs.size(); ++i)
        if (g_FrameInfo.tabs[i].page == &tab)
            shell.Dlg().SelectTab(int(i));
    ASSERT_GE(tab.ShownPages().size(), 2u);
    QTreeWidget* tree = tab.Tree();
    auto shownPage = [&]() -> CMyDlgVP* {
        for (CMyDlgVP* page : tab.ShownPages())
            if (page->isVisible())
                return page;
        return nullptr;
    };
    auto clickRoot = [&](CMyDlgVP* page) {
        QTreeWidgetItem* root = page->m_Group.m_RootItem;
        tree->scrollToItem(root);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    };
    QTest::mouseClick(tab.UploadButton(), Qt::LeftButton);
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    CMyDlgVP* first = tab.ShownPages().front();
    clickRoot(first);
    ASSERT_EQ(shownPage(), first);

    QTest::mouseClick(tab.DownloadButton(), Qt::LeftButton);
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    CMyDlgVP* shown = shownPage();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, first);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem(), shown->m_Group.m_RootItem);

    clickRoot(first);
    EXPECT_EQ(shownPage(), first);
    EXPECT_EQ(tree->currentItem(), first->m_Group.m_RootItem);
}
