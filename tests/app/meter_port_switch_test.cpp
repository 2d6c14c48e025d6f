// SwitchPortForMultimeter frees and takes back the port the reference meter is read through, in
// both releases that read a meter: between Close and Open another program can open the port,
// and after Open the next reading comes again.
#include "AutomationFixture.h"

#include "automation/AutoSetDlg.h"
#include "devsim/MeterDevice.h"
#include "platform/SerialDevice.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string Switch(AutomationFixture& f, const char* how)
{
    const auto reply = f.Command(StepXml({{"region", "Null"}, {"actionCommand", "SwitchPortForMultimeter"}, {"valueRecv", how}}));
    return reply ? ReplyField(*reply, "statusCode").toStdString() : "no reply";
}

// A reading through a flow step: its status and the value it passed on.
std::pair<std::string, double> Read(AutomationFixture& f)
{
    const auto reply = f.Command(StepXml({{"region", "SettingCalibrate"}, {"actionCommand", "ReadMuiltimeterToData"},
                                          {"targetObject", "Cali4mACH1"}, {"valueSend", "*1000"}}));
    if (!reply)
        return {"no reply", 0};
    return {ReplyField(*reply, "statusCode").toStdString(), ReplyField(*reply, "valueSend").toDouble()};
}

bool AnotherProgramOpens()
{
    SerialDevice other;
    return other.Open(kMeterCom, SerialSettings{});
}

class MeterPortSwitch : public ::testing::TestWithParam<const char*>
{
};

}  // namespace

TEST_P(MeterPortSwitch, CloseFreesThePortAndOpenTakesItBack)
{
    const QString release = QString::fromLatin1(GetParam());
    AutomationFixture f(release);
    const ShortWaits quick;
    devsim::MeterDevice meter(f.shell.installation.PortsFolder(), kMeterCom, devsim::MeterDevice::Model::Keithley2000);
    ASSERT_TRUE(f.StartWithOstra()) << f.shell.boxes.Last().text.toStdString();
    f.EnableRemote();

    // Before a meter was chosen and tested there is nothing to open again.
    EXPECT_EQ(Switch(f, "Open"), "3");

    AutoSetQarvMultimeterDlg& page = f.Dlg().AutoSet().MultimeterPage();
    ASSERT_TRUE(f.shell.ClickTabOf(&f.Dlg().AutoSet()));
    RetypeCombo(page.MeterList(), QStringLiteral("Keithley2000"));
    RetypeCombo(page.PortList(), QStringLiteral("COM%1").arg(kMeterCom));
    meter.SetReading(0.0040);
    page.TestButton()->click();
    ASSERT_EQ(page.ReadingEdit()->text(), QStringLiteral("0.0040000"));
    EXPECT_FALSE(AnotherProgramOpens()) << "the meter's port is held while it is read";

    EXPECT_EQ(Switch(f, "Close"), "1");
    EXPECT_EQ(Switch(f, "Close"), "1") << "already closed";
    EXPECT_TRUE(AnotherProgramOpens());
    if (release == QLatin1String("Factory")) {
        // Closed, the meter cannot be read: the step fails as a reading without an answer.
        EXPECT_EQ(Read(f).first, "12");
    }

    EXPECT_EQ(Switch(f, "Open"), "1");
    meter.SetReading(0.0201);
    const auto [status, value] = Read(f);
    EXPECT_EQ(status, "2");
    EXPECT_DOUBLE_EQ(value, 20.1);
    EXPECT_FALSE(AnotherProgramOpens());
}

INSTANTIATE_TEST_SUITE_P(Releases, MeterPortSwitch, ::testing::Values("Factory", "Test"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
