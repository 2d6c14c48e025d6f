// Byte-exact frames and the parsers' search rules of every framing.
#include "comm/Crc16.h"
#include "comm/Framings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Splits a plain address into the two bytes of a request: 511 gives 511 / 256 = 1 as the high byte
// and, by the cast, 0xFF as the low byte.
RegisterRequest Request(std::uint8_t command, unsigned address, std::array<std::uint8_t, 4> value = {})
{
    RegisterRequest r;
    r.command = command;
    r.addressHigh = static_cast<std::uint8_t>(address / 256);
    r.addressLow = static_cast<std::uint8_t>(address);
    r.value = value;
    return r;
}

}  // namespace

TEST(Crc16, CheckValueAndSwappedFrameOrder)
{
    const char* check = "123456789";
    const auto* data = reinterpret_cast<const std::uint8_t*>(check);
    EXPECT_EQ(Crc16Modbus(data, std::strlen(check)), 0x4B37);
    const Bytes bytes(data, data + std::strlen(check));
    // The last argument is the index of the last byte, not a length, hence size() - 1 = 8. The
    // result is 0x4B37 with its two bytes swapped.
    EXPECT_EQ(CalcCrc16(bytes, 0, bytes.size() - 1), 0x374B);
    // A sub-range and a range that runs past the end.
    const Bytes padded = Concat({{0xEE}, bytes, {0xEE}});
    EXPECT_EQ(CalcCrc16(padded, 1, 9), 0x374B);
    EXPECT_EQ(CalcCrc16(bytes, 0, 1000), 0x374B);
    // Empty input leaves the CRC at its start value 0xFFFF, which reads the same with its bytes
    // swapped.
    EXPECT_EQ(CalcCrc16(Bytes{}, 0, 5), 0xFFFF);
}

TEST(RegularFraming, FrameBytesAndAddressSplit)
{
    RegularFrame request;
    request.command = 13;
    request.addressHigh = 511 / 256;
    request.addressLow = 511 & 0xFF;
    request.data0 = 0x12;
    request.data1 = 0x34;
    EXPECT_EQ(BuildRegularFrame(request), (Bytes{0xAA, 13, 0x01, 0xFF, 0x12, 0x34, 0x55}));
}

TEST(RegularFraming, ReplySearch)
{
    RegularFrame request;
    request.command = 2;
    request.addressLow = 0x10;
    const Bytes good{0xAA, 2, 0x00, 0x10, 0xAB, 0xCD, 0x55};
    const Bytes otherCommand{0xAA, 3, 0x00, 0x10, 0x01, 0x02, 0x55};

    // d0 holds for refused replies too. The row with another command expects false together with
    // 0x01, so the parser fills the reply even when it refuses the frame.
    struct Case { const char* name; Bytes rx; bool ok; std::uint8_t d0; };
    // The search takes the first seven bytes that start with 0xAA and end with 0x55. With stray
    // bytes before, the window at index 2 starts with 0xAA but ends with 0xCD, so the one at index
    // 3 is taken. Once a window fits, a wrong command ends the search even if a good frame
    // follows.
    const Case cases[] = {
        {"exact", good, true, 0xAB},
        {"stray bytes before", Concat({{0x00, 0x55, 0xAA}, good}), true, 0xAB},
        {"first of two windows counts", Concat({good, {0xAA, 2, 0, 0x10, 0x11, 0x22, 0x55}}), true, 0xAB},
        {"first window has another command", Concat({otherCommand, good}), false, 0x01},
        {"another address low byte", {0xAA, 2, 0x00, 0x11, 0, 0, 0x55}, false, 0},
        {"address high byte is not compared", {0xAA, 2, 0x07, 0x10, 0x05, 0, 0x55}, true, 0x05},
        {"too short", {0xAA, 2, 0x00, 0x10, 0xAB, 0x55}, false, 0},
        {"no end byte", {0xAA, 2, 0x00, 0x10, 0xAB, 0xCD, 0x56}, false, 0},
        {"empty", {}, false, 0},
    };
    for (const Case& c : cases) {
        RegularFrame reply;
        EXPECT_EQ(ParseRegularReply(c.rx, request, reply), c.ok) << c.name;
        EXPECT_EQ(reply.data0, c.d0) << c.name;
    }
}

