// The Cavel monitoring page against the simulated Cavel device.
#include "lines/common/RegisterMonitorFixture.h"

#include "devsim/CavelDevice.h"
#include "lines/cavel/MonitorCavelDlg.h"

namespace {

using CavelMonitor = RegisterMonitorTest<MonitCavelValueDlg, devsim::CavelDevice>;

}  // namespace

TEST_F(CavelMonitor, RowsFollowEachChannelsSensorClass)
{
    Open("Cavel-2 ");
    EXPECT_EQ(Keys(page.m_Values), (QStringList{"GetValuePVCH1RTD", "GetValueRTDCH1", "GetValueMVCH1", "GetValueCJCCH1",
                                                "GetValuePVCH2RTD", "GetValueRTDCH2", "GetValueMVCH2", "GetValueCJCCH2"}));
    EXPECT_TRUE(page.m_SetPoints.m_Items.empty());
    EXPECT_EQ(page.SaveButton(), nullptr);
    // Nothing ticked after creation, rows enabled: only the PV unit is read, once.
    EXPECT_TRUE(page.m_RTDCH2.m_pEdit->isEnabled());
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), std::vector<unsigned>{60}));
    Poll();
    EXPECT_TRUE(device->Live().Accesses().empty());

    devsim::RegisterMemory& m = device->Memory();
    m.SetU8(1, 1);  // RTD
    m.SetU8(2, 2);  // thermocouple
    m.SetFloat(116, 20.5f);
    m.SetFloat(128, 107.9f);
    m.SetFloat(168, 300.0f);
    m.SetFloat(196, 12.209f);
    m.SetFloat(104, 23.5f);
    page.OnSelectAll();
    Poll();
    EXPECT_TRUE(ReadsAre(Reads(), (std::vector<unsigned>{116, 1, 128, 1, 1, 168, 2, 2, 196, 2, 104})));
    EXPECT_EQ(Shown(page.m_PVCH1), "20.500");
    EXPECT_EQ(Shown(page.m_RTDCH1), "107.900");
    EXPECT_EQ(Shown(page.m_MVCH1), "Disabled");
    EXPECT_EQ(Shown(page.m_CJCCH1), "Disabled");
    EXPECT_EQ(Shown(page.m_PVCH2), "300.000");
    EXPECT_EQ(Shown(page.m_RTDCH2), "Disabled");
    EXPECT_EQ(Shown(page.m_MVCH2), "12.209");
    EXPECT_EQ(Shown(page.m_CJCCH2), "23.500");

    // Class 0 on channel 1, thermocouple on both: both cold junctions read register 104.
    UseLanguage(false);
    m.SetU8(1, 0);
    Poll();
    EXPECT_EQ(Shown(page.m_RTDCH1), "Disabled");
    EXPECT_EQ(Shown(page.m_PVCH1), "20.500");
    m.SetU8(1, 2);
    m.SetFloat(144, 1.5f);
    Poll();
    EXPECT_EQ(Shown(page.m_CJCCH1), Shown(page.m_CJCCH2));
    EXPECT_EQ(Shown(page.m_MVCH1), "1.500");

    // A box click acts at once on the row's controls.
    Tick(page.m_MVCH2, false);
    EXPECT_FALSE(page.m_MVCH2.m_pEdit->isEnabled());
    Tick(page.m_MVCH2, true);
    EXPECT_TRUE(page.m_MVCH2.m_pEdit->isEnabled());
}
