// A Sorrel isolator through the real main window: start, upload, a parameter file saved from one
// device and opened for another, download with the silent commit last; calibration of an input
// and an output point stored in the device.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/SorrelDevice.h"
#include "framework/LangString.h"
#include "lines/sorrel/ConfigSorrelDlgs.h"
#include "lines/sorrel/SetSorrelCalibrateDlg.h"
#include "platform/Files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {


// Takes the first model whose English name starts with the prefix and sets the series row before
// the model row, since m counts within that series. The result tells whether g_Selection followed
// both rows, so a list click that did not reach the selection gives false as well as an unknown
// name.
bool SelectModel(ShellFixture& shell, const QString& prefix)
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

// The debug tab of the "Factory" release says once per start that the line has no read-back page.
void ExpectOnlyTheNoReadBackNote(ShellFixture& shell)
{
    // A failed ASSERT leaves only this helper, not the calling test. The boxes then stay
    // uncleared, so a later check for zero boxes fails too.
    ASSERT_EQ(shell.boxes.Count(), 1u) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Last().text, LoadLangString(3850));
    shell.boxes.Clear();
}

}  // namespace

TEST(SorrelEndToEnd, ParameterFileFromOneIsolatorDownloadedIntoAnother)
{
    ShellFixture shell(QStringLiteral("Factory"));
    const QString file = shell.installation.Path(QStringLiteral("sorrel.xml"));
    // The same path answers whatever the dialog asks for, so no file dialog has to be operated by
    // hand.
    const FileDialogHandler previous =
        SetFileDialogHandler([&file](QWidget*, const FileDialogRequest&) { return file; });
    // Held by pointer so that it can be destroyed halfway through the test, freeing the port
    // number for the second isolator.
    auto first = std::make_unique<devsim::SorrelDevice>(shell.installation.PortsFolder(), kCom);
    // These four values mark the first device. The baud rate, the address and the float must reach
    // the second one, while 777 at address 16 must stay behind.
    first->Memory().SetI32(28, 38400);
    first->Memory().SetU8(35, 17);
    first->Memory().SetFloat(84, 12.5f);
    first->Memory().SetI32(16, 777);
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModel(shell, QStringLiteral("Sorrel-3 ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ExpectOnlyTheNoReadBackNote(shell);
    ASSERT_EQ(g_CurrentPort, kCom);

    ConfigDlg& tab = shell.Dlg().Config();
    // ASSERT, because the lines below index pages 0 to 2.
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    // Device information, the channels, then the Modbus page with the commit.
    EXPECT_NE(dynamic_cast<CfgSorrelDevInfo*>(tab.ShownPages()[0]), nullptr);
    EXPECT_NE(dynamic_cast<CfgSorrelInputInfo*>(tab.ShownPages()[1]), nullptr);
    auto* com = dynamic_cast<CfgSorrelComInfo*>(tab.ShownPages()[2]);
    ASSERT_NE(com, nullptr);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(com->m_Baud.m_pCombo->currentText(), "38400");
    EXPECT_EQ(com->m_SlaveAddress.m_pEdit->text(), "17");
    tab.OnBnClickedSave();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3108)) << shell.boxes.Last().text.toStdString();

    // A second isolator as it leaves the factory gets the first one's settings from the file.
    first.reset();
    devsim::SorrelDevice second(shell.installation.PortsFolder(), kCom);
    // The second isolator is started through the same window, so the note appears once more and
    // has to be cleared again before boxes are counted.
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ExpectOnlyTheNoReadBackNote(shell);
    ASSERT_EQ(tab.ShownPages().size(), 3u);
    // The page is looked up again after the new start; the pointer from the first start is not
    // reused.
    com = dynamic_cast<CfgSorrelComInfo*>(tab.ShownPages()[2]);
    ASSERT_NE(com, nullptr);
    tab.OnBnClickedUpload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3102)) << shell.boxes.Last().text.toStdString();
    // The second device's own 9600 is read first. The change to 38400 after ApplyParamFile can
    // then only come from the file.
    EXPECT_EQ(com->m_Baud.m_pCombo->currentText(), "9600");
    ASSERT_TRUE(tab.ApplyParamFile(file));
    EXPECT_EQ(com->m_Baud.m_pCombo->currentText(), "38400");
    // The number is the unit's own: the file's is copied only when the technician ticks it.
    const std::vector<std::uint8_t> ownNumber = second.Memory().ReadStored(16, 4);
    // Reset right before the download, so that the last access examined below belongs to it.
    second.ResetLog();
    tab.OnBnClickedDownload();
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3106)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    EXPECT_EQ(second.Commits(), 1);
    // back() on an empty vector is undefined, hence ASSERT rather than EXPECT.
    ASSERT_FALSE(second.Accesses().empty());
    EXPECT_EQ(second.Accesses().back().kind, devsim::RegisterAccess::Kind::Commit);
    // The integer is stored high byte first: 38400 is 0x9600, which gives 00 00 96 00.
    EXPECT_EQ(second.Memory().ReadStored(28, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x96, 0x00}));
    EXPECT_EQ(second.Memory().ReadStored(35, 1), (std::vector<std::uint8_t>{17}));
    // 12.5 has an exact binary form, so a plain equality check is enough here.
    EXPECT_EQ(second.Memory().StoredFloat(84), 12.5f);
    EXPECT_EQ(second.Memory().ReadStored(16, 4), ownNumber);
    SetFileDialogHandler(previous);
}

