// The device channel against simulated devices on pseudo-terminals: every primitive's frame and
// result, the retry pattern with its messages, the reply window and the guards.
#include "ChannelFixture.h"

#include "devsim/Devices.h"

#include "platform/Sleep.h"
#include "framework/DeviceChannel.h"
#include "comm/HeldValues.h"
#include "comm/CommStrings.h"
#include "support/LineHolder.h"

#include <QFile>
#include <QTimer>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace devsim;
using Clock = std::chrono::steady_clock;

namespace {

std::array<std::uint8_t, 4> ValueBytes(const Bytes& registerRequest)
{
    return {registerRequest[4], registerRequest[5], registerRequest[6], registerRequest[7]};
}

// Waits until the program's side of a simulator's line holds at least count unread bytes (the
// kernel hands the simulator's writes over a little later, later still on a busy machine).
bool WaitForLineInput(const Simulator& device, int count, int timeoutMs = 10000)
{
    const int fd = ::open(QFile::encodeName(device.SlavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int pending = 0;
    while ((::ioctl(fd, FIONREAD, &pending) != 0 || pending < count) && Clock::now() < deadline)
        ::usleep(1000);
    ::close(fd);
    return pending >= count;
}

}  // namespace

class RegisterChannelTest : public ChannelTest
{
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        device = std::make_unique<RegisterDevice>(Ports(), 3);
        device->SetRule(42, {RegisterDevice::Kind::Read, 4});
        device->SetRule(41, {RegisterDevice::Kind::Write, 4});
        ASSERT_TRUE(g_DeviceComm.OpenPort(3, Profile("COMforBrennik")));
    }
    void TearDown() override
    {
        ChannelTest::TearDown();
        device.reset();
    }
    std::unique_ptr<RegisterDevice> device;
};

TEST_F(RegisterChannelTest, PrimitivesAndTheirByteOrders)
{
    device->Memory().SetFloat(0x10, 25.5f);
    device->Memory().SetI32(0x20, -2);
    device->Memory().SetU16(0x30, 0x1234);
    device->Memory().SetU8(0x40, 0xA7);

    float f = 0;
    ASSERT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, &f));
    EXPECT_EQ(f, 25.5f);
    ASSERT_TRUE(g_DeviceComm.WriteFloat(0x10, 31, 1.0f));
    EXPECT_EQ(ValueBytes(device->Requests().back()), (std::array<std::uint8_t, 4>{0x3F, 0x80, 0, 0}));
    EXPECT_EQ(device->Memory().Float(0x10), 1.0f);

    int i = 0;
    ASSERT_TRUE(g_DeviceComm.ReadInt32(0x20, 42, &i));
    EXPECT_EQ(i, -2);
    ASSERT_TRUE(g_DeviceComm.WriteInt32(0x20, 41, 0x01020304));
    EXPECT_EQ(ValueBytes(device->Requests().back()), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

    std::uint16_t u16 = 0;
    ASSERT_TRUE(g_DeviceComm.ReadU16(0x30, 22, &u16));
    EXPECT_EQ(u16, 4660);
    ASSERT_TRUE(g_DeviceComm.WriteU16(0x30, 21, 4660));
    EXPECT_EQ(ValueBytes(device->Requests().back()), (std::array<std::uint8_t, 4>{0x12, 0x34, 0, 0}));

    std::uint8_t u8 = 0;
    ASSERT_TRUE(g_DeviceComm.ReadU8(0x40, 12, &u8));
    EXPECT_EQ(u8, 0xA7);
    ASSERT_TRUE(g_DeviceComm.WriteU8(0x40, 11, 0x5C));
    EXPECT_EQ(ValueBytes(device->Requests().back()), (std::array<std::uint8_t, 4>{0x5C, 0, 0, 0}));
    ASSERT_TRUE(g_DeviceComm.WriteU8Silent(0, 0, 0));  // the link check

    // A read request carries the value bytes of the request before it.
    ASSERT_TRUE(g_DeviceComm.ReadU8(0x40, 12, nullptr));
    EXPECT_EQ(ValueBytes(device->Requests().back()), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    ASSERT_TRUE(g_DeviceComm.WriteFloat(0x10, 31, 2.0f));
    ASSERT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    EXPECT_EQ(ValueBytes(device->Requests().back()), (std::array<std::uint8_t, 4>{0x40, 0, 0, 0}));

    // Commit and discard.
    EXPECT_EQ(device->Memory().StoredFloat(0x10), 25.5f);
    ASSERT_TRUE(g_DeviceComm.WriteInt32(0, 91, 0));
    EXPECT_EQ(device->Memory().StoredFloat(0x10), 2.0f);
    ASSERT_TRUE(g_DeviceComm.WriteFloat(0x10, 31, 3.0f));
    ASSERT_TRUE(g_DeviceComm.WriteInt32(0, 92, 0));
    EXPECT_EQ(device->Memory().Float(0x10), 2.0f);

    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(g_DeviceComm.Busy());
}

TEST_F(RegisterChannelTest, UserReleaseSendsTheModelsAuthorisationCodes)
{
    g_FrameInfo.Release = QStringLiteral("User");
    g_Selection.version.SBrennik.present = true;
    g_Selection.version.SBrennik.PasswordAA = 0x5A;
    g_Selection.version.SBrennik.Password55 = 0xA5;
    device->SetAuthorisation(0x5A, 0xA5, true);
    ASSERT_TRUE(g_DeviceComm.WriteU8(0x40, 11, 9));
    EXPECT_EQ(device->Requests().back().front(), 0x5A);
    EXPECT_EQ(device->Requests().back().back(), 0xA5);
    EXPECT_EQ(device->Memory().U8(0x40), 9);
}

TEST(RegisterDelimiters, ByReleaseAndFeatureRecord)
{
    struct Case { const char* release; bool brennik, wend, yelvan; std::uint8_t start, end; };
    const Case cases[] = {
        {"User", true, true, true, 0x11, 0x12},
        {"User", false, true, true, 0x21, 0x22},
        {"User", false, false, true, 0x31, 0x32},
        {"User", false, false, false, 0xAA, 0x55},
        {"Factory", true, false, false, 0xAA, 0x55},
        {"Test", true, false, false, 0xAA, 0x55},
    };
    for (const Case& c : cases) {
        g_FrameInfo.Release = QString::fromLatin1(c.release);
        ModelVersionRecord& v = g_Selection.version;
        v.SBrennik.present = c.brennik;
        v.SBrennik.PasswordAA = 0x11;
        v.SBrennik.Password55 = 0x12;
        v.SWend.present = c.wend;
        v.SWend.PasswordAA = 0x21;
        v.SWend.Password55 = 0x22;
        v.SYelvan.present = c.yelvan;
        v.SYelvan.PassWordAA = 0x31;
        v.SYelvan.PassWord55 = 0x32;
        std::uint8_t start = 0, end = 0;
        RegisterFrameDelimiters(start, end);
        EXPECT_EQ(start, c.start) << c.release << c.brennik << c.wend << c.yelvan;
        EXPECT_EQ(end, c.end);
    }
    g_Selection.version = ModelVersionRecord{};
    g_FrameInfo.Release.clear();
}

// Each fault ends as the parsers say: accepted at once, or failed and retried.
TEST_F(RegisterChannelTest, FaultsAndRetries)
{
    device->Memory().SetFloat(0x10, 4.0f);
    device->SetGapDelay(150);  // well beyond the 30 ms that end a reply, even on a loaded machine
    // retried: the fault costs one attempt (a reply too late for its window may cost more, and
    // never counts as one that did not parse).
    struct Case { Fault fault; bool write; bool retried; };
    const Case cases[] = {
        {Fault::NoiseBefore, false, false},
        {Fault::TwoFrames, false, false},
        {Fault::BadCrcThenGood, false, false},
        {Fault::DamagedComplement, false, true},
        {Fault::WrongCommand, false, true},
        {Fault::WrongAddress, false, true},
        {Fault::Silence, false, true},
        {Fault::GapInReply, false, true},  // the reply ends at the gap, cut in two
        {Fault::EchoMismatch, true, true},
    };
    for (const Case& c : cases) {
        device->ResetRequests();
        repeats.Clear();
        device->InjectFault(c.fault);
        float f = 0;
        const bool ok = c.write ? g_DeviceComm.WriteFloat(0x10, 31, 4.0f) : g_DeviceComm.ReadFloat(0x10, 32, &f);
        EXPECT_TRUE(ok) << FaultName(c.fault).toStdString();
        EXPECT_EQ(device->RequestCount(), 1 + repeats.Count()) << FaultName(c.fault).toStdString();
        EXPECT_GE(repeats.Count(), c.retried ? 1 : 0) << FaultName(c.fault).toStdString();
        if (!c.retried) {
            for (const CDeviceComm::Repeat& r : repeats.Reports())
                EXPECT_EQ(r.why, CDeviceComm::Repeat::Why::NoReply) << FaultName(c.fault).toStdString();
        }
        if (!c.write) {
            EXPECT_EQ(f, 4.0f) << FaultName(c.fault).toStdString() << " (the first frame counts)";
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);

    // A Yelvan device need not echo its writes.
    g_Selection.version.SYelvan.present = true;
    device->ResetRequests();
    repeats.Clear();
    device->InjectFault(Fault::EchoMismatch);
    EXPECT_TRUE(g_DeviceComm.WriteFloat(0x10, 31, 4.0f));
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), 1));
}

