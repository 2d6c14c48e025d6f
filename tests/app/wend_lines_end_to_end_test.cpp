// The Wend, Cavel and Nimbo configuration pages through the real main window: start
// communication with a simulated device, upload, change values, download, and find them stored
// by the commits each line's pages send; a remote command that names a value of the second
// relay page, which the device does not hold, fails.
#include "AutomationFixture.h"
#include "ShellFixture.h"

#include "automation/StepCodes.h"
#include "config/ConfigGlobals.h"
#include "devsim/CavelDevice.h"
#include "devsim/NimboDevice.h"
#include "devsim/WendDevice.h"
#include "framework/LangString.h"
#include "lines/cavel/ConfigCavelInputDlg.h"
#include "lines/nimbo/CfgNimboOutputInfoDlg.h"
#include "lines/wend/ConfigWendOutputInfoDlg.h"
#include "lines/wend/ConfigWendRelayDlg.h"

#include "platform/Files.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {


void StartAndUpload(ShellFixture& shell, const char* model)
{
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
}

}  // namespace

TEST(WendLinesEndToEnd, WendUserReleaseAsksOnBothOutputPages)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    device.SetUserLocked(true);  // takes only requests framed by the codes 182/107
    StartAndUpload(shell, "Wend-U ");
    ConfigDlg& tab = shell.Dlg().Config();
    EXPECT_EQ(tab.ShownPages().size(), 8u);
    auto* output = FindShownPage<ConfigWendOutputInfoDlg>(tab);
    auto* output2 = FindShownPage<ConfigWendOutputInfoDlg2>(tab);
    ASSERT_TRUE(output && output2);
    EXPECT_EQ(output->m_OutHigh.m_pEdit->text(), "20.000");
    output->m_OutHigh.m_pEdit->setText(QStringLiteral("19.5"));
    output2->m_OutLow.m_pEdit->setText(QStringLiteral("4.5"));
    // The second relay page holds nothing the device could give: ticked and empty after the
    // upload, it is passed by, and the status line says so.
    auto* relay2 = FindShownPage<ConfigWendRelayDlg2>(tab);
    ASSERT_NE(relay2, nullptr);
    ASSERT_TRUE(relay2->m_AlarmHigh.IsChecked());
    EXPECT_TRUE(relay2->m_AlarmHigh.m_pEdit->text().isEmpty());
    device.ResetLog();
    tab.OnBnClickedDownload();
    const QString joint = g_LocalEntry.typeOfLanguadge == QLatin1String("English") ? " " : "";
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106) + joint + LoadLangString(9240))
        << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Texts(), (std::vector<QString>{LoadLangString(3256), LoadLangString(3258),
                                                         LoadLangString(3256), LoadLangString(3258)}));
    EXPECT_EQ(device.Commits(), 2);
    EXPECT_FALSE(device.WrittenAddresses().count(devsim::wend::CodeFirst));
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::wend::kOut1.outHigh), 19.5f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::wend::kOut2.outLow), 4.5f);
    relay2->SelectAll(false);
    device.ResetLog();
    tab.OnBnClickedDownload();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106));

    // Remote commands: a relay key both pages have reaches the first; one only the second has
    // fails with the page's note on the status line, no box waiting for an answer.
    shell.boxes.Clear();
    device.ResetLog();
    StepRecord step = MakeStep("Config", "DownloadFromData", "Relay2Time", "5");
    EXPECT_EQ(shell.Dlg().ExecuteStep(step), STEP_DOWNLOAD_FAILED);
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(9240));
    EXPECT_TRUE(device.Accesses().empty());
    auto* relay1 = FindShownPage<ConfigWendRelayDlg>(tab);
    ASSERT_NE(relay1, nullptr);
    device.Memory().SetFloat(devsim::wend::AlarmHigh, 42.5f);
    StepRecord upload = MakeStep("Config", "UploadToData", "AlarmHigh");
    EXPECT_EQ(shell.Dlg().ExecuteStep(upload), STEP_OK_DATA) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(upload.valueSend, "42.500");
    EXPECT_EQ(relay1->m_AlarmHigh.m_pEdit->text(), "42.500");
    EXPECT_TRUE(relay2->m_AlarmHigh.m_pEdit->text().isEmpty());
}

