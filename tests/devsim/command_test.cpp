// The devsim command: documented options, and a device that answers on its linked port.
#include "comm/Framings.h"
#include "devsim/UdpPeers.h"
#include "platform/CodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The simulator is expected beside the test program. Its presence is not checked here, so each
// test looks for the file first and skips when it is not there.
QString Command()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devsim");
}

// The simulator's first line, which says it is ready (the link appears while it is set up).
QByteArray ReadyLine(QProcess& sim)
{
    // Output may arrive in pieces, so it is gathered until a newline shows up. The 20 seconds
    // apply to each wait, not to the whole loop. On a timeout or an early exit the text so far is
    // returned, and the caller's check of its content then fails.
    QByteArray out;
    while (!out.contains('\n') && sim.waitForReadyRead(20000))
        out += sim.readAllStandardOutput();
    return out;
}

// The simulator's end of the link, opened raw; -1 when it cannot be opened.
int OpenRaw(const QString& link)
{
    // O_NOCTTY keeps the line from becoming the test's controlling terminal, where bytes arriving
    // on it could act as signals.
    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return fd;
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode switches off echo, line buffering and the translation of control characters.
    // Without it, frame bytes such as 0x0D or 0x03 could be changed or swallowed. The current
    // settings are read first because cfmakeraw alters some flags and leaves the rest as they are.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    // The caller owns the descriptor and has to close it.
    return fd;
}

// One register-framing request on an open raw line; false when no valid reply came.
bool RegisterExchange(int fd, const RegisterRequest& request, RegisterReply& reply)
{
    const Bytes frame = BuildRegisterFrame(request);
    // A partly written frame counts as a failure at once, since waiting for a reply to it would
    // only cost the timeout.
    if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
        return false;
    Bytes rx;
    pollfd p{fd, POLLIN, 0};
    // A reply can come in several reads, so bytes are collected up to one frame. Five seconds of
    // silence, a poll error or a closed line ends the wait early.
    while (rx.size() < kRegisterFrameSize && ::poll(&p, 1, 5000) > 0) {
        std::uint8_t buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        rx.insert(rx.end(), buf, buf + n);
    }
    // Whatever arrived goes to the parser together with the request, and its verdict is the
    // result, so a reply cut short needs no separate check here.
    return ParseRegisterReply(rx, request, false, reply);
}
}  // namespace