// The channel tells a test each further attempt, before it goes out: the frame sent again and
// why, in order.
TEST_F(RegisterChannelTest, RepeatsAreReportedWithTheRequestAndWhy)
{
    using Why = CDeviceComm::Repeat::Why;
    device->InjectFault(Fault::Silence, -1);
    EXPECT_FALSE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    const std::vector<Bytes> sent = device->Requests();
    ASSERT_EQ(sent.size(), 5u);
    ASSERT_EQ(repeats.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const CDeviceComm::Repeat& r = repeats.Reports()[std::size_t(i)];
        EXPECT_EQ(r.request, sent[0]);
        EXPECT_EQ(r.attempt, i + 2);
        EXPECT_EQ(r.why, Why::NoReply);
    }
    ASSERT_EQ(repeats.Frames().size(), 1u);
    EXPECT_EQ(repeats.Frames().front().extra, 4);

    // A reply that came but did not parse.
    device->ClearFaults();
    device->ResetRequests();
    repeats.Clear();
    boxes.Clear();
    device->InjectFault(Fault::WrongCommand);
    EXPECT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    ASSERT_GE(repeats.Count(), 1);
    EXPECT_EQ(repeats.Reports().front().why, Why::BadReply);
    EXPECT_EQ(repeats.Reports().front().request, device->Requests().front());

    // Without a hook nothing is reported, and a new hook starts with nothing.
    g_DeviceComm.SetRepeatHook(nullptr);
    device->InjectFault(Fault::Silence, 2);
    EXPECT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    int reported = 0;
    g_DeviceComm.SetRepeatHook([&](const CDeviceComm::Repeat&) { ++reported; });
    EXPECT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    EXPECT_EQ(reported, 0);
    g_DeviceComm.SetRepeatHook(nullptr);
}