TEST(RegisterFraming, FrameLayout)
{
    // 1.0f big-endian, command 31 at address 511.
    const Bytes frame = BuildRegisterFrame(Request(31, 511, {0x3F, 0x80, 0x00, 0x00}));
    // One start byte, seven bytes of command, address and value, two CRC bytes, nine complement
    // bytes and one end byte make 20. The CRC covers just the seven, without the start byte.
    ASSERT_EQ(frame.size(), 20u);
    EXPECT_EQ(frame[0], 0xAA);
    EXPECT_EQ(frame[19], 0x55);
    EXPECT_EQ((Bytes(frame.begin() + 1, frame.begin() + 8)), (Bytes{31, 0x01, 0xFF, 0x3F, 0x80, 0x00, 0x00}));
    const std::uint16_t crc = Crc16Modbus(frame.data() + 1, 7);
    EXPECT_EQ(frame[8], crc & 0xFF) << "CRC low byte first on the line";
    EXPECT_EQ(frame[9], crc >> 8);
    // The complement covers the CRC bytes as well, so frame[1] to frame[9] are mirrored in
    // frame[10] to frame[18]. The cast is needed because ~ works on int: ~31 is -32, and the cast
    // makes it 0xE0.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(frame[10 + i], static_cast<std::uint8_t>(~frame[1 + i])) << i;

    const Bytes authorised = BuildRegisterFrame(Request(31, 511), 0x5A, 0xA5);
    EXPECT_EQ(authorised.front(), 0x5A);
    EXPECT_EQ(authorised.back(), 0xA5);
}

TEST(RegisterFraming, ReplySearch)
{
    const RegisterRequest read = Request(32, 0x0104);
    const Bytes good = BuildRegisterFrame(Request(32, 0x0104, {0x41, 0x20, 0, 0}));
    // Byte 8 is the low CRC byte and byte 17 its complement. Inverting both keeps the pair
    // consistent, so only the CRC check can refuse this frame.
    Bytes badCrc = BuildRegisterFrame(Request(32, 0x0104, {9, 9, 9, 9}));
    badCrc[8] ^= 0xFF;
    badCrc[17] ^= 0xFF;  // the complement still matches the damaged CRC byte
    Bytes badComplement = good;
    // Byte 12 mirrors frame[3], the low address byte; the CRC itself stays right.
    badComplement[12] ^= 0x01;
    const Bytes authorised = BuildRegisterFrame(Request(32, 0x0104, {1, 2, 3, 4}), 0x5A, 0xA5);

    struct Case { const char* name; Bytes rx; bool ok; std::uint8_t v0; };
    // A window with a wrong CRC is passed over and the search goes on, while a wrong complement
    // ends it. That is why the two damaged frames give opposite results ahead of the same good
    // one.
    const Case cases[] = {
        {"exact", good, true, 0x41},
        {"noise before", Concat({{0x00, 0xAA, 0x13}, good}), true, 0x41},
        {"bad CRC then good frame", Concat({badCrc, good}), true, 0x41},
        {"damaged complement ends the search", Concat({badComplement, good}), false, 0},
        {"first of two good frames", Concat({good, BuildRegisterFrame(Request(32, 0x0104, {7, 7, 7, 7}))}), true, 0x41},
        {"frame of another address", BuildRegisterFrame(Request(32, 0x0105)), false, 0},
        {"authorisation codes are not reply delimiters", authorised, false, 0},
        {"too short", Bytes(good.begin(), good.end() - 1), false, 0},
    };
    for (const Case& c : cases) {
        RegisterReply reply;
        EXPECT_EQ(ParseRegisterReply(c.rx, read, false, reply), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(reply.value[0], c.v0) << c.name;
        }
    }
}

TEST(RegisterFraming, EchoRuleOfWrites)
{
    const RegisterRequest write = Request(31, 8, {0x3F, 0x80, 0, 0});
    const Bytes echo = BuildRegisterFrame(write);
    const Bytes otherValue = BuildRegisterFrame(Request(31, 8, {0x40, 0, 0, 0}));
    // Differs from the request in the high address byte only, 1 against 0. Register replies
    // compare that byte, unlike Regular ones.
    const Bytes otherHigh = BuildRegisterFrame(Request(31, 0x0108, {0x3F, 0x80, 0, 0}));
    RegisterReply reply;
    EXPECT_TRUE(ParseRegisterReply(echo, write, false, reply));
    EXPECT_FALSE(ParseRegisterReply(otherValue, write, false, reply));
    EXPECT_FALSE(ParseRegisterReply(otherHigh, write, false, reply));
    // Yelvan devices answer writes with their own value bytes.
    EXPECT_TRUE(ParseRegisterReply(otherValue, write, true, reply));
    EXPECT_EQ(reply.value[0], 0x40);
    // Commands outside 11, 21, 31 need no echo.
    const RegisterRequest commit = Request(91, 0);
    EXPECT_TRUE(ParseRegisterReply(BuildRegisterFrame(Request(91, 0, {0, 0, 0, 1})), commit, false, reply));
    for (std::uint8_t c : {11, 21, 31})
        EXPECT_TRUE(IsEchoedWriteCommand(c));
    for (std::uint8_t c : {12, 22, 32, 91, 0})
        EXPECT_FALSE(IsEchoedWriteCommand(c));
}

