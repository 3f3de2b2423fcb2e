// One picture reader on arbitrary bytes: the format image reads them through
// an archive, as the documents make it do. Built once per format; the
// format's class and size guard come in as MORVANE_FUZZ_IMAGE and
// MORVANE_FUZZ_TOO_BIG.
#include "BmpImage.h"
#include "FuzzSupport.h"
#include "JpgImage.h"
#include "PngImage.h"
#include "TgaImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceMessageBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (MORVANE_FUZZ_TOO_BIG(data, size))
        return -1;  // keep it out of the corpus
    MORVANE_FUZZ_IMAGE image;
    ReadThroughArchive(image, data, size);
    return 0;
}