TEST_F(RegisterChannelTest, AllAttemptsFailThenTheClosingMessage)
{
    device->InjectFault(Fault::Silence, -1);
    const auto start = Clock::now();
    EXPECT_FALSE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    EXPECT_EQ(device->RequestCount(), 5);
    EXPECT_EQ(repeats.Count(), 4);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5 * 300));
    EXPECT_EQ(Shown(), (Boxes{{Text(3177), "error"}}));
    EXPECT_FALSE(Text(3177).isEmpty());

    boxes.Clear();
    device->ResetRequests();
    EXPECT_FALSE(g_DeviceComm.ReadU8(0x10, 12, nullptr));
    EXPECT_EQ(device->RequestCount(), 5);
    EXPECT_EQ(Shown(), (Boxes{{Text(3176), "ERROR"}})) << "ReadU8 closes with its own message";

    boxes.Clear();
    device->ResetRequests();
    EXPECT_FALSE(g_DeviceComm.WriteU8Silent(0, 0, 0));
    EXPECT_EQ(device->RequestCount(), 5);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(g_DeviceComm.Busy());
}

TEST_F(RegisterChannelTest, ReopenFailureShowsBothMessagesAndStops)
{
    device->InjectFault(Fault::CloseLine);
    EXPECT_FALSE(g_DeviceComm.WriteFloat(0x10, 31, 1.0f));
    EXPECT_EQ(device->RequestCount(), 1);
    EXPECT_EQ(Shown(), (Boxes{{Text(3176), "ERROR"}, {Text(3177), "error"}}));
}

