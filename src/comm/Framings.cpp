/*
 * Turns request fields into the bytes to send, and picks the reply out of the bytes received, for
 * two binary device framings, Modbus RTU and two text-speaking meters. Builders and parsers must
 * agree on the layout: check bytes go out high byte first and are read back as high * 256 + low,
 * and CalcCrc16 takes a first and a last index, both included. Nothing is kept between calls, so a
 * parser needs the request fields the frame was built from. The Regular, register and Keithley
 * parsers slide a fixed window along the buffer and so pass over leading noise, while the Modbus
 * parser takes the whole buffer as one frame.
 */
#include "comm/Framings.h"

#include "comm/Crc16.h"

namespace {

// Each byte becomes the character with the same code (Latin-1), so a zero byte stays in the text
// too.
QString BytesAsText(ByteView bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::uint8_t b : bytes)
        text.append(QChar(b));
    return text;
}

}  // namespace

Bytes BuildRegularFrame(const RegularFrame& request)
{
    return {kFrameStart, request.command, request.addressHigh, request.addressLow,
            request.data0,  request.data1,   kFrameEnd};
}

// The first window with AA and 55 six bytes apart decides: if its command or low address differs,
// the reply is refused without searching further. The high address is stored but not compared.
bool ParseRegularReply(ByteView rx, const RegularFrame& request, RegularFrame& reply)
{
    if (rx.size() < kRegularFrameSize)
        return false;
    for (std::size_t p = 0; p + kRegularFrameSize <= rx.size(); ++p) {
        if (rx[p] != kFrameStart || rx[p + 6] != kFrameEnd)
            continue;
        reply.command = rx[p + 1];
        reply.addressHigh = rx[p + 2];
        reply.addressLow = rx[p + 3];
        reply.data0 = rx[p + 4];
        reply.data1 = rx[p + 5];
        return reply.command == request.command && reply.addressLow == request.addressLow;
    }
    return false;
}

Bytes BuildRegisterFrame(const RegisterRequest& request, std::uint8_t startByte, std::uint8_t endByte)
{
    Bytes frame(kRegisterFrameSize, 0);
    frame[0] = startByte;
    frame[1] = request.command;
    frame[2] = request.addressHigh;
    frame[3] = request.addressLow;
    for (std::size_t i = 0; i < 4; ++i)
        frame[4 + i] = request.value[i];
    // The CRC covers command, address and value (bytes 1 to 7); the start byte lies outside it, so
    // other delimiters leave it unchanged.
    const std::uint16_t crc = CalcCrc16(frame, 1, 7);
    frame[8] = static_cast<std::uint8_t>(crc >> 8);
    frame[9] = static_cast<std::uint8_t>(crc & 0xFF);
    // Bytes 10 to 18 mirror bytes 1 to 9, CRC included: command 11 (0x0B) puts 0xF4 in byte 10.
    for (std::size_t i = 0; i < 9; ++i)
        frame[10 + i] = static_cast<std::uint8_t>(~frame[1 + i]);
    frame[19] = endByte;
    return frame;
}

bool IsEchoedWriteCommand(std::uint8_t command)
{
    return command == 11 || command == 21 || command == 31;
}

bool ParseRegisterReply(ByteView rx, const RegisterRequest& request, bool echoExempt,
                        RegisterReply& reply)
{
    if (rx.size() < kRegisterFrameSize)
        return false;
    bool accepted = false;
    for (std::size_t p = 0; p + kRegisterFrameSize <= rx.size() && !accepted; ++p) {
        // Replies are framed by AA and 55 whatever start and end bytes the request carried.
        if (rx[p] != kFrameStart || rx[p + 19] != kFrameEnd)
            continue;
        // A damaged complement means the line is garbling this reply: no later copy is trusted.
        for (std::size_t k = 0; k < 9; ++k) {
            // ~ yields an int with its upper bits set; without the cast the comparison could never
            // match.
            if (rx[p + 1 + k] != static_cast<std::uint8_t>(~rx[p + 10 + k]))
                return false;
        }
        const Bytes payload(rx.begin() + static_cast<std::ptrdiff_t>(p),
                            rx.begin() + static_cast<std::ptrdiff_t>(p + 10));
        const std::uint16_t crc = CalcCrc16(payload, 1, 7);
        // A wrong CRC only moves the search on by one byte, unlike a wrong complement, which ends
        // it.
        if (crc != rx[p + 8] * 256 + rx[p + 9])
            continue;
        reply.command = rx[p + 1];
        reply.addressHigh = rx[p + 2];
        reply.addressLow = rx[p + 3];
        for (std::size_t i = 0; i < 4; ++i)
            reply.value[i] = rx[p + 4 + i];
        reply.check = {rx[p + 8], rx[p + 9]};
        if (!echoExempt && IsEchoedWriteCommand(request.command)) {
            if (reply.command != request.command || reply.addressHigh != request.addressHigh ||
                reply.addressLow != request.addressLow || reply.value != request.value)
                return false;
        }
        accepted = true;
    }
    if (!accepted)
        return false;
    return reply.command == request.command && reply.addressLow == request.addressLow;
}

