// The Cavel device-information page against the simulated Cavel device: an editable device
// number, the firmware version, and a calibration-date row that takes part in nothing.
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/CavelDevice.h"
#include "lines/cavel/CfgCavelDevInfoDlg.h"

#include <QDateEdit>

using devsim::CavelDevice;
namespace cavelReg = devsim::cavel;

namespace {

class CavelDevInfo : public RegisterPagesTest
{
};

TEST_F(CavelDevInfo, NumberIsEditedAndWrittenVersionOnlyRead)
{
    UseModel(QStringLiteral("Cavel-2 "));
    auto& device = Start<CavelDevice>();
    CfgCavelDevInfoDlg page;
    Build(page);
    EXPECT_EQ(Keys(page), (std::vector<QString>{"DevID", "DevSoftVer"}));
    EXPECT_EQ(page.m_DevSoftVer.m_Caption, Text(3165));
    EXPECT_FALSE(page.m_DevID.m_pEdit->isReadOnly());
    EXPECT_FALSE(page.ValidateAll());  // nothing read yet
    EXPECT_EQ(LastBox(), std::make_pair(Text(3182), QStringLiteral("Error")));

    ASSERT_TRUE(page.ReadAll());
    EXPECT_EQ(Shown(page.m_DevID), "2468");
    EXPECT_EQ(Shown(page.m_DevSoftVer), "2.50");
    Type(page.m_DevID, QStringLiteral("4294967295"));
    page.m_pCalibrationDate->setDate(QDate(2020, 1, 2));
    ResetLog();
    ASSERT_TRUE(page.ValidateAll() && page.WriteAll());
    EXPECT_TRUE(WrittenAre({cavelReg::DeviceNumber})) << Log();
    EXPECT_EQ(device.Memory().I32(cavelReg::DeviceNumber), -1);
    EXPECT_EQ(device.Commits(), 0);  // the commit comes with the input page
}

}  // namespace