// What the user puts on the second relay page is checked as on the first before a Save and a
// download, so a Save never writes a file that opening would refuse.
TEST(WendLinesEndToEnd, SecondRelayPageRefusesTextOutsideItsLists)
{
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::WendDevice device(shell.installation.PortsFolder(), kCom);
    const QString path = shell.installation.Path(QStringLiteral("relay2.xml"));
    const FileDialogHandler previous =
        SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    StartAndUpload(shell, "Wend-U ");
    shell.Dlg().show();
    ConfigDlg& tab = shell.Dlg().Config();
    auto* relay2 = FindShownPage<ConfigWendRelayDlg2>(tab);
    ASSERT_NE(relay2, nullptr);
    tab.ShowOnlyPage(relay2);
    const auto refused = [&](const char* what) {
        shell.boxes.Clear();
        device.ResetLog();
        QTest::mouseClick(tab.SaveButton(), Qt::LeftButton);
        EXPECT_EQ(shell.boxes.Texts(), std::vector<QString>{LoadLangString(3187)}) << what;
        EXPECT_FALSE(QFile::exists(path)) << what;
        shell.boxes.Clear();
        QTest::mouseClick(tab.DownloadButton(), Qt::LeftButton);
        EXPECT_EQ(shell.boxes.Texts(), std::vector<QString>{LoadLangString(3187)}) << what;
        EXPECT_TRUE(device.Writes().empty()) << what;
    };

    QComboBox* mode = relay2->m_Relay1AlarmState.m_pCombo;
    mode->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    QTest::keyClick(mode, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(mode, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(mode->currentText(), QStringLiteral("xyz"));
    refused("pasted");
    mode->setCurrentIndex(4);

    // The contact of relay 2 takes typed digits.
    QComboBox* contact = relay2->m_Relay2WorkState.m_pCombo;
    RetypeCombo(contact, QStringLiteral("5"));
    ASSERT_EQ(contact->currentText(), QStringLiteral("5"));
    refused("typed");
    contact->setCurrentIndex(1);

    // Entries of the lists, and the rest left as the upload left them, are saved and open back.
    shell.boxes.Clear();
    QTest::mouseClick(tab.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3108));
    mode->setCurrentIndex(0);
    contact->setCurrentIndex(0);
    QTest::mouseClick(tab.OpenButton(), Qt::LeftButton);
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(mode->currentText(), QString::fromUtf8("高报带锁存"));
    EXPECT_EQ(contact->currentText(), QString::fromUtf8("常闭（报警时断开）"));
    SetFileDialogHandler(previous);
}

TEST(WendLinesEndToEnd, CavelInputCommitsItsItems)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::CavelDevice device(shell.installation.PortsFolder(), kCom);
    StartAndUpload(shell, "Cavel-2 ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* input = FindShownPage<ConfigCavelInputDlg>(tab);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->m_TemOffsetCH2.m_pEdit->text(), "0.00");
    input->m_TemOffsetCH2.m_pEdit->setText(QStringLiteral("-2.5"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::cavel::TemOffsetCH2), -2.5f);
    EXPECT_EQ(device.Commits(), 5);
}

TEST(WendLinesEndToEnd, NimboTestReleaseCommitsTwice)
{
    ShellFixture shell(QStringLiteral("Test"));
    devsim::NimboDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetU8(devsim::nimbo::SensorCodeHigh, 1);  // K
    device.Memory().SetU8(devsim::nimbo::SensorCodeLow, 1);
    StartAndUpload(shell, "Nimbo-T ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* output = FindShownPage<CfgNimboOutputInfoDlg>(tab);
    ASSERT_NE(output, nullptr);
    output->m_OutMin.m_pEdit->setText(QStringLiteral("3.25"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(device.Commits(), 2);
    EXPECT_EQ(device.Memory().ReadStored(devsim::nimbo::CodeFirst, 1).front(), 165);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::nimbo::OutMin), 3.25f);
}
