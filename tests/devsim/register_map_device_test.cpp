// The register-framing map device through the program's channel: what it answers, what it
// ignores, its access log, the stored image and the commit that waits for the codes.
#include "lines/common/RegisterPagesFixture.h"

#include "devsim/BrennikDevice.h"
#include "devsim/DorsaloDevice.h"
#include "devsim/WendDevice.h"

using devsim::BrennikDevice;
using devsim::RegisterAccess;
namespace brennikReg = devsim::brennik;

namespace {

// Drives simulated register devices through g_DeviceComm, the channel the program itself uses,
// then checks the effect from the device's side. Each test picks a model, starts a device, sends
// requests, and reads back the device's working and stored memory, access log or counters, so a
// channel result and a device state confirm each other. Refused requests show up as a false return
// from the channel. SetUp selects the Brennik-R model, and a test needing another one replaces it
// before starting its device. The device and g_FrameInfo carry state from step to step, so the
// order of requests within a test matters.
class RegisterMapDeviceTest : public RegisterPagesTest
{
protected:
    void SetUp() override
    {
        RegisterPagesTest::SetUp();
        UseModel(QStringLiteral("Brennik-R "));
    }
};

TEST_F(RegisterMapDeviceTest, AnswersItsMapOnlyAndLogsInOrder)
{
    auto& device = Start<BrennikDevice>();
    float f = 0;
    std::uint16_t version = 0;
    std::uint8_t byte = 0;
    // The request code goes with the access: in these register calls the first digit follows the
    // width (1 for a byte, 2 for 16 bits, 3 for four bytes) and the second is 1 for a write, 2 for
    // a read.
    ASSERT_TRUE(g_DeviceComm.ReadFloat(brennikReg::TemUpper, 32, &f));
    EXPECT_FLOAT_EQ(f, 100.0f);
    ASSERT_TRUE(g_DeviceComm.ReadU16(brennikReg::SoftVersion, 22, &version));
    EXPECT_EQ(version, 210);
    ASSERT_TRUE(g_DeviceComm.WriteU8(brennikReg::OutputCurse, 11, 1));
    ASSERT_TRUE(g_DeviceComm.WriteFloat(brennikReg::TemOffset, 31, 2.5f));

    // Unmapped, read-only, and the wrong width go unanswered; nothing changes.
    EXPECT_FALSE(g_DeviceComm.ReadU8(200, 12, &byte));
    EXPECT_FALSE(g_DeviceComm.WriteU16(brennikReg::SoftVersion, 21, 5));
    // TemUpper was just read as a float with code 32, so only the width is wrong here.
    EXPECT_FALSE(g_DeviceComm.ReadU8(brennikReg::TemUpper, 12, &byte));
    EXPECT_EQ(device.Memory().U16(brennikReg::SoftVersion), 210);
    // Only a lower bound is checked, so the test does not depend on how often an unanswered
    // request is sent again.
    EXPECT_GT(device.Refused(), 0);

    // Only the two reads and two writes that were answered are logged, so index 2 is the
    // OutputCurse write and index 3 the TemOffset write.
    const auto log = device.Accesses();
    ASSERT_EQ(log.size(), 4u) << Log();
    EXPECT_EQ(log[0].kind, RegisterAccess::Kind::Read);
    EXPECT_EQ(log[0].address, unsigned(brennikReg::TemUpper));
    EXPECT_EQ(log[2].kind, RegisterAccess::Kind::Write);
    EXPECT_EQ(log[2].U8(), 1);
    EXPECT_FLOAT_EQ(log[3].Float(), 2.5f);
    EXPECT_EQ(device.WrittenAddresses(), (std::set<unsigned>{brennikReg::OutputCurse, brennikReg::TemOffset}));
    EXPECT_EQ(device.RegisterName(brennikReg::OutputCurse), "OutputCurse");
}

TEST_F(RegisterMapDeviceTest, CommitStoresDiscardRestoresLinkCheckEchoes)
{
    auto& device = Start<BrennikDevice>();
    ASSERT_TRUE(g_DeviceComm.WriteFloat(brennikReg::OutHigh, 31, 19.5f));
    // A write reaches working memory only; the stored image keeps 20 until the commit, code 91 at
    // address 0, copies 19.5 into it.
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(brennikReg::OutHigh), 20.0f);
    ASSERT_TRUE(g_DeviceComm.WriteInt32(0, 91, 0));
    EXPECT_FLOAT_EQ(device.Memory().StoredFloat(brennikReg::OutHigh), 19.5f);
    ASSERT_TRUE(g_DeviceComm.WriteFloat(brennikReg::OutHigh, 31, 18.0f));
    ASSERT_TRUE(g_DeviceComm.WriteInt32(0, 92, 0));
    // The 18.0 was never committed, so code 92 brings back the stored 19.5.
    EXPECT_FLOAT_EQ(device.Memory().Float(brennikReg::OutHigh), 19.5f);
    int echo = 0;
    EXPECT_TRUE(g_DeviceComm.WriteInt32(0, 0, 0));
    EXPECT_FALSE(g_DeviceComm.ReadInt32(4, 91, &echo));  // commit only at address 0
    // Still one: the refused request at address 4 did not count as a commit.
    EXPECT_EQ(device.Commits(), 1);
    EXPECT_EQ(device.Discards(), 1);
}

