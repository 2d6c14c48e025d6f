// A value typed over a selected one, in the real main window against the simulated devices: the
// sign or point typed first is kept, and the device and the parameter file get the number typed
// (read back through the line's own pages).
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "config/ConfigXml.h"
#include "devsim/HeskDevice.h"
#include "devsim/JaskDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/ConfigPageBase.h"
#include "framework/LangString.h"
#include "lines/jask/JaskRegisters.h"
#include "platform/Files.h"
#include "platform/Sleep.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace typed_over_a_selection {

// One row is one run of the parameterised test. `start` has to come back from the device as
// exactly the same text, so it is written the way the line prints it; `typed` is raw keystrokes,
// and `shown` is that number in the line's own format.
struct Seen
{
    const char* name;
    const char* model;  // English name prefix
    // Returns the device with its type erased, so rows for different lines share one table. The
    // shared_ptr still runs the real device's destructor.
    std::function<std::shared_ptr<void>(const QString& ports)> device;
    const char* key;
    const char* start;  // stored first, then uploaded
    const char* typed;  // over the whole text
    const char* shown;  // uploaded after the download
};

std::shared_ptr<void> PruvoDevice(const QString& ports)
{
    return std::make_shared<devsim::JaskDevice>(ports, kCom, devsim::JaskDevice::Model::PruvoVorlant);
}

std::shared_ptr<void> HeskVoltage(const QString& ports)
{
    auto device = std::make_shared<devsim::HeskDevice>(ports, kCom);
    device->Memory().SetU16(devsim::HeskDevice::kTypes, 0x0101);  // voltage in, voltage out
    return device;
}

std::shared_ptr<void> YelvanRtd(const QString& ports)
{
    auto device = std::make_shared<devsim::YelvanDevice>(ports, kCom);
    device->SetAuthorisation(195, 60, true);
    device->SetU16(272, 8);  // Pt100 -200~850
    return device;
}

// Each typed text begins with the character at risk. If the sign were lost, "-60" over "-50.0"
// would read back as 60; if the point were lost, ".5" over "2.5" would read back as 5 instead of
// 0.5.
const Seen kSeen[] = {
    {"PruvoAlarmLower", "Jask-Pruvo-V ", PruvoDevice, "AlarmLower", "-50.0", "-60", "-60.0"},
    {"PruvoHysteresis", "Jask-Pruvo-V ", PruvoDevice, "Hysteresis", "2.5", ".5", "0.5"},
    {"HeskInputLower", "Hesk-VI ", HeskVoltage, "InputLower", "-5.000", "-8", "-8.000"},
    {"YelvanTemOffset", "Yelvan-R ", YelvanRtd, "TemOffset", "-1.0", "-2", "-2.0"},
};

// Searches the shown pages in order and returns the first match, or null when no page has the key.
// `owner` is written only on a match.
CConfigObjProcess* ItemOf(ConfigDlg& tab, const char* key, CMyDlgVP** owner = nullptr)
{
    for (CMyDlgVP* page : tab.ShownPages()) {
        if (CConfigObjProcess* item = page->m_Group.Find(QString::fromLatin1(key))) {
            if (owner)
                *owner = page;
            return item;
        }
    }
    return nullptr;
}

// Ticks the items of every shown page first. The status line is read straight after the click,
// with no wait, and must be exactly text 3102.
bool UploadAll(ShellFixture& shell)
{
    ConfigDlg& tab = shell.Dlg().Config();
    for (CMyDlgVP* page : tab.ShownPages())
        page->SelectAll(true);
    QTest::mouseClick(tab.UploadButton(), Qt::LeftButton);
    return tab.StatusLine()->text() == LoadLangString(3102);
}

bool DownloadOnly(ShellFixture& shell, CConfigObjProcess* item)
{
    ConfigDlg& tab = shell.Dlg().Config();
    tab.SelectOnly(item);
    // Cleared so that the box a failed assertion prints comes from this download and not from an
    // earlier step.
    shell.boxes.Clear();
    QTest::mouseClick(tab.DownloadButton(), Qt::LeftButton);
    // Only the start is compared, so a status line that goes on after text 3106 still counts as
    // done.
    return tab.StatusLine()->text().startsWith(LoadLangString(3106));
}

// The steps run left to right and stop at the first that fails. The comma operator presses Start
// and then takes the box count as the result, so any recorded box means failure.
bool StartOn(ShellFixture& shell, const char* model)
{
    return shell.Start() && SelectModelByName(shell, QString::fromLatin1(model)) && shell.SelectPort(kCom)
           && (shell.Dlg().ModelSelect().OnBnClickedStart(), shell.boxes.Count() == 0);
}

