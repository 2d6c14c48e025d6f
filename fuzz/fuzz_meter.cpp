// Multimeter reply parsers (Keithley number window, Fluke line up to its line end).
#include "comm/Framings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView rx(data, size);
    MeterExchangeRecord keithley;
    if (ParseKeithleyReply(rx, keithley)) {
        if (keithley.reply.size() != 16 || keithley.reply.back() != QChar('\r'))
            std::abort();
    }
    // The Fluke line: leading prompts and line ends skipped, then everything up to and with the
    // first line end; no line end, no reply.
    std::size_t start = 0;
    while (start < size && (data[start] == '=' || data[start] == '>' || data[start] == '\r' || data[start] == '\n'))
        ++start;
    std::size_t end = start;
    while (end < size && data[end] != '\r' && data[end] != '\n')
        ++end;
    const bool hasLine = end < size;
    MeterExchangeRecord fluke;
    if (ParseFlukeReply(rx, fluke) != hasLine)
        std::abort();
    if (hasLine) {
        if (fluke.reply.size() != qsizetype(end + 1 - start))
            std::abort();
        for (qsizetype i = 0; i < fluke.reply.size(); ++i)
            if (fluke.reply[i] != QChar(data[start + std::size_t(i)]))
                std::abort();
    } else if (!fluke.reply.isEmpty()) {
        std::abort();
    }
    return 0;
}
