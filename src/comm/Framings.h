#pragma once
// Frame builders and reply parsers of the device and multimeter framings. Pure functions over
// the channel's frame fields, so that they can be tested and fuzzed without a port.
//
// Parsers take every byte received in one exchange and search it for a frame as the devices
// send it; they store what they extract into the reply fields (also on the way to a refusal) and
// return true only for an acceptable reply.
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Regular framing: AA, command, address high, address low, data 0, data 1, 55.
struct RegularFrame
{
    std::uint8_t addressHigh = 0;
    std::uint8_t addressLow = 0;
    std::uint8_t data0 = 0;
    std::uint8_t data1 = 0;
    std::uint8_t command = 0;
};

constexpr std::size_t kRegularFrameSize = 7;
Bytes BuildRegularFrame(const RegularFrame& request);
bool ParseRegularReply(ByteView rx, const RegularFrame& request, RegularFrame& reply);

// Register framing: 20 bytes with a CRC, the one's complement of the payload and start and end
// bytes that carry the write authorisation in the "User" release.
struct RegisterRequest
{
    std::uint8_t addressHigh = 0;
    std::uint8_t addressLow = 0;
    std::array<std::uint8_t, 4> value{};
    std::uint8_t command = 0;
};

struct RegisterReply
{
    std::uint8_t addressHigh = 0;
    std::uint8_t addressLow = 0;
    std::array<std::uint8_t, 4> value{};
    std::uint8_t command = 0;
    std::array<std::uint8_t, 2> check{};
};

constexpr std::size_t kRegisterFrameSize = 20;
constexpr std::uint8_t kFrameStart = 0xAA;
constexpr std::uint8_t kFrameEnd = 0x55;

Bytes BuildRegisterFrame(const RegisterRequest& request, std::uint8_t startByte = kFrameStart,
                         std::uint8_t endByte = kFrameEnd);
// echoExempt: the model's Yelvan feature record is present, so writes need not echo.
bool ParseRegisterReply(ByteView rx, const RegisterRequest& request, bool echoExempt,
                        RegisterReply& reply);
// True when the commands 11, 21 and 31, whose reply must echo the request.
bool IsEchoedWriteCommand(std::uint8_t command);

// Modbus RTU: read (functions 1 to 4) and single-register write requests of eight bytes.
struct ModbusFields
{
    std::uint8_t slave = 0;
    std::uint8_t function = 0;
    std::uint8_t replySlave = 0;
    std::uint8_t replyFunction = 0;
    // Write request: register high, register low, value high, value low, two check bytes.
    std::array<std::uint8_t, 6> writeRequest{};
    std::array<std::uint8_t, 4> writeReply{};
    // Read request: start high, start low, count high, count low, two check bytes.
    std::array<std::uint8_t, 6> readRequest{};
    std::uint8_t replyCount = 0;
    Bytes replyData;
};

constexpr std::size_t kModbusRequestSize = 8;
bool IsModbusReadFunction(std::uint8_t function);
// Stores the two check bytes into the request group it used.
Bytes BuildModbusRequest(ModbusFields& fields);
bool ParseModbusReply(ByteView rx, ModbusFields& fields);
// rx is a whole exception reply to a request with this function (function | 0x80, a code, a
// good check sum).
bool IsModbusException(ByteView rx, std::uint8_t function);

// Multimeter text framings: CR, LF and the command bytes.
struct MeterExchangeRecord
{
    Bytes command;
    QString reply;
};

Bytes BuildMeterRequest(const MeterExchangeRecord& exchange);
// Keithley 2000: the first number window "+d.ddddddddE+dd" followed by CR.
bool ParseKeithleyReply(ByteView rx, MeterExchangeRecord& exchange);
// Fluke 8845: the first line (through its line end), after any prompt or empty lines.
bool ParseFlukeReply(ByteView rx, MeterExchangeRecord& exchange);

// Every frame field of a channel; a request field keeps its value until a primitive sets it.
struct FrameFields
{
    RegularFrame regularRequest;
    RegularFrame regularReply;
    MeterExchangeRecord keithley;
    MeterExchangeRecord fluke;
    RegisterRequest registerRequest;
    RegisterReply registerReply;
    ModbusFields modbus;
};