class TypedOverASelection : public ::testing::TestWithParam<Seen>
{
protected:
    void SetUp() override { SetSleepScale(0.01); }
    // The scale outlives a test, and TearDown runs even when an ASSERT leaves the body early.
    void TearDown() override { SetSleepScale(1); }
};

TEST_P(TypedOverASelection, TheDeviceGetsTheNumberTyped)
{
    const Seen& c = GetParam();
    ShellFixture shell(QStringLiteral("Factory"));
    // Made after the shell because it needs its ports folder, and kept to the end of the test so
    // that it can answer every transfer.
    const std::shared_ptr<void> device = c.device(shell.installation.PortsFolder());
    ASSERT_TRUE(StartOn(shell, c.model)) << shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(UploadAll(shell)) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    CConfigObjProcess* item = ItemOf(tab, c.key);
    ASSERT_NE(item, nullptr);
    // Set directly, not typed: this only gives the device a known value, which the download and
    // upload below prove it holds.
    item->m_pEdit->setText(QString::fromLatin1(c.start));
    ASSERT_TRUE(DownloadOnly(shell, item)) << shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(UploadAll(shell)) << shell.boxes.Last().text.toStdString();
    ASSERT_EQ(ItemOf(tab, c.key)->m_pEdit->text(), QString::fromLatin1(c.start));

    CMyDlgVP* page = nullptr;
    item = ItemOf(tab, c.key, &page);
    shell.Dlg().show();
    tab.ShowOnlyPage(page);
    RetypeLine(item->m_pEdit, QString::fromLatin1(c.typed));
    // Checked before the download, while the line still has the bare keystrokes: "-60", not yet
    // "-60.0".
    ASSERT_EQ(item->m_pEdit->text(), QString::fromLatin1(c.typed));
    ASSERT_TRUE(DownloadOnly(shell, item)) << shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(UploadAll(shell)) << shell.boxes.Last().text.toStdString();
    // The upload has refilled the line, so this text comes from the device and not from the
    // typing.
    EXPECT_EQ(ItemOf(tab, c.key)->m_pEdit->text(), QString::fromLatin1(c.shown));
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Seen, TypedOverASelection, ::testing::ValuesIn(kSeen),
                         [](const ::testing::TestParamInfo<Seen>& info) { return std::string(info.param.name); });

// A Jask-Zindel unit at -10-10 V: -10 typed over the lower limit is what the parameter file keeps.
TEST(TypedOverASelectionIntoAFile, TheFileKeepsTheNumberTyped)
{
    SetSleepScale(0.01);
    ShellFixture shell(QStringLiteral("Factory"));
    devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::Zindel);
    device.SetHolding(jask::kInputType, 3);  // -10-10 V
    // The register holds tenths as a signed 16-bit number: -50 is stored as 65486 and shown as
    // -5.0 below.
    device.SetHolding(jask::kInputLower, static_cast<std::uint16_t>(-50));
    ASSERT_TRUE(StartOn(shell, "Jask-Zindel ")) << shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(UploadAll(shell)) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    CMyDlgVP* page = nullptr;
    CConfigObjProcess* lower = ItemOf(tab, "InputLower", &page);
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->m_pEdit->text(), QStringLiteral("-5.0"));
    shell.Dlg().show();
    tab.ShowOnlyPage(page);
    RetypeLine(lower->m_pEdit, QStringLiteral("-10"));
    ASSERT_EQ(lower->m_pEdit->text(), QStringLiteral("-10"));

    const QString path = shell.installation.Path(QStringLiteral("typed.xml"));
    const FileDialogHandler previous = SetFileDialogHandler([&path](QWidget*, const FileDialogRequest&) { return path; });
    // Nothing has been downloaded since the typing, so the saved value can only come from the
    // page; the device still holds -5.0.
    QTest::mouseClick(tab.SaveButton(), Qt::LeftButton);
    // Put back before the next assertion can return, because the handler refers to the local
    // `path`.
    SetFileDialogHandler(previous);
    ASSERT_EQ(tab.StatusLine()->text(), LoadLangString(3108)) << shell.boxes.Last().text.toStdString();
    ParamFileRecord saved;
    ASSERT_TRUE(CConfigXml::LoadParamFile(path, saved));
    bool found = false;
    for (const ParamPair& pair : saved.params) {
        if (pair.key == QLatin1String("InputLower")) {
            found = true;
            // Compared as a number, so "-10" and "-10.0" both pass, while a lost sign gives 10 and
            // fails.
            EXPECT_DOUBLE_EQ(pair.value.toDouble(), -10) << pair.value.toStdString();
        }
    }
    // Without this, a file lacking the key would pass, as the loop would compare nothing.
    EXPECT_TRUE(found);
    SetSleepScale(1);
}

}  // namespace typed_over_a_selection
