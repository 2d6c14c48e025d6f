// The language string tables (res/lang/*.xml, UTF-8).
#include "FuzzXml.h"
#include "platform/LanguageModule.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = std::freopen("/dev/null", "w", stderr) != nullptr;  // reasons
    (void)quiet;
    const QString path = FuzzFile(data, size, "Fuzz.xml");
    LanguageModule module;
    module.Load(QStringLiteral("Fuzz"), FuzzFolder(path));
    return 0;
}
