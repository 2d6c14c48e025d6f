// The simulators answer as the devices do, over a real pseudo-terminal opened like a serial port.
#include "devsim/Devices.h"

#include "comm/Crc16.h"
#include "comm/Framings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace devsim;
using Clock = std::chrono::steady_clock;

namespace {

// The program's side of the line, kept to plain POSIX so these tests depend on nothing else.
class RawLine
{
public:
    explicit RawLine(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd >= 0) {
            termios tio{};
            tcgetattr(m_fd, &tio);
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~RawLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Send(const Bytes& bytes) { ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    // Collects bytes until the line has been quiet for quietMs (or firstMs passed without any).
    // A reply is one write, so the quiet time only has to bridge the kernel's hand-over; the
    // first wait is generous because the simulator's thread may be slow to run on a busy machine.
    Bytes Receive(int firstMs = 10000, int quietMs = 100)
    {
        Bytes got;
        int wait = firstMs;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
                return got;
            std::uint8_t buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return got;
            got.insert(got.end(), buf, buf + n);
            wait = quietMs;
        }
    }
    Bytes Exchange(const Bytes& request, int firstMs = 10000)
    {
        Send(request);
        return Receive(firstMs);
    }
    // Collects exactly count bytes (fewer if timeoutMs passes first), however they are split.
    Bytes ReceiveCount(std::size_t count, int timeoutMs = 10000)
    {
        Bytes got;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN))
                break;
            std::uint8_t buf[256];
            const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

private:
    int m_fd = -1;
};

RegisterRequest Reg(std::uint8_t command, unsigned address, std::array<std::uint8_t, 4> value = {})
{
    RegisterRequest r;
    r.command = command;
    r.addressHigh = static_cast<std::uint8_t>(address >> 8);
    r.addressLow = static_cast<std::uint8_t>(address);
    r.value = value;
    return r;
}

Bytes ModbusRequest(std::uint8_t slave, std::uint8_t function, std::uint16_t a, std::uint16_t b)
{
    ModbusFields f;
    f.slave = slave;
    f.function = function;
    auto& group = IsModbusReadFunction(function) ? f.readRequest : f.writeRequest;
    group = {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b >> 8),
             static_cast<std::uint8_t>(b), 0, 0};
    return BuildModbusRequest(f);
}

class DevsimTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Ports() const { return dir.filePath("ports"); }
    QString Link(int n) const { return dir.filePath(QStringLiteral("ports/com%1").arg(n)); }
};

}  // namespace

TEST_F(DevsimTest, RegisterDeviceReadsWritesCommitsAndDiscards)
{
    RegisterDevice device(Ports(), 3);
    device.Memory().SetFloat(0x10, 25.5f);
    RawLine line(Link(3));
    ASSERT_TRUE(line.IsOpen());

    RegisterReply reply;
    const RegisterRequest read = Reg(32, 0x10);
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(read)), read, false, reply));
    EXPECT_EQ(reply.value, (std::array<std::uint8_t, 4>{0x41, 0xCC, 0x00, 0x00}));

    const RegisterRequest write = Reg(31, 0x10, {0x3F, 0x80, 0, 0});
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(write)), write, false, reply));
    EXPECT_EQ(device.Memory().Float(0x10), 1.0f);
    EXPECT_EQ(device.Memory().StoredFloat(0x10), 25.5f) << "not committed yet";

    const RegisterRequest discard = Reg(92, 0);
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(discard)), discard, false, reply));
    EXPECT_EQ(device.Memory().Float(0x10), 25.5f);

    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(write)), write, false, reply));
    const RegisterRequest commit = Reg(91, 0);
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(commit)), commit, false, reply));
    EXPECT_EQ(device.Memory().StoredFloat(0x10), 1.0f);

    const RegisterRequest u16 = Reg(22, 0x10);
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(u16)), u16, false, reply));
    EXPECT_EQ(reply.value, (std::array<std::uint8_t, 4>{0x3F, 0x80, 0, 0}));
    EXPECT_EQ(device.RequestCount(), 6);

    // An unknown command goes unanswered, and a garbled request is not a request.
    EXPECT_TRUE(line.Exchange(BuildRegisterFrame(Reg(77, 0)), 200).empty());
    EXPECT_TRUE(device.WaitForRequests(7, 10000));
    Bytes garbled = BuildRegisterFrame(read);
    garbled[5] ^= 1;
    EXPECT_TRUE(line.Exchange(garbled, 200).empty());
    EXPECT_EQ(device.RequestCount(), 7);
}

