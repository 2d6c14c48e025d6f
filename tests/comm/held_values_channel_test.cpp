// The held values against a simulated Brennik on a pseudo-terminal, through the device channel:
// what a confirmed discard leaves of a debt that owes a store, and the framing a debt goes back
// in. The simulator's working and stored images judge.
#include "ChannelFixture.h"

#include "devsim/BrennikDevice.h"

#include "comm/HeldValues.h"
#include "framework/DeviceChannel.h"

#include <bit>

namespace {

constexpr int kHeldCom = 5;

}  // namespace

class HeldChannelTest : public ChannelTest
{
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        device = std::make_unique<devsim::BrennikDevice>(Ports(), kHeldCom);
        device->Memory().SetFloat(devsim::brennik::OutHigh, 20.0f);
        device->Memory().Commit();
        ASSERT_TRUE(g_DeviceComm.OpenPort(kHeldCom, Profile("COMforBrennik")));
        PortDevice started;
        started.identity.line = QStringLiteral("DevInfo_Brennik");
        started.identity.model = started.identity.modelEng = QStringLiteral("Brennik-R");
        started.identity.framing = QStringLiteral("COMforBrennik");
        started.identity.codeStart = 0xAA;
        started.identity.codeEnd = 0x55;
        started.stores = true;
        DeviceHeldValues().SetPortDevice(started);
    }
    void TearDown() override
    {
        DeviceHeldValues().TakeAll();
        ChannelTest::TearDown();
        device.reset();
    }
    float Working() { return device->Memory().Float(devsim::brennik::OutHigh); }
    float Stored() { return device->Memory().StoredFloat(devsim::brennik::OutHigh); }
    std::unique_ptr<devsim::BrennikDevice> device;
};

// Inside a longer operation (a flow), a step writes OutHigh and commits: the commit goes in
// unanswered, and so does the commit its put-back sends again, so the debt owes OutHigh and
// that commit. The operation then writes OutHigh again and discards: the working registers are
// the stored ones, which may be what that commit kept. The debt is as it was, and its put-back
// stores the unit's own value again.
TEST_F(HeldChannelTest, AConfirmedDiscardLeavesAnOwedStoreOwed)
{
    CHeldValues& held = DeviceHeldValues();
    {
        const CHeldValues::ChangeRecord outer(held);
        {
            CHeldValues::ChangeRecord step(held);
            ASSERT_TRUE(g_DeviceComm.WriteFloat(devsim::brennik::OutHigh, 31, 19.5f));
            device->InjectFaultAt(91, 0, devsim::Fault::ReplyLost, 1);
            device->InjectFaultAt(91, 0, devsim::Fault::Silence, -1);
            EXPECT_FALSE(g_DeviceComm.WriteInt32(0, 91, 0));
            EXPECT_FALSE(step.PutBack());
        }
        ASSERT_TRUE(held.Unstored().MayHaveStored());
        const std::vector<WriteBack> owed = held.Unstored().held;
        ASSERT_EQ(owed.size(), 1u);
        EXPECT_EQ(std::bit_cast<float>(owed[0].value), 20.0f);
        EXPECT_EQ(Stored(), 19.5f);
        ASSERT_TRUE(g_DeviceComm.WriteFloat(devsim::brennik::OutHigh, 31, 18.0f));
        ASSERT_TRUE(g_DeviceComm.WriteInt32(0, 92, 0));
        EXPECT_EQ(Working(), 19.5f);
        EXPECT_TRUE(held.Unstored().MayHaveStored());
        ASSERT_EQ(held.Unstored().held.size(), 1u);
        EXPECT_EQ(held.Unstored().held[0].value, owed[0].value);
    }
    device->ClearFaults();
    EXPECT_TRUE(held.Retry());
    EXPECT_EQ(Working(), 20.0f);
    EXPECT_EQ(Stored(), 20.0f);
}

// With no store owed, a confirmed discard makes the working registers the unit's own stored
// ones: nothing is owed after it.
TEST_F(HeldChannelTest, AConfirmedDiscardWithNoStoreOwedLeavesNothingOwed)
{
    CHeldValues& held = DeviceHeldValues();
    {
        const CHeldValues::ChangeRecord outer(held);
        {
            CHeldValues::ChangeRecord step(held);
            ASSERT_TRUE(g_DeviceComm.WriteFloat(devsim::brennik::OutHigh, 31, 19.5f));
            device->InjectFaultAt(31, devsim::brennik::OutHigh, devsim::Fault::Silence, -1);
            EXPECT_FALSE(step.PutBack());
        }
        ASSERT_TRUE(held.Holds());
        EXPECT_FALSE(held.Unstored().MayHaveStored());
        device->ClearFaults();
        ASSERT_TRUE(g_DeviceComm.WriteInt32(0, 92, 0));
        EXPECT_FALSE(held.HoldsAny());
    }
    EXPECT_EQ(Working(), 20.0f);
    EXPECT_EQ(Stored(), 20.0f);
}

// A debt written in one model's frame codes (the "User" release) goes back in them while
// another model is picked: the device refuses requests framed by any other codes.
TEST_F(HeldChannelTest, ADebtGoesBackInItsOwnFrameCodes)
{
    g_FrameInfo.Release = QStringLiteral("User");
    CHeldValues& held = DeviceHeldValues();
    PortDevice started;
    started.identity.line = QStringLiteral("DevInfo_Brennik");
    started.identity.framing = QStringLiteral("COMforBrennik");
    started.stores = true;
    // The picked model frames by the unit's codes: the simulator's.
    g_Selection.version.SBrennik.present = true;
    g_Selection.version.SBrennik.PasswordAA = devsim::kBrennikCodes.first;
    g_Selection.version.SBrennik.Password55 = devsim::kBrennikCodes.second;
    RegisterFrameDelimitersOf(g_Selection.version, started.identity.codeStart, started.identity.codeEnd);
    held.SetPortDevice(started);
    device->SetUserLocked(true);
    {
        CHeldValues::ChangeRecord step(held);
        ASSERT_TRUE(g_DeviceComm.WriteFloat(devsim::brennik::OutHigh, 31, 19.5f));
        device->InjectFaultAt(31, devsim::brennik::OutHigh, devsim::Fault::Silence, -1);
        EXPECT_FALSE(step.PutBack());
    }
    ASSERT_TRUE(held.Holds());
    device->ClearFaults();
    // Another model of the line is picked, with other codes.
    g_Selection.version.SBrennik.PasswordAA = 170;
    g_Selection.version.SBrennik.Password55 = 85;
    EXPECT_TRUE(held.Retry());
    EXPECT_EQ(Working(), 20.0f);
    EXPECT_FALSE(held.Holds());
}