TEST(SorrelEndToEnd, CalibratesAnInputAndAnOutputPointInFactory)
{
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::SorrelDevice device(shell.installation.PortsFolder(), kCom);
    device.Memory().SetFloat(236, 20.0637f);  // CH2's measurement of the 20 mA applied
    ASSERT_TRUE(shell.Start());
    ASSERT_TRUE(SelectModel(shell, QStringLiteral("Sorrel-3 ")));
    ASSERT_TRUE(shell.SelectPort(kCom));
    shell.Dlg().ModelSelect().OnBnClickedStart();
    ExpectOnlyTheNoReadBackNote(shell);
    auto* page = dynamic_cast<SetSorrelCalibrateDlg*>(shell.Dlg().Setting().CurrentPage());
    ASSERT_NE(page, nullptr);
    // The page's polling timer is stopped so that no timed poll runs in between the steps below.
    page->KillTimer(TIMER_PAGE_POLL);

    // The click fetches the measurement into the edit field, which shows three decimals: 20.0637
    // becomes 20.064.
    qobject_cast<QPushButton*>(page->m_CalibInput20mACH2.m_pButton)->click();
    EXPECT_EQ(page->m_CalibInput20mACH2.m_pEdit->text(), "20.064");
    qobject_cast<QPushButton*>(page->m_CalibOutput4mACH3.m_pButton)->click();
    // Output() is tested before it is dereferenced; without a command from the click there would
    // be nothing to read.
    ASSERT_TRUE(device.Output());
    EXPECT_EQ(device.Output()->command, 55);
    // For an output the value is typed in, whereas the input's field was filled by its button.
    page->m_CalibOutput4mACH3.m_pEdit->setText(QStringLiteral("4.012"));
    // All points are deselected first, so the save covers just the two ticked in the loop. The
    // check of address 104 at the end relies on this.
    page->SelectSetPoints(page->m_pSetPoints, false);
    for (CSetObjProcess* point : {static_cast<CSetObjProcess*>(&page->m_CalibInput20mACH2),
                                  static_cast<CSetObjProcess*>(&page->m_CalibOutput4mACH3)}) {
        // setChecked() does not emit clicked(), so the controls are enabled by a call of their
        // own.
        point->m_pSelectBox->setChecked(true);
        point->EnableItemControls(true);
    }
    device.ResetLog();
    page->m_pSave->click();
    EXPECT_EQ(page->m_pStatus->text(), LoadLangString(4152)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shell.boxes.Count(), 0u);
    // Two ticked points, two commits.
    EXPECT_EQ(device.Commits(), 2);
    // What is stored is the rounded field text, not the raw 20.0637. The two differ by 0.0003, far
    // more than the four units in the last place that EXPECT_FLOAT_EQ tolerates.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(100), 20.064f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(116), 4.012f);
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(104), 20.0f);  // CH3's input point untouched
}