TEST(ModbusFraming, RequestBytes)
{
    ModbusFields f;
    f.slave = 1;
    f.function = 3;
    // Address and register count, high byte first, then two slots that the builder fills with the
    // CRC.
    f.readRequest = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(BuildModbusRequest(f), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    // The CRC is written back into the fields as well as into the returned frame, so the caller's
    // record shows what was sent.
    EXPECT_EQ(f.readRequest[4], 0x84);
    EXPECT_EQ(f.readRequest[5], 0x0A);

    f.function = 6;
    f.writeRequest = {0x00, 0x01, 0x00, 0x03, 0, 0};
    // Well-known request: write register 1 = 3 on slave 1.
    EXPECT_EQ(BuildModbusRequest(f), (Bytes{0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}));
    EXPECT_EQ(f.writeRequest[4], 0x98);
}

namespace {
// Appends the right CRC, low byte first, so that a refused case is refused for the reason in its
// name and not for its checksum.
Bytes WithCrc(Bytes body)
{
    const std::uint16_t crc = Crc16Modbus(body.data(), body.size());
    body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    return body;
}
}  // namespace

TEST(ModbusFraming, ReplyRules)
{
    struct Case { const char* name; std::uint8_t count; Bytes rx; bool ok; };
    // The third byte of a read reply must equal the register count of the request, not the number
    // of data bytes. One register therefore passes with 1 and two data bytes, and the usual count
    // of 2 is refused.
    const Case cases[] = {
        {"one register", 1, WithCrc({1, 3, 1, 0x12, 0x34}), true},
        {"two registers", 2, WithCrc({1, 4, 2, 0, 1, 0, 2}), true},
        {"standard byte count is refused", 1, WithCrc({1, 3, 2, 0x12, 0x34}), false},
        {"one extra byte", 1, WithCrc({1, 3, 1, 0x12, 0x34, 0x00}), false},
        {"exception reply", 1, WithCrc({1, 0x83, 2}), false},
        {"function 16 or above", 1, WithCrc({1, 16, 0, 1, 0, 1}), false},
        {"bad CRC", 1, [] { Bytes b = WithCrc({1, 3, 1, 0x12, 0x34}); b.back() ^= 1; return b; }(), false},
        {"write echo", 1, WithCrc({1, 6, 0, 1, 0, 3}), true},
        {"too short", 1, {1, 3, 0, 0, 0}, false},
        {"slave and function are not compared", 1, WithCrc({9, 4, 1, 0xAB, 0xCD}), true},
    };
    for (const Case& c : cases) {
        ModbusFields f;
        f.slave = 1;
        f.function = 3;
        f.readRequest = {0, 0, 0, c.count, 0, 0};
        EXPECT_EQ(ParseModbusReply(c.rx, f), c.ok) << c.name;
    }
    ModbusFields f;
    f.readRequest = {0, 0, 0, 1, 0, 0};
    ASSERT_TRUE(ParseModbusReply(WithCrc({1, 3, 1, 0x12, 0x34}), f));
    EXPECT_EQ(f.replyData, (Bytes{0x12, 0x34}));
    // The same fields are used again: function 6 in the reply, not the function of the request,
    // sends these four bytes to writeReply.
    ASSERT_TRUE(ParseModbusReply(WithCrc({1, 6, 0, 1, 0, 3}), f));
    EXPECT_EQ(f.writeReply, (std::array<std::uint8_t, 4>{0, 1, 0, 3}));
}

TEST(MeterFramings, RequestsAndReplies)
{
    MeterExchangeRecord keithley;
    keithley.command = {':', 'f', 'e', 't', 'c', 'h', '?'};
    EXPECT_EQ(BuildMeterRequest(keithley), (Bytes{13, 10, ':', 'f', 'e', 't', 'c', 'h', '?'}));

    const std::string number = "+1.23456789E-03\r";
    // The two stray characters must be skipped. The reply that is kept has 16 characters, the
    // carriage return included.
    Bytes rx{'x', 'y'};
    rx.insert(rx.end(), number.begin(), number.end());
    ASSERT_TRUE(ParseKeithleyReply(rx, keithley));
    EXPECT_EQ(keithley.reply, QString::fromLatin1(number.c_str()));
    EXPECT_FALSE(ParseKeithleyReply(Bytes(rx.begin(), rx.begin() + 15), keithley));
    // A failed parse clears the text of the exchange before, so an old reading cannot pass for a
    // new one.
    EXPECT_TRUE(keithley.reply.isEmpty());
    const std::string noCr = "+1.23456789E-03\n";
    EXPECT_FALSE(ParseKeithleyReply(Bytes(noCr.begin(), noCr.end()), keithley));

    MeterExchangeRecord fluke;
    const std::string text = "+1.23456789E-03\r\nmore";
    // The first 16 characters, up to and including the carriage return, are the reply; what
    // follows is ignored.
    ASSERT_TRUE(ParseFlukeReply(Bytes(text.begin(), text.end()), fluke));
    EXPECT_EQ(fluke.reply, QString::fromLatin1(text.substr(0, 16).c_str()));
    EXPECT_FALSE(ParseFlukeReply(Bytes(text.begin(), text.begin() + 15), fluke));
}