TEST_F(RegisterChannelTest, ReplyWindow)
{
    device->Memory().SetFloat(0x10, 1.0f);
    // Bytes that arrive between transactions belong to no reply.
    RegisterRequest stale;
    stale.command = 32;
    stale.addressLow = 0x10;
    stale.value = {0x42, 0, 0, 0};
    device->SendRaw(BuildRegisterFrame(stale));
    ASSERT_TRUE(WaitForLineInput(*device, static_cast<int>(kRegisterFrameSize)));
    float f = 0;
    ASSERT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, &f));
    EXPECT_EQ(f, 1.0f);

    // A reply that starts after the 300 ms window counts as none. It comes while the channel
    // pauses before its next attempt (stretched here to a second so that the timing has wide
    // margins), and that attempt does not take it for its own: the device answers the first
    // request with 1.0 and every later one with 2.0.
    int served = 0;
    device->SetHandler(32, [&served](const RegisterRequest&, RegisterMemory&) {
        return std::optional(++served == 1 ? std::array<std::uint8_t, 4>{0x3F, 0x80, 0, 0}
                                           : std::array<std::uint8_t, 4>{0x40, 0x00, 0, 0});
    });
    SetSleepScale(1000.0 / 30);
    device->SetLateDelay(700);
    device->InjectFault(Fault::LateReply);
    device->ResetRequests();
    repeats.Clear();
    const bool ok = g_DeviceComm.ReadFloat(0x10, 32, &f);
    SetSleepScale(1);
    ASSERT_TRUE(ok);
    EXPECT_GE(repeats.Count(), 1);
    EXPECT_EQ(device->RequestCount(), 1 + repeats.Count());
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegisterChannelTest, BusyChannelRefusesWithoutTrafficOrMessage)
{
    device->SetReplyDelay(150);
    // A user action handled while the read waits for its reply: queued as its request goes out,
    // it runs before the reply's bytes, which come behind it.
    bool tried = false;
    bool nested = true;
    window.onSent = [&] {
        QTimer::singleShot(0, [&] {
            if (g_DeviceComm.Waiting()) {
                tried = true;
                nested = g_DeviceComm.ReadU8(0x10, 12, nullptr);
            }
        });
    };
    EXPECT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    ASSERT_TRUE(tried);
    EXPECT_FALSE(nested);
    Pump(100);
    EXPECT_TRUE(repeats.CountIs(device->RequestCount(), 1));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegisterChannelTest, ClosingThePortEndsTheWaitQuietly)
{
    device->InjectFault(Fault::Silence, -1);
    // Closed while the first attempt waits: right after its request has gone out, not after a
    // fixed delay that a busy machine could stretch past the attempt or shrink before the write.
    window.onSent = [] { QTimer::singleShot(0, [] { g_DeviceComm.ClosePort(); }); };
    const auto start = Clock::now();
    EXPECT_FALSE(g_DeviceComm.ReadFloat(0x10, 32, nullptr));
    // The bound only catches a hang; further attempts would show in the boxes or a reopened port.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(device->WaitForRequests(1, 10000));
    EXPECT_EQ(device->RequestCount(), 1);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(g_DeviceComm.m_SerialPort.IsOpen()) << "no reopen after a deliberate close";
    EXPECT_FALSE(g_DeviceComm.Busy());
}

// Quitting ends every event loop of the process for good, so it runs in a child process.
TEST_F(RegisterChannelTest, QuittingEndsTheWaitQuietly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            device->InjectFault(Fault::Silence, -1);
            window.onSent = [] { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); };
            const auto start = Clock::now();
            const bool result = g_DeviceComm.ReadFloat(0x10, 32, nullptr);
            const bool quick = Clock::now() - start < std::chrono::seconds(5);
            const bool quiet = boxes.Count() == 0 && device->RequestCount() <= 1 && !g_DeviceComm.Busy();
            std::fprintf(stderr, "result=%d quick=%d quiet=%d\n", result, quick, quiet);
            std::_Exit(!result && quick && quiet ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "result=0 quick=1 quiet=1");
}

TEST_F(ChannelTest, NoPortEverOpened)
{
    CDeviceComm channel(TIMER_DEVICE_REPLY, kDeviceNoReplyMs);
    channel.m_Owner = &window;
    EXPECT_FALSE(channel.ReadFloat(0, 32, nullptr));
    EXPECT_EQ(Shown(), (Boxes{{Text(3175), "error"}, {Text(3176), "ERROR"}, {Text(3177), "error"}}));
}

