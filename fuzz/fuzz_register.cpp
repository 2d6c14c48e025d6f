// Register framing reply parser: any bytes, any request, with and without the echo rule.
#include "FuzzInput.h"
#include "comm/Framings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    RegisterRequest request;
    request.command = in.Take();
    request.addressHigh = in.Take();
    request.addressLow = in.Take();
    for (auto& b : request.value)
        b = in.Take();
    const bool echoExempt = in.Take() & 1;
    RegisterReply reply;
    if (ParseRegisterReply(ByteView(in.data, in.size), request, echoExempt, reply)) {
        if (reply.command != request.command || reply.addressLow != request.addressLow)
            std::abort();
        if (!echoExempt && IsEchoedWriteCommand(request.command) && reply.value != request.value)
            std::abort();
    }
    // A frame we build is always accepted as its own reply.
    const Bytes own = BuildRegisterFrame(request);
    if (!ParseRegisterReply(own, request, echoExempt, reply))
        std::abort();
    return 0;
}