TEST_F(DevsimTest, WordAddressedMemory)
{
    RegisterDevice device(Ports(), 4, 2);
    device.Memory().SetU16(3, 0x1234);
    device.Memory().SetU16(4, 0x5678);
    RawLine line(Link(4));
    RegisterReply reply;
    const RegisterRequest read = Reg(32, 3);
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(read)), read, false, reply));
    EXPECT_EQ(reply.value, (std::array<std::uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(DevsimTest, AuthorisationCodesGuardWrites)
{
    RegisterDevice device(Ports(), 5);
    device.SetAuthorisation(0x5A, 0xA5, true);
    RawLine line(Link(5));
    const RegisterRequest write = Reg(11, 0x20, {7, 0, 0, 0});
    EXPECT_TRUE(line.Exchange(BuildRegisterFrame(write), 200).empty());
    EXPECT_EQ(device.Memory().U8(0x20), 0);
    RegisterReply reply;
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(write, 0x5A, 0xA5)), write, false, reply));
    EXPECT_EQ(device.Memory().U8(0x20), 7);
    const RegisterRequest read = Reg(12, 0x20);
    ASSERT_TRUE(ParseRegisterReply(line.Exchange(BuildRegisterFrame(read)), read, false, reply));
    EXPECT_EQ(reply.value[0], 7);
}

TEST_F(DevsimTest, RegisterFaultsAsTheParserSeesThem)
{
    RegisterDevice device(Ports(), 6);
    device.Memory().SetFloat(0, 2.0f);
    RawLine line(Link(6));
    const RegisterRequest read = Reg(32, 0);
    const RegisterRequest write = Reg(31, 0, {0x3F, 0x80, 0, 0});
    // Each reply is taken whole by its size, so a slow simulator thread or a stretched gap
    // never cuts one or lets it run into the next case.
    constexpr std::size_t frame = kRegisterFrameSize;
    struct Case { Fault fault; RegisterRequest request; std::size_t replySize; bool accepted; };
    const Case cases[] = {
        {Fault::None, read, frame, true},
        {Fault::NoiseBefore, read, frame + 4, true},
        {Fault::TwoFrames, read, 2 * frame, true},
        {Fault::BadCrcThenGood, read, 2 * frame, true},
        {Fault::GapInReply, read, frame, true},
        {Fault::DamagedComplement, read, frame, false},
        {Fault::WrongCommand, read, frame, false},
        {Fault::WrongAddress, read, frame, false},
        {Fault::EchoMismatch, write, frame, false},
        {Fault::Silence, read, 0, false},
    };
    int requests = 0;
    for (const Case& c : cases) {
        const std::string name = FaultName(c.fault).toStdString();
        device.InjectFault(c.fault);
        line.Send(BuildRegisterFrame(c.request));
        ASSERT_TRUE(device.WaitForRequests(++requests, 10000)) << name;
        const Bytes rx = line.ReceiveCount(c.replySize);
        EXPECT_EQ(rx.size(), c.replySize) << name;
        RegisterReply reply;
        EXPECT_EQ(ParseRegisterReply(rx, c.request, false, reply), c.accepted) << name;
    }
    EXPECT_EQ(device.RequestCount(), static_cast<int>(std::size(cases)));

    // A late reply comes after the program's reply window has closed.
    device.InjectFault(Fault::LateReply);
    const auto sent = Clock::now();
    line.Send(BuildRegisterFrame(read));
    const Bytes late = line.ReceiveCount(frame);
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(300));
    RegisterReply reply;
    EXPECT_TRUE(ParseRegisterReply(late, read, false, reply));
}

namespace {

// A request sent alone and how the device answers it.
struct TurnStep
{
    RegisterRequest request;
    bool answered;
    bool accepted;
};

// Sends the requests one by one, each reply (or none) in before the next request goes, and
// judges each answer.
void ExpectAnswersInTurn(const RegisterDevice& device, RawLine& line, const std::vector<TurnStep>& steps)
{
    int requests = 0;
    for (const TurnStep& step : steps) {
        line.Send(BuildRegisterFrame(step.request));
        ASSERT_TRUE(device.WaitForRequests(++requests, 10000)) << requests;
        // An answer to a request is written before the next request is taken: a marker read
        // (at an address nothing names) shows where this request's answer ends.
        const RegisterRequest marker = Reg(32, 0x20);
        line.Send(BuildRegisterFrame(marker));
        ASSERT_TRUE(device.WaitForRequests(++requests, 10000)) << requests;
        const std::size_t frames = step.answered ? 2 : 1;
        const Bytes rx = line.ReceiveCount(frames * kRegisterFrameSize);
        ASSERT_EQ(rx.size(), frames * kRegisterFrameSize) << requests;
        RegisterReply reply;
        const auto last = rx.end() - std::ptrdiff_t(kRegisterFrameSize);
        EXPECT_TRUE(ParseRegisterReply(Bytes(last, rx.end()), marker, false, reply)) << requests;
        if (step.answered) {
            EXPECT_EQ(ParseRegisterReply(Bytes(rx.begin(), last), step.request, false, reply), step.accepted)
                << requests;
        }
    }
}

}  // namespace

