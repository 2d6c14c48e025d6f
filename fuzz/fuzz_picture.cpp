// The picture loader, PNG and BMP, as a page loads them (premultiplied too).
#include "FuzzXml.h"
#include "platform/Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PicturePage page;
    page.Load(FuzzFile(data, size, "fuzz.PNG"), true);
    return 0;
}