TEST_F(ChannelTest, SendlessTransactionsAreBounded)
{
    RegisterDevice device(Ports(), 6);
    ASSERT_TRUE(g_DeviceComm.OpenPort(6, Profile("COMforHART")));
    for (const char* name : {"COMforHART", "", "COMforNothing"}) {
        const auto start = Clock::now();
        EXPECT_FALSE(g_DeviceComm.Transact(QString::fromLatin1(name))) << name << ": nothing came";
        const auto took = Clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(290)) << name;
        EXPECT_LT(took, std::chrono::seconds(60)) << name << ": the wait is bounded";
    }
    // Bytes on the line when the wait starts are taken (the watcher was paused since the last
    // transaction, so they wait for it), without racing the window on a busy machine.
    device.SendRaw({1, 2, 3});
    ASSERT_TRUE(WaitForLineInput(device, 3));
    EXPECT_TRUE(g_DeviceComm.Transact(QStringLiteral("COMforHART")));
    EXPECT_EQ(g_DeviceComm.m_RxBuffer, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(device.RequestCount(), 0);

    // A model without a framing name: every attempt waits its bound and fails.
    g_Selection.version.seiralPortType.clear();
    EXPECT_FALSE(g_DeviceComm.ReadFloat(0, 32, nullptr));
    EXPECT_EQ(Shown(), (Boxes{{Text(3177), "error"}}));
}

class RegularChannelTest : public ChannelTest
{
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        g_Selection.version.seiralPortType = QStringLiteral("COMforRegular");
        // A read sends the data bytes of the request before it: each test starts from a fresh frame.
        g_DeviceComm.RegularRequest() = RegularFrame{};
        device = std::make_unique<RegularDevice>(Ports(), 4);
        ASSERT_TRUE(g_DeviceComm.OpenPort(4, Profile("COMforRegular")));
    }
    void TearDown() override
    {
        ChannelTest::TearDown();
        device.reset();
    }
    std::unique_ptr<RegularDevice> device;
};

