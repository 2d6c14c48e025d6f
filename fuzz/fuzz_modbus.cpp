// Modbus RTU reply parser: any bytes, any requested count.
#include "FuzzInput.h"
#include "comm/Framings.h"

#include <cstdlib>

// Uses the first six bytes as the request and the rest as the reply, then checks that an accepted
// reply fits that request.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    ModbusFields f;
    f.slave = in.Take();
    f.function = in.Take();
    for (std::size_t i = 0; i < 4; ++i)
        f.readRequest[i] = in.Take();
    if (ParseModbusReply(ByteView(in.data, in.size), f)) {
        // Two data bytes per counted register: if readRequest[3] is 2, replyCount must be 2 and
        // replyData 4 bytes.
        if (IsModbusReadFunction(f.replyFunction) &&
            (f.replyData.size() != 2u * f.replyCount || f.replyCount != f.readRequest[3]))
            std::abort();
        if (f.replyFunction >= 16)
            std::abort();
    }
    return 0;
}
