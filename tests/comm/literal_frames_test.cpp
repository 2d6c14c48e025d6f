// Frames checked byte for byte on the line itself, so that a fault shared by our frame builder
// and the simulator (which uses the same builder) cannot hide; and a Regular write that nobody
// answers.
#include "ChannelFixture.h"

#include "devsim/Devices.h"
#include "platform/Sleep.h"
#include "support/PseudoTerminal.h"

#include <thread>

namespace {

// Runs the primitive while the line's far end collects the first `count` bytes sent.
QByteArray FirstBytesOf(PseudoTerminal& line, int count, const std::function<void()>& primitive)
{
    QByteArray got;
    std::thread reader([&] { got = line.Read(count, 20000); });
    SetSleepScale(0.1);
    primitive();
    SetSleepScale(1);
    reader.join();
    return got;
}

}  // namespace

TEST_F(ChannelTest, TheRegisterCommitFrameOnTheLine)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.LinkAsCom(11, Ports()));
    ASSERT_TRUE(g_DeviceComm.OpenPort(11, Profile("COMforBrennik")));
    const QByteArray sent = FirstBytesOf(line, 20, [] { g_DeviceComm.WriteU8Silent(0, 91, 0); });
    const QByteArray commit = QByteArray::fromHex("AA5B000000000000F1C5A4FFFFFFFFFFFF0E3A55");
    EXPECT_EQ(sent.toHex(' ').toStdString(), commit.toHex(' ').toStdString());
}

TEST_F(ChannelTest, ARegularWriteFrameOnTheLine)
{
    g_Selection.version.seiralPortType = QStringLiteral("COMforRegular");
    PseudoTerminal line;
    ASSERT_TRUE(line.LinkAsCom(11, Ports()));
    ASSERT_TRUE(g_DeviceComm.OpenPort(11, Profile("COMforRegular")));
    const QByteArray sent =
        FirstBytesOf(line, 7, [] { g_DeviceComm.RegularWriteU16Once(0x0140, 1, 0x1234); });
    EXPECT_EQ(sent.toHex(' ').toStdString(), std::string("aa 01 01 40 12 34 55"));
}

TEST_F(ChannelTest, ARegularWriteToASilentDeviceTriesThreeTimesThenSays3177)
{
    g_Selection.version.seiralPortType = QStringLiteral("COMforRegular");
    devsim::RegularDevice device(Ports(), 4);
    device.InjectFault(devsim::Fault::Silence, -1);
    ASSERT_TRUE(g_DeviceComm.OpenPort(4, Profile("COMforRegular")));
    SetSleepScale(0.1);
    EXPECT_FALSE(g_DeviceComm.RegularWriteU16(0x0140, 1, 7));
    SetSleepScale(1);
    EXPECT_EQ(device.RequestCount(), 3);
    EXPECT_EQ(Shown(), (Boxes{{Text(3177), "error"}}));
}
