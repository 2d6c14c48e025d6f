// The register-framing lines through the real main window: start communication with a
// simulated device of each line, upload, change a value, download, and find it in the device
// (stored by the commit on the Brennik and Dorsalo lines; the Nimbo and Cavel commits are in
// wend_lines_end_to_end_test.cpp).
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/BrennikDevice.h"
#include "devsim/CavelDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/NimboDevice.h"
#include "framework/LangString.h"
#include "lines/brennik/CfgBrennikOutputInfoDlg.h"
#include "lines/cavel/CfgCavelDevInfoDlg.h"
#include "lines/dorsalo/CfgDorsaloOutputInfoDlgs.h"
#include "lines/nimbo/CfgNimboInputInfoDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {


// Selects the model whose English name starts with prefix.
// Starts communication with the model and uploads every page.
void StartAndUpload(ShellFixture& shell, const char* model)
{
    // ASSERT macros return from the function that holds them, so this helper has to be void and
    // report through gtest rather than through a result.
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModelByName(shell, QString::fromLatin1(model)));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    // The port becoming kCom is the sign that communication began; a missing box alone would not
    // show it.
    ASSERT_EQ(g_CurrentPort, kCom);
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedUpload();
    // The status is compared with the loaded language string, not with a literal, so the check
    // follows whichever language the program has loaded.
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
}

}  // namespace

TEST(RegisterLinesEndToEnd, BrennikUserReleaseCommitsAfterTheQuestion)
{
    // The shell comes first because the device needs its ports folder, and the device exists
    // before StartAndUpload so that it can answer the start. Destruction runs the other way round:
    // device, then shell.
    ShellFixture shell(QStringLiteral("User"));
    devsim::BrennikDevice device(shell.installation.PortsFolder(), kCom);
    device.SetUserLocked(true);
    StartAndUpload(shell, "Brennik-R ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* output = FindShownPage<CfgBrennikOutputInfoDlg>(tab);
    ASSERT_NE(output, nullptr);
    // The upload fills this edit from the device and pads to three decimals; the typed "19.5"
    // below is not padded and must be accepted as well.
    EXPECT_EQ(output->m_OutHigh.m_pEdit->text(), "20.000");
    output->m_OutHigh.m_pEdit->setText(QStringLiteral("19.5"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    // Asserting exactly two boxes also guards the indexing below, and the indexes pin their order:
    // 3256 first, 3258 second.
    ASSERT_EQ(shell.boxes.Count(), 2u);
    EXPECT_EQ(shell.boxes.Texts()[0], LoadLangString(3256));
    EXPECT_EQ(shell.boxes.Texts()[1], LoadLangString(3258));
    // StoredFloat is what the commit kept, so a value that only reached the working memory would
    // fail here. 19.5 has an exact float form.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::brennik::OutHigh), 19.5f);
    EXPECT_EQ(device.Commits(), 1);
}

TEST(RegisterLinesEndToEnd, DorsaloFactoryReleaseSendsTheCodesThenCommits)
{
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::DorsaloDevice device(shell.installation.PortsFolder(), kCom);
    // With this switch on before the start, the single commit counted at the end has to get past
    // the codes.
    device.SetCommitNeedsCodes(true);
    StartAndUpload(shell, "Dorsalo-R ");
    ConfigDlg& tab = shell.Dlg().Config();
    // The second channel's page is edited on purpose: the value must land at kCh2.outLow, so a
    // mix-up of channel addresses would show.
    auto* ch2 = FindShownPage<CfgDorsaloOutputInfoCH2Dlg>(tab);
    ASSERT_NE(ch2, nullptr);
    ch2->m_OutLow.m_pEdit->setText(QStringLiteral("4.25"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    // Unlike the Brennik test in the "User" release, this download must finish without one
    // question.
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(devsim::dorsalo::kCh2.outLow), 4.25f);
    EXPECT_EQ(device.Commits(), 1);
}

TEST(RegisterLinesEndToEnd, NimboWritesTheRangeToTheWorkingImage)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::NimboDevice device(shell.installation.PortsFolder(), kCom);
    StartAndUpload(shell, "Nimbo-R ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* input = FindShownPage<CfgNimboInputInfoDlg>(tab);
    ASSERT_NE(input, nullptr);
    // This field shows two decimals, and the new value is typed with none, as "250".
    EXPECT_EQ(input->m_TemUpper.m_pEdit->text(), "100.00");
    input->m_TemUpper.m_pEdit->setText(QStringLiteral("250"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    // Float, not StoredFloat, is read here: the check covers the working image and says nothing
    // about a commit.
    EXPECT_FLOAT_EQ(device.Memory().Float(devsim::nimbo::TemUpper), 250.0f);
}

TEST(RegisterLinesEndToEnd, CavelWritesTheDeviceNumber)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::CavelDevice device(shell.installation.PortsFolder(), kCom);
    StartAndUpload(shell, "Cavel-2 ");
    ConfigDlg& tab = shell.Dlg().Config();
    auto* info = FindShownPage<CfgCavelDevInfoDlg>(tab);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_DevID.m_pEdit->text(), "2468");
    info->m_DevID.m_pEdit->setText(QStringLiteral("13579"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    // The number is read back as a 32-bit integer, so the typed text "13579" must arrive as the
    // integer 13579 and not as a float.
    EXPECT_EQ(device.Memory().I32(devsim::cavel::DeviceNumber), 13579);
}
