// The remote-control command datagram ("Step").
#include "config/ConfigXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StepRecord step;
    // Built with its length, so zero bytes inside the datagram reach the parser.
    if (CConfigXml::ParseStepMessage(std::string(reinterpret_cast<const char*>(data), size), step)) {
        QString reply;
        // Only a parsed step gets a reply built.
        CConfigXml::BuildStepReply(reply, step);
    }
    return 0;
}
