// Multimeter reply parsers (Keithley number window, Fluke first 16 bytes).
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
    MeterExchangeRecord fluke;
    if (ParseFlukeReply(rx, fluke) != (size >= 16))
        std::abort();
    return 0;
}
