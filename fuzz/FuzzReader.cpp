// One picture reader on arbitrary bytes: the format image reads them through
// an archive, as the documents make it do. Built once per format; the
// format's class comes in as MORVANE_FUZZ_IMAGE.
#include "BmpImage.h"
#include "FuzzSupport.h"
#include "JpgImage.h"
#include "PngImage.h"
#include "TgaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MORVANE_FUZZ_IMAGE image;
    ReadThroughArchive(image, data, size);
    return 0;
}