TEST(DevsimCommand, HelpAndBadArguments)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    QProcess help;
    help.start(Command(), {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* word : {"--framing", "--com", "--ports", "--fault", "register", "modbus", "close-line"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;

    QProcess bad;
    // The register framing needs a port number; without --com the command must end by itself with
    // an error and not wait for a device.
    bad.start(Command(), {"--framing", "register"});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_NE(bad.exitCode(), 0) << "no COM number";
}

TEST(DevsimCommand, ServesARegisterDevice)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    QTemporaryDir dir;
    QProcess sim;
    sim.start(Command(), {"--framing", "register", "--com", "4", "--ports", dir.path(), "--float", "0x10=25.5"});
    const QString link = dir.filePath(QStringLiteral("com4"));
    const QByteArray out = ReadyLine(sim);
    // The link may appear before the simulator is ready, so the ready line comes first and the
    // line is opened after it.
    ASSERT_TRUE(out.startsWith("devsim: register device on COM4")) << out.constData();
    ASSERT_TRUE(QFileInfo::exists(link));

    const int fd = OpenRaw(link);
    ASSERT_GE(fd, 0);
    RegisterRequest read;
    read.command = 32;
    // The same address that --float was given, so the reply must carry 25.5.
    read.addressLow = 0x10;
    RegisterReply reply;
    // The result is kept so that the descriptor is closed before an assertion can leave the test.
    const bool answered = RegisterExchange(fd, read, reply);
    ::close(fd);
    ASSERT_TRUE(answered);
    // 25.5 is 1.59375 × 2^4, which as a 32-bit IEEE float is 0x41CC0000; the device sends it with
    // the highest byte first.
    EXPECT_EQ(reply.value, (std::array<std::uint8_t, 4>{0x41, 0xCC, 0, 0}));

    // Asks the process to end and does not kill it, so it has the chance to remove its link, which
    // is checked next.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_FALSE(QFileInfo::exists(link)) << "the link goes with the simulator";
}

TEST(DevsimCommand, ServesAPelkoConverterWhoseAddressesCountWords)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    QTemporaryDir dir;
    QProcess sim;
    sim.start(Command(), {"--framing", "pelko", "--com", "5", "--ports", dir.path(), "--u16", "655=0x0302"});
    const QByteArray out = ReadyLine(sim);
    ASSERT_TRUE(out.startsWith("devsim: pelko device on COM5")) << out.constData();

    const int fd = OpenRaw(dir.filePath(QStringLiteral("com5")));
    ASSERT_GE(fd, 0);
    // 655 and 656 are neighbouring words: each keeps its own value.
    std::vector<std::pair<int, int>> words;
    for (int address : {655, 656}) {
        RegularFrame read;
        read.command = 2;
        // The word address is split into two bytes: 655 = 2 × 256 + 143 gives 2 and 143, and 656
        // gives 2 and 144.
        read.addressHigh = static_cast<std::uint8_t>(address / 256);
        read.addressLow = static_cast<std::uint8_t>(address % 256);
        const Bytes frame = BuildRegularFrame(read);
        ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        Bytes rx;
        pollfd p{fd, POLLIN, 0};
        // Collects the reply in the same way as RegisterExchange, but for the size of a regular
        // frame.
        while (rx.size() < kRegularFrameSize && ::poll(&p, 1, 5000) > 0) {
            std::uint8_t buf[16];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            rx.insert(rx.end(), buf, buf + n);
        }
        RegularFrame reply;
        ASSERT_TRUE(ParseRegularReply(rx, read, reply)) << address;
        words.emplace_back(reply.data0, reply.data1);
    }
    ::close(fd);
    // 655 returns its 0x0302 as 0x03 and 0x02. 656 was given no value and answers 0, 42. If
    // addresses counted bytes, the two words would overlap and 656 could not differ from the
    // second byte of 655.
    EXPECT_EQ(words, (std::vector<std::pair<int, int>>{{0x03, 0x02}, {0, 42}}));
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
}

// A calibration page by hand: readings follow the measuring mode the page switched to.
TEST(DevsimCommand, ScriptsReadingsByMeasuringMode)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    QProcess bad;
    bad.start(Command(), {"--framing", "nimbo", "--com", "6", "--script-mode", "208@2,3=1:300.1"});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_NE(bad.exitCode(), 0) << "two mode bytes, one mode";

    QTemporaryDir dir;
    QProcess sim;
    // A script names a register, the mode registers, the mode they must hold, and the readings.
    // The first one makes register 208 give 300.1 and then 300.2 while registers 2 and 3 hold 0
    // and 1; the second makes it give 100.5 while they hold 1 and 0.
    sim.start(Command(), {"--framing", "nimbo", "--com", "6", "--ports", dir.path(), "--script-mode",
                          "208@2,3=0,1:300.1,300.2", "--script-mode", "208@2,3=1,0:100.5"});
    const QByteArray out = ReadyLine(sim);
    ASSERT_TRUE(out.startsWith("devsim: nimbo device on COM6")) << out.constData();
    const int fd = OpenRaw(dir.filePath(QStringLiteral("com6")));
    ASSERT_GE(fd, 0);
    // Returns a bool and leaves the assertion to the test body, because gtest's fatal assertions
    // need a function that returns void.
    const auto readFloat = [fd](float* value) {
        RegisterRequest read;
        read.command = 32;
        read.addressLow = 208;
        RegisterReply reply;
        if (!RegisterExchange(fd, read, reply))
            return false;
        // Puts the four bytes together with the highest first, so the result does not depend on
        // the byte order of the host. The bits are then copied into the float with memcpy, since
        // reading them through a cast pointer would be undefined.
        const std::uint32_t bits = std::uint32_t(reply.value[0]) << 24 | std::uint32_t(reply.value[1]) << 16
                                   | std::uint32_t(reply.value[2]) << 8 | reply.value[3];
        std::memcpy(value, &bits, sizeof bits);
        return true;
    };
    // The mode takes two writes, register 2 and then register 3. Going from (0, 1) to (1, 0)
    // therefore passes through (1, 1), which has no script; readings are taken after both writes
    // have been answered.
    const auto setMode = [fd](std::uint8_t high, std::uint8_t low) {
        for (const auto& [address, mode] : {std::pair{2, high}, std::pair{3, low}}) {
            RegisterRequest write;
            write.command = 11;
            write.addressLow = static_cast<std::uint8_t>(address);
            write.value = {mode, 0, 0, 0};
            RegisterReply reply;
            if (!RegisterExchange(fd, write, reply))
                return false;
        }
        return true;
    };
    std::vector<float> readings(5);
    ASSERT_TRUE(readFloat(&readings[0]));  // Pt100 (0, 1) at start
    ASSERT_TRUE(readFloat(&readings[1]));
    ASSERT_TRUE(readFloat(&readings[2]));  // the last reading stays
    ASSERT_TRUE(setMode(1, 0));
    ASSERT_TRUE(readFloat(&readings[3]));
    ASSERT_TRUE(setMode(2, 0));            // no script: the last measurement stays
    ASSERT_TRUE(readFloat(&readings[4]));
    ::close(fd);
    // Traced through: the first script gives 300.1 and 300.2 and then repeats its last value, mode
    // (1, 0) gives 100.5, and mode (2, 0) matches no script, so 100.5 remains.
    EXPECT_EQ(readings, (std::vector<float>{300.1f, 300.2f, 300.2f, 100.5f, 100.5f}));
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
}