// A fault placed on a named request waits for that request, however many others come first,
// and the queue of unnamed faults goes on with the others.
TEST_F(DevsimTest, AFaultOnANamedRequestWaitsForIt)
{
    RegisterDevice device(Ports(), 12);
    RawLine line(Link(12));
    const RegisterRequest read = Reg(32, 0x10);
    const RegisterRequest write = Reg(31, 0x10, {0x3F, 0x80, 0, 0});
    const RegisterRequest otherWrite = Reg(31, 0x14, {0x3F, 0x80, 0, 0});
    device.InjectFaultAt(31, 0x10, Fault::None);
    device.InjectFaultAt(31, 0x10, Fault::Silence, 2);
    device.InjectFault(Fault::WrongAddress);
    ExpectAnswersInTurn(device, line,
                        {
                            {read, true, false},       // the unnamed fault
                            {write, true, true},       // the named request's first turn passes
                            {otherWrite, true, true},  // another address: not the named request
                            {read, true, true},
                            {write, false, false},
                            {write, false, false},
                            {write, true, true},  // its faults used up
                        });
}

// A request let through passes again when the same bytes come right after it (the channel's
// repeat of a request whose reply came late), so the fault waits for the next request of its
// own; a fault placed plainly after a pass of one would take that repeat.
TEST_F(DevsimTest, APassLetsTheChannelsRepeatThroughWithIt)
{
    RegisterDevice device(Ports(), 12);
    RawLine line(Link(12));
    const RegisterRequest first = Reg(31, 0x10, {0x3F, 0x80, 0, 0});
    const RegisterRequest second = Reg(31, 0x10, {0x40, 0, 0, 0});
    device.PassAt(31, 0x10, 1);
    device.InjectFaultAt(31, 0x10, Fault::Silence, 1);
    ExpectAnswersInTurn(device, line,
                        {
                            {first, true, true},
                            {first, true, true},  // its repeat
                            {second, false, false},
                            {second, true, true},
                            {first, true, true},  // the pass is spent
                        });
}

// A fault for the first copy a pass lets through: the channel's repeat of it passes, and the
// fault placed after the pass still waits for the next request of its own.
TEST_F(DevsimTest, AFaultOnThePassedCopyLeavesItsRepeatToPass)
{
    RegisterDevice device(Ports(), 12);
    RawLine line(Link(12));
    const RegisterRequest first = Reg(31, 0x10, {0x3F, 0x80, 0, 0});
    const RegisterRequest second = Reg(31, 0x10, {0x40, 0, 0, 0});
    device.PassAt(31, 0x10, 1, Fault::Silence);
    device.InjectFaultAt(31, 0x10, Fault::Silence, 1);
    ExpectAnswersInTurn(device, line,
                        {
                            {first, false, false},
                            {first, true, true},  // its repeat
                            {second, false, false},
                            {second, true, true},
                        });
}

TEST_F(DevsimTest, RegularDevice)
{
    RegularDevice device(Ports(), 7);
    device.Memory().SetU16(0x0140, 0xABCD);
    RawLine line(Link(7));
    RegularFrame reply;
    RegularFrame read{0x01, 0x40, 0, 0, 2};
    ASSERT_TRUE(ParseRegularReply(line.Exchange(BuildRegularFrame(read)), read, reply));
    EXPECT_EQ(reply.data0, 0xAB);
    EXPECT_EQ(reply.data1, 0xCD);
    RegularFrame write{0x01, 0x40, 0x12, 0x34, 1};
    ASSERT_TRUE(ParseRegularReply(line.Exchange(BuildRegularFrame(write)), write, reply));
    EXPECT_EQ(device.Memory().U16(0x0140), 0x1234);
    RegularFrame store{0x01, 0xFF, 0, 0, 13};
    ASSERT_TRUE(ParseRegularReply(line.Exchange(BuildRegularFrame(store)), store, reply));
    EXPECT_EQ(device.Memory().StoredU16(0x0140), 0x1234);

    device.SetHandler(21, [](const RegularFrame& r, RegisterMemory&) {
        return std::optional(std::pair<std::uint8_t, std::uint8_t>(r.data1, r.data0));
    });
    RegularFrame custom{0, 5, 1, 2, 21};
    ASSERT_TRUE(ParseRegularReply(line.Exchange(BuildRegularFrame(custom)), custom, reply));
    EXPECT_EQ(reply.data0, 2);

    device.InjectFault(Fault::WrongCommand);
    EXPECT_FALSE(ParseRegularReply(line.Exchange(BuildRegularFrame(read)), read, reply));
}

