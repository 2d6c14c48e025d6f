// Lines that misbehave: a device that streams garbage, a meter on a COM number the device
// channel held before.
#include "ChannelFixture.h"

#include "devsim/Devices.h"
#include "support/PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace devsim;
using Clock = std::chrono::steady_clock;

TEST_F(ChannelTest, AnExchangeEndsWhileTheDeviceStillStreamsGarbage)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.LinkAsCom(9, Ports()));
    ASSERT_TRUE(g_DeviceComm.OpenPort(9, Profile("COMforBrennik")));

    // The noise never pauses long enough to end a reply; it only stops on its own after a time
    // far beyond any reply window.
    std::atomic<bool> stop{false};
    std::atomic<bool> outlasted{false};
    std::thread noise([&] {
        const QByteArray chunk(32, '\x5A');
        const auto cap = Clock::now() + std::chrono::seconds(60);
        while (!stop) {
            if (Clock::now() >= cap) {
                outlasted = true;
                break;
            }
            if (!line.Write(chunk))
                break;
        }
    });
    const bool ok = g_DeviceComm.Transact(QStringLiteral("COMforBrennik"));
    const bool noiseOutlastedTheExchange = outlasted;
    stop = true;
    noise.join();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(noiseOutlastedTheExchange) << "the exchange waited for the noise to end";
    EXPECT_FALSE(g_DeviceComm.Waiting());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ChannelTest, TheMeterChannelMayUseANumberTheDeviceChannelHadBefore)
{
    {
        RegisterDevice device(Ports(), 7);
        ASSERT_TRUE(g_DeviceComm.OpenPort(7, Profile("COMforBrennik")));
        g_DeviceComm.ClosePort();
    }
    MeterDevice keithley(Ports(), 7, MeterDevice::Model::Keithley2000);
    keithley.SetReading(1.5);
    ASSERT_TRUE(g_MeterComm.OpenPort(7, Profile("COMforKeithley2000")));
    QString reply;
    ASSERT_TRUE(g_MeterComm.KeithleyQuery(QStringLiteral(":fetch?"), &reply));
    EXPECT_EQ(reply, QStringLiteral("+1.50000000E+00\r"));
    EXPECT_EQ(boxes.Count(), 0u);

    // The device channel open on another number keeps its own traffic.
    RegisterDevice device(Ports(), 6);
    device.SetRule(42, {RegisterDevice::Kind::Read, 4});
    ASSERT_TRUE(g_DeviceComm.OpenPort(6, Profile("COMforBrennik")));
    float value = 0;
    EXPECT_TRUE(g_DeviceComm.ReadFloat(0, 42, &value));
    ASSERT_TRUE(g_MeterComm.KeithleyQuery(QStringLiteral(":fetch?"), &reply));
    EXPECT_EQ(reply, QStringLiteral("+1.50000000E+00\r"));
}