namespace {

// The port a client started with "--listen 0" says it listens on (0 when it did not say).
unsigned short ClientListenPort(QProcess& client)
{
    QByteArray said;
    // waitForReadyRead watches the current read channel, so standard error has to be selected for
    // the wait. The channel is set back afterwards because the callers go on to read the client's
    // standard output.
    client.setReadChannel(QProcess::StandardError);
    while (!said.contains('\n') && client.waitForReadyRead(20000))
        said += client.readAllStandardError();
    client.setReadChannel(QProcess::StandardOutput);
    const qsizetype at = said.lastIndexOf("port ");
    // "port " has five characters, so the number starts at + 5. Trimming removes the line end, and
    // toUInt gives 0 when the rest is not a plain number, which callers treat as a failure.
    return at < 0 ? 0 : static_cast<unsigned short>(said.mid(at + 5).trimmed().toUInt());
}

}  // namespace

TEST(DevsimCommand, ClientPrintsTheReplyThatComesToItsListenPort)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    devsim::ControlClient program;  // stands in for the program's remote port
    QProcess client;
    // With --listen 0 the system picks a free port, which avoids clashes with other programs but
    // means the number has to be learned from the client's own message.
    client.start(Command(), {"--framing", "client", "--to", QString::number(program.Port()), "--listen", "0",
                             "--send", "<Step><CommandStr>Wait</CommandStr></Step>"});
    const unsigned short listen = ClientListenPort(client);
    ASSERT_NE(listen, 0);
    // Taking the command off the socket first also shows that the client has sent it before the
    // answer goes out.
    const auto command = program.Receive(20000);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(*command, "<Step><CommandStr>Wait</CommandStr></Step>");
    // The program answers to the configured address, not to the sender's port.
    ASSERT_TRUE(program.Send("<Step><statusCode>1</statusCode></Step>", listen));
    ASSERT_TRUE(client.waitForFinished(20000));
    EXPECT_EQ(client.exitCode(), 0);
    EXPECT_EQ(client.readAllStandardOutput().trimmed(), QByteArray("<Step><statusCode>1</statusCode></Step>"));

    // A port in use is named in the error, and nothing is sent.
    QProcess busy;
    // The program's socket already holds this port, so the client cannot bind it. The same port is
    // also the --to target, so a command sent in spite of that would land in the program's socket.
    busy.start(Command(), {"--framing", "client", "--to", QString::number(program.Port()), "--listen",
                           QString::number(program.Port()), "--send", "<Step/>"});
    ASSERT_TRUE(busy.waitForFinished(20000));
    EXPECT_EQ(busy.exitCode(), 2);
    EXPECT_TRUE(busy.readAllStandardError().contains(QByteArray::number(program.Port())));
    // Checked once the client has ended, so no later send can slip past this look at the socket.
    EXPECT_FALSE(program.TryReceive().has_value());
}

