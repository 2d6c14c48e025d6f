// What a page shows after an upload or a download is the device's own value, and a download of
// values nobody touched gives the device back what it held: with the real main window against
// the simulated devices, on displays that drop digits of the register.
#include "ShellFixture.h"

#include "config/ConfigGlobals.h"
#include "devsim/HeskDevice.h"
#include "devsim/JaskDevice.h"
#include "devsim/OstraDevice.h"
#include "devsim/PelkoDevice.h"
#include "devsim/YelvanDevice.h"
#include "framework/LangString.h"
#include "lines/hesk/ConfigHeskDlgs.h"
#include "lines/jask/ConfigJaskPruvoDlgs.h"
#include "lines/ostra/ConfigOstraInputDlg.h"
#include "lines/pelko/ConfigPelkoDlgs.h"
#include "lines/rundel/ConfigRundelDlgs.h"
#include "lines/yelvan/YelvanInputDlg.h"
#include "platform/Sleep.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <vector>

namespace shown_raw {

// Stops at the first step that fails, in the order a start needs: program, model, port. A message
// box during the start counts as failure even if the port was taken. Device registers that a test
// wants to see at the start must be set before this call.
bool StartModel(ShellFixture& shell, const char* prefix)
{
    if (!shell.Start() || !SelectModelByName(shell, QString::fromUtf8(prefix)) || !shell.SelectPort(kCom))
        return false;
    shell.Dlg().ModelSelect().OnBnClickedStart();
    return shell.boxes.Count() == 0 && g_CurrentPort == kCom;
}

// Uploads or downloads the whole tab and tells whether it ended with the status of success.
bool Upload(ShellFixture& shell)
{
    // The handler is called directly and the status read at once, so the transfer has to be
    // finished when it returns.
    shell.Dlg().Config().OnBnClickedUpload();
    return shell.Dlg().Config().StatusLine()->text() == LoadLangString(3102);
}

// Success has its own status text, 3106, so the line left by an earlier upload cannot pass for it.
bool Download(ShellFixture& shell)
{
    shell.Dlg().Config().OnBnClickedDownload();
    return shell.Dlg().Config().StatusLine()->text() == LoadLangString(3106);
}

QString Shown(const CConfigObjProcess& item)
{
    return item.m_pEdit->text();
}

// Returns the words in the order asked for, as int, to compare directly with a literal vector.
std::vector<int> Words(devsim::RegisterMemory& m, std::initializer_list<unsigned> addresses)
{
    std::vector<int> words;
    for (unsigned a : addresses)
        words.push_back(m.U16(a));
    return words;
}

// The byte offsets whose values differ between two images of the device's memory.
std::vector<std::size_t> Changed(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after)
{
    // Compares over the shorter of the two images; a tail that one of them lacks is not reported.
    // Callers read the same range both times, so an empty result means unchanged.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            offsets.push_back(i);
    return offsets;
}

void Choose(CConfigObjProcess& item, int index)
{
    item.m_pCombo->setCurrentIndex(index);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand for the page to react as to a click.
    emit item.m_pCombo->activated(index);
}

// Clears every box with the tab's button (it alternates with ticking them all), then ticks
// these.
void TickOnly(ConfigDlg& tab, std::initializer_list<CConfigObjProcess*> items)
{
    // One click may have ticked all the boxes or cleared them. The first item tells which, and a
    // second click clears them if needed. The list must not be empty, as its first entry is
    // dereferenced.
    tab.SelectButton()->click();
    if ((*items.begin())->IsChecked())
        tab.SelectButton()->click();
    // A click toggles, so this ticks a box only because all were cleared above.
    for (CConfigObjProcess* item : items)
        item->m_pSelectBox->click();
}

// The program's own pauses (the Modbus lines' waits before each access) take no time here.
class NoPauses
{
public:
    // Tied to the object's life, so the scale is put back to 1 even when an ASSERT leaves the test
    // early.
    NoPauses() { SetSleepScale(0); }
    ~NoPauses() { SetSleepScale(1); }
    // A copy would put the pauses back when it ended, while the original was still in use.
    NoPauses(const NoPauses&) = delete;
    NoPauses& operator=(const NoPauses&) = delete;
};

}  // namespace shown_raw

