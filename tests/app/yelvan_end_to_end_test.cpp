// A Yelvan current relay with RS-485 through the real main window in the "User" release: the
// identity probe and every request framed by the line's codes, upload, a change, download.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/YelvanDevice.h"
#include "framework/LangString.h"
#include "lines/yelvan/YelvanDevInfoDlg.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "support/StopWhen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {


bool SelectYelvanModel(ShellFixture& shell, const QString& prefix)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            if (!g_SeriesList[s].models[m].modelNameEng.startsWith(prefix))
                continue;
            shell.Dlg().ModelSelect().SeriesList()->setCurrentRow(int(s));
            shell.Dlg().ModelSelect().ModelList()->setCurrentRow(int(m));
            return g_Selection.seriesIndex == int(s) && g_Selection.modelIndex == int(m);
        }
    }
    return false;
}

}  // namespace

TEST(YelvanEndToEnd, CurrentRelayInTheUserRelease)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::YelvanDevice device(shell.installation.PortsFolder(), kCom);
    device.SetAuthorisation(195, 60, true);
    device.SetU16(272, 0);
    device.SetU16(286, 20000);
    device.SetU16(284, 4000);
    device.SetU16(282, 16000);
    device.SetU16(280, 8000);
    device.SetU16(400, 1000);
    device.SetU16(398, 1000);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectYelvanModel(shell, QStringLiteral("Yelvan-A ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(g_CurrentPort, kCom);
    EXPECT_GE(device.Probes(), 1);

    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    auto* info = FindShownPage<YelvanDevInfoDlg>(tab);
    auto* input = FindShownPage<YelvanInputDlg>(tab);
    ASSERT_TRUE(info && input);
    EXPECT_TRUE(info->m_DevID.m_pEdit->isReadOnly());
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(info->m_Baud.m_pCombo->currentText(), "9600");
    EXPECT_EQ(input->m_AlarmHigh.m_pEdit->text(), "16.0");

    input->m_AlarmHigh.m_pEdit->setText(QStringLiteral("17.5"));
    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(device.Memory().StoredU16(282), 17500);
    EXPECT_EQ(device.Refused(), 0);
    // No commit on this line: the last write is the output page's last relay register.
    ASSERT_FALSE(device.WrittenAddresses().empty());
    EXPECT_EQ(device.WrittenAddresses().back(), 418u);
}

// With the sensor's box unticked at the upload no sensor is known: a range the sensor limits is
// refused with a request for the sensor, never with a text that ends on an empty name.
TEST(YelvanEndToEnd, ARangeCheckWithoutASensorAsksForIt)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::YelvanDevice device(shell.installation.PortsFolder(), kCom);
    device.SetAuthorisation(195, 60, true);
    device.SetU16(286, 450);  // upper 150
    device.SetU16(284, 300);  // lower 0
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectYelvanModel(shell, QStringLiteral("Yelvan-R ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.ClickStartButton();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_TRUE(shell.ClickTabOf(&tab));
    auto* input = FindShownPage<YelvanInputDlg>(tab);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->m_Graduation.m_pSelectBox->isChecked());
    input->m_Graduation.m_pSelectBox->click();
    ASSERT_FALSE(input->m_Graduation.m_pSelectBox->isChecked());

    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(input->m_TemUpper.m_pEdit->text(), "150");
    device.ResetLog();
    shell.boxes.Clear();
    tab.DownloadButton()->click();
    ASSERT_EQ(shell.boxes.Count(), 1u);
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(9420));
    EXPECT_NE(tab.StatusLine()->text(), LoadLangString(3106));
    EXPECT_TRUE(device.WrittenAddresses().empty());

    // Read with the sensor, the same range is checked against it and written.
    input->m_Graduation.m_pSelectBox->click();
    tab.UploadButton()->click();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    ASSERT_FALSE(input->m_Graduation.m_pCombo->currentText().isEmpty());
    shell.boxes.Clear();
    tab.DownloadButton()->click();
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.Memory().StoredU16(286), 450);
}

// The relay stores each write as it carries it out: a stop asked once the first write of a
// download is carried out comes after a store, and the download finishes, every register new.
TEST(YelvanEndToEnd, AStopAfterTheFirstStoredWriteLetsTheDownloadFinish)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::YelvanDevice device(shell.installation.PortsFolder(), kCom);
    device.SetAuthorisation(195, 60, true);
    // A current relay's input as the line's first row sets it up.
    const std::pair<unsigned, std::uint16_t> presets[] = {{272, 0},    {286, 20000}, {284, 4000}, {282, 16000},
                                                          {280, 8000}, {400, 1000},  {398, 1000}};
    for (const auto& [address, value] : presets)
        device.SetU16(address, value);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectYelvanModel(shell, QStringLiteral("Yelvan-A ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ASSERT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    // A whole download names the registers and values; the device then holds others.
    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    std::map<unsigned, std::uint16_t> wrote;
    for (const devsim::YelvanDevice::Access& a : device.Log())
        if (a.command == 1)
            wrote[a.address] = a.value;
    ASSERT_GE(wrote.size(), 16u);
    // The plain numbers (ranges, alarms, dead bands, output currents) then differ; a list's
    // code moved by one might name no entry.
    for (const unsigned address : {286u, 284u, 282u, 280u, 400u, 398u, 302u, 294u, 396u, 394u, 326u, 342u}) {
        ASSERT_TRUE(wrote.count(address)) << address;
        device.SetU16(address, static_cast<std::uint16_t>(wrote[address] + 1));
    }
    device.ResetLog();

    {
        const StopWhen stop([&device] { return !device.WrittenAddresses().empty(); });
        tab.OnBnClickedDownload();
        ASSERT_TRUE(stop.Asked());
    }
    EXPECT_EQ(tab.StatusLine()->text(), LoadLangString(3106));
    EXPECT_EQ(shell.boxes.Count(), 0u) << shell.boxes.Last().text.toStdString();
    for (const auto& [address, value] : wrote) {
        EXPECT_EQ(device.U16(address), value) << address;
        EXPECT_EQ(device.Memory().StoredU16(address), value) << address;
    }
}