bool IsModbusReadFunction(std::uint8_t function)
{
    return function >= 1 && function <= 4;
}

Bytes BuildModbusRequest(ModbusFields& fields)
{
    const bool read = IsModbusReadFunction(fields.function);
    // A reference, so the check bytes stored below land in the caller's fields.
    auto& group = read ? fields.readRequest : fields.writeRequest;
    Bytes frame{fields.slave, fields.function, group[0], group[1], group[2], group[3], 0, 0};
    const std::uint16_t crc = CalcCrc16(frame, 0, 5);
    frame[6] = static_cast<std::uint8_t>(crc >> 8);
    frame[7] = static_cast<std::uint8_t>(crc & 0xFF);
    group[4] = frame[6];
    group[5] = frame[7];
    return frame;
}

bool ParseModbusReply(ByteView rx, ModbusFields& fields)
{
    const std::size_t count = rx.size();
    // Six bytes keep count - 3 from wrapping and rx[5] readable. A five-byte exception reply is
    // refused here; IsModbusException recognises it.
    if (count < 6)
        return false;
    fields.replySlave = rx[0];
    fields.replyFunction = rx[1];
    const Bytes all(rx.begin(), rx.end());
    if (CalcCrc16(all, 0, count - 3) != rx[count - 2] * 256 + rx[count - 1])
        return false;
    if (fields.replyFunction >= 16)
        return false;
    if (IsModbusReadFunction(fields.replyFunction)) {
        // Byte 2 is the register count, as these devices answer (not the standard byte count).
        fields.replyCount = rx[2];
        if (fields.replyCount != fields.readRequest[3])
            return false;
        // Slave, function, count and two check bytes make 5, plus two per register: 2 registers
        // need exactly 9 bytes.
        if (count != 5 + 2 * std::size_t{fields.replyCount})
            return false;
        fields.replyData.assign(rx.begin() + 3, rx.begin() + 3 + 2 * fields.replyCount);
        return true;
    }
    for (std::size_t i = 0; i < 4; ++i)
        fields.writeReply[i] = rx[2 + i];
    return true;
}

bool IsModbusException(ByteView rx, std::uint8_t function)
{
    // Function 3 is refused with 0x83.
    if (rx.size() != 5 || rx[1] != (function | 0x80))
        return false;
    const Bytes all(rx.begin(), rx.end());
    return CalcCrc16(all, 0, 2) == rx[3] * 256 + rx[4];
}

Bytes BuildMeterRequest(const MeterExchangeRecord& exchange)
{
    // Nothing is appended after the command bytes.
    Bytes frame(2 + exchange.command.size());
    frame[0] = 13;
    frame[1] = 10;
    std::copy(exchange.command.begin(), exchange.command.end(), frame.begin() + 2);
    return frame;
}

bool ParseKeithleyReply(ByteView rx, MeterExchangeRecord& exchange)
{
    constexpr std::size_t kWindow = 16;
    exchange.reply.clear();
    if (rx.size() < kWindow)
        return false;
    auto isSign = [](std::uint8_t b) { return b == '+' || b == '-'; };
    for (std::size_t p = 0; p + kWindow <= rx.size(); ++p) {
        // In "+1.23456789E+01" and CR, the signs sit at 0 and 12, E at 11 and CR at 15. The digits
        // and the point are not checked.
        if (isSign(rx[p]) && rx[p + 11] == 'E' && isSign(rx[p + 12]) && rx[p + 15] == '\r') {
            exchange.reply = BytesAsText(rx.subspan(p, kWindow));
            return true;
        }
    }
    return false;
}

bool ParseFlukeReply(ByteView rx, MeterExchangeRecord& exchange)
{
    // The reply is one line; a prompt ("=>") and line ends left over from an earlier exchange
    // may come first, and the prompt may follow at once, so the line end, not a fixed width,
    // marks where the number stops.
    exchange.reply.clear();
    auto isLead = [](std::uint8_t b) { return b == '=' || b == '>' || b == '\r' || b == '\n'; };
    std::size_t start = 0;
    while (start < rx.size() && isLead(rx[start]))
        ++start;
    // Without a line end the reply is refused, so a number cut short is not taken. "=>", CR, LF,
    // "+1.5", CR gives "+1.5" with its CR.
    for (std::size_t p = start; p < rx.size(); ++p) {
        if (rx[p] == '\r' || rx[p] == '\n') {
            exchange.reply = BytesAsText(rx.subspan(start, p + 1 - start));
            return true;
        }
    }
    return false;
}