TEST_F(RegisterMapDeviceTest, UserFramingAndTheCommitThatWaitsForTheCodes)
{
    auto& device = Start<BrennikDevice>();
    device.SetCommitNeedsCodes(true);
    EXPECT_FALSE(g_DeviceComm.WriteInt32(0, 91, 0));
    ASSERT_TRUE(g_DeviceComm.WriteU8(brennikReg::CodeFirst, 11, 165));
    EXPECT_FALSE(g_DeviceComm.WriteInt32(0, 91, 0));  // one code is not enough
    ASSERT_TRUE(g_DeviceComm.WriteU8(brennikReg::CodeSecond, 11, 90));
    EXPECT_TRUE(g_DeviceComm.WriteInt32(0, 91, 0));
    EXPECT_FALSE(g_DeviceComm.WriteInt32(0, 91, 0));  // used up by the commit

    // "User": the program frames every request by the codes; a locked device takes only those.
    device.SetUserLocked(true);
    // This must be tried before Release changes: the same write succeeds below, which leaves the
    // missing framing as the only cause of the refusal.
    EXPECT_FALSE(g_DeviceComm.WriteU8(brennikReg::SwitchCJC, 11, 1));
    g_FrameInfo.Release = QStringLiteral("User");
    EXPECT_TRUE(g_DeviceComm.WriteU8(brennikReg::SwitchCJC, 11, 1));
    // The earlier commit used up the codes, so this one passes only because the framing supplies
    // them again.
    EXPECT_TRUE(g_DeviceComm.WriteInt32(0, 91, 0));
    EXPECT_TRUE(device.Accesses().back().framedByCodes);
    EXPECT_EQ(device.Memory().ReadStored(brennikReg::SwitchCJC, 1).front(), 1);
}

TEST_F(RegisterMapDeviceTest, DorsaloMapHasBothOutputBlocks)
{
    auto& device = Start<devsim::DorsaloDevice>();
    for (const auto& block : {devsim::dorsalo::kCh1, devsim::dorsalo::kCh2}) {
        float f = 0;
        // Starts at a value other than the expected 0, so a read that left it untouched would fail
        // the check.
        std::uint8_t b = 9;
        ASSERT_TRUE(g_DeviceComm.ReadFloat(block.outHigh, 32, &f));
        EXPECT_FLOAT_EQ(f, 20.0f);
        ASSERT_TRUE(g_DeviceComm.ReadU8(block.outputCurse, 12, &b));
        EXPECT_EQ(b, 0);
    }
    EXPECT_EQ(device.RegisterName(devsim::dorsalo::kCh1.damping), "CH1 Damping");
}

TEST_F(RegisterMapDeviceTest, WendMapWidthsCodesAndUserFraming)
{
    // Replaces the model chosen in SetUp before the device starts.
    UseModel(QStringLiteral("Wend-U "));
    auto& device = Start<devsim::WendDevice>();
    namespace w = devsim::wend;
    std::uint8_t byte = 9;
    std::uint16_t word = 0;
    int baud = 0;
    float f = 0;
    ASSERT_TRUE(g_DeviceComm.ReadU8(w::SensorLow2, 12, &byte));
    EXPECT_EQ(byte, 1);
    ASSERT_TRUE(g_DeviceComm.ReadU16(w::HardVersion, 22, &word));
    EXPECT_EQ(word, 105);
    ASSERT_TRUE(g_DeviceComm.ReadInt32(w::BaudRate, 32, &baud));
    EXPECT_EQ(baud, 9600);
    // The variable is reused, so 1000 is the relay time. Code 32 also serves float reads: it fixes
    // the width, and the method called decides how the four bytes are interpreted.
    ASSERT_TRUE(g_DeviceComm.ReadInt32(w::Relay1Time, 32, &baud));
    EXPECT_EQ(baud, 1000);
    for (const auto& block : {w::kOut1, w::kOut2}) {
        ASSERT_TRUE(g_DeviceComm.ReadFloat(block.currentOffset, 32, &f));
        ASSERT_TRUE(g_DeviceComm.ReadU8(block.outputCurse, 12, &byte));
        EXPECT_FALSE(g_DeviceComm.ReadFloat(block.outputCurse, 32, &f));  // a byte register
    }
    // Outside the map, read-only, and a second input without a resistance offset: no answer.
    EXPECT_FALSE(g_DeviceComm.WriteU16(w::HardVersion, 21, 1));
    EXPECT_FALSE(g_DeviceComm.ReadFloat(80, 32, &f));
    EXPECT_FALSE(g_DeviceComm.ReadFloat(116, 32, &f));
    EXPECT_FALSE(g_DeviceComm.WriteFloat(620, 31, 1.0f));

    // The codes 182/107 to registers 1 and 2 open the commit; "User" frames requests by them.
    device.SetCommitNeedsCodes(true);
    ASSERT_TRUE(g_DeviceComm.WriteU8(w::CodeFirst, 11, 182));
    ASSERT_TRUE(g_DeviceComm.WriteU8(w::CodeSecond, 11, 107));
    EXPECT_TRUE(g_DeviceComm.WriteInt32(0, 91, 0));
    device.SetUserLocked(true);
    EXPECT_FALSE(g_DeviceComm.WriteU8(w::SwitchCJC2, 11, 1));
    g_FrameInfo.Release = QStringLiteral("User");
    EXPECT_TRUE(g_DeviceComm.WriteU8(w::SwitchCJC2, 11, 1));
    EXPECT_TRUE(device.Accesses().back().framedByCodes);
    EXPECT_EQ(device.RegisterName(w::kOut2.currentOffset), "CurrentOffset2");
}

}  // namespace
