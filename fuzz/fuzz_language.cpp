// The language string tables (res/lang/*.xml, UTF-8).
#include "FuzzXml.h"
#include "platform/LanguageModule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Load takes a name and a folder, so the file's base name must match the "Fuzz" passed below.
    const QString path = FuzzFile(data, size, "Fuzz.xml");
    LanguageModule module;
    module.Load(QStringLiteral("Fuzz"), FuzzFolder(path));
    return 0;
}