TEST(ShownRawEndToEnd, PelkoShowsWhatItWroteAndAnUnchangedDownloadChangesNothing)
{
    // Declared before the shell, so it is destroyed after it and the shell's shutdown runs without
    // pauses too.
    shown_raw::NoPauses fast;
    ShellFixture shell(QStringLiteral("User"));
    using Pelko = devsim::PelkoDevice;
    Pelko device(shell.installation.PortsFolder(), kCom);
    devsim::RegisterMemory& m = device.Memory();
    // The register counts 2 ms: 645 x 2 ms = 1290 ms. The tenths beside it start as 13, the
    // rounded value, to tell later whether a download rewrote them.
    m.SetU16(Pelko::kInputErrorLow, 645);  // 1.29 s
    m.SetU16(Pelko::kInputErrorHigh, 0);
    m.SetU16(Pelko::kInputErrorTenths, 13);
    ASSERT_TRUE(shown_raw::StartModel(shell, "NabbitPelko-EX")) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    auto* input = FindShownPage<ConfigInputInfoDlg>(tab);
    auto* output = FindShownPage<ConfigOutputInfoDlg>(tab);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    // The ticks are what an upload reads; the tenths beside them follow on a download.
    ASSERT_TRUE(shown_raw::Upload(shell)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shown_raw::Shown(output->m_InputErrorOnTime), "1.3");
    // The range goes along: the alarm points are checked against it as validated.
    shown_raw::TickOnly(tab, {&input->m_RangeHigh, &input->m_RangeLow, &output->m_InputErrorOnTime});
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    // The time keeps its 645, where the shown 1.3 would have given 650. The tenths go from 13 to
    // 12 because 1.29 s is cut, not rounded, to tenths.
    EXPECT_EQ(shown_raw::Words(m, {Pelko::kInputErrorTenths, Pelko::kInputErrorLow, Pelko::kInputErrorHigh}),
              (std::vector<int>{12, 645, 0}));

    // Typed values with more digits than the device keeps.
    RetypeLine(input->m_RangeHigh.m_pEdit, QStringLiteral("1000.0009"));
    // Like the range above, this is cut to thousandths: 900.0009 becomes 900000, not 900001.
    RetypeLine(output->m_AlarmHigh.m_pEdit, QStringLiteral("900.0009"));
    RetypeLine(output->m_InputErrorOnTime.m_pEdit, QStringLiteral("1.29"));
    shown_raw::TickOnly(tab, {&input->m_RangeHigh, &output->m_AlarmHigh, &output->m_InputErrorOnTime});
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    const Pelko::Frequency& high = Pelko::kRangeHigh;
    const Pelko::Frequency& alarm = Pelko::kAlarmHigh;
    // 1000000 thousandths and its Hz copy; 900000 likewise.
    EXPECT_EQ(shown_raw::Words(m, {high.lo, high.mid, high.hzLo, high.hzHi}), (std::vector<int>{16960, 15, 38528, 152}));
    // Low word first: 13 x 65536 + 48032 = 900000 thousandths, and 137 x 65536 + 21568 = 9000000,
    // so the Hz copy counts ten-thousandths.
    EXPECT_EQ(shown_raw::Words(m, {alarm.lo, alarm.mid, alarm.hzLo, alarm.hzHi}), (std::vector<int>{48032, 13, 21568, 137}));
    EXPECT_EQ(shown_raw::Words(m, {Pelko::kInputErrorTenths, Pelko::kInputErrorLow}), (std::vector<int>{12, 645}));
    // The page now shows the value as written, no longer the 1000.0009 that was typed.
    EXPECT_EQ(shown_raw::Shown(input->m_RangeHigh), "1000.000");
    EXPECT_EQ(shown_raw::Shown(output->m_AlarmHigh), "900.000");
    EXPECT_EQ(shown_raw::Shown(output->m_InputErrorOnTime), "1.3");
    EXPECT_TRUE(input->m_RangeHigh.m_TreeItem->text(0).endsWith(QStringLiteral("1000.000Hz")))
        << input->m_RangeHigh.m_TreeItem->text(0).toStdString();
    EXPECT_TRUE(output->m_AlarmHigh.m_TreeItem->text(0).endsWith(QStringLiteral("900.000Hz")));
    EXPECT_TRUE(output->m_InputErrorOnTime.m_TreeItem->text(0).endsWith(QStringLiteral("1.3s")));

    // Everything ticked, as usual. A first download writes the words no upload reads (the Hz
    // copies, the output words) from what the device holds; from then on an upload downloaded
    // unchanged changes nothing.
    tab.SelectButton()->click();
    // The lower range was left unticked above, so if it is still clear the click has cleared the
    // tab, and a second one ticks everything.
    if (!input->m_RangeLow.IsChecked())
        tab.SelectButton()->click();
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    ASSERT_TRUE(shown_raw::Upload(shell));
    EXPECT_EQ(shown_raw::Shown(input->m_RangeHigh), "1000.000");
    EXPECT_EQ(shown_raw::Shown(output->m_AlarmHigh), "900.000");
    const std::vector<std::uint8_t> before = m.Read(0, 0x800);
    device.ResetLog();
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    // A download that wrote nothing would also leave the memory unchanged; this rules that out.
    EXPECT_FALSE(device.Writes().empty());
    EXPECT_EQ(shown_raw::Changed(before, m.Read(0, 0x800)), std::vector<std::size_t>{});

    // Each typed value: the raw written, what the page then shows, and a second download that
    // writes that raw again.
    struct Row
    {
        CConfigObjProcess* item;
        const char* typed;
        unsigned address;
        int raw;
        const char* shown;
    };
    // Frequencies are cut and currents rounded half up. 99.9999 becomes 99999, whose low word is
    // 99999 - 65536 = 34463. 0.15 s is 150 ms / 2 = 75. 0.125 is 12.5 hundredths and goes to 13,
    // and 1.005 goes to 101, although its nearest double times 100 falls just below 100.5.
    const Row rows[] = {
        {&output->m_AlarmLow, "99.9999", Pelko::kAlarmLow.lo, 34463, "99.999"},  // 99999
        {&output->m_InputErrorOnTime, "0.15", Pelko::kInputErrorLow, 75, "0.2"},
        {&output->m_InputWcurrent, "0.125", Pelko::kInputFault.currentSetting, 13, "0.13"},
        {&output->m_InputWcurrent, "1.005", Pelko::kInputFault.currentSetting, 101, "1.01"},
        {&output->m_InputWcurrent, "20.005", Pelko::kInputFault.currentSetting, 2001, "20.01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        RetypeLine(row.item->m_pEdit, QString::fromLatin1(row.typed));
        shown_raw::TickOnly(tab, {row.item});
        ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(m.U16(row.address), row.raw);
        EXPECT_EQ(shown_raw::Shown(*row.item), row.shown);
        // The second download starts from the rounded text. For 0.15 s the page shows 0.2, which
        // taken literally would write 100 instead of 75.
        const std::vector<std::uint8_t> written = m.Read(0, 0x800);
        ASSERT_TRUE(shown_raw::Download(shell));
        EXPECT_EQ(shown_raw::Changed(written, m.Read(0, 0x800)), std::vector<std::size_t>{});
    }
    // Left by the 0.15 s row: 1.5 tenths cut to 1.
    EXPECT_EQ(m.U16(Pelko::kInputErrorTenths), 1);
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(ShownRawEndToEnd, HeskVoltageLimitsGoBackAsReadUntilTheTypeChanges)
{
    shown_raw::NoPauses fast;
    ShellFixture shell(QStringLiteral("User"));
    using Hesk = devsim::HeskDevice;
    Hesk device(shell.installation.PortsFolder(), kCom);
    devsim::RegisterMemory& m = device.Memory();
    m.SetU16(Hesk::kTypes, 0x0101);                // voltage in, voltage out
    // A step is 0.4 mV, finer than the three decimals shown. 25001 and 24999 both read 10.000, so
    // the text alone cannot give either back.
    m.SetU16(Hesk::kInputUpperVoltage, 25001);     // 10.0004 V
    m.SetU16(Hesk::kInputLowerVoltage, 3);         // 0.0012 V
    m.SetU16(Hesk::kOutHighVoltage, 24999);        // 9.9996 V
    // Read as signed 16 bits this is -1, one step below zero.
    m.SetU16(Hesk::kOutLowVoltage, 65535);         // -0.0004 V
    ASSERT_TRUE(shown_raw::StartModel(shell, "Hesk-VI ")) << shell.boxes.Last().text.toStdString();
    ConfigDlg& tab = shell.Dlg().Config();
    auto* input = FindShownPage<ConfigHeskInputInfoDlg>(tab);
    auto* output = FindShownPage<ConfigHeskOutputDlg>(tab);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);

    ASSERT_TRUE(shown_raw::Upload(shell)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shown_raw::Shown(input->m_InputUpper), "10.000");
    EXPECT_EQ(shown_raw::Shown(input->m_InputLower), "0.001");
    EXPECT_EQ(shown_raw::Shown(output->m_OutHigh), "10.000");
    // The small negative value is shown without a minus sign.
    EXPECT_EQ(shown_raw::Shown(output->m_OutLow), "0.000");
    const std::vector<std::uint8_t> before = m.Read(0, 400);
    device.ResetLog();
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    EXPECT_FALSE(device.Writes().empty());
    EXPECT_EQ(shown_raw::Changed(before, m.Read(0, 400)), std::vector<std::size_t>{});

    // In mA the same texts are other values: converted as they stand.
    ASSERT_EQ(input->m_InputType.m_pCombo->itemText(1), LoadLangString(3314));
    // Index 1 has just been checked to be the mA entry, so a changed order of the list stops the
    // test rather than choosing another type.
    shown_raw::Choose(input->m_InputType, 1);
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    // The text 10.000 now means 10 mA at 1000 counts per mA; the raw 25001 kept from the upload no
    // longer applies.
    EXPECT_EQ(m.U16(Hesk::kInputUpperCurrent), 10000);
    EXPECT_EQ(m.U16(Hesk::kInputLowerCurrent), 1);
    // Current limits have registers of their own, so the voltage limit stays as it was read.
    EXPECT_EQ(m.U16(Hesk::kInputLowerVoltage), 3);
    EXPECT_EQ(shell.boxes.Count(), 0u);
}

TEST(ShownRawEndToEnd, HalvedAndOffsetRegistersGoBackAsRead)
{
    shown_raw::NoPauses fast;
    {
        // The two halves use the same port, so the scopes end the first shell and device before
        // the second pair is made.
        ShellFixture shell(QStringLiteral("User"));
        devsim::RundelDevice device(shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(shown_raw::StartModel(shell, "Rundel-1 ")) << shell.boxes.Last().text.toStdString();
        auto* output = FindShownPage<ConfigRundelOutputDlg>(shell.Dlg().Config());
        ASSERT_NE(output, nullptr);
        // The address comes from the page's own item, so the register can be set only after the
        // start has built the page. A step is 0.5 mV: 3 x 0.0005 = 0.0015 V.
        device.Memory().SetU16(output->m_OutBreak.m_Address, 3);  // 0.0015 V
        ASSERT_TRUE(shown_raw::Upload(shell)) << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(shown_raw::Shown(output->m_OutBreak), "0.002");
        ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
        // Looks at the stored copy, not the working register. The shown 0.002 taken literally
        // would have given 4.
        EXPECT_EQ(device.Memory().StoredU16(output->m_OutBreak.m_Address), 3);
        // Typed, it is written as the Part's arithmetic has it and then shown as held.
        RetypeLine(output->m_OutBreak.m_pEdit, QStringLiteral("0.0015"));
        ASSERT_TRUE(shown_raw::Download(shell));
        // Typing gives up the raw that was read. The result fits 1.5 mV cut to 1 mV and then
        // doubled, which reads back as 0.001.
        EXPECT_EQ(device.Memory().StoredU16(output->m_OutBreak.m_Address), 2);
        EXPECT_EQ(shown_raw::Shown(output->m_OutBreak), "0.001");
    }
    {
        ShellFixture shell(QStringLiteral("User"));
        devsim::OstraDevice device(shell.installation.PortsFolder(), kCom);
        ASSERT_TRUE(shown_raw::StartModel(shell, "Ostra-R ")) << shell.boxes.Last().text.toStdString();
        auto* input = FindShownPage<ConfigOstraInputDlg>(shell.Dlg().Config());
        ASSERT_NE(input, nullptr);
        // 2560 stands for zero and 256 counts for one unit, so this is 1/256 above zero. The two
        // decimals shown lose it, and 0.00 by itself would go back as 2560.
        device.Memory().SetU16(input->m_TemOffset.m_Address, 2561);  // 0.0039
        ASSERT_TRUE(shown_raw::Upload(shell)) << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(shown_raw::Shown(input->m_TemOffset), "0.00");
        ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
        EXPECT_EQ(device.Memory().StoredU16(input->m_TemOffset.m_Address), 2561);
    }
}

TEST(ShownRawEndToEnd, JaskMillisecondsGoBackAsRead)
{
    shown_raw::NoPauses fast;
    ShellFixture shell(QStringLiteral("User"));
    devsim::JaskDevice device(shell.installation.PortsFolder(), kCom, devsim::JaskDevice::Model::PruvoVorlant);
    ASSERT_TRUE(shown_raw::StartModel(shell, "Jask-Pruvo-V ")) << shell.boxes.Last().text.toStdString();
    auto* input = FindShownPage<CfgJaskPruvoInputInfo>(shell.Dlg().Config());
    ASSERT_NE(input, nullptr);
    // The register is asked of the page's item, so the test holds no address of its own.
    const auto reg = static_cast<std::uint16_t>(input->m_PowerupDelay.m_Site.Current().reg);
    // 1234 ms is shown as 1.2 s, which by itself would be written back as 1200.
    ASSERT_TRUE(device.SetHolding(reg, 1234));
    ASSERT_TRUE(shown_raw::Upload(shell)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shown_raw::Shown(input->m_PowerupDelay), "1.2");
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(device.StoredHolding(reg), 1234);
    RetypeLine(input->m_PowerupDelay.m_pEdit, QStringLiteral("1.25"));
    ASSERT_TRUE(shown_raw::Download(shell));
    // The typed digits reach the device in full, though the page then shows one decimal, 1.3.
    EXPECT_EQ(device.StoredHolding(reg), 1250);
    EXPECT_EQ(shown_raw::Shown(input->m_PowerupDelay), "1.3");
    // Downloads again with 1.3 in the box; the register must stay at 1250 and not become 1300.
    ASSERT_TRUE(shown_raw::Download(shell));
    EXPECT_EQ(device.StoredHolding(reg), 1250);
}

TEST(ShownRawEndToEnd, YelvanWholeDegreesGoBackAsReadUntilTheSensorChanges)
{
    shown_raw::NoPauses fast;
    ShellFixture shell(QStringLiteral("User"));
    devsim::YelvanDevice device(shell.installation.PortsFolder(), kCom);
    device.SetAuthorisation(195, 60, true);
    // The range limits are whole degrees with 300 added: 450 - 300 = 150.
    device.SetU16(286, 450);   // upper 150
    device.SetU16(284, 300);   // lower 0
    // The alarm points are tenths with 3000 added: (3456 - 3000) / 10 = 45.6.
    device.SetU16(282, 3456);  // alarm high 45.6
    device.SetU16(280, 3100);  // alarm low 10
    // Dead band and offset count 256 to a degree, with nothing added: 1000 / 256 = 3.9 and 128 /
    // 256 = 0.5.
    device.SetU16(400, 1000);  // dead band 3.9
    device.SetU16(332, 128);   // offset 0.5
    ASSERT_TRUE(shown_raw::StartModel(shell, "Yelvan-R ")) << shell.boxes.Last().text.toStdString();
    auto* input = FindShownPage<YelvanInputDlg>(shell.Dlg().Config());
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(shown_raw::Upload(shell)) << shell.boxes.Last().text.toStdString();
    EXPECT_EQ(shown_raw::Shown(input->m_AlarmHigh), "46");
    EXPECT_EQ(shown_raw::Shown(input->m_DeadHigh), "4");
    EXPECT_EQ(shown_raw::Shown(input->m_TemOffset), "0.5");
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    devsim::RegisterMemory& m = device.Memory();
    // Written from the shown 46 and 4, the first and third words would be 3460 and 1024.
    EXPECT_EQ(shown_raw::Words(m, {282, 280, 400, 332}), (std::vector<int>{3456, 3100, 1000, 128}));
    EXPECT_EQ(shown_raw::Shown(input->m_AlarmHigh), "46");

    // Another sensor: the same texts are written as they stand.
    ASSERT_GE(input->m_Graduation.m_pCombo->count(), 2);
    // Picks an entry other than the current one, which needs the two entries asserted above;
    // choosing the same one again would not be a change of sensor.
    shown_raw::Choose(input->m_Graduation, input->m_Graduation.m_pCombo->currentIndex() == 0 ? 1 : 0);
    ASSERT_TRUE(shown_raw::Download(shell)) << shell.boxes.Last().text.toStdString();
    // With the raw values given up, the texts count: 46 x 10 + 3000 = 3460, and below it 4 x 256 =
    // 1024.
    EXPECT_EQ(m.U16(282), 3460);
    EXPECT_EQ(m.U16(400), 1024);
}