// The program's datagrams are GBK; the client and the gateway show them on a UTF-8 terminal and
// the client sends its command as the program reads it.
TEST(DevsimCommand, ClientAndGatewayShowTheProgramsGbkTextAsUtf8)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    const QString chinese = QString::fromUtf8("自动标定完成");
    const std::string gbk = ToAnsi(chinese);
    // If the two encodings gave the same bytes, the comparisons below would pass without any
    // conversion taking place.
    ASSERT_NE(gbk, chinese.toStdString());

    devsim::ControlClient program;
    QProcess client;
    client.start(Command(), {"--framing", "client", "--to", QString::number(program.Port()), "--listen", "0",
                             "--send", QStringLiteral("<Step>%1</Step>").arg(chinese)});
    const unsigned short listen = ClientListenPort(client);
    ASSERT_NE(listen, 0);
    const auto command = program.Receive(20000);
    ASSERT_TRUE(command.has_value());
    // The tags are plain ASCII and stay the same in both encodings; the text between them must
    // have become GBK on the way out.
    EXPECT_EQ(*command, "<Step>" + gbk + "</Step>");
    ASSERT_TRUE(program.Send("<Step>" + gbk + "</Step>", listen));
    ASSERT_TRUE(client.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput().trimmed()), QStringLiteral("<Step>%1</Step>").arg(chinese));

    QProcess gateway;
    gateway.start(Command(), {"--framing", "gateway"});
    const QByteArray ready = ReadyLine(gateway);
    // Finds the port as ClientListenPort does, but in the gateway's ready line, which comes on
    // standard output.
    const int at = ready.lastIndexOf("port ");
    ASSERT_GE(at, 0) << ready.constData();
    const auto gatewayPort = static_cast<unsigned short>(ready.mid(at + 5).trimmed().toInt());
    ASSERT_TRUE(program.Send("<Step>" + gbk + "</Step>", gatewayPort));
    QByteArray shown;
    // Gathers bytes until the closing tag and decodes them afterwards, so a character split
    // between two reads is not broken.
    while (!shown.contains("</Step>") && gateway.waitForReadyRead(20000))
        shown += gateway.readAllStandardOutput();
    EXPECT_TRUE(QString::fromUtf8(shown).contains(QStringLiteral("<Step>%1</Step>").arg(chinese))) << shown.toStdString();
    gateway.terminate();
    ASSERT_TRUE(gateway.waitForFinished(10000));
}

// The README's flow example runs more than once against one gateway: --values start again.
TEST(DevsimCommand, TheGatewaysValuesComeAgainAfterTheLast)
{
    if (!QFileInfo::exists(Command()))
        GTEST_SKIP() << "devsim is not built";
    QProcess gateway;
    gateway.start(Command(), {"--framing", "gateway", "--values", "4.003,19.996"});
    const QByteArray ready = ReadyLine(gateway);
    const int at = ready.lastIndexOf("port ");
    ASSERT_GE(at, 0) << ready.constData();
    const auto gatewayPort = static_cast<unsigned short>(ready.mid(at + 5).trimmed().toInt());
    devsim::ControlClient program;
    std::vector<std::string> answers;
    // Five requests against two values pass the end of the list twice, so starting again is shown
    // to work more than once.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(program.Send("<Step><actionCommand>MC6MeasureI</actionCommand></Step>", gatewayPort));
        // Each answer is awaited before the next request, which ties every value to its request
        // and keeps the order certain over UDP.
        const auto answer = program.Receive(20000);
        ASSERT_TRUE(answer.has_value()) << i;
        answers.push_back(*answer);
    }
    // The answers are the bare texts as given to --values, with no XML around them and no digits
    // changed.
    EXPECT_EQ(answers, (std::vector<std::string>{"4.003", "19.996", "4.003", "19.996", "4.003"}));
    gateway.terminate();
    ASSERT_TRUE(gateway.waitForFinished(10000));
}