TEST_F(RegularChannelTest, Primitives)
{
    device->Memory().SetU16(0x0140, 0xABCD);
    std::uint8_t hi = 0, lo = 0;
    ASSERT_TRUE(g_DeviceComm.RegularReadPair(0x0140, 2, &hi, &lo));
    EXPECT_EQ(hi, 0xAB);
    EXPECT_EQ(lo, 0xCD);
    int value = 0;
    ASSERT_TRUE(g_DeviceComm.RegularReadU16(0x0140, 2, &value));
    EXPECT_EQ(value, 0xABCD);
    ASSERT_TRUE(g_DeviceComm.RegularWritePair(0x0140, 1, 0x01, 0x02));
    EXPECT_EQ(device->Memory().U16(0x0140), 0x0102);

    ASSERT_TRUE(g_DeviceComm.RegularWriteU16(0x0140, 1, 4660));
    EXPECT_EQ(device->Requests().back(), (Bytes{0xAA, 1, 0x01, 0x40, 0x12, 0x34, 0x55}));
    ASSERT_TRUE(g_DeviceComm.RegularWriteU16(0x0140, 1, -1));
    EXPECT_EQ(device->Requests().back(), (Bytes{0xAA, 1, 0x01, 0x40, 0x00, 0xFF, 0x55}));
    ASSERT_TRUE(g_DeviceComm.RegularWriteU16(511, 13, 0));
    EXPECT_EQ(device->Requests().back(), (Bytes{0xAA, 13, 0x01, 0xFF, 0x00, 0x00, 0x55}));
    ASSERT_TRUE(g_DeviceComm.RegularWriteU16Once(511, 13, 0));
    // A read carries the data bytes of the request before it.
    ASSERT_TRUE(g_DeviceComm.RegularWriteU16(0x0140, 1, 0x5566));
    ASSERT_TRUE(g_DeviceComm.RegularReadU16(0x0140, 2, nullptr));
    EXPECT_EQ(device->Requests().back(), (Bytes{0xAA, 2, 0x01, 0x40, 0x55, 0x66, 0x55}));

    RegularFrame& request = g_DeviceComm.RegularRequest();
    request.addressHigh = 0x01;
    request.addressLow = 0x4E;
    request.command = 2;
    device->Memory().SetU16(0x014E, 0x0708);
    ASSERT_TRUE(g_DeviceComm.RegularCommand());
    EXPECT_EQ(g_DeviceComm.RegularReply().data0, 7);
    EXPECT_EQ(g_DeviceComm.RegularReply().data1, 8);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RegularChannelTest, LateWriteReplyConfirmsThroughTheSecondTransaction)
{
    device->SetLateDelay(400);
    device->InjectFault(Fault::LateReply);
    ASSERT_TRUE(g_DeviceComm.RegularWriteU16(0x0140, 1, 7));
    EXPECT_EQ(device->RequestCount(), 1);
    EXPECT_EQ(repeats.Count(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

// A failed operation's put-back and the store it sends once more are requests of their own,
// never reported as repeats.
TEST_F(RegularChannelTest, PutBacksAndStoresSentAgainAreNoRepeats)
{
    device->Memory().SetU16(0x0140, 5);
    device->InjectFaultAt(13, 511, Fault::Silence, 3);
    {
        CHeldValues::ChangeRecord record(DeviceHeldValues());
        ASSERT_TRUE(g_DeviceComm.RegularWriteU16(0x0140, 1, 7));
        EXPECT_FALSE(g_DeviceComm.RegularWriteU16(511, 13, 0));
        record.PutBack();
    }
    EXPECT_EQ(device->Memory().U16(0x0140), 5);
    const Bytes store{0xAA, 13, 0x01, 0xFF, 0x00, 0x00, 0x55};
    ASSERT_EQ(repeats.Frames().size(), 1u);
    EXPECT_EQ(repeats.Frames().front().step, store);
    EXPECT_EQ(repeats.Frames().front().extra, 2);
    const std::vector<Bytes> expected{{0xAA, 2, 0x01, 0x40, 0x00, 0x00, 0x55}, {0xAA, 1, 0x01, 0x40, 0x00, 0x07, 0x55},
                                      store, {0xAA, 1, 0x01, 0x40, 0x00, 0x05, 0x55}, store};
    EXPECT_TRUE(SameSteps(device->Requests(), expected, repeats.Frames()));
}

TEST_F(RegularChannelTest, FailuresAndMessages)
{
    device->InjectFault(Fault::WrongCommand);
    ASSERT_TRUE(g_DeviceComm.RegularReadU16(0x0140, 2, nullptr));
    EXPECT_GE(repeats.Count(), 1);
    EXPECT_EQ(device->RequestCount(), 1 + repeats.Count());

    device->ResetRequests();
    repeats.Clear();
    device->InjectFault(Fault::Silence, -1);
    EXPECT_FALSE(g_DeviceComm.RegularReadPair(0x0140, 2, nullptr, nullptr));
    EXPECT_EQ(device->RequestCount(), 3);
    EXPECT_EQ(Shown(), (Boxes{{Text(3177), "error"}}));

    boxes.Clear();
    device->ResetRequests();
    EXPECT_FALSE(g_DeviceComm.RegularWriteU16Once(511, 13, 0));
    EXPECT_EQ(device->RequestCount(), 1);
    EXPECT_EQ(boxes.Count(), 0u);
}

class ModbusChannelTest : public ChannelTest
{
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        g_Selection.version.seiralPortType = QStringLiteral("COMforModbusJask");
        device = std::make_unique<ModbusDevice>(Ports(), 5, 1);
        ASSERT_TRUE(g_DeviceComm.OpenPort(5, Profile("COMforModbusJask")));
    }
    void TearDown() override
    {
        ChannelTest::TearDown();
        device.reset();
    }
    std::unique_ptr<ModbusDevice> device;
};

TEST_F(ModbusChannelTest, Primitives)
{
    device->SetHolding(0, 0x1234);
    device->SetInput(0x0102, 10);
    device->SetInput(0x0103, 20);
    device->SetInput(0x0104, 30);
    std::uint16_t v = 0;
    ASSERT_TRUE(g_DeviceComm.ModbusReadReg(1, 3, 0, &v));
    EXPECT_EQ(device->Requests().back(), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    EXPECT_EQ(v, 0x1234);
    std::vector<std::uint16_t> regs;
    ASSERT_TRUE(g_DeviceComm.ModbusReadRegs(1, 3, 4, 0x0102, &regs));
    EXPECT_EQ(regs, (std::vector<std::uint16_t>{10, 20, 30}));
    ASSERT_TRUE(g_DeviceComm.ModbusWriteReg(1, 6, 0x0105, 0xBEEF));
    EXPECT_EQ(device->Holding(0x0105), 0xBEEF);
    ASSERT_EQ(g_DeviceComm.ModbusWriteNoWait(1, 6, 0x0106, 5), CDeviceComm::SaveReply::Done);
    EXPECT_EQ(device->Holding(0x0106), 5);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ModbusChannelTest, FailuresRetryWithoutReopen)
{
    for (Fault fault : {Fault::ModbusException, Fault::WrongLength, Fault::BadCrcThenGood}) {
        device->ResetRequests();
        repeats.Clear();
        device->InjectFault(fault);
        EXPECT_TRUE(g_DeviceComm.ModbusReadReg(1, 3, 0, nullptr)) << FaultName(fault).toStdString();
        EXPECT_GE(repeats.Count(), 1) << FaultName(fault).toStdString();
        EXPECT_EQ(device->RequestCount(), 1 + repeats.Count()) << FaultName(fault).toStdString();
    }
    device->ResetRequests();
    repeats.Clear();
    device->SetStandardByteCount(true);
    EXPECT_FALSE(g_DeviceComm.ModbusWriteReg(1, 6, 0, 1) && g_DeviceComm.ModbusReadReg(1, 3, 0, nullptr));
    // One write, then three reads refused.
    EXPECT_GE(repeats.Count(), 2);
    EXPECT_EQ(device->RequestCount(), 2 + repeats.Count());
    EXPECT_EQ(Shown(), (Boxes{{Text(3176), "error"}}));

    // A save goes once, whatever comes back; an exception refuses it, silence leaves it open,
    // and a reply that is neither is no answer either.
    device->SetStandardByteCount(false);
    const struct
    {
        Fault fault;
        CDeviceComm::SaveReply reply;
    } kSaves[] = {
        {Fault::ModbusException, CDeviceComm::SaveReply::Refused},
        {Fault::Silence, CDeviceComm::SaveReply::NoAnswer},
        {Fault::WrongCommand, CDeviceComm::SaveReply::NoAnswer},
        {Fault::None, CDeviceComm::SaveReply::Done},
    };
    for (const auto& row : kSaves) {
        boxes.Clear();
        device->ResetRequests();
        device->ClearFaults();
        if (row.fault != Fault::None)
            device->InjectFault(row.fault);
        EXPECT_EQ(g_DeviceComm.ModbusWriteNoWait(1, 6, 0, 1), row.reply) << FaultName(row.fault).toStdString();
        EXPECT_EQ(device->RequestCount(), 1) << FaultName(row.fault).toStdString();
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST_F(ChannelTest, MeterQueriesOnTheMeterChannel)
{
    MeterDevice keithley(Ports(), 7, MeterDevice::Model::Keithley2000);
    keithley.SetReading(-2.5e-3);
    ASSERT_TRUE(g_MeterComm.OpenPort(7, Profile("COMforKeithley2000")));
    QString reply;
    ASSERT_TRUE(g_MeterComm.KeithleyQuery(QStringLiteral(":fetch?"), &reply));
    EXPECT_EQ(reply, QStringLiteral("-2.50000000E-03\r"));
    EXPECT_EQ(keithley.Requests().back(), (Bytes{13, 10, ':', 'f', 'e', 't', 'c', 'h', '?'}));
    g_MeterComm.ClosePort();

    MeterDevice fluke(Ports(), 8, MeterDevice::Model::Fluke8845);
    fluke.SetReading(12.0);
    ASSERT_TRUE(g_MeterComm.OpenPort(8, Profile("COMforFluck8845")));
    ASSERT_TRUE(g_MeterComm.FlukeQuery(QStringLiteral("VAL?;"), &reply));
    EXPECT_EQ(reply, QStringLiteral("+1.200000E+01\r"));

    fluke.InjectFault(Fault::Silence, -1);
    fluke.ResetRequests();
    // The window the meter's channel sets once its request has gone out.
    unsigned window = 0;
    this->window.onSent = [&] { QTimer::singleShot(0, [&] { window = this->window.TimerInterval(TIMER_METER_REPLY); }); };
    EXPECT_FALSE(g_MeterComm.FlukeQuery(QStringLiteral("VAL?;"), &reply));
    EXPECT_EQ(window, 100u) << "the meter waits 100 ms, not 300";
    EXPECT_EQ(fluke.RequestCount(), 3);
    EXPECT_EQ(Shown(), (Boxes{{Text(3177), "error"}}));
}

// The scan lists the lines that open and those another process holds, marked as in use; an
// entry's text, or the port's plain name typed in any case, names the port. Only this test's own
// lines are judged: the machine's COM1 (/dev/ttyS0) is in use whenever another test scans it.
TEST_F(ChannelTest, ScanFindsTheLinkedPorts)
{
    const auto inUse = [](const CDeviceComm& c, int port) {
        return std::find(c.m_PortsInUse.begin(), c.m_PortsInUse.end(), port) != c.m_PortsInUse.end();
    };
    RegisterDevice a(Ports(), 5);
    RegisterDevice b(Ports(), 17);
    LineHolder other(b.SlavePath(), B115200);
    ASSERT_TRUE(other.IsHolding());
    CDeviceComm channel(TIMER_DEVICE_REPLY, kDeviceNoReplyMs);
    EXPECT_FALSE(channel.ScanPorts(Profile("COMforBrennik"))) << "no owner";
    channel.m_Owner = &window;
    ASSERT_TRUE(channel.ScanPorts(Profile("COMforBrennik")));
    const auto& found = channel.m_FoundPorts;
    EXPECT_NE(std::find(found.begin(), found.end(), 5), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), 17), found.end());
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    EXPECT_FALSE(inUse(channel, 5));
    EXPECT_TRUE(inUse(channel, 17));
    EXPECT_EQ(channel.PortEntry(5), QStringLiteral("COM5"));
    EXPECT_EQ(channel.PortEntry(17), Text(IDS_PORT_IN_USE).arg(QStringLiteral("COM17")));
    EXPECT_NE(channel.PortEntry(17), QStringLiteral("COM17"));
    const struct
    {
        QString text;
        int port;
    } named[] = {
        {QStringLiteral("COM5"), 5},          {QStringLiteral(" com5 "), 5},
        {channel.PortEntry(17), 17},          {QStringLiteral("COM17"), 17},
        {channel.PortEntry(17).toLower(), 17}, {QStringLiteral("COM6"), 0},
        {QStringLiteral("COM"), 0},           {QString(), 0},
    };
    for (const auto& n : named)
        EXPECT_EQ(channel.FoundPortNamed(n.text), n.port) << n.text.toStdString();
    // Once let go the line opens and is listed plainly.
    other.Release();
    ASSERT_TRUE(channel.ScanPorts(Profile("COMforBrennik")));
    EXPECT_FALSE(inUse(channel, 17));
    EXPECT_NE(std::find(found.begin(), found.end(), 17), found.end());
    channel.ClosePort();
}

TEST_F(ChannelTest, ScanLeavesTheChannelsOwnPortAsItIs)
{
    RegisterDevice a(Ports(), 5);
    RegisterDevice b(Ports(), 17);
    a.Memory().SetFloat(0x10, 7.5f);
    ASSERT_TRUE(g_DeviceComm.OpenPort(5, Profile("COMforBrennik")));
    // Another line's profile: the open port is listed as found, and stays open as it was.
    ASSERT_TRUE(g_DeviceComm.ScanPorts(Profile("COMforRegular")));
    const auto& found = g_DeviceComm.m_FoundPorts;
    EXPECT_NE(std::find(found.begin(), found.end(), 5), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), 17), found.end());
    EXPECT_TRUE(g_DeviceComm.m_SerialPort.IsOpen());
    EXPECT_EQ(g_DeviceComm.PortNumber(), 5);
    EXPECT_EQ(g_DeviceComm.Settings().NameID, QStringLiteral("COMforBrennik"));
    float f = 0;
    ASSERT_TRUE(g_DeviceComm.ReadFloat(0x10, 32, &f));
    EXPECT_EQ(f, 7.5f);
    EXPECT_EQ(b.RequestCount(), 0);

    // A closed channel stays closed.
    g_DeviceComm.ClosePort();
    ASSERT_TRUE(g_DeviceComm.ScanPorts(Profile("COMforRegular")));
    EXPECT_NE(std::find(found.begin(), found.end(), 5), found.end());
    EXPECT_FALSE(g_DeviceComm.m_SerialPort.IsOpen());
}
