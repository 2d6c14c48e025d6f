// The frame configuration reader (FrameXml.xml).
#include "FuzzXml.h"
#include "config/ConfigXml.h"

#include <cstdlib>

// Feeds the input to the reader as a file and checks the ports only when the read succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FrameInfoRecord frame;
    std::vector<PortTypeRecord> ports;
    if (CConfigXml::ReadFrameXml(FuzzFile(data, size), frame, ports)) {
        for (const PortTypeRecord& p : ports) {
            // Both limits are allowed: 1 and 4000000 pass, 0 and 4000001 abort.
            if (p.BaudRate < 1 || p.BaudRate > 4000000)
                std::abort();
        }
    }
    return 0;
}
