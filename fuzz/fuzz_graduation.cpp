// The sensor catalogue reader (GraduationXml.xml).
#include "FuzzXml.h"
#include "config/ConfigXml.h"

// Each input starts with four empty group lists, so no records carry over between runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<GraduationGroup> a, b, c, d;
    CConfigXml::ReadGraduationXml(FuzzFile(data, size), a, b, c, d);
    return 0;
}
