// The simulated Jask devices answer frame for frame as the devices do.
#include "devsim/JaskDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using devsim::Bytes;
using devsim::Fault;
using devsim::JaskDevice;

namespace {

// The master's side of the line, plain POSIX.
class MasterLine
{
public:
    explicit MasterLine(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd >= 0) {
            termios tio{};
            tcgetattr(m_fd, &tio);
            // Raw mode is what lets binary frames through. The requests here start with 0x0A,
            // which default output processing would send as 0x0D 0x0A, and a 0x03 in a reply could
            // be taken as the interrupt character.
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~MasterLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    // Sends a request and collects the reply until the line is quiet (a reply is one write).
    Bytes Exchange(const Bytes& request, int firstMs = 10000)
    {
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(::write(m_fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        Bytes got;
        int wait = firstMs;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            // A timeout, an error or a hang-up without data ends the collection, so an empty
            // result is how a test sees silence.
            if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
                return got;
            std::uint8_t buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return got;
            got.insert(got.end(), buf, buf + n);
            // Once bytes have come, 100 ms of quiet ends the reply; only the first wait uses
            // firstMs.
            wait = 100;
        }
    }

private:
    int m_fd = -1;
};

// Each test gets its own temporary folder, so port numbers can't clash between tests. The folder
// outlives the devices, which are locals of the test body.
class JaskDeviceTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString Ports() const { return dir.filePath("ports"); }
    QString Link(int n) const { return dir.filePath(QStringLiteral("ports/com%1").arg(n)); }
};

}  // namespace

TEST_F(JaskDeviceTest, PruvoAnswersFrameForFrame)
{
    JaskDevice device(Ports(), 4, JaskDevice::Model::PruvoVorlant);
    MasterLine line(Link(4));
    ASSERT_TRUE(line.IsOpen());

    // Register 9 (the sensor, PT100): the count of registers, not of bytes, follows the function.
    EXPECT_EQ(line.Exchange({0x0A, 0x03, 0x00, 0x09, 0x00, 0x01, 0x55, 0x73}),
              (Bytes{0x0A, 0x03, 0x01, 0x00, 0x01, 0x2C, 0x45}));
    // A write is echoed; the save stores what was written.
    const Bytes write{0x0A, 0x06, 0x00, 0x0A, 0x01, 0xF4, 0xA8, 0xA4};
    EXPECT_EQ(line.Exchange(write), write);
    // The frame carries register 0x000A and value 0x01F4, so 500 goes to register 10. The stored
    // copy still holds 2000 until the save.
    EXPECT_EQ(device.Holding(10), 500);
    EXPECT_EQ(device.StoredHolding(10), 2000);
    // The save is itself a write: 0x00AA to register 0x0201, which is 513.
    const Bytes save{0x0A, 0x06, 0x02, 0x01, 0x00, 0xAA, 0x58, 0xB6};
    EXPECT_EQ(line.Exchange(save), save);
    EXPECT_EQ(device.StoredHolding(10), 500);
    EXPECT_EQ(device.Saves(), 1);

    // Outside the map: exception 2. Another slave: silence.
    const Bytes unmapped = line.Exchange({0x0A, 0x03, 0x00, 0x20, 0x00, 0x01, 0x84, 0xBB});
    // An exception reply is slave, function with its top bit set (0x03 becomes 0x83), code and two
    // CRC bytes.
    ASSERT_EQ(unmapped.size(), 5u);
    EXPECT_EQ(unmapped[1], 0x83);
    EXPECT_EQ(unmapped[2], 2);
    // Silence is the expected result here, so the first wait is cut to 300 ms instead of the full
    // 10 s.
    EXPECT_TRUE(line.Exchange({0x07, 0x03, 0x00, 0x09, 0x00, 0x01, 0x54, 0x6E}, 300).empty());

    const auto log = device.Log();
    // Read, write, save and the refused read are logged; the request to slave 7 is not.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].reg, 10);
    EXPECT_EQ(log[1].value, 500);
    EXPECT_TRUE(log[3].refused);
    EXPECT_EQ(device.WrittenRegisters(), (std::vector<std::uint16_t>{10, 513}));
}

TEST_F(JaskDeviceTest, MapsOfTheThreeDevices)
{
    struct Case
    {
        JaskDevice::Model model;
        // The first two lists give the first and last register of a range, both included; the
        // other two give single registers that must be refused.
        std::vector<std::uint16_t> input, holding, inputOutside, holdingOutside;
    };
    const Case cases[] = {
        {JaskDevice::Model::PruvoVorlant, {1282, 1285}, {9, 18}, {1026, 1281, 1286}, {8, 19, 32, 513}},
        {JaskDevice::Model::PruvoUlmetra, {1026, 1031}, {32, 40}, {1025, 1032, 1282}, {9, 18, 31, 41, 513}},
        {JaskDevice::Model::Zindel, {1026, 1029}, {20, 23}, {1025, 1030}, {19, 24, 9, 512}},
    };
    for (const Case& c : cases) {
        JaskDevice device(Ports(), 5, c.model);
        for (std::uint16_t reg = c.input.front(); reg <= c.input.back(); ++reg)
            EXPECT_TRUE(device.SetInput(reg, 1)) << reg;
        for (std::uint16_t reg = c.holding.front(); reg <= c.holding.back(); ++reg)
            EXPECT_TRUE(device.SetHolding(reg, 1)) << reg;
        for (std::uint16_t reg : c.inputOutside)
            EXPECT_FALSE(device.SetInput(reg, 1)) << reg;
        for (std::uint16_t reg : c.holdingOutside)
            EXPECT_FALSE(device.SetHolding(reg, 1)) << reg;
        // 10 is the 0x0A that opens the requests in the other tests.
        EXPECT_EQ(JaskDevice::SlaveOf(c.model), c.model == JaskDevice::Model::Zindel ? 7 : 10);
    }
}

TEST_F(JaskDeviceTest, UlmetraKeepsWritesWithoutASaveAndFaultsShapeTheReply)
{
    JaskDevice device(Ports(), 6, JaskDevice::Model::PruvoUlmetra);
    MasterLine line(Link(6));
    ASSERT_TRUE(line.IsOpen());
    // 0x0A 06 0020 03E8: power-up delay 1000 ms.
    const Bytes write{0x0A, 0x06, 0x00, 0x20, 0x03, 0xE8, 0x89, 0xC5};
    EXPECT_EQ(line.Exchange(write), write);
    // Register 32 is stored by the write alone, with no save request sent.
    EXPECT_EQ(device.StoredHolding(32), 1000);

    device.InjectFault(Fault::ModbusException);
    const Bytes refused = line.Exchange(write);
    ASSERT_EQ(refused.size(), 5u);
    // 0x06 with the top bit set.
    EXPECT_EQ(refused[1], 0x86);
    device.InjectFault(Fault::WrongLength);
    // One byte more than the 8 of a normal echo.
    EXPECT_EQ(line.Exchange(write).size(), 9u);
    // Requests answered with a fault are logged too.
    EXPECT_EQ(device.Log().size(), 3u);
}
