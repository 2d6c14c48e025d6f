// The Yelvan monitoring page against the simulated Yelvan device.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/YelvanDevice.h"
#include "lines/yelvan/MonitorYelvanDlg.h"

namespace {

using YelvanMonitor = RegisterMonitorTest<MonitYelvanDlg, devsim::YelvanDevice>;

}  // namespace

TEST_F(YelvanMonitor, RowsOfTheVariants)
{
    Open("Yelvan-R ");
    // The two relay rows share one key, so the list checks how many there are and where they
    // stand.
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValuePV", "GetValueOutPV", "GetValueAlarmState", "GetValueAlarmState"}));
    EXPECT_EQ(page.m_PV.m_pSelectBox->text(), Text(3640));
    EXPECT_EQ(page.m_PV.UnitText(), QString::fromUtf8("℃"));
    EXPECT_FALSE(page.CompensationButton()->isHidden());
    Open("Yelvan-T ");  // no output
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValuePV", "GetValueAlarmState", "GetValueAlarmState"}));
    Open("Yelvan-A ");  // current input: no compensation
    EXPECT_EQ(page.m_PV.m_pSelectBox->text(), Text(3639));
    EXPECT_EQ(page.m_PV.UnitText(), "mA");
    EXPECT_TRUE(page.CompensationButton()->isHidden());
    // The release is set before the page is opened again: the R model that showed the compensation
    // button above now hides it, while the relay release button stays.
    g_FrameInfo.Release = QStringLiteral("User");
    Open("Yelvan-R ");
    EXPECT_TRUE(page.CompensationButton()->isHidden());
    EXPECT_FALSE(page.ReleaseButton()->isHidden());
}

TEST_F(YelvanMonitor, PollDecodesTheSignedProcessValueAndTheRelayStates)
{
    Open("Yelvan-R ");
    devsim::RegisterMemory& m = device->Memory();
    m.SetU16(362, 0);
    m.SetU16(364, 1);  // (0 + 65536) / 256 - 300
    m.SetU16(386, 12345);
    // The script hands out one value per poll. A relay row shows text 3705 plus its code, so 420
    // gives 3705 for 0, 3709 for 4 and no text of its own for 7, while 412 gives 3706 for 1 and
    // 3708 for 3.
    device->Live().ScriptU16(420, {0, 4, 7});
    device->Live().ScriptU16(412, {1, 2, 3});
    page.OnSelectAll();
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{362, 364, 386, 420, 412})));
    EXPECT_EQ(Shown(page.m_PV), "-44.00");
    EXPECT_EQ(Shown(page.m_Out), "12.345");
    EXPECT_EQ(Shown(page.m_Relay1), Text(3705));
    EXPECT_EQ(Shown(page.m_Relay2), Text(3706));
    m.SetU16(364, 0xFFFF);  // a negative 32-bit number
    // The two words make 0xFFFFFF00, which is -256 as a signed number, and -256 / 256 - 300 =
    // -301.
    m.SetU16(362, 0xFF00);
    Poll();
    EXPECT_EQ(Shown(page.m_PV), "-301.00");
    EXPECT_EQ(Shown(page.m_Relay1), Text(3709));
    Poll();
    EXPECT_EQ(Shown(page.m_Relay1), "Unknown");  // never the last state
    EXPECT_EQ(Shown(page.m_Relay2), Text(3708));

    Open("Yelvan-A ");
    device->Memory().SetU16(374, 4000);
    // Only the ticked row is polled, so 374 is the single read; its 4000 µA show as 4.000 mA.
    Tick(page.m_PV, true);
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{374})));
    EXPECT_EQ(Shown(page.m_PV), "4.000");
}

TEST_F(YelvanMonitor, CompensationSwitchAndRelayRelease)
{
    Open("Yelvan-R ");
    device->Memory().SetU16(257, 255);
    // The switch reads 257 and writes the opposite state, 255 to 0 and then 0 to 255, and the
    // button's text follows the state written.
    EXPECT_TRUE(page.OnCompensationSwitch());
    EXPECT_EQ(device->Memory().U16(257), 0);
    EXPECT_EQ(page.CompensationButton()->text(), Text(3643));
    EXPECT_TRUE(page.OnCompensationSwitch());
    EXPECT_EQ(device->Memory().U16(257), 255);
    EXPECT_EQ(page.CompensationButton()->text(), Text(3644));

    ClearLive(device->Live());
    EXPECT_TRUE(page.OnRelayRelease());
    EXPECT_TRUE(WritesAre(device->Live().WriteAddresses(), (std::vector<unsigned>{410, 414})));
    EXPECT_EQ(LastBox(), std::make_pair(Text(3704), QStringLiteral("Info")));

    // With 410 silent the release ends at its first write, so 414 must stay untouched too and the
    // log is empty.
    device->Live().Silence(410);
    ClearLive(device->Live());
    EXPECT_FALSE(page.OnRelayRelease());
    EXPECT_TRUE(device->Live().WriteAddresses().empty());
    EXPECT_EQ(LastBox(), std::make_pair(Text(3703), QStringLiteral("Error")));

    // A failed read of the switch leaves its text.
    device->Live().Silence(257);
    EXPECT_FALSE(page.OnCompensationSwitch());
    EXPECT_EQ(page.CompensationButton()->text(), Text(3644));
}