TEST_F(DevsimTest, ModbusDevice)
{
    ModbusDevice device(Ports(), 8, 1);
    device.SetHolding(0, 0x1234);
    device.SetInput(5, 7);
    device.SetInput(6, 8);
    RawLine line(Link(8));
    ModbusFields f;
    f.readRequest = {0, 0, 0, 1, 0, 0};
    ASSERT_TRUE(ParseModbusReply(line.Exchange(ModbusRequest(1, 3, 0, 1)), f));
    EXPECT_EQ(f.replyData, (Bytes{0x12, 0x34}));
    f.readRequest = {0, 5, 0, 2, 0, 0};
    ASSERT_TRUE(ParseModbusReply(line.Exchange(ModbusRequest(1, 4, 5, 2)), f));
    EXPECT_EQ(f.replyData, (Bytes{0, 7, 0, 8}));

    const Bytes write = ModbusRequest(1, 6, 9, 500);
    EXPECT_EQ(line.Exchange(write), write);
    EXPECT_EQ(device.Holding(9), 500);
    EXPECT_TRUE(line.Exchange(ModbusRequest(2, 3, 0, 1), 200).empty()) << "another slave";

    f.readRequest = {0, 0, 0, 1, 0, 0};
    for (Fault fault : {Fault::ModbusException, Fault::WrongLength, Fault::BadCrcThenGood}) {
        device.InjectFault(fault);
        EXPECT_FALSE(ParseModbusReply(line.Exchange(ModbusRequest(1, 3, 0, 1)), f)) << FaultName(fault).toStdString();
    }
    device.SetStandardByteCount(true);
    EXPECT_FALSE(ParseModbusReply(line.Exchange(ModbusRequest(1, 3, 0, 1)), f));
}

TEST_F(DevsimTest, Multimeters)
{
    MeterDevice keithley(Ports(), 9, MeterDevice::Model::Keithley2000);
    keithley.SetReading(1.23456789e-3);
    RawLine line(Link(9));
    MeterExchangeRecord ex;
    ex.command = {':', 'f', 'e', 't', 'c', 'h', '?'};
    ASSERT_TRUE(ParseKeithleyReply(line.Exchange(BuildMeterRequest(ex)), ex));
    EXPECT_EQ(ex.reply, QStringLiteral("+1.23456789E-03\r"));

    MeterDevice fluke(Ports(), 10, MeterDevice::Model::Fluke8845);
    fluke.SetReading(-10.5);
    RawLine line2(Link(10));
    ex.command = {'V', 'A', 'L', '?', ';'};
    ASSERT_TRUE(ParseFlukeReply(line2.Exchange(BuildMeterRequest(ex)), ex));
    EXPECT_EQ(ex.reply, QStringLiteral("-1.050000E+01\r"));

    // Each meter leaves the other model's query unanswered: the only reply on the line after
    // both queries is the one to its own (the simulator answers in order).
    MeterExchangeRecord own, other;
    own.command = {'V', 'A', 'L', '?', ';'};
    other.command = {':', 'f', 'e', 't', 'c', 'h', '?'};
    for (auto [meter, meterLine, wrong, right] :
         {std::tuple{&keithley, &line, own, other}, std::tuple{&fluke, &line2, other, own}}) {
        meter->ResetRequests();
        meterLine->Send(BuildMeterRequest(wrong));
        meterLine->Send(BuildMeterRequest(right));
        ASSERT_TRUE(meter->WaitForRequests(2, 10000));
        const Bytes replies = meterLine->Receive();
        EXPECT_EQ(std::count(replies.begin(), replies.end(), std::uint8_t('\n')), 1)
            << std::string(replies.begin(), replies.end());
    }
}

TEST_F(DevsimTest, ClosingTheLineMidRequest)
{
    RegisterDevice device(Ports(), 11);
    RawLine line(Link(11));
    device.InjectFault(Fault::CloseLine);
    // The wait ends with the hang-up, which comes after the device has marked its line closed.
    EXPECT_TRUE(line.Exchange(BuildRegisterFrame(Reg(32, 0))).empty());
    EXPECT_FALSE(device.LineOpen());
    EXPECT_FALSE(RawLine(Link(11)).IsOpen()) << "the device is gone";

    RegisterDevice other(Ports(), 12);
    other.CloseLine();
    EXPECT_FALSE(other.LineOpen());
}

TEST(DevsimFaults, NamesRoundTrip)
{
    for (const QString& name : FaultNames())
        EXPECT_EQ(FaultName(*FaultFromName(name)), name);
    EXPECT_FALSE(FaultFromName("nonsense"));
}
