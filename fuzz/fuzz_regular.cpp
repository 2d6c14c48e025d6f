// Regular framing reply parser: any bytes, any request.
#include "FuzzInput.h"
#include "comm/Framings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    // Braces run the Take calls left to right, so the fields fill in input order.
    RegularFrame request{in.Take(), in.Take(), in.Take(), in.Take(), in.Take()};
    RegularFrame reply;
    if (ParseRegularReply(ByteView(in.data, in.size), request, reply)) {
        // An accepted reply must match its request here.
        if (reply.command != request.command || reply.addressLow != request.addressLow)
            std::abort();
    }
    return 0;
}
