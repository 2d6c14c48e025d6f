// The calibration flow reader (AutoSetFlowXml.xml).
#include "FuzzXml.h"
#include "config/ConfigXml.h"

// Parses the input through a temporary file; nothing is checked afterwards, so only a fault fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<FlowRecord> flows;
    CConfigXml::ReadAutoSetFlowXml(FuzzFile(data, size), flows);
    return 0;
}
