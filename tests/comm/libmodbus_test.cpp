// The Modbus framing against a server that is not ours: libmodbus on a pseudo-terminal.
#include "ChannelFixture.h"

#include "support/PseudoTerminal.h"

#include <QFile>
#include <modbus.h>

#include <atomic>
#include <poll.h>
#include <sys/select.h>
#include <thread>
#include <unistd.h>

namespace {

// Two pseudo-terminals joined master to master: libmodbus opens one slave, the program the
// other (linked as a COM port).
class Bridge
{
public:
    // The thread starts while the object is still being built, which works only because m_thread
    // is declared last: both descriptors and m_stop are set before Run reads them.
    Bridge(int a, int b) : m_a(a), m_b(b), m_thread([this] { Run(); }) {}
    ~Bridge()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run()
    {
        while (!m_stop) {
            // Whatever arrives on one master is written to the other, so bytes sent into either
            // slave come out of the other one.
            pollfd fds[2] = {{m_a, POLLIN, 0}, {m_b, POLLIN, 0}};
            // The 20 ms timeout bounds how long an idle loop takes to see m_stop, and so how long
            // the destructor waits in join.
            if (::poll(fds, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                char buf[256];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0)
                    [[maybe_unused]] ssize_t w = ::write(i == 0 ? m_b : m_a, buf, static_cast<size_t>(n));
            }
        }
    }
    int m_a, m_b;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Server
{
public:
    explicit Server(const QString& device)
    {
        m_ctx = modbus_new_rtu(QFile::encodeName(device).constData(), 9600, 'N', 8, 1);
        // Only holding registers are mapped, 64 of them, so valid addresses run from 0 to 63.
        m_map = modbus_mapping_new(0, 0, 64, 64);
        // The thread starts only if every setup step succeeded, so Running() doubles as the check
        // on the constructor.
        if (m_ctx && m_map && modbus_set_slave(m_ctx, 1) == 0 && modbus_connect(m_ctx) == 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~Server()
    {
        // Run uses both the context and the mapping, so the thread has to be joined before either
        // is freed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
        if (m_map)
            modbus_mapping_free(m_map);
    }
    bool Running() const { return m_thread.joinable(); }
    std::uint16_t Holding(int reg) const { return m_map->tab_registers[reg]; }
    int Requests() const { return m_requests; }

private:
    void Run()
    {
        const int fd = modbus_get_socket(m_ctx);
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            // Polling first keeps an idle server out of modbus_receive, which could otherwise
            // block and leave m_stop unread.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int rc = modbus_receive(m_ctx, query);
            if (rc > 0) {
                // Counted before the reply goes out, so a client that has its answer already finds
                // the request in Requests().
                ++m_requests;
                modbus_reply(m_ctx, query, rc, m_map);
            }
        }
    }
    modbus_t* m_ctx = nullptr;
    modbus_mapping_t* m_map = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

}  // namespace

TEST_F(ChannelTest, LibmodbusServerAcceptsOurWritesAndCheckSums)
{
    PseudoTerminal serverSide;
    PseudoTerminal programSide;
    ASSERT_TRUE(serverSide.IsOpen() && programSide.IsOpen());
    ASSERT_TRUE(programSide.LinkAsCom(12, Ports()));
    // Locals are destroyed in reverse order: the server stops first, then the bridge, and only
    // then do the terminals whose descriptors the bridge polls go away.
    Bridge bridge(serverSide.MasterFd(), programSide.MasterFd());
    Server server(serverSide.SlavePath());
    ASSERT_TRUE(server.Running());

    g_Selection.version.seiralPortType = QStringLiteral("COMforModbusJask");
    ASSERT_TRUE(g_DeviceComm.OpenPort(12, Profile("COMforModbusJask")));
    ASSERT_TRUE(g_DeviceComm.ModbusWriteReg(1, 6, 5, 0xBEEF));
    EXPECT_EQ(server.Holding(5), 0xBEEF);
    // 0x3F is 63, the last register the server maps.
    ASSERT_TRUE(g_DeviceComm.ModbusWriteReg(1, 6, 0x3F, 1));
    EXPECT_EQ(server.Holding(0x3F), 1);
    EXPECT_EQ(boxes.Count(), 0u);

    // A standard server's read reply carries a byte count where these devices put the register
    // count: the framing refuses it, as it is specified to.
    const int before = server.Requests();
    // The standard byte count is twice the register count, so the two cannot agree for a read of
    // one or more registers.
    EXPECT_FALSE(g_DeviceComm.ModbusReadReg(1, 3, 5, nullptr));
    EXPECT_EQ(server.Requests() - before, 3) << "the server answered all three attempts";
    EXPECT_EQ(Shown(), (Boxes{{Text(3176), "error"}}));
}
