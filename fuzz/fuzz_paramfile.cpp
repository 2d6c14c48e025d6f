// The parameter file reader.
#include "FuzzXml.h"
#include "config/ConfigXml.h"

// Passes whenever the reader returns; what lands in the record is not checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParamFileRecord record;
    CConfigXml::LoadParamFile(FuzzFile(data, size), record);
    return 0;
}
