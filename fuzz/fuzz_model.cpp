// The model catalogue reader (ModelXml.xml).
#include "FuzzXml.h"
#include "config/ConfigXml.h"

// What it reads is dropped; an input fails only by crashing the reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<SeriesRecord> series;
    CConfigXml::ReadModelXml(FuzzFile(data, size), series);
    return 0;
}
