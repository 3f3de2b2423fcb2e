// TARGA and BMP decoded twice: by the program's readers (as the documents
// read them, then converted to 24 bits) and by the test suite's plain
// reference decoders, which share no code with them. The first input byte
// picks the format (even TARGA, odd BMP). Wherever both decode the rest,
// every pixel must agree; a difference stops the run.
#include "BmpImage.h"
#include "FuzzSupport.h"
#include "ReferencePictures.h"
#include "TgaImage.h"

#include <cstdio>
#include <memory>

namespace {

// The image's 24-bit rows (bottom row first, blue green red) as red, green,
// blue rows from the top.
RgbPicture TopDownRgb(const Image& image)
{
    const int w = static_cast<int>(image.GetWidth());
    const int h = static_cast<int>(image.GetHeight());
    RgbPicture picture{w, h, std::vector<std::uint8_t>(3 * static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = image.GetBits() + (h - 1 - y) * image.GetRowBytes();
        std::uint8_t* out = picture.rgb.data() + 3 * static_cast<std::size_t>(w) * y;
        for (int x = 0; x < w; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return -1;
    const bool bmp = data[0] % 2 == 1;
    std::unique_ptr<Image> image;
    if (bmp)
        image = std::make_unique<BmpImage>();
    else
        image = std::make_unique<TgaImage>();
    // The reader first: its memory check keeps the reference from trying
    // pictures of gigabytes.
    if (!ReadThroughArchive(*image, data + 1, size - 1))
        return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    const std::optional<RgbPicture> expected = bmp ? DecodeBmpAsStored(bytes) : DecodeTargaAsStored(bytes);
    if (!expected)
        return 0;
    const RgbPicture actual = TopDownRgb(*image);
    if (actual != *expected) {
        std::fprintf(stderr, "%s reader and reference differ: %s\n", bmp ? "BMP" : "TARGA",
                     DescribeDifference(*expected, actual).c_str());
        __builtin_trap();
    }
    return 0;
}
