// The last-choices reader (LocalEntry.xml).
#include "FuzzXml.h"
#include "config/ConfigXml.h"

// Reads the input into a fresh record and looks only for faults while reading.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LocalEntryRecord entry;
    CConfigXml::ReadLocalEntry(FuzzFile(data, size), entry);
    return 0;
}
