// The Hesk and Lumbo lines with the real main window: start communication with the simulated
// device, upload, change a type and a limit, download, and find them in the device.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/HeskDevice.h"
#include "devsim/LumboDevice.h"
#include "framework/LangString.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/lumbo/ConfigLumboDlgs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>

namespace {


// Qt sends activated() only when the user picks an entry, and setCurrentIndex() alone does not
// send it. The signal is therefore emitted by hand, so that whatever the page connects to it runs
// as it would after a real click.
void Choose(CConfigObjProcess& item, int index)
{
    item.m_pCombo->setCurrentIndex(index);
    emit item.m_pCombo->activated(index);
}

// Each step needs the one before it, and the first that fails ends the function with false. The
// click on Start returns nothing, so its success is read from its effects: no message box was
// raised and g_CurrentPort is now kCom. On false the callers print the text of the last box.
bool StartLine(ShellFixture& shell, const char* feature)
{
    if (!shell.Start() || !shell.SelectModelByFeature(QString::fromLatin1(feature)) || !shell.SelectPort(kCom))
        return false;
    shell.Dlg().ModelSelect().OnBnClickedStart();
    return shell.boxes.Count() == 0 && g_CurrentPort == kCom;
}

}  // namespace

TEST(HeskEndToEnd, StartUploadChangeTheOutputAndDownload)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::HeskDevice device(shell.installation.PortsFolder(), kCom);
    // Set before the upload so that the page has a known value to show. The current limit is held
    // in thousandths, so 16000 must appear as 16.000.
    device.Memory().SetU16(devsim::HeskDevice::kOutHighCurrent, 16000);
    ASSERT_TRUE(StartLine(shell, "Feature_Hesk")) << shell.boxes.Last().text.toStdString();

    ConfigDlg& tab = shell.Dlg().Config();
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    auto* output = FindShownPage<ConfigHeskOutputDlg>(tab);
    ASSERT_NE(output, nullptr);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(output->m_OutHigh.m_pEdit->text(), "16.000");

    // The type decides which registers the limits go to. After this choice the download is checked
    // at the voltage registers, not at the current register filled above.
    Choose(output->m_OutputType, 1);  // voltage
    output->m_OutHigh.m_pEdit->setText(QStringLiteral("10"));
    output->m_OutLow.m_pEdit->setText(QStringLiteral("-10"));
    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(device.Memory().U16(devsim::HeskDevice::kTypes), 0x0001);
    // Voltage limits are scaled by 2500, not by 1000 as the current ones are: 10 x 2500 = 25000.
    // The low limit is -25000, kept in 16 bits as two's complement: 65536 - 25000 = 40536.
    EXPECT_EQ(device.Memory().U16(devsim::HeskDevice::kOutHighVoltage), 25000);
    EXPECT_EQ(device.Memory().U16(devsim::HeskDevice::kOutLowVoltage), 40536);
    EXPECT_EQ(device.Refused(), 0);
}

TEST(LumboEndToEnd, StartUploadChangeAnOutputAndDownload)
{
    ShellFixture shell(QStringLiteral("User"));
    devsim::LumboDevice device(shell.installation.PortsFolder(), kCom);
    ASSERT_TRUE(StartLine(shell, "Feature_Lumbo")) << shell.boxes.Last().text.toStdString();

    ConfigDlg& tab = shell.Dlg().Config();
    auto* output = FindShownPage<CfgLumboOutputInfoDlg>(tab);
    ASSERT_NE(output, nullptr);
    // Fatal on a mismatch, because m_Channels[1] is used below and must exist.
    ASSERT_EQ(output->m_ChannelCount, 2);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(output->m_Channels[1].high.m_pEdit->text(), "20.000");

    Choose(output->m_Channels[1].type, 1);
    output->m_Channels[1].high.m_pEdit->setText(QStringLiteral("10"));
    output->m_Channels[1].low.m_pEdit->setText(QStringLiteral("2"));
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    // The types share one byte with a bit for each channel. Index 1 set to type 1 gives 1 << 1 =
    // 0x02, and bit 0 stays clear for the untouched first channel.
    EXPECT_EQ(device.Memory().U8(devsim::LumboDevice::kOutputTypes), 0x02);
    // Both limits of the second channel go out in thousandths: 10 becomes 10000 and 2 becomes
    // 2000.
    EXPECT_EQ(device.Memory().U16(374), 10000);
    EXPECT_EQ(device.Memory().U16(372), 2000);
    // "Channel 1" counts from one here, so it is index 0 of m_Channels. Editing the second channel
    // must leave its limit alone.
    EXPECT_EQ(device.Memory().U16(342), 20000);  // channel 1 as uploaded
    EXPECT_EQ(device.Refused(), 0);
}

TEST(HeskEndToEnd, UploadThenDownloadWithNothingChangedWritesBackWhatWasRead)
{
    // Limits whose decimals a binary product loses (1.001 x 1000 = 1000.99...).
    using devsim::HeskDevice;
    ShellFixture shell(QStringLiteral("User"));
    HeskDevice device(shell.installation.PortsFolder(), kCom);
    // With type word 0 the current limits below are the ones in use, so the download writes them
    // back.
    device.Memory().SetU16(HeskDevice::kTypes, 0x0000);
    // Keyed by address so that the whole map can be compared with the writes later. A conversion
    // that cut off the decimals would send 1000 for 1001.
    const std::map<unsigned, std::uint16_t> limits = {{HeskDevice::kInputLowerCurrent, 1001},
                                                      {HeskDevice::kInputUpperCurrent, 16380},
                                                      {HeskDevice::kOutLowCurrent, 2002},
                                                      {HeskDevice::kOutHighCurrent, 16342}};
    for (const auto& [address, raw] : limits)
        device.Memory().SetU16(address, raw);
    ASSERT_TRUE(StartLine(shell, "Feature_Hesk")) << shell.boxes.Last().text.toStdString();

    ConfigDlg& tab = shell.Dlg().Config();
    auto* input = FindShownPage<ConfigHeskInputInfoDlg>(tab);
    ASSERT_NE(input, nullptr);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(input->m_InputLower.m_pEdit->text(), "1.001");

    device.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    std::map<unsigned, std::uint16_t> written;
    // Gathers the writes to the four limits, high byte first: 1001 arrives as 3 and 233, and 3 x
    // 256 + 233 = 1001. A repeated write to an address replaces the earlier one.
    for (const devsim::RegularAccess& w : device.Writes())
        if (w.command == 1 && limits.count(w.address))
            written[w.address] = static_cast<std::uint16_t>(w.data0 * 256 + w.data1);
    // The device memory already held these values, so reading it would prove nothing. Comparing
    // the logged writes also fails when a limit was not sent at all.
    EXPECT_EQ(written, limits);
    EXPECT_EQ(device.Memory().U16(HeskDevice::kTypes), 0x0000);
    EXPECT_EQ(device.Refused(), 0);
}
