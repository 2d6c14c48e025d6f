// The splash and About page reader, with the layout of what it read.
#include "FuzzXml.h"
#include "config/ConfigXml.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<TextItem> texts;
    std::vector<PictureItem> pictures;
    if (!CConfigXml::ReadTextPage(FuzzFile(data, size), texts, pictures))
        return 0;
    // What the windows compute from a file that read: it must not overflow (UBSan checks).
    constexpr int width = 3840, height = 2160;
    for (const TextItem& t : texts) {
        const long long left = t.staticLeft * width / 100 + t.offsetX * width / 100;
        const long long top = t.staticTop * height / 100 + t.offsetY * height / 100;
        if (left > 1000000 || top > 1000000)
            std::abort();
    }
    for (const PictureItem& p : pictures) {
        const long long right = p.staticRight * width / 100 + p.offsetX * width / 100;
        if (right > 1000000)
            std::abort();
    }
    return 0;
}
